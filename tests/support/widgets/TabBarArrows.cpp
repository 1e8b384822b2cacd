/*
 * Looks for a visible tool button among the tab bar's descendants; a bar not itself shown has
 * none.
 */
#include "TabBarArrows.h"

#include <QTabBar>
#include <QToolButton>

#include <algorithm>

namespace tavlen::test {

bool showsScrollArrows(const QTabBar& bar)
{
    const auto arrows = bar.findChildren<QToolButton*>();
    return std::any_of(arrows.begin(), arrows.end(), [](const QToolButton* arrow) { return arrow->isVisible(); });
}

} // namespace tavlen::test
