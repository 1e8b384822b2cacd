#include "FittingTabWidget.h"

#include "TabBarArrows.h"

#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

using tavlen::test::showsScrollArrows;

// Narrowed, the tabs give up room around their titles instead of scrolling behind arrows; widened again, they get it
// back; too narrow even so, the arrows show.
TEST(FittingTabWidgetTest, tabsGiveUpRoomAroundTheirTitlesBeforeTheyScrollAndTakeItBack)
{
    FittingTabWidget tabs;
    tabs.setDocumentMode(true);
    for (const char* title : {"Steps", "Schedule", "History", "Charts", "Details"}) {
        tabs.addTab(new QWidget, QString::fromLatin1(title));
    }
    tabs.resize(800, 200);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    QTabBar& bar = *tabs.tabBar();
    const int whole = bar.sizeHint().width();
    ASSERT_FALSE(bar.property(tabTitleRoomProperty).isValid());

    tabs.resize(whole - 30, 200);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar.property(tabTitleRoomProperty).isValid());
    EXPECT_FALSE(showsScrollArrows(bar));
    EXPECT_LE(bar.sizeHint().width(), tabs.width());

    tabs.resize(800, 200);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar.property(tabTitleRoomProperty).isValid());
    EXPECT_EQ(bar.sizeHint().width(), whole);

    tabs.resize(whole / 2, 200);
    QCoreApplication::processEvents();
    EXPECT_TRUE(showsScrollArrows(bar));
}

} // namespace
} // namespace tavlen::ui
