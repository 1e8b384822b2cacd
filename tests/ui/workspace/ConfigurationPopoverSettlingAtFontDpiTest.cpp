/*
 * Opens the popover of one step after another by clicking its button, then resizes the main window
 * through a list of sizes with the popover left open, so that each layout starts from the one
 * before. After a resize the application must settle, the popover must still be visible, and a
 * visible scroll bar is accepted only at the greatest height. Escape closes the popover before the
 * next button is clicked. The suite repeats this for each font row.
 */
#include "EventLoopSettling.h"
#include "SizeWalk.h"
#include "StepsConfigurationPopover.h"
#include "StepsConfigurationPopoverRules.h"
#include "StepsEditorText.h"
#include "TavlenButton.h"
#include "WorkspaceWindowFixture.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace tavlen::ui::test {
namespace {

// Each step's configuration popover open in the Steps tab while the main window walks across its widths, at its least
// height and the free area's, at 100 % to 225 % desktop fonts: it settles within a few rounds at every width, and its
// form scrolls only where the popover is at its greatest height.
class ConfigurationPopoverSettlingAtFontDpiTest : public WorkspaceWindowFixture
{};

TEST_P(ConfigurationPopoverSettlingAtFontDpiTest, everyWidthSettlesWithAPopoverOpen)
{
    if (!isOnScreen()) {
        return;
    }
    // A fatal assertion inside a helper returns from that helper alone; the wrapper ends this test
    // as well.
    ASSERT_NO_FATAL_FAILURE(showFilledWorkspace());
    ASSERT_NO_FATAL_FAILURE(showTab(m_monitor, MonitorDetailTab::steps));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize least = m_window->minimumSize();
    QList<TavlenButton*> configures;
    for (TavlenButton* button : m_window->findChildren<TavlenButton*>()) {
        if (button->objectName().startsWith(text::configureIdentifierPrefix()) && button->isVisible()) {
            configures.append(button);
        }
    }
    // Asserted before the loop, which would pass without checking anything if no button were
    // found.
    ASSERT_EQ(configures.size(), 2) << "the Open page step's and the Read step's";
    for (TavlenButton* configure : configures) {
        const std::string step = configure->objectName().toStdString();
        QTest::mouseClick(configure, Qt::LeftButton);
        ASSERT_TRUE(tavlen::test::settleApplication().settled);
        StepsConfigurationPopover* popover = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // findChild follows object ownership, so a popover that is a window of its own is
            // still found through its parent. The visibility check passes over a hidden one.
            if (auto* found = top->findChild<StepsConfigurationPopover*>(); found && found->isVisible()) {
                popover = found;
            }
        }
        ASSERT_TRUE(popover && popover->isVisible()) << step << ": no popover";
        tavlen::test::WalkFaults faults(step);
        for (const QSize& size :
             tavlen::test::widthsThereAndBack(least.width(), area.width(), {area.height(), least.height()}, 11, 13)) {
            m_window->resize(size);
            // A false result ends the walk for this step only: Escape below still closes the
            // popover and the next button gets its turn.
            if (!faults.note(size, tavlen::test::faultOf(tavlen::test::settleApplication()))) {
                break;
            }
            ASSERT_TRUE(popover->isVisible()) << step << ": the popover closed";
            const QScrollArea* scroll = popover->scrollArea();
            // Checked one way: a bar requires the greatest height, but a form at that height may
            // do without a bar.
            if (scroll->verticalScrollBar()->isVisible()) {
                EXPECT_EQ(scroll->height(), stepsConfigurationPopover::maximumHeight)
                    << step << ": a bar in a popover short of its greatest height";
            }
        }
        QTest::keyClick(popover, Qt::Key_Escape);
        ASSERT_TRUE(tavlen::test::settleApplication().settled);
    }
}

INSTANTIATE_TEST_SUITE_P(FontDpi,
                         ConfigurationPopoverSettlingAtFontDpiTest,
                         ::testing::ValuesIn(leastWindowAtEveryFontDpi),
                         nameOfWindowAtFontDpi);

} // namespace
} // namespace tavlen::ui::test
