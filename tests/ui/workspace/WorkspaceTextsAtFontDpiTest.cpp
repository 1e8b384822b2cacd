#include "DetailInSight.h"
#include "DetailPageChecks.h"
#include "ElidedLabel.h"
#include "MonitorChangesDraft.h"
#include "MonitorDetailHeader.h"
#include "WorkspaceWindowFixture.h"

#include <QTabBar>

#include <gtest/gtest.h>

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

    // Each tab of the monitor whole, the header where it was under the first.
    void walkTabs(const Uuid& monitor)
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
            ASSERT_NO_FATAL_FAILURE(expectRoomAndFieldsInPlace(tab));
        }
    }

    // The tab keeps its room once the header is scrolled away, and a field typed in on it keeps its place as Save
    // comes and goes; the page is back at its top after each.
    void expectRoomAndFieldsInPlace(MonitorDetailTab tab)
    {
        MonitorDetailView* detail = m_view->detailView();
        const HeaderPlace atTop = headerPlace();
        expectRoomForTheTab(*detail);
        scrollHeaderBack(*detail);
        ASSERT_EQ(headerPlace(), atTop) << "the wheel did not take the page back to its top: "
                                        << describe(headerPlace());
        for (const FieldTypedIn& typed : fieldsTypedIn) {
            if (typed.tab == tab) {
                expectFieldKeepsItsPlaceAsSaveComesAndGoes(*detail, typed, [this] { settle(); });
                scrollHeaderBack(*detail);
                ASSERT_EQ(headerPlace(), atTop)
                    << "the wheel did not take the page back to its top: " << describe(headerPlace());
            }
        }
    }
};

TEST_P(WorkspaceTextsAtFontDpiTest, everyTabOfAMonitorIsWholeUnderAHeaderThatStaysPut)
{
    if (!isOnScreen()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(showFilledWorkspace());
    {
        SCOPED_TRACE("Probe, with checks");
        walkTabs(m_monitor);
    }
    {
        SCOPED_TRACE("Weather in Oslo, without checks");
        walkTabs(m_unchecked);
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
