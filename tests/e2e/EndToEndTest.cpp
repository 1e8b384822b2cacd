/*
 * Builds Tavlen's side out of real parts, connects it to a real Chromium and gives tests the steps
 * to save, run and inspect checks. The constructor builds the objects; SetUp starts the client,
 * then the browser, and selects the profile. A test then runs saved steps through the store, or a
 * lone Open page step through the executor, and both routes share one capture service and reader.
 * Each start notes the time, by which extensionLogThrough tells new answers from old ones.
 * TearDown stops the client and the browser, and the destructor takes the objects apart.
 */
#include "EndToEndTest.h"

#include "BoundedWait.h"
#include "BrowserConfiguration.h"
#include "BrowserRegistration.h"
#include "ChartSnapshotReader.h"
#include "OpenAIHTTPTransport.h"

#include <QCoreApplication>

#include <regex>
#include <stdexcept>

namespace tavlen::test {

using namespace std::chrono_literals;

// The transport takes its address from m_model and the key store uses m_database, so both must
// exist before m_openAI. The router gets the OpenAI reader alone, its other places being null.
EndToEndTest::EndToEndTest()
    : m_openAI(std::make_shared<OpenAIReadingService>(
          std::make_shared<SQLiteProviderKeyStore>(m_database, ModelSelection::Provider::openAI),
          std::make_shared<OpenAIHTTPTransport>(QUrl(QString::fromStdString(m_model.baseURL())))))
    , m_router(m_openAI, nullptr, nullptr, nullptr)
{
    buildTavlen();
}

// Used by the constructor and again by restartTavlen. Each object is built on the one before it:
// client, browser, capture service, then executor and store. The order therefore matters here, and
// endTavlen reverses it.
void EndToEndTest::buildTavlen()
{
    const BrowserBridgeResources resources = BrowserBridgeResources::load();
    BrowserClient::Options options;
    options.directory = m_bundle.rendezvous();
    // The standard registrations under this test's XDG_CONFIG_HOME: one of them is Chromium's profile folder.
    options.registrations = BrowserRegistration::standard(m_bundle.root(), resources.configuration());
    m_client = std::make_unique<BrowserClient>(m_profiles, systemTime(), resources, std::move(options));
    m_browser = std::make_unique<TimedStepsBrowser>(*m_client);
    m_capture = std::make_unique<StepsCaptureService>(*m_browser);
    m_executor = std::make_unique<StepsExecutor>(*m_capture, &m_reader);
    m_store = std::make_unique<StepsStore>(m_steps,
                                           *m_capture,
                                           &m_reader,
                                           m_checkRepository,
                                           std::make_shared<ChartSnapshotReader>(m_database),
                                           resources.configuration().captureSettings);
    // The id is the one saveSteps writes into its Read step, so that the saved workflow names a
    // configured model.
    m_store->setModels([id = m_modelID] {
        return std::vector<ConfiguredModel>{
            {id, ModelSelection{ModelSelection::Provider::openAI, "gpt-4o", std::nullopt}}};
    });
}

EndToEndTest::~EndToEndTest()
{
    endTavlen();
}

void EndToEndTest::endTavlen()
{
    // This also runs from the destructor, which must not let an exception out, so a store that
    // stays busy becomes a test failure and the rest is still taken down.
    try {
        waitBounded(m_store->waitUntilIdle(true), checkBound);
    } catch (const std::exception& error) {
        ADD_FAILURE() << "the steps store did not become idle: " << error.what();
    }
    // In reverse order of building, since each object refers to ones built before it.
    m_store.reset();
    m_executor.reset();
    m_capture.reset();
    m_browser.reset();
    m_client.reset();
    // Lets what the client's tasks posted run (each finds the client gone), then what deleteLater left.
    QCoreApplication::processEvents();
    flushDeferredDeletes();
}

void EndToEndTest::SetUp()
{
    finish(SQLiteProviderKeyStore(m_database, ModelSelection::Provider::openAI).save("sk-end-to-end"));
    m_client->start();
    ASSERT_TRUE(waitUntil([&] { return !m_client->state().isSettingUp(); }, connectBound));
    ASSERT_EQ(m_client->state().connectionError(), std::nullopt);
    const auto userData = m_home / "config" / "chromium";
    // Checked before the browser starts, because a missing manifest would otherwise show only as a
    // profile that never connects, after the whole bound.
    ASSERT_TRUE(
        std::filesystem::exists(userData / "NativeMessagingHosts" / (BrowserConfiguration::load().hostName + ".json")))
        << "the registration wrote no manifest for Chromium";
    startChromium("chromium.log");

    const std::string profile = waitForProfile();
    ASSERT_FALSE(profile.empty()) << "Chromium's extension never said hello\n" << m_chromium->extensionLog();
    waitBounded(m_client->selectProfile(profile), connectBound);
    ASSERT_TRUE(waitUntil([&] { return !m_client->state().checkingStatus() && m_client->isIdle(); }, connectBound))
        << "the selected profile did not become idle\n"
        << m_chromium->extensionLog();
}

void EndToEndTest::TearDown()
{
    // GoogleTest calls TearDown even when SetUp stopped at a failed assertion, so either object
    // may be missing. An exception from stopping the client is caught so that Chromium is still
    // stopped.
    if (m_client) {
        try {
            waitBounded(m_client->stop(), 30s);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "the browser client did not stop: " << error.what();
        }
    }
    if (m_chromium) {
        EXPECT_TRUE(m_chromium->stop()) << "Chromium left processes behind";
        if (HasFailure()) {
            std::cerr << "The extension's log:\n"
                      << m_chromium->extensionLog() << "The end of Chromium's log:\n"
                      << m_chromium->logTail(40);
        }
    }
}

void EndToEndTest::restartTavlen()
{
    // endTavlen does not stop the client, so that comes first. The database, the saved steps'
    // version and the Chromium process are left as they are.
    waitBounded(m_client->stop(), 30s);
    endTavlen();
    buildTavlen();
    m_client->start();
    ASSERT_TRUE(waitUntil([&] { return !m_client->state().isSettingUp(); }, connectBound));
    ASSERT_EQ(m_client->state().connectionError(), std::nullopt);
}

void EndToEndTest::restartChromium()
{
    ASSERT_TRUE(m_chromium->stop()) << "Chromium left processes behind";
    // Waits for the old connection to go, so that a profile seen afterwards belongs to the new
    // browser.
    ASSERT_TRUE(waitUntil([&] { return m_client->state().profiles().empty(); }, connectBound))
        << "the killed browser's connection stayed";
    startChromium("chromium-again.log");
}

void EndToEndTest::startChromium(const std::string& logName)
{
    // The directory must be "chromium" under XDG_CONFIG_HOME, where the manifest is written. The
    // new browser starts before the assignment destroys the old object, so a restart has to stop
    // the old one beforehand; otherwise two would run over one directory.
    m_chromium = std::make_unique<ChromiumProcess>(m_home / "config" / "chromium", m_home / logName);
}

std::chrono::milliseconds EndToEndTest::waitUntilScheduledCheckCanStart()
{
    const auto started = Clock::now();
    m_store->retainMonitors({m_monitor});
    EXPECT_TRUE(waitUntil([&] { return m_store->canRunScheduledCheck(m_monitor); }, connectBound))
        << "a scheduled check could not start: " << m_store->unavailableReason(m_monitor).value_or("no reason") << "\n"
        << m_chromium->extensionLog();
    // The time is returned even when the wait failed, and is then about the length of the bound.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
}

void EndToEndTest::runScheduledCheck()
{
    const QueuedCheck check{Uuid::random(), m_monitor, 1, systemTime().date().milliseconds()};
    ASSERT_TRUE(m_store->startScheduledCheck(check, []() -> QCoro::Task<bool> { co_return true; }, {}))
        << "the scheduled check did not start";
    settle();
}

std::string EndToEndTest::waitForProfile()
{
    std::string found;
    const bool connected = waitUntil(
        [&] {
            const auto& profiles = m_client->state().profiles();
            if (profiles.empty()) {
                return false;
            }
            found = profiles.front().id;
            return true;
        },
        connectBound);
    // Throws because a function that returns a value cannot use ASSERT; a caller never gets an
    // empty id after a timeout.
    if (!connected) {
        throw std::runtime_error("no Chrome profile connected");
    }
    return found;
}

void EndToEndTest::useOpenPage(const std::string& url, const BrowserCaptureSettings& viewport)
{
    auto page = std::make_shared<StepsOpenPageSettings>(
        url, viewport.width, viewport.height, viewport.mobile, viewport.deviceScaleFactor);
    page->setScreenshotDelayText("0");
    // The step is kept as a member because screenshot() reads the picture from its settings after
    // a run.
    m_openPage = Step::create(Uuid::random(), StepContent::openPage(page), std::nullopt, std::nullopt);
    m_draft = StepsDraft::create({m_openPage});
}

StepsExecutionResult EndToEndTest::testOpenPage(std::chrono::seconds bound)
{
    // Noted before the execution starts, so that its answers carry a later time. useOpenPage must
    // have been called, as the draft and the step are null until then.
    m_executionStartedAt = std::chrono::system_clock::now();
    auto running = m_executor->execute(
        m_draft, StepsExecutionMode::testStep(m_openPage->id()), {}, [] { return true; }, [] { return true; });
    return waitBounded(std::move(running), bound);
}

std::shared_ptr<StepsSession> EndToEndTest::saveSteps(const std::string& url,
                                                      const BrowserCaptureSettings& viewport,
                                                      const BrowserRect& region,
                                                      std::int64_t delaySeconds)
{
    const Uuid openPageID = Uuid::random();
    StepsDocument document;
    document.steps.push_back(
        {openPageID, std::nullopt, std::nullopt, StepsDocument::OpenPage{url, delaySeconds, viewport}});
    document.steps.push_back(
        {Uuid::random(), openPageID, region, StepsDocument::Read{{numberField("Price", m_priceField)}, m_modelID, 60}});
    // Read before the version is overwritten. The first save passes no version and loads with
    // false; a second passes the version the first returned and loads with true.
    const bool savedBefore = m_stepsVersion.has_value();
    m_stepsVersion = finish(m_steps.saveSteps(m_monitor, m_stepsVersion, StepsWorkflow{document})).version;
    finish(m_store->loadSteps(m_monitor, savedBefore));
    return m_store->state().session(m_monitor);
}

void EndToEndTest::startThroughStore(StepsExecutionMode mode)
{
    const auto blocked = m_store->unavailableReason(m_monitor);
    // The message is evaluated only when the assertion fails, so *blocked is not read while it is
    // empty.
    ASSERT_EQ(blocked, std::nullopt) << *blocked;
    m_executionStartedAt = std::chrono::system_clock::now();
    m_store->startExecution(m_monitor, mode);
    ASSERT_TRUE(m_store->state().operation.has_value()) << "the execution did not start";
}

void EndToEndTest::settle(std::chrono::seconds bound)
{
    // No operation means that it has already settled, and the call returns at once. The handle is
    // copied so that the wait does not depend on the store's state keeping it.
    if (m_store->state().operation) {
        const TaskHandle<void> operation = *m_store->state().operation;
        waitBounded(operation.result(), bound);
    }
}

std::vector<MonitorCheck> EndToEndTest::storedChecks()
{
    return finish(m_store->loadChecks(m_monitor, std::nullopt, 10));
}

MonitorCheck EndToEndTest::runCheck(const std::string& address)
{
    saveSteps(address, {1280, 800, 1, false}, TestPages::kettlePriceRegion);
    startThroughStore(StepsExecutionMode::manualCheck());
    settle();
    // The newest check comes first. If none was stored, at() throws instead of reading past the
    // end.
    return storedChecks().at(0);
}

void EndToEndTest::expectIdleAgain()
{
    EXPECT_TRUE(waitUntil([&] { return client().isIdle(); }, connectBound))
        << "Chrome did not become idle: " << client().state().status().state << "\n"
        << m_chromium->extensionLog();
}

std::string EndToEndTest::extensionLogThrough(const std::string& command)
{
    // The extension answered after the execution started, by a clock both share.
    const long long started =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_executionStartedAt.time_since_epoch()).count();
    // The dot does not match a line end, so the command and its time come from one line. The
    // command goes into the pattern unescaped and should be a plain word.
    const std::regex answered("answered " + command + R"(: .*posted at ([0-9]+))");
    std::string log;
    const bool found = waitUntil(
        [&] {
            log = m_chromium->extensionLog();
            for (auto match = std::sregex_iterator(log.begin(), log.end(), answered); match != std::sregex_iterator();
                 ++match) {
                // With a start at 5000, an answer posted at 4990 belongs to an earlier execution
                // and is passed over, while one at 5012 ends the wait. The log is read afresh on
                // each try.
                if (std::stoll((*match)[1].str()) > started) {
                    return true;
                }
            }
            return false;
        },
        connectBound);
    EXPECT_TRUE(found) << "the extension's answer to " << command << " is not in its log\n" << log;
    return log;
}

std::size_t EndToEndTest::occurrences(const std::string& log, const std::string& text)
{
    std::size_t count = 0;
    // Matches do not overlap: "aa" occurs twice in "aaaa". The text must not be empty, or the
    // search would never move on.
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) {
        ++count;
    }
    return count;
}

std::shared_ptr<const StepsScreenshot> EndToEndTest::screenshot() const
{
    // Null when the step has no screenshot yet or holds one of another type. Needs useOpenPage
    // first.
    return std::dynamic_pointer_cast<const StepsScreenshot>(m_openPage->content().openPageSettings()->screenshot());
}

} // namespace tavlen::test
