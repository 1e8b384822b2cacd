#include "DetailInSight.h"
#include "GeometryText.h"
#include "WorkspaceWindowFixture.h"

#include <QApplication>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace tavlen::ui::test {
namespace {

// Tab from the tab bar into History's list lands on a row's expand button, and the row comes into sight whole: the
// list scrolls it into its own view and the detail brings the list's part into the window, at every size.
class HistoryListTabAtFontDpiTest : public WorkspaceWindowFixture
{};

TEST_P(HistoryListTabAtFontDpiTest, tabIntoTheListBringsTheFocusedRowIntoSight)
{
    if (!isOnScreen()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(showFilledWorkspace());
    ASSERT_NO_FATAL_FAILURE(showTab(m_monitor, MonitorDetailTab::history));
    const MonitorDetailView* detail = m_view->detailView();
    const auto* list = detail->findChild<QWidget*>(QStringLiteral("history-list"));
    ASSERT_TRUE(list && list->isVisible());
    // The list itself takes the focus first, as a pane does; the next Tab goes into its rows. Shift+Tab reaches the
    // rows from the other end of the window's focus chain, the last row made first.
    const auto inARow = [list] {
        const QWidget* focused = QApplication::focusWidget();
        return focused && focused != list && list->isAncestorOf(focused);
    };
    for (const auto& [key, keyName] : {std::pair{Qt::Key_Tab, "Tab"}, std::pair{Qt::Key_Backtab, "Shift+Tab"}}) {
        SCOPED_TRACE(std::string(keyName) + " from the tab bar");
        detail->tabWidget()->tabBar()->setFocus(Qt::TabFocusReason);
        settle();
        for (int press = 0; press < 60 && !inARow(); ++press) {
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            QTest::keyClick(QApplication::focusWidget(), key);
        }
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(inARow()) << "the keys did not reach a row of the list, the focus on " << focused;
        settle();
        const QRect whole(focused->mapTo(focused->window(), QPoint(0, 0)), focused->size());
        EXPECT_EQ(partInSight(focused), whole)
            << focused->objectName().toStdString() << " in sight " << tavlen::test::describe(partInSight(focused))
            << " of " << tavlen::test::describe(whole);
    }
}

INSTANTIATE_TEST_SUITE_P(LaptopWithTwoPanels,
                         HistoryListTabAtFontDpiTest,
                         ::testing::Values(WindowAtFontDpi{96, false},
                                           WindowAtFontDpi{96, true},
                                           WindowAtFontDpi{120, false},
                                           WindowAtFontDpi{144, false},
                                           WindowAtFontDpi{168, false},
                                           WindowAtFontDpi{192, false},
                                           WindowAtFontDpi{216, false},
                                           WindowAtFontDpi{216, true}),
                         nameOfWindowAtFontDpi);

} // namespace
} // namespace tavlen::ui::test
