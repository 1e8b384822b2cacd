/*
 * Checks how MonitorHistory builds its list of checks, newest first, from pages, and how it loads
 * readings and deletes checks. The paging cases use a source that answers at once from a stored
 * list; the others use a scripted source, where a request waits until the test answers it, so that
 * a cancel, a stop, a second call or the model's destruction can come in between. Page answers are
 * taken from the front of a queue, so they go out in the order the requests were made. After an
 * answer the test waits for the operation's task before it looks at the model.
 */
#include "MonitorHistory.h"

#include "ChartTestValues.h"
#include "EventLoopTest.h"
#include "MonitorCheckError.h"
#include "MonitorStoreError.h"
#include "ObjectRemains.h"
#include "ReadingPreviewText.h"
#include "ScriptedSources.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

namespace tavlen {
namespace {

using test::chartID;
using test::waitBounded;

// Far above the check numbers used here, so the monitor's id does not coincide with a check's.
const Uuid monitor = chartID(999'999);
const char* goneSentence = "This monitor no longer exists. Select another monitor to view its checks.";

// Check n, started at n seconds.
MonitorCheck checkNumber(int n, std::optional<MonitorCheckFailure> failure = std::nullopt)
{
    // Number and start rise together: check 3 starts at 3000 ms, check 4 at 4000. Newest first is
    // therefore also highest number first, and numbersOf can get the number back from the start.
    return MonitorCheck{chartID(n), monitor, n * 1000LL, n * 1000LL + 5, std::move(failure), 0, std::nullopt};
}

std::vector<MonitorCheck> checksNumbered(int from, int to)
{
    std::vector<MonitorCheck> checks;
    // Both ends are included, and a from above to gives an empty list, as checksNumbered(1, 0)
    // does for an empty store.
    for (int n = from; n <= to; ++n) {
        checks.push_back(checkNumber(n));
    }
    return checks;
}

std::vector<int> numbersOf(const std::vector<MonitorCheck>& checks)
{
    std::vector<int> numbers;
    for (const MonitorCheck& check : checks) {
        // Undoes checkNumber: a start of 3000 ms gives 3. It does not look at the id, so it suits
        // only checks whose number follows from their start.
        numbers.push_back(static_cast<int>(check.startedAtMilliseconds / 1000));
    }
    return numbers;
}

std::vector<int> descending(int from, int to)
{
    std::vector<int> numbers;
    // The list expected in a history that holds from...to, newest first. For an empty store the
    // call is descending(1, 0), which gives an empty list.
    for (int n = to; n >= from; --n) {
        numbers.push_back(n);
    }
    return numbers;
}

bool isOlder(const MonitorCheck& check, const MonitorCheckCursor& cursor)
{
    // The start decides, and the id breaks a tie between equal starts. The order is strict: a
    // check is not older than a cursor made from itself, so a page after the cursor does not
    // repeat that check.
    return check.startedAtMilliseconds != cursor.startedAtMilliseconds
               ? check.startedAtMilliseconds < cursor.startedAtMilliseconds
               : check.id < cursor.id;
}

// A history source that answers at once from a list of stored checks, paged as the store pages them.
class ListedHistorySource final : public HistoryDataSource
{
public:
    QCoro::Task<std::vector<MonitorCheck>>
    loadChecks(Uuid, std::optional<MonitorCheckCursor> cursor, int limit, std::stop_token) override
    {
        // Recorded before a possible failure, so a failed request counts too, and the size of
        // asked is the 1-based number passed to failing.
        asked.push_back(cursor);
        limits.push_back(limit);
        if (failing && failing(static_cast<int>(asked.size()))) {
            throw MonitorStoreError::busy();
        }
        // A sorted copy is made for each request, so tests can append to stored in any order, even
        // between two requests.
        std::vector<MonitorCheck> sorted = stored;
        // a goes before b when b is older than a, which puts the newest check first.
        std::sort(sorted.begin(), sorted.end(), [](const MonitorCheck& a, const MonitorCheck& b) {
            return isOlder(b, MonitorCheckCursor{a.startedAtMilliseconds, a.id});
        });
        std::vector<MonitorCheck> page;
        for (const MonitorCheck& check : sorted) {
            // Takes checks strictly older than the cursor until the limit is reached. With 120
            // stored, no cursor and a limit of 51, the page holds 120 down to 70.
            if ((!cursor || isOlder(check, *cursor)) && page.size() < static_cast<std::size_t>(limit)) {
                page.push_back(check);
            }
        }
        co_return page;
    }

    QCoro::Task<std::vector<Reading>> loadReadings(Uuid) override { co_return std::vector<Reading>{}; }

    QCoro::Task<void> deleteCheck(Uuid, Uuid checkID) override
    {
        std::erase_if(stored, [&](const MonitorCheck& check) { return check.id == checkID; });
        co_return;
    }

    std::vector<MonitorCheck> stored;
    std::vector<std::optional<MonitorCheckCursor>> asked;
    std::vector<int> limits;
    // Left empty, it lets every request succeed.
    std::function<bool(int)> failing; // by the 1-based number of the page request
};

class MonitorHistoryTest : public test::EventLoopTest
{
protected:
    // A refresh that has listed checks 1...listed of the scripted source; with olderExist, checks 2...51 and the
    // 51st of the page, check 1, telling that more exist.
    void listScripted(int listed, bool olderExist = false)
    {
        // The page answered below is the one at the front of the queue, so no other page request
        // may be waiting when this is called.
        auto refreshing = m_history.refresh();
        std::vector<MonitorCheck> page;
        // With olderExist the count in listed plays no part: the page always has 51 checks.
        for (int n = olderExist ? 51 : listed; n >= 1; --n) {
            page.push_back(checkNumber(n));
        }
        answerPage(page);
        waitBounded(std::move(refreshing));
    }

    void answerPage(std::vector<MonitorCheck> page)
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_FALSE(m_scripted.pages.empty());
        auto request = m_scripted.pages.front();
        // Taken off the queue before it is answered, so a further page asked for afterwards does
        // not stand behind one that is already done.
        m_scripted.pages.pop_front();
        request.answer.resume(std::move(page));
    }

    void failPage(std::exception_ptr error)
    {
        ASSERT_FALSE(m_scripted.pages.empty());
        auto request = m_scripted.pages.front();
        m_scripted.pages.pop_front();
        request.answer.fail(std::move(error));
    }

    test::ScriptedHistorySource m_scripted;
    // Refers to m_scripted, which is therefore declared first and destroyed last.
    MonitorHistory m_history{monitor, m_scripted};
};

TEST(MonitorHistoryPagingTest, theFirstRefreshListsFiftyAndTellsWhetherOlderExist)
{
    struct Row
    {
        int stored;
        int listed;
        bool hasOlder;
        int listedAfterOlder;
        bool hasOlderAfterOlder;
    };

    // A page request asks for 51 checks, one more than is listed, and the extra one only tells
    // that older checks exist. With 120 stored, the first page brings 120...70 and lists 120...71;
    // the older page starts below 71, brings 70...20 and lists down to 21, which makes 100 with
    // more to come. With 51 stored, the older page holds only check 1.
    const std::vector<Row> rows{
        {0, 0, false, 0, false}, {50, 50, false, 50, false}, {51, 50, true, 51, false}, {120, 50, true, 100, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        ListedHistorySource source;
        source.stored = checksNumbered(1, row.stored);
        MonitorHistory history(monitor, source);
        waitBounded(history.refresh());
        EXPECT_EQ(numbersOf(history.checks()), descending(row.stored - row.listed + 1, row.stored));
        EXPECT_EQ(history.hasOlder(), row.hasOlder);
        EXPECT_TRUE(history.hasLoaded());
        EXPECT_FALSE(history.isRefreshing());
        EXPECT_EQ(source.asked.size(), 1u);

        // Called in every row, but it asks the source only where older checks are known to exist;
        // otherwise the number of requests stays at 1.
        waitBounded(history.loadOlder());
        EXPECT_EQ(source.asked.size(), row.hasOlder ? 2u : 1u);
        if (row.hasOlder) {
            // The cursor is the last listed check, not the extra one: with 120 stored it is check
            // 71 at 71,000 ms. Starting from the extra check would skip it.
            EXPECT_EQ(source.asked.back(), (MonitorCheckCursor{(row.stored - 49) * 1000LL, chartID(row.stored - 49)}));
        }
        EXPECT_EQ(history.checks().size(), static_cast<std::size_t>(row.listedAfterOlder));
        EXPECT_EQ(history.hasOlder(), row.hasOlderAfterOlder);
        EXPECT_FALSE(history.isLoadingOlder());
    }
}

TEST(MonitorHistoryPagingTest, aLaterRefreshReadsOnlyDownToTheNewestListedCheck)
{
    ListedHistorySource source;
    source.stored = checksNumbered(1, 80);
    MonitorHistory history(monitor, source);
    waitBounded(history.refresh());
    ASSERT_EQ(numbersOf(history.checks()), descending(31, 80));

    QSignalSpy checks(&history, &MonitorHistory::checksChanged);
    // The page holds 80...30 and so reaches check 80, the newest listed one, at once. Check 30 is
    // on the page but not in the list, and it is not added.
    waitBounded(history.refresh());
    EXPECT_EQ(checks.count(), 0); // nothing new: the equal list is not reported
    EXPECT_EQ(source.asked.size(), 2u);

    // The refresh first gets 200...150 and finds no listed check there, so it reads on with a
    // limit of 151, three pages of 50 plus one. That page passes check 80, which ends the refresh.
    // It also holds 30...1, yet the list still ends at 31.
    const auto grown = checksNumbered(81, 200);
    source.stored.insert(source.stored.end(), grown.begin(), grown.end());
    waitBounded(history.refresh());
    EXPECT_EQ(checks.count(), 1);
    // One page, one, then one page and the next three pages at once: a refresh reading on asks for several.
    EXPECT_EQ(source.asked.size(), 4u);
    EXPECT_EQ(source.limits, (std::vector<int>{51, 51, 51, 151}));
    EXPECT_EQ(numbersOf(history.checks()), descending(31, 200));
    EXPECT_TRUE(history.hasOlder());

    // The refresh left the lower end of the list alone, so 30...1 are read now and nothing older
    // remains.
    waitBounded(history.loadOlder());
    EXPECT_EQ(source.asked.back(), (MonitorCheckCursor{31'000, chartID(31)})); // still the first load's end
    EXPECT_EQ(numbersOf(history.checks()), descending(1, 200));
    EXPECT_FALSE(history.hasOlder());
    // With nothing older the call makes no request, so the count stays at 5: one for the first
    // refresh, one for the second, two for the third and one for the older page.
    waitBounded(history.loadOlder());
    EXPECT_EQ(source.asked.size(), 5u);
}

TEST(MonitorHistoryPagingTest, aFailedPageDropsTheWholeRefresh)
{
    ListedHistorySource source;
    source.stored = checksNumbered(1, 80);
    MonitorHistory history(monitor, source);
    waitBounded(history.refresh());
    const auto grown = checksNumbered(81, 200);
    source.stored.insert(source.stored.end(), grown.begin(), grown.end());
    // Request 1 was the first refresh. The second refresh makes request 2, which succeeds with
    // 200...150, and request 3, which fails. Keeping the checks from request 2 would leave a hole
    // between them and 80, and later refreshes, which stop at the newest listed check, would not
    // fill it.
    source.failing = [](int request) { return request == 3; };
    waitBounded(history.refresh());
    EXPECT_EQ(history.error(), std::optional<std::string>("Could not load checks. Retry to read them again."));
    EXPECT_EQ(numbersOf(history.checks()), descending(31, 80));
    EXPECT_TRUE(history.hasLoaded());
    EXPECT_TRUE(history.hasOlder());

    source.failing = {};
    waitBounded(history.refresh());
    EXPECT_EQ(history.error(), std::nullopt);
    // Checks 31...200. The refresh after the failure began at the top again and left no hole.
    EXPECT_EQ(history.checks().size(), 170u);

    source.failing = [](int) { return true; };
    // A failed older page has its own message and leaves both the list and the refresh's error as
    // they were.
    waitBounded(history.loadOlder());
    EXPECT_EQ(history.olderError(),
              std::optional<std::string>("Could not load older checks. Your loaded checks are still available."));
    EXPECT_EQ(history.checks().size(), 170u);
    EXPECT_EQ(history.error(), std::nullopt);
}

TEST_F(MonitorHistoryTest, onlyTheLatestRefreshIsApplied)
{
    auto first = m_history.refresh();
    auto second = m_history.refresh();
    ASSERT_EQ(m_scripted.pages.size(), 2u);
    // Answers the first, already superseded refresh. Its check must not be listed, and
    // isRefreshing stays true for the second one.
    answerPage({checkNumber(1)});
    waitBounded(std::move(first));
    EXPECT_TRUE(m_history.checks().empty());
    EXPECT_TRUE(m_history.isRefreshing());
    answerPage({checkNumber(2)});
    waitBounded(std::move(second));
    EXPECT_EQ(numbersOf(m_history.checks()), (std::vector<int>{2}));
    EXPECT_FALSE(m_history.isRefreshing());
}

TEST_F(MonitorHistoryTest, cancelAndAStoppedTaskMakeResultsStale)
{
    auto refreshing = m_history.refresh();
    // Created after the refresh has started, so it counts only the change to false made by cancel.
    // The late answer must not add a second one.
    QSignalSpy flag(&m_history, &MonitorHistory::isRefreshingChanged);
    m_history.cancel();
    EXPECT_FALSE(m_history.isRefreshing());
    answerPage({checkNumber(1)});
    waitBounded(std::move(refreshing));
    EXPECT_TRUE(m_history.checks().empty());
    EXPECT_FALSE(m_history.hasLoaded());
    EXPECT_EQ(flag.count(), 1);

    std::stop_source view;
    auto stopped = m_history.refresh(view.get_token());
    view.request_stop();
    // Outside a stopped refresh this error empties the tab and shows the sentence about the
    // missing monitor. Here the caller no longer wants the result, so nothing is shown, but the
    // flag is still reset.
    failPage(std::make_exception_ptr(MonitorStoreError::missingMonitor()));
    waitBounded(std::move(stopped));
    EXPECT_EQ(m_history.error(), std::nullopt);
    EXPECT_FALSE(m_history.isRefreshing());

    listScripted(50, true);
    EXPECT_EQ(numbersOf(m_history.checks()), descending(2, 51));
    EXPECT_TRUE(m_history.hasOlder());

    // An older page and a readings load in flight when the tab goes away.
    auto older = m_history.loadOlder();
    auto readings = m_history.loadReadings(chartID(2));
    m_history.cancel();
    EXPECT_FALSE(m_history.isLoadingOlder());
    // The last listed check is number 2, because check 1 on the first page was only the sign that
    // more exist.
    EXPECT_EQ(m_scripted.pages.front().cursor, (MonitorCheckCursor{2000, chartID(2)}));
    answerPage({checkNumber(1)});
    m_scripted.readings.front().answer.resume(std::vector<Reading>{});
    waitBounded(std::move(older));
    waitBounded(std::move(readings));
    EXPECT_EQ(m_history.checks().size(), 50u);
    EXPECT_TRUE(m_history.readings().empty());
    // The cancelled page was not applied, so the history still knows that older checks exist and
    // where to continue.
    EXPECT_TRUE(m_history.hasOlder());

    // After cancel a new older-page request may start and is applied.
    auto again = m_history.loadOlder();
    // A page of one check is shorter than the 51 asked for, so it is the last one and hasOlder
    // becomes false.
    answerPage({checkNumber(1)});
    waitBounded(std::move(again));
    EXPECT_EQ(m_history.checks().size(), 51u);
    EXPECT_FALSE(m_history.hasOlder());
}

TEST_F(MonitorHistoryTest, aStoppedViewStopsItsPageReads)
{
    listScripted(50, true);

    struct Row
    {
        const char* name;
        std::function<QCoro::Task<void>(MonitorHistory&, std::stop_token)> read;
    };

    // The rows run one after the other on the same history, so each has to leave the queue of
    // pages empty and the 50 listed checks in place for the next.
    const Row rows[] = {
        {"refresh", [](MonitorHistory& history, std::stop_token stop) { return history.refresh(stop); }},
        {"older page", [](MonitorHistory& history, std::stop_token stop) { return history.loadOlder(stop); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::stop_source view;
        auto reading = row.read(m_history, view.get_token());
        ASSERT_EQ(m_scripted.pages.size(), 1u);
        EXPECT_FALSE(m_scripted.pages.front().token.stop_requested());
        view.request_stop();
        EXPECT_TRUE(m_scripted.pages.front().token.stop_requested());
        // The answer a broken-off read gives. Neither the refresh's error nor the older page's may
        // show it, since the stop was asked for.
        failPage(std::make_exception_ptr(MonitorStoreError::interrupted()));
        waitBounded(std::move(reading));
        EXPECT_EQ(m_history.error(), std::nullopt);
        EXPECT_EQ(m_history.olderError(), std::nullopt);
        EXPECT_EQ(m_history.checks().size(), 50u);
    }
}

TEST_F(MonitorHistoryTest, aListedCheckKeepsItsVersionAndAForgottenOneNeverReturns)
{
    listScripted(3);
    // This refresh is asked for before the deletion and answered after it, so its page can still
    // hold the deleted check.
    auto refreshing = m_history.refresh();
    auto deleting = m_history.deleteCheck(checkNumber(2));
    ASSERT_EQ(m_scripted.deletions.size(), 1u);
    m_scripted.deletions.front().answer.resume();
    waitBounded(std::move(deleting));
    EXPECT_EQ(numbersOf(m_history.checks()), (std::vector<int>{3, 1}));

    MonitorCheck changed = checkNumber(3);
    // checkNumber gives a count of 0, so the 7 shows which version of check 3 ended up in the
    // list.
    changed.readingCount = 7;
    // Check 4 is new and is added. Check 3 is listed already and keeps its old version, check 2
    // was deleted and stays out, and check 1 is not added twice.
    answerPage({checkNumber(4), changed, checkNumber(2), checkNumber(1)});
    waitBounded(std::move(refreshing));
    EXPECT_EQ(numbersOf(m_history.checks()), (std::vector<int>{4, 3, 1}));
    EXPECT_EQ(m_history.checks()[1].readingCount, 0);
}

// Check number id, started at the second given.
MonitorCheck checkStartedAt(int second, int id)
{
    // Unlike in checkNumber, start and id are given separately, so two checks can share a start
    // and be ordered by their ids.
    return MonitorCheck{chartID(id), monitor, second * 1000LL, second * 1000LL + 5, std::nullopt, 0, std::nullopt};
}

std::vector<int> idNumbersOf(const std::vector<MonitorCheck>& checks)
{
    std::vector<int> numbers;
    for (const MonitorCheck& check : checks) {
        // The last group of the id's text begins at position 24. It is read as a decimal number,
        // which works because chartID writes its number there in decimal digits: the id made from
        // 90 gives back 90.
        numbers.push_back(std::stoi(check.id.lowercaseString().substr(24)));
    }
    return numbers;
}

TEST(MonitorHistoryMergeTest, everyPageLandsInItsPlaceOnceWhereverItFalls)
{
    struct Row
    {
        const char* name;
        std::vector<MonitorCheck> listed; // the first refresh's page
        std::vector<MonitorCheck> page;   // the next refresh's page (it reads down to the newest listed check)
        std::vector<int> expected;        // ids, newest first
        bool changed;
        HistoryChecksChange change = {}; // what the second page did, when it changed the list
    };

    using Kind = HistoryChecksChange::Kind;

    // In the row with equal starts, ids 90 and 5 share second 2 with the listed 20, and the higher
    // id counts as newer: 90, 20, 5. New checks that land in one run are reported as inserted,
    // with position and count, so {2, 2} means two checks from index 2 on. Checks scattered among
    // the listed ones are reported as replaced, with both numbers 0.
    const std::vector<Row> rows{
        {"an empty page changes nothing", {checkStartedAt(3, 3), checkStartedAt(2, 2)}, {}, {3, 2}, false},
        {"a page of listed checks changes nothing",
         {checkStartedAt(3, 3), checkStartedAt(2, 2)},
         {checkStartedAt(3, 3), checkStartedAt(2, 2)},
         {3, 2},
         false},
        {"newer checks go above the listed ones",
         {checkStartedAt(3, 3), checkStartedAt(2, 2)},
         {checkStartedAt(5, 5), checkStartedAt(4, 4), checkStartedAt(3, 3)},
         {5, 4, 3, 2},
         true,
         {Kind::inserted, 0, 2}},
        {"older checks go below the listed ones",
         {checkStartedAt(3, 3), checkStartedAt(2, 2)},
         {checkStartedAt(1, 1), checkStartedAt(0, 7)},
         {3, 2, 1, 7},
         true,
         {Kind::inserted, 2, 2}},
        {"checks among the listed ones go between them, equal starts by id",
         {checkStartedAt(3, 30), checkStartedAt(2, 20), checkStartedAt(1, 10)},
         {checkStartedAt(4, 40), checkStartedAt(2, 90), checkStartedAt(2, 5), checkStartedAt(1, 15)},
         {40, 30, 90, 20, 5, 15, 10},
         true,
         {Kind::replaced, 0, 0}},
        {"a page out of order and repeating a check adds each once in order",
         {checkStartedAt(3, 3)},
         {checkStartedAt(4, 4), checkStartedAt(6, 6), checkStartedAt(4, 4), checkStartedAt(3, 3)},
         {6, 4, 3},
         true,
         {Kind::inserted, 0, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::ScriptedHistorySource source;
        MonitorHistory history(monitor, source);
        for (const auto* page : {&row.listed, &row.page}) {
            auto refreshing = history.refresh();
            ASSERT_EQ(source.pages.size(), 1u);
            // Created after the refresh was asked for, so it counts only what the answer does to
            // the list.
            QSignalSpy checks(&history, &MonitorHistory::checksChanged);
            source.pages.front().answer.resume(*page);
            source.pages.clear();
            waitBounded(std::move(refreshing));
            // The loop runs over pointers to the row's two lists, so comparing addresses tells the
            // second page from the first even when both hold the same checks.
            if (page == &row.page) {
                EXPECT_EQ(checks.count(), row.changed ? 1 : 0);
                if (row.changed) {
                    EXPECT_EQ(history.lastChecksChange(), row.change);
                }
            }
        }
        EXPECT_EQ(idNumbersOf(history.checks()), row.expected);
        // The lookup by id has to follow each insertion: an index kept from before the second page
        // would now point at another check.
        for (std::size_t position = 0; position < row.expected.size(); ++position) {
            EXPECT_EQ(history.indexOf(chartID(row.expected[position])), position);
        }
        EXPECT_EQ(history.indexOf(chartID(99)), std::nullopt);

        // Every listed check is found by its id, wherever it landed.
        for (const int id : row.expected) {
            // Readings are requested only for a listed check, so the one request expected below
            // shows that the history found this id.
            auto loading = history.loadReadings(chartID(id));
            ASSERT_EQ(source.readings.size(), 1u) << id;
            source.readings.front().answer.resume(std::vector<Reading>{});
            source.readings.clear();
            waitBounded(std::move(loading));
        }
        // An empty answer is kept as well: the check counts as loaded with no readings and has its
        // entry in the map.
        EXPECT_EQ(history.readings().size(), row.expected.size());
    }
}

// An older page meeting the deletion is the next test's: it needs a first page with more beyond it.
TEST_F(MonitorHistoryTest, aDeletedMonitorEmptiesTheTabWhicheverOperationMeetsIt)
{
    const std::vector<std::pair<const char*, std::function<QCoro::Task<void>(MonitorHistory&)>>> operations{
        {"refresh", [](MonitorHistory& history) { return history.refresh(); }},
        {"readings", [](MonitorHistory& history) { return history.loadReadings(chartID(2)); }},
        {"deletion", [](MonitorHistory& history) { return history.deleteCheck(checkNumber(2)); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        test::ScriptedHistorySource source;
        MonitorHistory history(monitor, source);
        auto refreshing = history.refresh();
        source.pages.front().answer.resume(
            std::vector<MonitorCheck>{checkNumber(3), checkNumber(2), checkNumber(1, MonitorCheckFailure("x", "y"))});
        waitBounded(std::move(refreshing));
        source.pages.clear();
        // Fills the readings, the expanded row, the long reading list and the deletion candidate,
        // so that finding them empty later shows that they were cleared.
        auto reading = history.loadReadings(chartID(3));
        source.readings.front().answer.resume(
            std::vector<Reading>{Reading{chartID(7), "Price", ReadingValue::ofNumber(1)}});
        waitBounded(std::move(reading));
        source.readings.clear();
        history.toggleExpanded(chartID(3));
        history.toggleAllReadings(chartID(3));
        history.setDeletionCandidate(checkNumber(3));

        auto failing = operation(history);
        const auto gone = std::make_exception_ptr(MonitorStoreError::missingMonitor());
        // The earlier requests were cleared, so only the operation under test has one waiting, and
        // the queue that holds it shows which kind it is. The readings row asks for check 2, since
        // those of check 3 are loaded and would not be requested again.
        if (!source.pages.empty()) {
            source.pages.front().answer.fail(gone);
        } else if (!source.readings.empty()) {
            source.readings.front().answer.fail(gone);
        } else if (!source.deletions.empty()) {
            source.deletions.front().answer.fail(gone);
        }
        waitBounded(std::move(failing));
        EXPECT_TRUE(history.checks().empty());
        EXPECT_FALSE(history.hasLoaded());
        EXPECT_FALSE(history.hasOlder());
        EXPECT_EQ(history.error(), std::optional<std::string>(goneSentence));
        EXPECT_EQ(history.olderError(), std::nullopt);
        EXPECT_TRUE(history.readings().empty());
        EXPECT_EQ(history.expandedID(), std::nullopt);
        EXPECT_TRUE(history.checksWithExpandedReadings().empty());
        EXPECT_EQ(history.deletionCandidate(), std::nullopt);
        // Even when the deletion met the missing monitor, the message stands for the whole tab and
        // not for the single check.
        EXPECT_TRUE(history.deletionErrors().empty());
        EXPECT_FALSE(history.isRefreshing());
    }
}

TEST_F(MonitorHistoryTest, aDeletedMonitorMetByAnOlderPageEmptiesTheTab)
{
    listScripted(50, true);
    auto older = m_history.loadOlder();
    // The failure came through an older page, yet it is shown as the tab's error and not as
    // olderError, because the whole list is gone.
    failPage(std::make_exception_ptr(MonitorStoreError::missingMonitor()));
    waitBounded(std::move(older));
    EXPECT_TRUE(m_history.checks().empty());
    EXPECT_EQ(m_history.error(), std::optional<std::string>(goneSentence));
    EXPECT_FALSE(m_history.hasOlder());
    waitBounded(m_history.loadOlder());
    EXPECT_TRUE(m_scripted.pages.empty()); // no cursor, nothing older
}

TEST_F(MonitorHistoryTest, readingsAreLoadedOnceForListedSuccessfulChecks)
{
    auto refreshing = m_history.refresh();
    answerPage({checkNumber(5),
                checkNumber(4),
                checkNumber(3, MonitorCheckFailure("cancelled", "Execution cancelled.")),
                checkNumber(2, MonitorCheckFailure("provider_http_500", "Failed.")),
                checkNumber(1)});
    waitBounded(std::move(refreshing));

    // Checks 3 and 2 failed and 77 is not listed. None of them leads to a request, and the calls
    // finish without an answer.
    waitBounded(m_history.loadReadings(chartID(3)));
    waitBounded(m_history.loadReadings(chartID(2)));
    waitBounded(m_history.loadReadings(chartID(77)));
    EXPECT_TRUE(m_scripted.readings.empty());

    QSignalSpy errorsChanged(&m_history, &MonitorHistory::readingErrorsChanged);
    auto first = m_history.loadReadings(chartID(5));
    // The first request is still out, so this call asks for nothing and ends by itself. That is
    // why it can be awaited before the answer is given.
    auto repeated = m_history.loadReadings(chartID(5));
    EXPECT_EQ(errorsChanged.count(), 0) << "a load without an error to clear changed no error";
    waitBounded(std::move(repeated));
    ASSERT_EQ(m_scripted.readings.size(), 1u);
    const std::vector<Reading> values{Reading{chartID(7), "Price", ReadingValue::ofNumber(3)}};
    m_scripted.readings.front().answer.resume(values);
    m_scripted.readings.clear();
    waitBounded(std::move(first));
    EXPECT_EQ(m_history.readings().at(chartID(5)), values);
    // The readings are kept by now, so asking again makes no request.
    waitBounded(m_history.loadReadings(chartID(5)));
    EXPECT_TRUE(m_scripted.readings.empty());

    // Any other failure is kept per check until the next attempt, which clears it as it starts.
    auto failing = m_history.loadReadings(chartID(4));
    m_scripted.readings.front().answer.fail(std::make_exception_ptr(MonitorStoreError::busy()));
    m_scripted.readings.clear();
    waitBounded(std::move(failing));
    EXPECT_EQ(m_history.readingErrors().at(chartID(4)), "Could not load readings.");
    errorsChanged.clear();
    auto retry = m_history.loadReadings(chartID(4));
    EXPECT_FALSE(m_history.readingErrors().contains(chartID(4)));
    EXPECT_EQ(errorsChanged.count(), 1);
    m_scripted.readings.front().answer.resume(values);
    m_scripted.readings.clear();
    waitBounded(std::move(retry));
    EXPECT_TRUE(m_history.readings().contains(chartID(4)));

    // A check that is gone leaves the list with its display state, and no later page brings it back.
    m_history.toggleExpanded(chartID(1));
    m_history.setDeletionCandidate(checkNumber(1));
    auto gone = m_history.loadReadings(chartID(1));
    // Here only the check is missing, not the monitor: the check and its display state go, while
    // the rest of the list stays and no error is shown.
    m_scripted.readings.front().answer.fail(std::make_exception_ptr(MonitorCheckError::missingCheck()));
    waitBounded(std::move(gone));
    EXPECT_EQ(numbersOf(m_history.checks()), (std::vector<int>{5, 4, 3, 2}));
    EXPECT_EQ(m_history.expandedID(), std::nullopt);
    EXPECT_EQ(m_history.deletionCandidate(), std::nullopt);
    EXPECT_EQ(m_history.error(), std::nullopt);
    // The cancel makes requests stale, but it must not make the history forget that check 1 is
    // gone. The page below still holds it, and it stays out of the list.
    m_history.cancel();
    auto again = m_history.refresh();
    answerPage({checkNumber(5), checkNumber(1)});
    waitBounded(std::move(again));
    EXPECT_EQ(numbersOf(m_history.checks()), (std::vector<int>{5, 4, 3, 2}));
}

TEST_F(MonitorHistoryTest, aReadingsRequestItsAskerStoppedIsTakenOverByTheNextAsker)
{
    auto refreshing = m_history.refresh();
    answerPage({checkNumber(5)});
    waitBounded(std::move(refreshing));
    const std::vector<Reading> values{Reading{chartID(7), "Price", ReadingValue::ofNumber(3)}};

    // A row scrolled away stops its request; back in view, it asks again while the first read is still out.
    std::stop_source scrolledAway;
    auto stopped = m_history.loadReadings(chartID(5), scrolledAway.get_token());
    scrolledAway.request_stop();
    // While a live request is out, a second call would ask for nothing. The first asker has
    // stopped, so waiting for its result would leave the row without readings; a second request is
    // made instead.
    auto again = m_history.loadReadings(chartID(5));
    ASSERT_EQ(m_scripted.readings.size(), 2u);
    m_scripted.readings.front().answer.resume(values);
    waitBounded(std::move(stopped));
    EXPECT_FALSE(m_history.readings().contains(chartID(5))) << "a stopped request keeps nothing";
    // The second request has its own asker, who is still there, so this answer is kept.
    m_scripted.readings.back().answer.resume(values);
    waitBounded(std::move(again));
    EXPECT_EQ(m_history.readings().at(chartID(5)), values);
}

TEST_F(MonitorHistoryTest, aCheckIsDeletedOnceAtATimeAndFailuresStayWithIt)
{
    listScripted(3);
    QSignalSpy deleting(&m_history, &MonitorHistory::deletingIDsChanged);
    auto first = m_history.deleteCheck(checkNumber(3));
    // Check 3 is already being deleted, so this call sends nothing to the source and can be
    // awaited before the first deletion is answered.
    auto second = m_history.deleteCheck(checkNumber(3));
    waitBounded(std::move(second));
    EXPECT_EQ(m_scripted.deletions.size(), 1u);
    EXPECT_TRUE(m_history.deletingIDs().contains(chartID(3)));
    m_history.cancel(); // a deletion is never stale
    m_scripted.deletions.front().answer.resume();
    m_scripted.deletions.clear();
    waitBounded(std::move(first));
    EXPECT_EQ(numbersOf(m_history.checks()), (std::vector<int>{2, 1}));
    // Check 3 was at the top of the list, so one check was removed at index 0.
    EXPECT_EQ(m_history.lastChecksChange(), (HistoryChecksChange{HistoryChecksChange::Kind::removed, 0, 1}));
    EXPECT_TRUE(m_history.deletingIDs().empty());
    EXPECT_EQ(deleting.count(), 3); // inserted, the refused second insertion, removed

    auto failing = m_history.deleteCheck(checkNumber(2));
    m_scripted.deletions.front().answer.fail(std::make_exception_ptr(MonitorStoreError::busy()));
    m_scripted.deletions.clear();
    waitBounded(std::move(failing));
    // The message is stored under the check's id, and the check itself stays listed so that the
    // deletion can be tried again.
    EXPECT_EQ(m_history.deletionErrors().at(chartID(2)), "Could not delete this check. Try again.");
    EXPECT_EQ(m_history.checks().size(), 2u);

    // A deletion failing after its check left the list shows nothing.
    auto late = m_history.deleteCheck(checkNumber(1));
    auto gone = m_history.loadReadings(chartID(1));
    // The readings load learns that check 1 is gone while its deletion is still out, and takes it
    // off the list. When the deletion then fails, no row is left to carry the message.
    m_scripted.readings.front().answer.fail(std::make_exception_ptr(MonitorCheckError::missingCheck()));
    waitBounded(std::move(gone));
    m_scripted.deletions.front().answer.fail(std::make_exception_ptr(std::runtime_error("gone")));
    waitBounded(std::move(late));
    EXPECT_FALSE(m_history.deletionErrors().contains(chartID(1)));
    waitBounded(m_history.deleteCheck(checkNumber(1))); // no longer listed: nothing asked
    // The one entry is the deletion answered above, which was not removed from the queue; the last
    // call added none.
    EXPECT_EQ(m_scripted.deletions.size(), 1u);
}

TEST_F(MonitorHistoryTest, aModelGoneDuringItsRequestsIsLeftAlone)
{
    test::ObjectRemains<MonitorHistory> history(monitor, m_scripted);
    auto refreshing = history->refresh();
    answerPage({checkNumber(2), checkNumber(1)});
    waitBounded(std::move(refreshing));
    // One request of each kind is left waiting, so that each continuation comes back to a history
    // that no longer exists.
    auto again = history->refresh();
    auto readings = history->loadReadings(chartID(2));
    auto deleting = history->deleteCheck(checkNumber(1));
    history.destroy();
    // A full page of checks newer than the listed ones: a history still there would ask for the next page.
    std::vector<MonitorCheck> newer;
    // Runs from 3 + pageSize down to 3, which is pageSize + 1 checks, as many as a page request
    // asks for. None of them is listed, so the page on its own would make a refresh read on.
    for (int n = 3 + MonitorHistory::pageSize; n >= 3; --n) {
        newer.push_back(checkNumber(n));
    }
    answerPage(newer);
    // On a living history this would take check 2 off the list, and the answer below would remove
    // check 1. Here both tasks must end without touching it.
    m_scripted.readings.front().answer.fail(std::make_exception_ptr(MonitorCheckError::missingCheck()));
    m_scripted.deletions.front().answer.resume();
    waitBounded(std::move(again));
    waitBounded(std::move(readings));
    waitBounded(std::move(deleting));
    EXPECT_FALSE(history.touchedSinceDestroyed());
    // answerPage took the only request off the queue, so an entry here would be a next page asked
    // for after the destruction.
    EXPECT_TRUE(m_scripted.pages.empty());
}

TEST_F(MonitorHistoryTest, togglesExpandOneRowAndSwitchReadingLists)
{
    // The history is empty here: toggling goes by the id alone and does not need the check to be
    // listed.
    m_history.toggleExpanded(chartID(1));
    EXPECT_EQ(m_history.expandedID(), chartID(1));
    // Only one row is expanded at a time, so opening check 2 closes check 1; toggling the open one
    // again leaves none.
    m_history.toggleExpanded(chartID(2));
    EXPECT_EQ(m_history.expandedID(), chartID(2));
    m_history.toggleExpanded(chartID(2));
    EXPECT_EQ(m_history.expandedID(), std::nullopt);

    QSignalSpy all(&m_history, &MonitorHistory::checksWithExpandedReadingsChanged);
    // The long reading lists are kept as a set of ids, apart from the expanded row. The first
    // toggle adds the id and the second removes it, with one signal each.
    m_history.toggleAllReadings(chartID(1));
    EXPECT_TRUE(m_history.checksWithExpandedReadings().contains(chartID(1)));
    m_history.toggleAllReadings(chartID(1));
    EXPECT_TRUE(m_history.checksWithExpandedReadings().empty());
    EXPECT_EQ(all.count(), 2);
}

} // namespace
} // namespace tavlen
