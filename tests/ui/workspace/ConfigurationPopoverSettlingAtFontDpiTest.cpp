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
    ASSERT_EQ(configures.size(), 2) << "the Open page step's and the Read step's";
    for (TavlenButton* configure : configures) {
        const std::string step = configure->objectName().toStdString();
        QTest::mouseClick(configure, Qt::LeftButton);
        ASSERT_TRUE(tavlen::test::settleApplication().settled);
        StepsConfigurationPopover* popover = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = top->findChild<StepsConfigurationPopover*>(); found && found->isVisible()) {
                popover = found;
            }
        }
        ASSERT_TRUE(popover && popover->isVisible()) << step << ": no popover";
        int faults = 0;
        for (const QSize& size :
             tavlen::test::widthsThereAndBack(least.width(), area.width(), {area.height(), least.height()}, 11, 13)) {
            m_window->resize(size);
            const std::string fault = tavlen::test::faultOf(tavlen::test::settleApplication());
            if (!fault.empty()) {
                ADD_FAILURE() << step << ", the window at " << size.width() << "x" << size.height() << ": " << fault;
                if (++faults == 12) {
                    break;
                }
            }
            ASSERT_TRUE(popover->isVisible()) << step << ": the popover closed";
            const QScrollArea* scroll = popover->scrollArea();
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
                         ::testing::Values(WindowAtFontDpi{96, false},
                                           WindowAtFontDpi{120, false},
                                           WindowAtFontDpi{144, false},
                                           WindowAtFontDpi{168, false},
                                           WindowAtFontDpi{192, false},
                                           WindowAtFontDpi{216, false}),
                         nameOfWindowAtFontDpi);

} // namespace
} // namespace tavlen::ui::test
