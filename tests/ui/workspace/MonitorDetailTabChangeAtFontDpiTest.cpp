#include "DetailInSight.h"
#include "DetailOnSmallScreen.h"
#include "GeometryText.h"
#include "MonitorDetailHeader.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <string>

namespace tavlen::ui::test {
namespace {

using tavlen::test::describe;

// Where the detail's header and its tab bar lie in the window.
struct PagePlace
{
    QRect header;
    QRect tabBar;

    bool operator==(const PagePlace&) const = default;
};

PagePlace placeOf(const MonitorDetailView& detail)
{
    const QWidget* header = detail.header();
    const QWidget* tabBar = detail.tabWidget()->tabBar();
    return {QRect(header->mapTo(header->window(), QPoint(0, 0)), header->size()),
            QRect(tabBar->mapTo(tabBar->window(), QPoint(0, 0)), tabBar->size())};
}

std::string describe(const PagePlace& place)
{
    return "header " + describe(place.header) + ", tab bar " + describe(place.tabBar);
}

// A tab change is no scroll: the detail stays where the user left it, its header in sight or scrolled away, when
// they pick another tab with the mouse or with Ctrl+Tab while a field of the tab they leave has the focus. Qt moves
// the focus into the tab picked, and the page does not follow it there.
class MonitorDetailTabChangeAtFontDpiTest : public DetailOnSmallScreen
{};

TEST_P(MonitorDetailTabChangeAtFontDpiTest, aTabPickedByMouseOrKeyboardLeavesThePageWhereItWas)
{
    if (!onTheRowsScreen()) {
        return;
    }

    const struct
    {
        const char* name;
        bool headerScrolledAway;
        bool byKeyboard;
    } rows[] = {{"header in sight, tabs clicked", false, false},
                {"header in sight, Ctrl+Tab", false, true},
                {"header scrolled away, tabs clicked", true, false},
                {"header scrolled away, Ctrl+Tab", true, true}};

    for (const auto& [monitor, monitorName] :
         {std::pair{m_monitor, "Probe, with checks"}, std::pair{m_unchecked, "Weather in Oslo, without checks"}}) {
        SCOPED_TRACE(monitorName);
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            MonitorDetailView* detail = showAnew(monitor, MonitorDetailTab::steps);
            ASSERT_NE(detail, nullptr);
            const PagePlace atTop = placeOf(*detail);
            QTabWidget* tabs = detail->tabWidget();
            QWidget* page = tabs->currentWidget();
            QWidget* field = clickStopPartlyInSight(page);
            ASSERT_NE(field, nullptr) << "nothing of Steps that a click focuses shows";
            SCOPED_TRACE(std::string("clicked ") + field->metaObject()->className() + " " +
                         field->objectName().toStdString());
            const QRect clicked = partInSight(field);
            const FieldPlace beforeClick = fieldPlace(field);
            QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->mapFrom(field->window(), clicked.center()));
            settle();
            ASSERT_TRUE(field->hasFocus()) << "the focus on " << QApplication::focusWidget();
            // A click on a field partly hidden leaves it under the pointer; a key pressed in it brings it into sight.
            EXPECT_EQ(fieldPlace(field), beforeClick)
                << "clicked " << describe(beforeClick) << ", now " << describe(fieldPlace(field));
            QTest::keyClick(field, Qt::Key_Right);
            settle();
            EXPECT_EQ(partInSight(field), showableWithin(field, page))
                << "clicked " << describe(clicked) << ", in sight " << describe(partInSight(field));
            // The user then scrolls the page, the focus staying in the field.
            if (row.headerScrolledAway) {
                scrollHeaderAway(*detail);
            } else {
                scrollHeaderBack(*detail);
                ASSERT_EQ(placeOf(*detail), atTop) << describe(placeOf(*detail));
            }
            settle();
            ASSERT_TRUE(field->hasFocus());
            const PagePlace before = placeOf(*detail);

            for (int index = 1; index < tabs->count(); ++index) {
                SCOPED_TRACE(tabs->tabText(index).toStdString() + " picked");
                if (row.byKeyboard) {
                    ASSERT_NE(QApplication::focusWidget(), nullptr);
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
                } else {
                    QTabBar* bar = tabs->tabBar();
                    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
                }
                settle();
                ASSERT_EQ(tabs->currentIndex(), index);
                EXPECT_EQ(placeOf(*detail), before) << describe(placeOf(*detail)) << "\n  before: " << describe(before)
                                                    << "\n  focus on " << QApplication::focusWidget();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LaptopWithTwoPanels,
                         MonitorDetailTabChangeAtFontDpiTest,
                         ::testing::ValuesIn(windowsWhereTheDetailScrolls),
                         nameOfWindowAtFontDpi);

} // namespace
} // namespace tavlen::ui::test
