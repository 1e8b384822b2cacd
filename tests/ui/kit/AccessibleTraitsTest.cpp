/*
 * Checks that setting accessibility traits on a widget sends value-change events that carry the
 * new value. A handler installed in Qt's accessibility updates stores each value in a file-level
 * vector, as Qt takes it as a plain function pointer, which can capture nothing. The test compares
 * the vector with what it set, in order.
 */
#include "AccessibleTraits.h"

#include "ScreenReaderListening.h"

#include <QAccessible>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace tavlen::ui {
namespace {

std::vector<QVariant> valuesTold;

void recordValueChange(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::ValueChanged) {
        valuesTold.push_back(static_cast<QAccessibleValueChangeEvent*>(event)->value());
    }
}

// With a screen reader listening, a change of an element's value text or progress is told with the new value.
TEST(AccessibleTraitsTest, aChangedValueIsToldWithItsValueWhileAScreenReaderListens)
{
    QWidget widget;
    setAccessibleTraits(&widget, AccessibleTraits::selectable(QAccessible::ListItem, false, QStringLiteral("Idle")));
    valuesTold.clear();
    {
        const test::ScopedScreenReaderListening listening;
        QAccessible::installUpdateHandler(recordValueChange);
        setAccessibleTraits(&widget,
                            AccessibleTraits::selectable(QAccessible::ListItem, false, QStringLiteral("Running")));
        setAccessibleTraits(&widget, AccessibleTraits::progressElement(0.5, QStringLiteral("Half")));
        QAccessible::installUpdateHandler(nullptr);
    }
    // Idle was set before the handler was installed and is not counted. Running gives one event;
    // the last call gives two, 0.5 and then Half.
    ASSERT_EQ(valuesTold.size(), 3U);
    EXPECT_EQ(valuesTold[0].toString(), QStringLiteral("Running"));
    EXPECT_EQ(valuesTold[1].toDouble(), 0.5);
    EXPECT_EQ(valuesTold[2].toString(), QStringLiteral("Half"));
    EXPECT_EQ(accessibleTraits(&widget).value, QStringLiteral("Half"));
}

} // namespace
} // namespace tavlen::ui
