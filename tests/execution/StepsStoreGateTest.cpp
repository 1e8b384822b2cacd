/*
 * Checks when the store refuses to start an execution and which sentence it gives. One table of
 * situations feeds three parameterized suites: the reason against a check, the refusal of a step
 * test, and the refusal of a test whose step had already succeeded. Each row arranges its
 * situation through the fixture's public accessors, and the step test suites translate the row's
 * reason into what a test should be told. The plain fixture at the end covers what needs several
 * states in one test, such as session errors, the range of steps examined and the lifetime of the
 * model settings.
 */
#include "ExecutionText.h"
#include "ModelDiscovery.h"
#include "ModelRepository.h"
#include "ModelSettings.h"
#include "StepsStoreWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tavlen::test {
namespace {

// One situation and the reason it should give. Arranging runs inside the test body, on a fixture
// that is already built.
struct GateCase
{
    // Also the gtest case name and the key of the lookups further down, so it must be unique, made
    // of letters and digits, and changed in all places together.
    std::string name;
    // The inline class keyword declares the fixture ahead of its definition, which needs this
    // struct as its parameter type.
    std::function<void(class StepsStoreGateTest&)> arrange;
    // Empty when nothing stands in the way of a check.
    std::optional<std::string> reason;
    bool withCheckRepository = true;
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const GateCase& row, std::ostream* out)
{
    *out << row.name;
}

// The members are public because the table's lambdas work on the fixture from outside.
class StepsStoreGateTest : public StepsStoreWorld, public testing::WithParamInterface<GateCase>
{
public:
    // The repository is chosen at construction, before any arranging can run, which is why it is a
    // field of the row and not part of its lambda.
    StepsStoreGateTest()
        : StepsStoreWorld(GetParam().withCheckRepository)
    {}

    using StepsStoreWorld::load;
    using StepsStoreWorld::loadSaved;

    // A check of this monitor's that the workspace file refuses to store: it stays pending.
    void leavePendingResult()
    {
        // The trigger aborts every insert into the table, so recording fails in the database
        // itself and the store has to keep the result.
        execute("CREATE TRIGGER refuse BEFORE INSERT ON monitor_checks BEGIN SELECT RAISE(ABORT, 'refused'); END");
        run(m_store.results().recordResult(
            {MonitorCheck{Uuid::random(), m_monitor, 1, 2, std::nullopt, 0, MonitorCheckUsage{}}, {}}));
    }

    // Another monitor's manual check, held in Chrome.
    void holdOtherMonitorsCheck()
    {
        const Uuid other = insertMonitor("Other");
        loadSaved(other);
        // Set before the start, so the run stays at its first request to Chrome and remains the
        // active one while the gate is asked.
        m_browser.holdStart = true;
        m_store.startExecution(other, StepsExecutionMode::manualCheck());
        ASSERT_TRUE(waitUntil([&] { return !m_browser.calls.empty(); }));
    }

    StepsStore& store() { return m_store; }

    // Returned by reference, so that a row can empty the very list against which the steps' models
    // are checked.
    std::vector<ConfiguredModel>& configured() { return m_configured; }

    ScriptedStepsBrowser& browser() { return m_browser; }

    const Uuid& monitor() const { return m_monitor; }

    void deleteMonitorRow() { execute("DELETE FROM monitors WHERE id = '" + m_monitor.lowercaseString() + "'"); }
};

// Makes an owned string, which can be joined with others and compared with the optional strings
// the gate returns.
std::string text(std::string_view sentence)
{
    return std::string(sentence);
}

// Most rows set up a single cause. Where a row sets up two, it fixes which one is reported first.
const GateCase gateCases[] = {
    {"workspaceReasonComesFirst",
     [](StepsStoreGateTest& t) {
         t.loadSaved();
         // The deletion would be a reason too; it is here so that the row proves the workspace's
         // reason wins.
         t.run(t.store().beginDeletingMonitor(t.monitor()));
         t.store().setMonitorCheckUnavailableReason(
             [](const Uuid&) { return std::optional<std::string>("Save monitor changes before running."); });
     },
     "Save monitor changes before running."},
    {"monitorBeingDeleted",
     [](StepsStoreGateTest& t) {
         t.loadSaved();
         // A workspace callback that gives no reason must let the later reasons through.
         t.store().setMonitorCheckUnavailableReason([](const Uuid&) { return std::nullopt; });
         t.run(t.store().beginDeletingMonitor(t.monitor()));
     },
     text(execution_text::monitorBeingDeleted)},
    {"stepsNeverOpened", [](StepsStoreGateTest&) {}, text(execution_text::loadingSteps)},
    {"stepsStillLoading",
     [](StepsStoreGateTest& t) { t.loadSaved()->setIsLoading(true); },
     text(execution_text::loadingSteps)},
    {"firstLoadFailed",
     [](StepsStoreGateTest& t) {
         // The row has to go before the first load, so that the session has an error and no steps
         // at all.
         t.deleteMonitorRow();
         EXPECT_EQ(t.load()->error(), MonitorStoreError::missingMonitor());
     },
     text(execution_text::stepsUnavailable)},
    {"saving", [](StepsStoreGateTest& t) { t.loadSaved()->setIsSaving(true); }, text(execution_text::savingSteps)},
    {"needsReconciliation",
     [](StepsStoreGateTest& t) { t.loadSaved()->setNeedsReconciliation(true); },
     text(execution_text::resolveStorageError)},
    {"pendingResult",
     [](StepsStoreGateTest& t) {
         t.loadSaved();
         t.leavePendingResult();
     },
     text(execution_text::retryStoringResults)},
    {"noCheckStorage",
     [](StepsStoreGateTest& t) { t.loadSaved(); },
     text(execution_text::checkStorageUnavailable),
     false},
    {"neverSaved", [](StepsStoreGateTest& t) { t.load(); }, text(execution_text::saveStepsFirst)},
    {"unsavedEdit",
     [](StepsStoreGateTest& t) { t.pageSettings(t.loadSaved()).setUrl("https://b.test/"); },
     text(execution_text::saveStepsFirst)},
    {"navigating",
     [](StepsStoreGateTest& t) {
         t.loadSaved();
         t.store().setIsNavigating(true);
     },
     text(execution_text::finishNavigation)},
    {"anotherMonitorsCheckRuns",
     [](StepsStoreGateTest& t) {
         // This monitor is ready by itself; it is blocked because the store runs one execution at
         // a time across monitors.
         t.loadSaved();
         t.holdOtherMonitorsCheck();
     },
     text(execution_text::executionInProgress)},
    {"readModelNoLongerConfigured",
     [](StepsStoreGateTest& t) {
         t.loadSaved();
         t.configured().clear();
     },
     text(execution_text::modelNotConfigured)},
    {"modelsNotInstalled",
     [](StepsStoreGateTest& t) {
         t.loadSaved();
         // No source of models at all, as opposed to an empty list in the row above; both lead to
         // the same sentence.
         t.store().setModels(std::nullopt);
     },
     text(execution_text::modelNotConfigured)},
    {"chromeNotConnected",
     [](StepsStoreGateTest& t) {
         t.loadSaved();
         t.browser().connected = false;
         // Chrome's own status text becomes the start of the reason, with the fixed suffix after
         // it.
         t.browser().state = "Waiting for Chrome...";
     },
     "Waiting for Chrome..." + text(execution_text::connectSuffix)},
    {"chromeBusy",
     [](StepsStoreGateTest& t) {
         t.loadSaved();
         t.browser().idle = false;
     },
     text(execution_text::chromeBusy)},
    {"nothingBlocks", [](StepsStoreGateTest& t) { t.loadSaved(); }, std::nullopt},
};

TEST_P(StepsStoreGateTest, unavailableReason_givesTheFirstReasonThatApplies)
{
    GetParam().arrange(*this);
    EXPECT_EQ(m_store.unavailableReason(m_monitor), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Reasons,
                         StepsStoreGateTest,
                         testing::ValuesIn(gateCases),
                         [](const testing::TestParamInfo<GateCase>& row) { return row.param.name; });

// A test of the workflow's last step is refused for what keeps any run from starting, and says why beside the step,
// whose last result stays as it was; where only a check is held back (its stored results, saved steps, check
// storage, the workspace's own reason) the test runs. The reason goes once its cause has passed.
class StepsStoreStepTestRefusalTest : public StepsStoreGateTest
{
public:
    // Starts from the row's reason for a check and replaces it only for the rows listed. The first
    // row, for example, turns into the deletion's sentence, because the workspace's reason does
    // not hold back a step test while the deletion arranged along with it does.
    static std::optional<std::string> expectedRefusal(const GateCase& row)
    {
        static const std::map<std::string, std::optional<std::string>> differing = {
            {"workspaceReasonComesFirst", text(execution_text::monitorBeingDeleted)},
            {"pendingResult", std::nullopt},
            {"noCheckStorage", std::nullopt},
            {"neverSaved", std::nullopt},
            {"unsavedEdit", std::nullopt},
        };
        const auto found = differing.find(row.name);
        // The search keeps two cases apart: a row listed with no refusal, whose test runs, and a
        // row not listed, which keeps its own reason.
        return found != differing.end() ? found->second : row.reason;
    }

    // How the rows' causes end, where a user waits for them to.
    static const std::function<void(StepsStoreStepTestRefusalTest&)>* causeEnd(const GateCase& row)
    {
        // Static, because the caller receives a pointer into the map, which has to stay valid
        // after the return.
        static const std::map<std::string, std::function<void(StepsStoreStepTestRefusalTest&)>> ends = {
            {"monitorBeingDeleted", [](auto& t) { t.store().endDeletingMonitor(t.monitor()); }},
            {"stepsStillLoading", [](auto& t) { t.session()->setIsLoading(false); }},
            {"saving", [](auto& t) { t.session()->setIsSaving(false); }},
            {"needsReconciliation", [](auto& t) { t.session()->setNeedsReconciliation(false); }},
            {"navigating", [](auto& t) { t.store().setIsNavigating(false); }},
            {"anotherMonitorsCheckRuns",
             [](auto& t) {
                 // The hold is lifted first, then the other monitor's check is cancelled. Its ID
                 // is taken from the state, as the fixture does not keep it.
                 t.browser().holdStart = false;
                 t.store().cancelExecution(*t.state().activeMonitorID());
                 t.settle();
             }},
            {"chromeBusy",
             [](auto& t) {
                 t.browser().idle = true;
                 // Changing the flag announces nothing by itself; the notification tells the store
                 // that Chrome has changed.
                 t.browser().notifyChanged();
             }},
        };
        const auto found = ends.find(row.name);
        // Null for rows whose cause is not followed to its end, such as a model that is not
        // configured; the test then stops after checking the refusal.
        return found != ends.end() ? &found->second : nullptr;
    }

    std::shared_ptr<StepsSession> session() { return state().session(m_monitor); }

    // The rows with steps to test.
    static std::vector<GateCase> rows()
    {
        // Two rows are left out because they never have a draft, and so there is no step to aim a
        // test at.
        std::vector<GateCase> withSteps;
        for (const GateCase& row : gateCases) {
            if (row.name != "stepsNeverOpened" && row.name != "firstLoadFailed") {
                withSteps.push_back(row);
            }
        }
        return withSteps;
    }

    // The rows whose test is refused.
    static std::vector<GateCase> refusedRows()
    {
        std::vector<GateCase> refused;
        for (const GateCase& row : rows()) {
            // Asks whether a refusal is expected, not what it says.
            if (expectedRefusal(row)) {
                refused.push_back(row);
            }
        }
        return refused;
    }
};

// Adds nothing, but gives gtest a suite of its own, so these tests can run with the refused rows
// only.
class StepsStoreSucceededStepRefusalTest : public StepsStoreStepTestRefusalTest
{};

TEST_P(StepsStoreStepTestRefusalTest, aRefusedStepTest_asksNothingOfChromeKeepsTheStepsResultAndSaysWhyWhileItHolds)
{
    GetParam().arrange(*this);
    const auto session = state().session(m_monitor);
    ASSERT_TRUE(session && session->draft());
    const std::shared_ptr<Step> target = session->draft()->steps().back();
    // Counted after arranging, since the row with another monitor's check has already made a call
    // by then.
    const std::size_t calls = m_browser.calls.size();
    const std::optional<std::string> refusal = expectedRefusal(GetParam());

    int settled = 0;
    if (!refusal) {
        // A test whose steps fail at once (a never saved page without an address) settles before the start returns.
        m_store.setOnExecutionSettled([&settled] { ++settled; });
    }
    m_store.startExecution(m_monitor, StepsExecutionMode::testStep(target->id()));
    if (!refusal) {
        settle();
        // The callback refers to a local variable, so it is removed before that variable goes out
        // of scope.
        m_store.setOnExecutionSettled({});
        EXPECT_EQ(settled, 1) << "the test ran";
        EXPECT_NE(target->execution().kind(), StepsExecutionState::Kind::unexecuted);
        return;
    }
    // Compared with this monitor and not with empty, because in one row another monitor's check is
    // active.
    EXPECT_NE(state().activeMonitorID(), m_monitor) << "no test started";
    EXPECT_EQ(m_browser.calls.size(), calls) << "nothing was asked of Chrome";
    EXPECT_EQ(target->execution(), StepsExecutionState::unexecuted()) << "the refusal is no result of the step";
    EXPECT_EQ(m_store.testRefusal(m_monitor, target->id()), refusal);
    // The refusal belongs to the step that was asked for; the workflow's first step reports none.
    EXPECT_EQ(m_store.testRefusal(m_monitor, session->draft()->steps().front()->id()), std::nullopt);
}

// The step that had succeeded keeps its result and counts as done, so a later test does not run it again; the
// reason goes as its cause passes.
TEST_P(StepsStoreSucceededStepRefusalTest, aSucceededStep_keepsItsResultThroughARefusedTest)
{
    const std::optional<std::string> refusal = expectedRefusal(GetParam());
    GetParam().arrange(*this);
    const auto session = state().session(m_monitor);
    ASSERT_TRUE(session && session->draft());
    const std::shared_ptr<Step> target = session->draft()->steps().back();
    const StepsExecutionState done = StepsExecutionState::succeeded({Reading{Uuid::random(), "Price"}});
    // Set by hand after arranging, so no run is needed to get a finished step in a store that
    // refuses runs.
    target->setExecution(done);
    target->setExecutionDuration(std::chrono::milliseconds(1200));

    m_store.startExecution(m_monitor, StepsExecutionMode::testStep(target->id()));
    EXPECT_EQ(target->execution(), done);
    // The duration belongs to the result, so a refused test must not reset it either.
    EXPECT_EQ(target->executionDuration(), std::chrono::milliseconds(1200));
    EXPECT_EQ(m_store.testRefusal(m_monitor, target->id()), refusal);

    const auto* end = causeEnd(GetParam());
    if (!end) {
        return;
    }
    (*end)(*this);
    // Waits, since the reason may go only after the store has handled the change, not within the
    // call that ended the cause.
    ASSERT_TRUE(waitUntil([&] { return !m_store.testRefusal(m_monitor, target->id()); }))
        << "the reason stayed: " << m_store.testRefusal(m_monitor, target->id()).value_or("");
    // The refusal is removed from the state itself, not merely hidden by the query above.
    EXPECT_EQ(state().testRefusal(), std::nullopt);
    EXPECT_EQ(target->execution(), done);
}

INSTANTIATE_TEST_SUITE_P(Reasons,
                         StepsStoreStepTestRefusalTest,
                         testing::ValuesIn(StepsStoreStepTestRefusalTest::rows()),
                         [](const testing::TestParamInfo<GateCase>& row) { return row.param.name; });

INSTANTIATE_TEST_SUITE_P(Reasons,
                         StepsStoreSucceededStepRefusalTest,
                         testing::ValuesIn(StepsStoreStepTestRefusalTest::refusedRows()),
                         [](const testing::TestParamInfo<GateCase>& row) { return row.param.name; });

class StepsStoreGateDetailTest : public StepsStoreWorld
{};

TEST_F(StepsStoreGateDetailTest, aTestAskedForWhileTheMonitorsOwnRuns_leavesItsStepsToThatRun)
{
    const auto session = loadSaved();
    // Holds the first test at the page step, so the second request arrives while the monitor is
    // busy with its own run.
    m_browser.holdStart = true;
    m_store.startExecution(m_monitor, StepsExecutionMode::testStep(step(session, 1)->id()));
    ASSERT_TRUE(waitUntil([&] { return !m_browser.calls.empty(); }));

    m_store.startExecution(m_monitor, StepsExecutionMode::testStep(step(session, 1)->id()));
    // Had the second request reset the steps or started over, step 0 would not still be running on
    // a single call to Chrome.
    EXPECT_EQ(step(session, 0)->execution().kind(), StepsExecutionState::Kind::running);
    EXPECT_EQ(step(session, 1)->execution().kind(), StepsExecutionState::Kind::unexecuted);
    EXPECT_EQ(m_browser.calls.size(), 1u);
}

TEST_F(StepsStoreGateDetailTest, sessionErrors_blockUnlessTheyRejectedASave)
{
    const auto session = loadSaved();
    // The flag says whether a check is blocked. The first two errors only turned a save away, so
    // they do not count against running; the others ask for the storage error to be resolved
    // first.
    const std::pair<MonitorStoreError, bool> errors[] = {
        {MonitorStoreError::validation("Enter a field name."), false},
        {MonitorStoreError::busy(), false},
        {MonitorStoreError::unsupportedStepsFormat(2), true},
        {MonitorStoreError::missingMonitor(), true},
        {MonitorStoreError::staleEdit(), true},
        {MonitorStoreError::unsupportedSchema(), true},
        {MonitorStoreError::invalidStoredData(), true},
        {MonitorStoreError::storage(), true},
        {MonitorStoreError::interrupted(), true},
    };
    for (const auto& [error, blocks] : errors) {
        SCOPED_TRACE(error.what());
        // Each error replaces the last one on the same session, so the order of the table does not
        // matter.
        session->setError(error);
        EXPECT_EQ(m_store.unavailableReason(m_monitor),
                  blocks ? std::optional(text(execution_text::resolveStorageError)) : std::nullopt);
    }
}

TEST_F(StepsStoreGateDetailTest, neverSavedSteps_runOnceSavedWithoutFurtherEdits)
{
    const auto session = load();
    pageSettings(session).setUrl("https://a.test/");
    EXPECT_EQ(m_store.unavailableReason(m_monitor), text(execution_text::saveStepsFirst));
    ASSERT_TRUE(save());
    // Saving alone lifts the reason; the steps need not be loaded again.
    EXPECT_EQ(m_store.unavailableReason(m_monitor), std::nullopt);
}

TEST_F(StepsStoreGateDetailTest, executionBlocker_examinesTheStepsUpToTheTarget)
{
    // Gives three steps: the page at 0, Price at 1 and Stock at 2.
    store(document({{numberField("Price")}, {numberField("Stock")}}));
    const auto session = load();
    const Uuid page = step(session, 0)->id();
    const Uuid first = step(session, 1)->id();
    const Uuid second = step(session, 2)->id();

    readSettings(session, 2).setModelID(Uuid::random()); // a model that is not configured
    EXPECT_EQ(m_store.executionBlocker(m_monitor, first, true), std::nullopt) << "a later step never blocks";
    // The same bad model blocks once its own step is the target, since the target is always
    // examined.
    EXPECT_EQ(m_store.executionBlocker(m_monitor, second, false), text(execution_text::modelNotConfigured));

    readSettings(session, 1).setModelID(Uuid::random());
    using Kind = StepsExecutionState::Kind;
    // The flag says whether the earlier step is examined when the last argument is false. Only a
    // succeeded step is passed over, as its result can be reused; a failed, unexecuted or running
    // one would have to run again.
    const std::pair<StepsExecutionState, bool> earlierStates[] = {
        {StepsExecutionState::succeeded({}), false},
        {StepsExecutionState::failed("Chrome closed."), true},
        {StepsExecutionState::unexecuted(), true},
        {StepsExecutionState::running(), true},
    };
    // The target gets a valid model back, so a reason found in the loop can come only from step 1.
    readSettings(session, 2).setModelID(m_modelID);
    for (const auto& [execution, blocks] : earlierStates) {
        SCOPED_TRACE(static_cast<int>(execution.kind()));
        step(session, 1)->setExecution(execution);
        EXPECT_EQ(m_store.executionBlocker(m_monitor, second, false),
                  blocks ? std::optional(text(execution_text::modelNotConfigured)) : std::nullopt);
        // With the last argument true, earlier steps are examined even when they have succeeded,
        // so the bad model of step 1 blocks in all four states.
        EXPECT_EQ(m_store.executionBlocker(m_monitor, second, true), text(execution_text::modelNotConfigured));
    }
    EXPECT_EQ(step(session, 1)->execution().kind(), Kind::running);

    // No model chosen gives a different sentence from a chosen model that is not configured.
    readSettings(session, 1).setModelID(std::nullopt);
    EXPECT_EQ(m_store.executionBlocker(m_monitor, first, false), "Select a configured AI model.");

    // The executor reports an empty URL when it runs; an impossible viewport keeps the step from starting.
    pageSettings(session).setUrl("");
    EXPECT_EQ(m_store.executionBlocker(m_monitor, page, false), std::nullopt);
    // Zero lies just below the allowed range, which starts at 1.
    pageSettings(session).setViewportWidthText("0");
    EXPECT_EQ(m_store.executionBlocker(m_monitor, page, false), "Enter a whole number from 1 to 8,000,000 CSS pixels.");

    // Unknown IDs give no blocker instead of an error, so an empty answer does not prove that the
    // step exists.
    EXPECT_EQ(m_store.executionBlocker(m_monitor, Uuid::random(), true), std::nullopt) << "no such step";
    EXPECT_EQ(m_store.executionBlocker(Uuid::random(), page, true), std::nullopt) << "no session";
}

TEST_F(StepsStoreGateDetailTest, stepTestBlockers_giveEveryStepWhatItsOwnTestWouldBeToldInOneWalk)
{
    store(document({{numberField("Price")}, {numberField("Stock")}, {numberField("Rate")}}));
    // Four steps: the page and three reads, so each expected list below has four entries.
    const auto session = load();
    // In the draft's order.
    const auto expectSameAsEachTest = [&] {
        // Asks for each step separately and requires the single walk to give the same map, then
        // returns the answers in step order, because the map is sorted by ID.
        std::map<Uuid, std::optional<std::string>> each;
        std::vector<std::optional<std::string>> ordered;
        for (const auto& step : session->draft()->steps()) {
            each[step->id()] = m_store.executionBlocker(m_monitor, step->id(), false);
            ordered.push_back(each[step->id()]);
        }
        EXPECT_EQ(m_store.gate().stepTestBlockers(m_monitor), each);
        return ordered;
    };
    const std::optional<std::string> none;
    const std::optional<std::string> noModel = text(execution_text::modelNotConfigured);

    EXPECT_EQ(expectSameAsEachTest(), (std::vector{none, none, none, none}));
    readSettings(session, 2).setModelID(Uuid::random());
    // Step 2 blocks its own test and that of step 3, which would have to run step 2 first; steps 0
    // and 1 come before it and stay free.
    EXPECT_EQ(expectSameAsEachTest(), (std::vector{none, none, noModel, noModel})) << "later steps run it again";
    step(session, 2)->setExecution(StepsExecutionState::succeeded({}));
    // Step 2 still blocks its own test, because a target runs again even after succeeding, but
    // step 3 can now reuse its result.
    EXPECT_EQ(expectSameAsEachTest(), (std::vector{none, none, noModel, none})) << "a succeeded step is reused";
    readSettings(session, 1).setModelID(Uuid::random());
    // Step 1 has not succeeded, so it blocks every test from itself onwards, including that of
    // step 3, which was free a moment ago.
    EXPECT_EQ(expectSameAsEachTest(), (std::vector{none, noModel, noModel, noModel}));
    pageSettings(session).setViewportWidthText("0");
    const std::vector<std::optional<std::string>> blockers = expectSameAsEachTest();
    ASSERT_EQ(blockers.size(), 4U);
    EXPECT_EQ(blockers[0], "Enter a whole number from 1 to 8,000,000 CSS pixels.");
    // The page comes before the reads with bad models, so its sentence is the one reported for the
    // last step too.
    EXPECT_EQ(blockers[3], blockers[0]) << "the first reason of the steps a test runs";

    EXPECT_TRUE(m_store.gate().stepTestBlockers(Uuid::random()).empty()) << "no session";
}

TEST_F(StepsStoreGateDetailTest, modelSettings_answerWhichModelsAreConfigured)
{
    loadSaved();
    // An empty registry: the settings exist but know no model, so the loaded steps' model does not
    // count as configured.
    auto settings = std::make_unique<ModelSettings>(nullptr, nullptr, ModelRegistry{});
    m_store.setModels(*settings);
    EXPECT_EQ(m_store.unavailableReason(m_monitor), text(execution_text::modelNotConfigured));

    settings = std::make_unique<ModelSettings>(nullptr, nullptr, ModelRegistry{m_configured, m_modelID});
    // The assignment above destroyed the earlier settings, so the new ones have to be handed to
    // the store again.
    m_store.setModels(*settings);
    EXPECT_EQ(m_store.unavailableReason(m_monitor), std::nullopt);

    // The store does not own the settings. Once they are destroyed, it answers as if there were no
    // models, without being told.
    settings.reset();
    EXPECT_EQ(m_store.unavailableReason(m_monitor), text(execution_text::modelNotConfigured)) << "settings gone";
}

} // namespace
} // namespace tavlen::test
