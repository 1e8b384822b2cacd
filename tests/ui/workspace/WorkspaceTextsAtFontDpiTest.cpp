#include "ChartNumberChart.h"
#include "ChartTextChart.h"
#include "DetailInSight.h"
#include "DetailPageChecks.h"
#include "ElidedLabel.h"
#include "MonitorChangesDraft.h"
#include "MonitorDetailHeader.h"
#include "WorkspaceWindowFixture.h"

#include <QTabBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace tavlen::ui::test {
namespace {

using tavlen::test::describe;

// Where the detail's header, its name and page lines and the tab bar lie in the window.
struct HeaderPlace
{
    QRect header;
    QRect name;
    QRect domain;
    QRect tabBar;

    bool operator==(const HeaderPlace&) const = default;
};

std::string describe(const HeaderPlace& place)
{
    return "header " + describe(place.header) + ", name " + describe(place.name) + ", page " + describe(place.domain) +
           ", tab bar " + describe(place.tabBar);
}

// The detail scrolls as a page from 175 % desktop fonts on a laptop's screen: smaller sizes leave every tab its room.
constexpr int leastScrollingPageDpi = 168;

// Every view of the main window, in the states its pictures show, is read whole: each text as tall as its text
// (a button's and a one-line label's also as wide), none cut by a widget around it outside a scroll area, none over
// another; and a monitor's header keeps its place and size under every tab, the tabs giving way and scrolling. Every
// tab keeps its room once the header is scrolled away, and a field typed in keeps its place as Save comes and goes.
class WorkspaceTextsAtFontDpiTest : public WorkspaceWindowFixture
{
protected:
    HeaderPlace headerPlace() const
    {
        const MonitorDetailView* detail = m_view->detailView();
        const MonitorDetailHeader* header = detail->header();
        return {inWindow(header),
                inWindow(header->nameLabel()),
                inWindow(header->domainLabel()),
                inWindow(detail->tabWidget()->tabBar())};
    }

    // The stock of a shop read every hour for a day, its price as a number and its stock as a text that changes in
    // runs of an hour to half a day, one too long for its bar; a number and a text field added since its last check.
    void addStockMonitor()
    {
        m_stock = insertMonitor("Stock at the roastery", 4000);
        const Uuid stock = Uuid::random();
        StepsDocument document = this->document(
            {{numberField("Price", m_price), textField("Stock", stock), numberField("Shipping"), textField("Roast")}});
        std::get<StepsDocument::OpenPage>(document.steps.front().content).url = "https://roastery.example/beans";
        store(document, std::nullopt, m_stock);
        const auto stockAt = [](int hoursAgo) {
            if (hoursAgo == 5) {
                return "Sold out until the next roast on Friday morning, order now to be first in line";
            }
            return hoursAgo >= 8 && hoursAgo < 11 ? "Only three bags left" : "In stock";
        };
        for (int hoursAgo = 0; hoursAgo < 24; ++hoursAgo) {
            const std::string check = storeCheck(m_stock, now - hoursAgo * hour, 12.5);
            storeReading(check, 1, stock, "Stock", std::string("'text', NULL, '") + stockAt(hoursAgo) + "'");
        }
    }

    // The charts show a text lane with labels and, for the fields not read yet, the sentences in place of readings.
    void expectChartsSayWhatTheyHold()
    {
        bool labelled = false;
        bool noTexts = false;
        for (ChartTextChart* lane : m_view->findChildren<ChartTextChart*>()) {
            labelled = labelled || !lane->labels().empty();
            noTexts = noTexts || lane->noTextsLine();
        }
        const auto numberLanes = m_view->findChildren<ChartNumberChart*>();
        EXPECT_TRUE(labelled) << "no text lane shows a label";
        EXPECT_TRUE(noTexts) << "no text lane says it has no texts";
        EXPECT_TRUE(std::any_of(numberLanes.begin(), numberLanes.end(), [](const ChartNumberChart* lane) {
            return lane->noNumbersLine().has_value();
        })) << "no number lane says it has no numbers";
    }

    // Each tab of the monitor whole, the header where it was under the first. Where the detail may scroll as a page,
    // each tab has its room, and a field typed in keeps its place where asked for.
    void walkTabs(const Uuid& monitor, bool typeInFields)
    {
        std::optional<HeaderPlace> first;
        for (const auto& [tab, name] : everyMonitorTab) {
            SCOPED_TRACE(std::string(name) + " tab");
            ASSERT_NO_FATAL_FAILURE(showTab(monitor, tab));
            expectTextsWhole();
            const HeaderPlace place = headerPlace();
            if (!first) {
                first = place;
            } else {
                EXPECT_EQ(place, *first) << describe(place) << "\n  under Steps: " << describe(*first);
            }
            if (GetParam().fontDpi >= leastScrollingPageDpi) {
                ASSERT_NO_FATAL_FAILURE(expectRoomAndFieldsInPlace(tab, typeInFields));
            }
        }
    }

    // The tab keeps its room once the header is scrolled away, and a field typed in on it keeps its place as Save
    // comes and goes; the page is back at its top after each.
    void expectRoomAndFieldsInPlace(MonitorDetailTab tab, bool typeInFields)
    {
        MonitorDetailView* detail = m_view->detailView();
        const HeaderPlace atTop = headerPlace();
        expectRoomForTheTab(*detail);
        scrollHeaderBack(*detail);
        ASSERT_EQ(headerPlace(), atTop) << "the wheel did not take the page back to its top: "
                                        << describe(headerPlace());
        for (const FieldTypedIn& typed : fieldsTypedIn) {
            if (typeInFields && typed.tab == tab) {
                expectFieldKeepsItsPlaceAsSaveComesAndGoes(*detail, typed, [this] { settle(); });
                scrollHeaderBack(*detail);
                ASSERT_EQ(headerPlace(), atTop)
                    << "the wheel did not take the page back to its top: " << describe(headerPlace());
            }
        }
    }

    Uuid m_stock;
};

TEST_P(WorkspaceTextsAtFontDpiTest, everyTabOfAMonitorIsWholeUnderAHeaderThatStaysPut)
{
    if (!isOnScreen()) {
        return;
    }
    fillWorkspace();
    addStockMonitor();
    ASSERT_NO_FATAL_FAILURE(loadWorkspace());
    ASSERT_NO_FATAL_FAILURE(showInMainWindow());
    {
        SCOPED_TRACE("Probe, with checks");
        walkTabs(m_monitor, true);
    }
    {
        SCOPED_TRACE("Weather in Oslo, without checks");
        walkTabs(m_unchecked, false);
    }
    {
        SCOPED_TRACE("Stock at the roastery, its charts");
        ASSERT_NO_FATAL_FAILURE(showTab(m_stock, MonitorDetailTab::charts));
        expectChartsSayWhatTheyHold();
        expectTextsWhole();
    }
    {
        SCOPED_TRACE("none selected");
        m_workspace.select(std::nullopt);
        settle();
        expectTextsWhole();
    }
    {
        // As the user typing in Details sees it: Discard changes and Save beside Check now.
        SCOPED_TRACE("Probe, with unsaved changes");
        m_workspace.focusMonitor(m_monitor, MonitorDetailTab::details);
        settle();
        const QWidget* sidebar = find<QWidget>("workspace-sidebar");
        const int sidebarWidth = sidebar->width();
        m_workspace.changeDraft(m_monitor)->setName("Probe of the espresso shop");
        settle();
        ASSERT_TRUE(find<QWidget>("monitor-save-button")->isVisible());
        expectTextsWhole();
        EXPECT_EQ(sidebar->width(), sidebarWidth) << "the buttons took the sidebar's room";
    }
}

TEST_P(WorkspaceTextsAtFontDpiTest, theEmptyWorkspaceIsWhole)
{
    if (!isOnScreen()) {
        return;
    }
    execute("DELETE FROM monitors");
    ASSERT_NO_FATAL_FAILURE(loadWorkspace());
    ASSERT_NO_FATAL_FAILURE(showInMainWindow());
    expectTextsWhole();
}

// 100 % to 225 % at the window's least size (150 % is walked with the states); 100 % and 175 % to 225 % maximised.
INSTANTIATE_TEST_SUITE_P(LaptopWithTwoPanels,
                         WorkspaceTextsAtFontDpiTest,
                         ::testing::Values(WindowAtFontDpi{96, false},
                                           WindowAtFontDpi{96, true},
                                           WindowAtFontDpi{120, false},
                                           WindowAtFontDpi{168, false},
                                           WindowAtFontDpi{168, true},
                                           WindowAtFontDpi{192, false},
                                           WindowAtFontDpi{192, true},
                                           WindowAtFontDpi{216, false},
                                           WindowAtFontDpi{216, true}),
                         nameOfWindowAtFontDpi);

} // namespace
} // namespace tavlen::ui::test
