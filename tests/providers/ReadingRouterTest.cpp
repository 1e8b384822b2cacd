/*
 * Checks how the router hands reads to the provider readers one at a time. Each fake reader notes
 * the read it was given and then suspends until the test releases it or makes it fail, so the test
 * decides exactly when a turn ends. All the fakes write their names into one shared list, which
 * shows the order across providers. The tests cover forwarding, waiting after success and failure,
 * cancellation in line, arrival order and a provider that has no reader.
 */
#include "ReadingRouter.h"

#include "BoundedWait.h"
#include "CancelledError.h"
#include "Completion.h"
#include "ProviderFailure.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace tavlen;
using namespace tavlen::test;
using Provider = ModelSelection::Provider;

namespace {

// A reader that holds each read until the test releases it, and records what it was handed.
class HeldReader final : public StepsReader
{
public:
    // Keeps a reference to the caller's list, which must outlive the reader.
    HeldReader(std::string name, std::vector<std::string>& handed)
        : m_name(std::move(name))
        , m_handed(handed)
    {}

    std::vector<std::string> calls;
    std::vector<std::int64_t> timeouts;

    // Ends the read that is being held. The read must have reached this reader first, because each
    // read replaces the completion that is resumed here.
    void release(std::vector<Reading> readings) { m_pending.resume(std::move(readings)); }

    void fail(std::exception_ptr error) { m_pending.fail(std::move(error)); }

    // The stop token is ignored, so a held read ends only through release or fail. A cancellation
    // seen by these tests therefore comes from the router and not from the reader.
    QCoro::Task<std::vector<Reading>> read(ReadingRequest request, UsageCallback onUsage, std::stop_token) override
    {
        calls.push_back(m_name + ":" + request.selection.modelIdentifier);
        m_handed.push_back(m_name);
        timeouts.push_back(request.timeoutSeconds);
        // Reported before the read suspends, so one handed-over read counts as exactly one report,
        // whatever its later outcome.
        onUsage(ModelRequestReport::requestSent());
        // A fresh completion for each read lets one reader serve several reads in turn. It holds
        // just one at a time, so a second read arriving during the first would overwrite it.
        m_pending = Completion<std::vector<Reading>>();
        auto waiting = m_pending.wait();
        co_return co_await std::move(waiting);
    }

private:
    std::string m_name;
    std::vector<std::string>& m_handed;
    Completion<std::vector<Reading>> m_pending;
};

// The id is random, so two calls with the same value give different readings. A comparison has to
// use copies of the same object.
Reading readingOf(double value)
{
    return Reading{Uuid::random(), "Price", ReadingValue::ofNumber(value)};
}

class ReadingRouterTest : public testing::Test
{
protected:
    // The model name and the timeout of 17 are there to be recognised on the other side. The
    // fields, screenshot and region stay empty, as the fake readers never look at them.
    QCoro::Task<std::vector<Reading>> read(ReadingRouter& router, Provider provider, std::stop_token stop = {})
    {
        return router.read(
            ReadingRequest{{provider, "model", std::nullopt}, 17, {}, nullptr, {}},
            [this](const ModelRequestReport&) { ++m_reports; },
            stop);
    }

    std::vector<std::string> m_handed; // the readers' names in the order reads reached them
    // The readers bind to the list declared above and the router takes the readers declared here,
    // so the order of these members matters: they are initialised from top to bottom.
    std::shared_ptr<HeldReader> m_openAI = std::make_shared<HeldReader>("openAI", m_handed);
    std::shared_ptr<HeldReader> m_ollama = std::make_shared<HeldReader>("ollama", m_handed);
    std::shared_ptr<HeldReader> m_anthropic = std::make_shared<HeldReader>("anthropic", m_handed);
    std::shared_ptr<HeldReader> m_gemini = std::make_shared<HeldReader>("gemini", m_handed);
    ReadingRouter m_router{m_openAI, m_ollama, m_anthropic, m_gemini};
    int m_reports = 0;
};

TEST_F(ReadingRouterTest, eachReadGoesUnchangedToItsProvidersReader)
{
    for (const auto& [provider, reader] :
         std::vector<std::pair<Provider, std::shared_ptr<HeldReader>>>{{Provider::openAI, m_openAI},
                                                                       {Provider::anthropic, m_anthropic},
                                                                       {Provider::gemini, m_gemini},
                                                                       {Provider::ollama, m_ollama}}) {
        auto task = read(m_router, provider);
        // A QCoro task starts running when it is called, so the turn is already taken before
        // anything waits on the task.
        EXPECT_TRUE(m_router.isBusy());
        // The values are deliberately not ascending, so a router that sorted or rebuilt the
        // readings would fail the comparison.
        const std::vector<Reading> readings{readingOf(2), readingOf(1)};
        reader->release(readings);
        EXPECT_EQ(waitBounded(std::move(task)), readings);
        EXPECT_FALSE(m_router.isBusy());
    }
    EXPECT_EQ(m_openAI->calls, std::vector<std::string>{"openAI:model"});
    EXPECT_EQ(m_gemini->timeouts, std::vector<std::int64_t>{17});
    // Four reads, one for each provider, with one requestSent report each.
    EXPECT_EQ(m_reports, 4);
}

TEST_F(ReadingRouterTest, aSecondReadWaitsForTheFirstWhetherItSucceedsOrFails)
{
    for (const bool firstFails : {false, true}) {
        SCOPED_TRACE(firstFails ? "the first fails" : "the first succeeds");
        // The readers live through both passes, so the calls of the first pass would spoil the
        // emptiness check in the second.
        m_openAI->calls.clear();
        m_anthropic->calls.clear();
        auto first = read(m_router, Provider::openAI);
        auto second = read(m_router, Provider::anthropic);
        // Gives a wrongly started second read the chance to show itself before the check that it
        // is still waiting.
        QCoreApplication::processEvents();
        EXPECT_TRUE(m_anthropic->calls.empty());
        if (firstFails) {
            m_openAI->fail(std::make_exception_ptr(ProviderFailure("execution_timeout", "late")));
            try {
                waitBounded(std::move(first));
                ADD_FAILURE() << "the first read succeeded";
            } catch (const ProviderFailure& failure) {
                // The failure must arrive with its code and message unchanged, not wrapped by the
                // router.
                EXPECT_EQ(failure, ProviderFailure("execution_timeout", "late"));
            }
        } else {
            m_openAI->release({readingOf(1)});
            waitBounded(std::move(first));
        }
        // The waiting read takes the turn as soon as the first ends.
        ASSERT_TRUE(waitUntil([&] { return !m_anthropic->calls.empty(); }));
        EXPECT_EQ(m_anthropic->calls, std::vector<std::string>{"anthropic:model"});
        // The turn went straight from the first read to the second, so the router still counts as
        // busy.
        EXPECT_TRUE(m_router.isBusy());
        m_anthropic->release({});
        EXPECT_TRUE(waitBounded(std::move(second)).empty());
        EXPECT_FALSE(m_router.isBusy());
    }
}

TEST_F(ReadingRouterTest, aWaitingReadThatIsCancelledLeavesTheTurnToTheRunningOne)
{
    auto first = read(m_router, Provider::gemini);
    std::stop_source stop;
    auto second = read(m_router, Provider::openAI, stop.get_token());
    stop.request_stop();
    // The cancelled read ends while the first is still held, so leaving the line must not depend
    // on the running read.
    EXPECT_THROW(waitBounded(std::move(second)), CancelledError);
    EXPECT_TRUE(m_router.isBusy());
    EXPECT_TRUE(m_openAI->calls.empty());
    m_gemini->release({readingOf(3)});
    EXPECT_EQ(waitBounded(std::move(first)).size(), 1u);
    EXPECT_FALSE(m_router.isBusy());

    // A task cancelled before its turn is not handed to any reader.
    std::stop_source early;
    early.request_stop();
    // The router is idle here, so a turn would be free. The stop request alone has to keep the
    // read from its reader.
    EXPECT_THROW(waitBounded(read(m_router, Provider::openAI, early.get_token())), CancelledError);
    EXPECT_FALSE(m_router.isBusy());
    EXPECT_TRUE(m_openAI->calls.empty());
}

TEST_F(ReadingRouterTest, waitingReadsAreServedInArrivalOrder_passingOverOneStoppedInLine)
{
    // The variable names give the place in the expected order after the running read, not the
    // order in which all the calls are made. The stopped read joins between gemini and ollama, so
    // the line has a gap in its middle.
    auto running = read(m_router, Provider::openAI);
    auto third = read(m_router, Provider::gemini);
    std::stop_source leaving;
    auto stopped = read(m_router, Provider::openAI, leaving.get_token());
    auto fourth = read(m_router, Provider::ollama);
    auto fifth = read(m_router, Provider::anthropic);
    leaving.request_stop();
    EXPECT_THROW(waitBounded(std::move(stopped)), CancelledError);
    // Removing the stopped read must not move the line on while the first read still runs.
    EXPECT_EQ(m_handed, std::vector<std::string>{"openAI"});

    m_openAI->release({});
    waitBounded(std::move(running));
    // Waits until gemini has been handed its read. Releasing earlier would resume a completion
    // that the read then replaces, and the read would stay held.
    ASSERT_TRUE(waitUntil([&] { return m_handed.size() == 2; }));
    m_gemini->release({});
    waitBounded(std::move(third));
    ASSERT_TRUE(waitUntil([&] { return m_handed.size() == 3; }));
    // One turn ends in a failure, to show that the line moves on after an error as well.
    m_ollama->fail(std::make_exception_ptr(ProviderFailure("execution_timeout", "late")));
    EXPECT_THROW(waitBounded(std::move(fourth)), ProviderFailure);
    ASSERT_TRUE(waitUntil([&] { return m_handed.size() == 4; }));
    m_anthropic->release({});
    waitBounded(std::move(fifth));
    EXPECT_EQ(m_handed, (std::vector<std::string>{"openAI", "gemini", "ollama", "anthropic"}));
    EXPECT_FALSE(m_router.isBusy());
}

TEST_F(ReadingRouterTest, aProviderWithoutReaderFailsAndFreesTheTurnAtOnce)
{
    // The last two places, anthropic and gemini, have no reader.
    ReadingRouter router(m_openAI, m_ollama, nullptr, nullptr);
    try {
        waitBounded(read(router, Provider::anthropic));
        ADD_FAILURE() << "read";
    } catch (const ProviderFailure& failure) {
        EXPECT_EQ(failure, ProviderFailure("unsupported_provider", "This model provider is unavailable."));
        // The failure does not claim to be unbilled, although no reader was called.
        EXPECT_FALSE(failure.knownUnbilled());
    }
    EXPECT_FALSE(router.isBusy());
    EXPECT_EQ(m_reports, 0);
    auto next = read(router, Provider::ollama);
    // Checked without waiting first: the failed read must have given its turn back already, so
    // this one reaches its reader within the call.
    EXPECT_EQ(m_ollama->calls.size(), 1u);
    m_ollama->release({});
    waitBounded(std::move(next));
}

} // namespace
