#include "DetailInSight.h"
#include "DetailOnSmallScreen.h"
#include "GeometryText.h"
#include "WholeTexts.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <string>

namespace tavlen::ui::test {
namespace {

using tavlen::test::describe;

// The first widget holding it that cuts it, or "nothing".
std::string whatCuts(const QWidget* widget)
{
    const QRect whole = inWindow(widget);
    for (const QWidget* holder = widget->parentWidget(); holder; holder = holder->parentWidget()) {
        if (!inWindow(holder).contains(whole)) {
            return std::string(holder->metaObject()->className()) + " " + holder->objectName().toStdString() + " " +
                   describe(inWindow(holder));
        }
    }
    return "nothing";
}

// The message of that name nearest the field: in the closest widget around the field that holds one.
const QWidget* messageNear(const QWidget* field, const char* name)
{
    for (const QWidget* holder = field->parentWidget(); holder; holder = holder->parentWidget()) {
        if (const auto* message = holder->findChild<const QWidget*>(QString::fromUtf8(name))) {
            return message;
        }
    }
    return nullptr;
}

std::string describeInSight(const char* what, const QWidget* widget)
{
    return std::string(what) + " " + describe(partInSight(widget)) + " of " + describe(inWindow(widget)) + ", cut by " +
           whatCuts(widget);
}

// Where the detail scrolls as a page (larger desktop fonts on a small screen), the user scrolls back to the header to
// press Save while the field they emptied lies below the window's bottom. The save fails on that field: the program
// brings its tab to the front and gives the field the focus, and the page brings the field and the message under it
// into sight, whether Save was clicked (the focus left the field for the button) or pressed as Ctrl+S (the focus
// stayed in the field).
class MonitorFailedSaveAtFontDpiTest : public DetailOnSmallScreen
{};

TEST_P(MonitorFailedSaveAtFontDpiTest, theFieldASaveFailsOnComesIntoSightWithItsMessage)
{
    if (!onTheRowsScreen()) {
        return;
    }
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));

    // Each field emptied or given what the save refuses, and where the save's message shows. An interval of no
    // minutes has the longest sentence, wider than the Schedule pane at the largest fonts.
    const struct
    {
        MonitorDetailTab tab;
        const char* field;
        const char* typed;
        const char* message;
    } fields[] = {{MonitorDetailTab::steps, "steps-page-url", "", "stepsFieldMessage"},
                  {MonitorDetailTab::schedule, "schedule-custom-amount", "", "scheduleRule"},
                  {MonitorDetailTab::schedule, "schedule-custom-amount", "0", "scheduleRule"},
                  {MonitorDetailTab::details, "monitor-name-field", "", "monitor-save-error"}};

    for (const auto& row : fields) {
        for (const bool byShortcut : {false, true}) {
            SCOPED_TRACE(std::string(row.field) + " \"" + row.typed + "\"" +
                         (byShortcut ? ", Ctrl+S" : ", Save clicked"));
            MonitorDetailView* detail = showAnew(m_monitor, row.tab);
            ASSERT_NE(detail, nullptr);
            QWidget* pane = detail->tabWidget()->currentWidget();
            if (row.tab == MonitorDetailTab::schedule) {
                auto* interval = pane->findChild<QWidget*>(QStringLiteral("intervalPreset"));
                ASSERT_NE(interval, nullptr);
                interval->setFocus(Qt::TabFocusReason);
                // The last preset: a custom interval, whose amount field then shows.
                QTest::keyClick(interval, Qt::Key_End);
                settle();
            }
            auto* field = pane->findChild<QLineEdit*>(QString::fromUtf8(row.field));
            ASSERT_NE(field, nullptr);
            ASSERT_TRUE(field->isVisible());
            field->setFocus(Qt::TabFocusReason);
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, QString::fromUtf8(row.typed));
            const QWidget* save = detail->findChild<QWidget*>(QStringLiteral("monitor-save-button"));
            ASSERT_NE(save, nullptr);
            ASSERT_TRUE(waitUntil([&] { return save->isVisible(); })) << "Save did not appear";
            settle();

            scrollHeaderBack(*detail);
            settle();
            SCOPED_TRACE(describeInSight("before the save, the field in sight", field));
            if (byShortcut) {
                ASSERT_TRUE(field->hasFocus());
                QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
            } else {
                ASSERT_FALSE(partInSight(save).isEmpty()) << "Save out of sight with the header";
                QTest::mouseClick(const_cast<QWidget*>(save), Qt::LeftButton);
            }
            const QWidget* message = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                message = messageNear(field, row.message);
                return field->hasFocus() && message && message->isVisible() && !m_workspace.isBusy();
            })) << "the save did not fail on the field; the focus on "
                << QApplication::focusWidget();
            settle();
            ASSERT_EQ(detail->currentTab(), row.tab);

            // Whole from top to bottom; sideways as far as the tab's own pane shows (the Steps column scrolls so),
            // and whole where the pane is a form that does not: a message wider than it wraps.
            for (const auto& [what, shown] :
                 {std::pair{"the field", static_cast<const QWidget*>(field)}, std::pair{"its message", message}}) {
                const QRect inSight = partInSight(shown);
                EXPECT_FALSE(inSight.isEmpty()) << describeInSight(what, shown);
                EXPECT_EQ(inSight, showableWithin(shown, pane)) << describeInSight(what, shown);
                EXPECT_TRUE(inSight.top() == inWindow(shown).top() && inSight.bottom() == inWindow(shown).bottom())
                    << describeInSight(what, shown);
                if (row.tab != MonitorDetailTab::steps) {
                    EXPECT_EQ(inSight, inWindow(shown)) << describeInSight(what, shown);
                }
            }

            ASSERT_TRUE(waitBounded(m_workspace.discardChanges(m_monitor)));
            settle();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LaptopWithTwoPanels,
                         MonitorFailedSaveAtFontDpiTest,
                         ::testing::ValuesIn(windowsWhereTheDetailScrolls),
                         nameOfWindowAtFontDpi);

} // namespace
} // namespace tavlen::ui::test
