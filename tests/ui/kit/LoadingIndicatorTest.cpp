/*
 * Checks that a loading indicator shows a small spinner to the left of its text, level with it,
 * and that the spinner turns only while the indicator is shown.
 */
#include "LoadingIndicator.h"

#include "ProgressSpinner.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

TEST(LoadingIndicatorTest, theSmallSpinnerTurnsBeforeItsTextOnOneLine)
{
    QWidget window;
    auto* indicator = new LoadingIndicator(QStringLiteral("Loading steps\u2026"), &window);
    window.resize(300, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto* text = indicator->findChild<QLabel*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(indicator->text(), QStringLiteral("Loading steps\u2026"));
    EXPECT_EQ(indicator->spinner()->sizeHint(), QSize(16, 16)) << "the small size, as every loading state";
    EXPECT_TRUE(indicator->spinner()->isSpinning());
    EXPECT_LT(indicator->spinner()->geometry().right(), text->geometry().left());
    // One pixel of slack, because the centre of an even height falls between two pixels and is
    // rounded.
    EXPECT_LE(std::abs(indicator->spinner()->geometry().center().y() - text->geometry().center().y()), 1);
    indicator->hide();
    EXPECT_FALSE(indicator->spinner()->isSpinning()) << "it turns only while shown";
}

} // namespace
} // namespace tavlen::ui
