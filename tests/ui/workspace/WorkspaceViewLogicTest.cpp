/*
 * Calls the plain functions behind the workspace window directly with values built in each test;
 * no window, store or database is set up here. Two tests run tables of named cases for the page
 * line and the remembered tab, and the others build a summary map, a queue snapshot or a monitor
 * list by hand. Much of what is checked is the missing case: no domain, no summary, no draft tab,
 * no scheduler, no prompted monitor. The tests share no state, so they can run in any order.
 */
#include "MonitorDetailTabs.h"
#include "MonitorScheduleFacts.h"
#include "SidebarPageLine.h"
#include "WorkspaceAlerts.h"

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

using Tab = MonitorDetailTab;

TEST(SidebarPageLineTest, theDomainWinsElseTheLineSaysWhetherTheUrlIsMissingOrUnknown)
{
    // The help depends on the domain alone, as monitorPageHelp is not given the error flag. That
    // is why the last two rows differ in their text and share one help sentence.
    const struct
    {
        const char* name;
        std::optional<std::string> domain;
        bool hasSidebarError;
        QString text;
        QString help;
    } rows[] = {
        {"known domain", "example.com", false, QStringLiteral("example.com"), QStringLiteral("example.com")},
        {"known domain while the last load failed",
         "example.com",
         true,
         QStringLiteral("example.com"),
         QStringLiteral("example.com")},
        {"no URL saved",
         std::nullopt,
         false,
         QStringLiteral("No URL set"),
         QStringLiteral("Save a URL in the Open page step.")},
        {"summaries unavailable",
         std::nullopt,
         true,
         QStringLiteral("URL unavailable"),
         QStringLiteral("Save a URL in the Open page step.")},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(monitorPageText(row.domain, row.hasSidebarError), row.text);
        EXPECT_EQ(monitorPageHelp(row.domain), row.help);
    }
}

TEST(SidebarPageLineTest, aSummaryWithoutDomainAndAMissingSummaryBothGiveNone)
{
    const Uuid withDomain = Uuid::random();
    const Uuid withoutDomain = Uuid::random();
    MonitorWorkspaceState::SidebarSummaries summaries;
    summaries[withDomain].domain = "a.test";
    // Indexing alone adds an entry with a default summary, so this id is known but has no domain.
    // The random id asked for below has no entry, and both must give none.
    summaries[withoutDomain];
    EXPECT_EQ(summaryDomain(summaries, withDomain), "a.test");
    EXPECT_EQ(summaryDomain(summaries, withoutDomain), std::nullopt);
    EXPECT_EQ(summaryDomain(summaries, Uuid::random()), std::nullopt);
}

TEST(MonitorDetailTabsTest, anAbsentRememberedTabShowsTheFirstPresentTab)
{
    const std::vector<Tab> all{Tab::steps, Tab::schedule, Tab::history, Tab::charts, Tab::details};
    // The tabs left without a draft: schedule and details are gone, and steps is first, so it is
    // the one to fall back to.
    const std::vector<Tab> withoutDraft{Tab::steps, Tab::history, Tab::charts};

    const struct
    {
        const char* name;
        Tab remembered;
        // Refers to one of the two lists above, which live as long as the table.
        const std::vector<Tab>& present;
        Tab shown;
    } rows[] = {
        {"history is always there", Tab::history, withoutDraft, Tab::history},
        {"schedule with a draft", Tab::schedule, all, Tab::schedule},
        {"schedule without a draft", Tab::schedule, withoutDraft, Tab::steps},
        {"details without a draft", Tab::details, withoutDraft, Tab::steps},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shownDetailTab(row.remembered, row.present), row.shown);
    }
}

TEST(MonitorScheduleFactsTest, aMonitorQueuedTwiceIsQueuedAndWithoutSchedulerNothingIsKnown)
{
    const Uuid id = Uuid::random();
    ScheduleSnapshot snapshot;
    // The first check belongs to another monitor, so looking only at the front of the queue would
    // miss the id. The two that follow both name it and must still give a single yes.
    snapshot.queue.push_back(QueuedCheck{Uuid::random(), Uuid::random(), 1, 0});
    snapshot.queue.push_back(QueuedCheck{Uuid::random(), id, 1, 0});
    snapshot.queue.push_back(QueuedCheck{Uuid::random(), id, 1, 5});
    snapshot.states[id] = ScheduleState{};
    const MonitorScheduleFacts facts = scheduleFactsOf(&snapshot, id);
    EXPECT_TRUE(facts.isQueued);
    EXPECT_TRUE(facts.state.has_value());

    const MonitorScheduleFacts other = scheduleFactsOf(&snapshot, Uuid::random());
    EXPECT_FALSE(other.isQueued);
    EXPECT_FALSE(other.state.has_value());

    // A null snapshot stands for having no scheduler: it gives neither a queue place nor a state,
    // even for an id the snapshot above knows.
    const MonitorScheduleFacts none = scheduleFactsOf(nullptr, id);
    EXPECT_FALSE(none.isQueued);
    EXPECT_FALSE(none.state.has_value());
}

TEST(WorkspaceAlertsTest, theUnsavedChangesQuestionNamesThePromptedMonitorOrSaysMonitor)
{
    Monitor prices;
    prices.id = Uuid::random();
    prices.name = "Prices";
    std::optional<StepsNavigation::Choice> answered;
    const auto decide = [&](StepsNavigation::Choice choice) { answered = choice; };

    // With no prompted monitor there is no alert at all, although the list is not empty.
    EXPECT_FALSE(unsavedChangesAlert(std::nullopt, {prices}, decide));
    const auto named = unsavedChangesAlert(prices.id, {prices}, decide);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->title, QStringLiteral("Save changes to this monitor?"));
    EXPECT_EQ(named->message,
              QStringLiteral("Save changes to \u201cPrices\u201d before leaving, or discard them to restore its saved "
                             "name, schedule, and Steps."));
    ASSERT_EQ(named->buttons.size(), 3u);
    // The order of the buttons counts here: the second discards and the third cancels. Running the
    // second one's action must pass discard on to decide.
    EXPECT_EQ(named->buttons[1].role, AlertButtonRole::destructive);
    EXPECT_EQ(named->buttons[2].role, AlertButtonRole::cancel);
    named->buttons[1].action();
    EXPECT_EQ(answered, StepsNavigation::Choice::discard);

    // An id that is not in the list still gets its question, with the word monitor in place of the
    // name.
    const auto gone = unsavedChangesAlert(Uuid::random(), {prices}, decide);
    ASSERT_TRUE(gone);
    EXPECT_TRUE(gone->message.startsWith(QStringLiteral("Save changes to \u201cmonitor\u201d")))
        << gone->message.toStdString();
}

} // namespace
} // namespace tavlen::ui
