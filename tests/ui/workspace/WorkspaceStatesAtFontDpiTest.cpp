/*
 * Brings the main window into states that come up only now and then, and in each of them expects
 * the texts to be whole, at a range of font DPIs. A shared helper fills the workspace, adds two
 * monitors in trouble and shows the window; the tests then go through blocks that set up a state,
 * confirm in most cases that it is really on show, and call expectTextsWhole. The blocks of a test
 * share one window and its monitors, so an error set in one is cleared at its end.
 */
#include "ContentUnavailableView.h"
#include "MonitorChangesDraft.h"
#include "MonitorSidebarRow.h"
#include "StepsSession.h"
#include "WorkspaceWindowFixture.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tavlen::ui::test {
namespace {

// What a monitor shows only at times is read whole in the main window, as its usual views are: a monitor never set
// up, a failed check, a filter of the charts that matches no field, steps that cannot be read, a warning over the
// steps, an error saving, and a check running.
class WorkspaceStatesAtFontDpiTest : public WorkspaceWindowFixture
{
protected:
    // Beside the usual monitors: one whose last check failed, one whose saved steps cannot be used.
    void showMoreMonitors()
    {
        fillWorkspace();
        m_failing = insertMonitor("Rates of the day", 4000);
        store(document({{numberField("Price", m_price)}}), std::nullopt, m_failing);
        // Two checks with values come before the failed one, so this monitor has results to show
        // as well as a failure.
        storeCheck(m_failing, now - 2 * hour, 9.5);
        storeCheck(m_failing, now - hour, 9.75);
        // The newest of the three checks, which makes the failure the monitor's last result. Its
        // two-sentence message is a long text to find room for.
        storeCheck(m_failing,
                   now,
                   0,
                   "page_load_timeout",
                   "The page did not finish loading within 30 seconds. Check the address or try again later.");
        m_unreadable = insertMonitor("Exchange rates", 5000);
        // The steps are stored complete and then damaged in the database. The path in the UPDATE
        // counts from zero, so steps[1] is the second step.
        store(document({{numberField("Rate")}}), std::nullopt, m_unreadable);
        // A Read step that names no page to read: the row decodes, the sidebar reads it, but the steps cannot be used.
        execute("UPDATE monitor_steps SET workflow_json = json_remove(workflow_json, '$.steps[1].sourceID') "
                "WHERE monitor_id = '" +
                m_unreadable.lowercaseString() + "'");
        // Loading comes after all the inserts and the UPDATE, so that both added monitors are
        // there in their final form. A fatal assertion inside a helper only leaves that helper;
        // the macro makes the caller stop too.
        ASSERT_NO_FATAL_FAILURE(loadWorkspace());
        ASSERT_NO_FATAL_FAILURE(showInMainWindow());
    }

    // The same button starts a check and, while one runs, reads "Stop" and ends it.
    QAbstractButton* checkButton() const { return find<QAbstractButton>("monitor-check-button"); }

    // Both ids are set by showMoreMonitors, so a test has to call it before using them.
    Uuid m_failing;
    Uuid m_unreadable;
};

TEST_P(WorkspaceStatesAtFontDpiTest, whatAMonitorShowsAtTimesIsWhole)
{
    // Returning here makes the test pass without having checked anything; it is not reported as
    // skipped.
    if (!isOnScreen()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(showMoreMonitors());
    for (const auto& [tab, name] : everyMonitorTab) {
        SCOPED_TRACE(std::string("New monitor, never set up, ") + name + " tab");
        ASSERT_NO_FATAL_FAILURE(showTab(m_neverSetUp, tab));
        expectTextsWhole();
    }
    // The tabs are picked by position, so reordering everyMonitorTab would silently change which
    // ones are looked at here and in the blocks below.
    for (const auto& [tab, name] : {everyMonitorTab[0], everyMonitorTab[2]}) {
        SCOPED_TRACE(std::string("Rates of the day, its last check failed, ") + name + " tab");
        ASSERT_NO_FATAL_FAILURE(showTab(m_failing, tab));
        expectTextsWhole();
    }
    {
        SCOPED_TRACE("Probe's charts filtered to no field");
        ASSERT_NO_FATAL_FAILURE(showTab(m_monitor, MonitorDetailTab::charts));
        auto* filter = find<QLineEdit>("chart-filter");
        ASSERT_NE(filter, nullptr);
        QTest::keyClicks(filter, QStringLiteral("Humidity"));
        settle();
        const auto states = m_view->findChildren<ContentUnavailableView*>();
        // Confirms that the filter left nothing before the texts are judged; otherwise the block
        // could pass on ordinary charts. Several of these views may exist at once, so a hidden one
        // does not count.
        ASSERT_TRUE(std::any_of(states.begin(), states.end(), [](const ContentUnavailableView* state) {
            return state->isVisible() && state->title() == QStringLiteral("No matching fields");
        }));
        expectTextsWhole();
    }
    {
        SCOPED_TRACE("Exchange rates, its steps unusable");
        ASSERT_NO_FATAL_FAILURE(showTab(m_unreadable, MonitorDetailTab::steps));
        ASSERT_TRUE(find<QWidget>("steps-unavailable")->isVisible());
        expectTextsWhole();
    }
    {
        SCOPED_TRACE("Probe, an error saving its name");
        const std::shared_ptr<MonitorChangesDraft> draft = m_workspace.changeDraft(m_monitor);
        draft->setName("Probe of the espresso shop");
        // The error is put on the draft directly, so no save has to fail for it to be shown.
        draft->setSaveError(MonitorStoreError::storage());
        for (const auto& [tab, name] : {everyMonitorTab[1], everyMonitorTab[4]}) {
            SCOPED_TRACE(std::string(name) + " tab");
            ASSERT_NO_FATAL_FAILURE(showTab(m_monitor, tab));
            const auto errors = m_view->findChildren<QWidget*>(QStringLiteral("monitor-save-error"));
            // Several widgets may carry this name; one visible among them is enough.
            ASSERT_TRUE(
                std::any_of(errors.begin(), errors.end(), [](const QWidget* error) { return error->isVisible(); }));
            expectTextsWhole();
        }
        // Takes back both changes to the draft and lets the window follow before the test ends.
        draft->setSaveError(std::nullopt);
        draft->setName("Probe");
        settle();
    }
}

// A warning over the steps and a check running.
class WorkspaceBusyStatesAtFontDpiTest : public WorkspaceStatesAtFontDpiTest
{};

TEST_P(WorkspaceBusyStatesAtFontDpiTest, aWarningOverTheStepsAndARunningCheckAreWhole)
{
    if (!isOnScreen()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(showMoreMonitors());
    {
        SCOPED_TRACE("Probe, a warning over its steps");
        ASSERT_NO_FATAL_FAILURE(showTab(m_monitor, MonitorDetailTab::steps));
        const std::shared_ptr<StepsSession> session = m_store.session(m_monitor);
        session->setError(MonitorStoreError::staleEdit());
        settle();
        ASSERT_TRUE(find<QWidget>("steps-storage-banner")->isVisible());
        expectTextsWhole();
        // The next block uses the same monitor, so the warning must be gone before it starts.
        session->setError(std::nullopt);
        settle();
    }
    {
        SCOPED_TRACE("Probe, a check running");
        // Must be set before the click: the check has to be still running while both tabs are
        // judged, which the "Stop" text confirms on each.
        m_browser.holdStart = true;
        // If the button is disabled, its tooltip goes into the failure message.
        ASSERT_TRUE(checkButton()->isEnabled()) << checkButton()->toolTip().toStdString();
        checkButton()->click();
        // Waits for the first call to the browser, so the check is truly under way and not merely
        // asked for.
        advanceUntil([&] { return !m_browser.calls.empty(); });
        settle(true);
        for (const auto& [tab, name] : {everyMonitorTab[0], everyMonitorTab[2]}) {
            SCOPED_TRACE(std::string(name) + " tab");
            ASSERT_NO_FATAL_FAILURE(showTab(m_monitor, tab, true));
            ASSERT_EQ(checkButton()->text(), QStringLiteral("Stop"));
            expectTextsWhole();
        }
        // Now a click on "Stop", so that the check is not left running when the test ends.
        checkButton()->click();
        StepsStoreWorld::settle();
        settle();
    }
}

// Taking 96 dpi as 100 %, the values run from 100 % to 225 % in steps of 25 %. 216 comes twice,
// once with each value of the flag, so the name function must tell the two apart: GoogleTest needs
// unique names.
INSTANTIATE_TEST_SUITE_P(LaptopWithTwoPanels,
                         WorkspaceStatesAtFontDpiTest,
                         ::testing::Values(WindowAtFontDpi{96, false},
                                           WindowAtFontDpi{120, false},
                                           WindowAtFontDpi{144, false},
                                           WindowAtFontDpi{168, false},
                                           WindowAtFontDpi{192, false},
                                           WindowAtFontDpi{216, false},
                                           WindowAtFontDpi{216, true}),
                         nameOfWindowAtFontDpi);

// The same list without 120 dpi.
INSTANTIATE_TEST_SUITE_P(LaptopWithTwoPanels,
                         WorkspaceBusyStatesAtFontDpiTest,
                         ::testing::Values(WindowAtFontDpi{96, false},
                                           WindowAtFontDpi{144, false},
                                           WindowAtFontDpi{168, false},
                                           WindowAtFontDpi{192, false},
                                           WindowAtFontDpi{216, false},
                                           WindowAtFontDpi{216, true}),
                         nameOfWindowAtFontDpi);

} // namespace
} // namespace tavlen::ui::test
