#include "DetailInSight.h"
#include "DetailOnSmallScreen.h"
#include "DetailPageChecks.h"
#include "GeometryText.h"

#include <QTabWidget>

#include <gtest/gtest.h>

#include <string>

namespace tavlen::ui::test {
namespace {

// Where the window is too short for the header, the tab bar and a usable tab (larger desktop fonts on a small screen),
// the detail scrolls as a page: a wheel over the header scrolls it away and leaves every tab at least 160 points, and
// a field the focus moves to comes into sight. Where the tab has that room under the header, the wheel over the
// header moves nothing.
class MonitorDetailPageAtFontDpiTest : public DetailOnSmallScreen
{};

TEST_P(MonitorDetailPageAtFontDpiTest, theHeaderScrollsAwayForRoomAndAFocusedFieldComesIntoSight)
{
    if (!onTheRowsScreen()) {
        return;
    }
    for (const auto& [monitor, monitorName] :
         {std::pair{m_monitor, "Probe, with checks"}, std::pair{m_unchecked, "Weather in Oslo, without checks"}}) {
        SCOPED_TRACE(monitorName);
        for (const auto& [tab, tabName] : everyMonitorTab) {
            SCOPED_TRACE(std::string(tabName) + " tab");
            {
                const MonitorDetailView* detail = showAnew(monitor, tab);
                ASSERT_NE(detail, nullptr);
                expectRoomForTheTab(*detail);
            }
            {
                MonitorDetailView* detail = showAnew(monitor, tab);
                ASSERT_NE(detail, nullptr);
                QWidget* page = detail->tabWidget()->currentWidget();
                QWidget* field = lowestTabStop(page);
                ASSERT_NE(field, nullptr) << "nothing on the tab takes focus";
                SCOPED_TRACE(std::string("focused ") + field->metaObject()->className() + " " +
                             field->objectName().toStdString() +
                             ", in sight before: " + tavlen::test::describe(partInSight(field)));
                field->setFocus(Qt::TabFocusReason);
                EXPECT_TRUE(waitUntil([&] {
                    const QRect showable = showableWithin(field, page);
                    return !showable.isEmpty() && partInSight(field) == showable;
                })) << "in sight "
                    << tavlen::test::describe(partInSight(field)) << " of "
                    << tavlen::test::describe(showableWithin(field, page));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LaptopWithTwoPanels,
                         MonitorDetailPageAtFontDpiTest,
                         ::testing::Values(WindowAtFontDpi{144, false},
                                           WindowAtFontDpi{144, true},
                                           WindowAtFontDpi{168, false},
                                           WindowAtFontDpi{168, true},
                                           WindowAtFontDpi{192, false},
                                           WindowAtFontDpi{192, true},
                                           WindowAtFontDpi{216, false},
                                           WindowAtFontDpi{216, true}),
                         nameOfWindowAtFontDpi);

// The first key typed into a field of Steps, Schedule or Details makes Discard changes and Save appear, and taking
// the change back makes them go: the field keeps its place on the screen and what of it shows, also where the two
// buttons take a row of their own under Check now.
class MonitorEditsButtonsAtFontDpiTest : public DetailOnSmallScreen
{};

TEST_P(MonitorEditsButtonsAtFontDpiTest, theFieldBeingTypedInKeepsItsPlaceAsSaveComesAndGoes)
{
    if (!onTheRowsScreen()) {
        return;
    }

    for (const FieldTypedIn& typed : fieldsTypedIn) {
        MonitorDetailView* detail = showAnew(m_monitor, typed.tab);
        ASSERT_NE(detail, nullptr);
        expectFieldKeepsItsPlaceAsSaveComesAndGoes(*detail, typed, [this] { settle(); });
    }
}

INSTANTIATE_TEST_SUITE_P(LaptopWithTwoPanels,
                         MonitorEditsButtonsAtFontDpiTest,
                         ::testing::Values(WindowAtFontDpi{192, false},
                                           WindowAtFontDpi{192, true},
                                           WindowAtFontDpi{216, false},
                                           WindowAtFontDpi{216, true}),
                         nameOfWindowAtFontDpi);

} // namespace
} // namespace tavlen::ui::test
