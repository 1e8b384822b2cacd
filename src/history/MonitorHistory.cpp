/*
 * Reads a monitor's checks page by page through a data source and keeps them merged in one sorted
 * list, with a map of start times beside it for lookup. refresh reads from the newest check down
 * to the head of the list, loadOlder continues from m_olderCursor, and both hand their checks to
 * mergeChecks. A read remembers a random id and the generation, and after its wait tests that the
 * model still exists and that it is still current. forgetCheck drops one check with its state;
 * handleMissingMonitor empties the model once the monitor is gone.
 */
#include "MonitorHistory.h"

#include "HistoryDataSource.h"
#include "HistoryText.h"
#include "MainThread.h"
#include "MonitorCheckError.h"
#include "MonitorStoreError.h"
#include "Observable.h"

#include <QPointer>

#include <algorithm>

namespace tavlen {

namespace {

// A page request asks for one check more than a page shows.
constexpr int pageRequestLimit = MonitorHistory::pageSize + 1;
// A refresh that reads on past its first page asks for this many pages at once (and one check more), within the
// 200 checks a store answers at most: one trip to the store instead of three.
constexpr int pagesPerLaterRequest = 3;

// Newer: a later start, or the same start and an id whose lower-case text sorts after (as its bytes do).
bool isNewerCheck(std::int64_t aStart, const Uuid& aID, std::int64_t bStart, const Uuid& bID)
{
    // Strict, so a check is not newer than itself, as std::sort, std::inplace_merge and
    // std::lower_bound need. With equal starts the id decides, so two different checks never tie
    // and the list has one order.
    return aStart != bStart ? aStart > bStart : aID > bID;
}

bool isNewerCheck(const MonitorCheck& a, const MonitorCheck& b)
{
    return isNewerCheck(a.startedAtMilliseconds, a.id, b.startedAtMilliseconds, b.id);
}

MonitorCheckCursor cursorOf(const MonitorCheck& check)
{
    return MonitorCheckCursor{check.startedAtMilliseconds, check.id};
}

// A page as shown: the first 50 checks; true when more exist beyond them.
bool trimToPage(std::vector<MonitorCheck>& checks)
{
    if (checks.size() <= static_cast<std::size_t>(MonitorHistory::pageSize)) {
        return false;
    }
    checks.resize(MonitorHistory::pageSize);
    return true;
}

template <class T> bool isCurrentRequest(const std::optional<T>& current, const T& request)
{
    return current && *current == request;
}

} // namespace

MonitorHistory::MonitorHistory(Uuid monitorID, HistoryDataSource& source, QObject* parent)
    : QObject(parent)
    , m_monitorID(monitorID)
    , m_source(source)
{}

void MonitorHistory::setDeletionCandidate(std::optional<MonitorCheck> check)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    if (assignIfChanged(m_deletionCandidate, check)) {
        Q_EMIT deletionCandidateChanged();
    }
}

QCoro::Task<void> MonitorHistory::refresh(std::stop_token token)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    // The model may be destroyed during a wait, so this is tested before any member is read after
    // one.
    const QPointer<MonitorHistory> alive(this);
    const Uuid request = Uuid::random();
    const std::int64_t generation = m_generation;
    // Replaces the id of a refresh still in flight, whose answer is then dropped; unlike
    // loadOlder, a second refresh is not turned away.
    m_refreshRequest = request;
    setIsRefreshing(true);
    // Copied, because the list may change during the waits. The loop compares positions and does
    // not look for this id, so it stops at the right place even if the check is deleted meanwhile.
    const std::optional<MonitorCheck> boundary =
        m_checks.empty() ? std::nullopt : std::optional<MonitorCheck>(m_checks.front());

    std::vector<MonitorCheck> collected;
    std::optional<MonitorCheckCursor> cursor;
    bool moreExist = false;
    std::exception_ptr failure;
    try {
        for (bool done = false; !done;) {
            // With 120 new checks, the first request asks for 51 and takes 50. The next asks for
            // 151; its pages end at the 100th and the 150th check, the latter lies past the
            // boundary, and the third page is left unused.
            const std::size_t pages = cursor ? pagesPerLaterRequest : 1;
            auto loading = m_source.loadChecks(m_monitorID, cursor, static_cast<int>(pages) * pageSize + 1, token);
            const std::vector<MonitorCheck> rows = co_await std::move(loading);
            if (!alive || isStale(generation, token) || !isCurrentRequest(m_refreshRequest, request)) {
                break;
            }
            // The answer read as the pages it holds, each as if asked for on its own: a page after one that had
            // more beyond it is never empty.
            for (std::size_t index = 0; !done && index < pages; ++index) {
                const std::size_t first = index * pageSize;
                const auto begin = rows.begin() + static_cast<std::ptrdiff_t>(std::min(first, rows.size()));
                const auto end = rows.begin() + static_cast<std::ptrdiff_t>(std::min(first + pageSize, rows.size()));
                moreExist = rows.size() > first + pageSize;
                cursor = begin == end ? std::nullopt : std::optional(cursorOf(*(end - 1)));
                collected.insert(collected.end(), begin, end);
                // Stops after one page without a boundary, at an empty page, once the page's last
                // check is the boundary or older, or when no more exist.
                done = !boundary || begin == end || !isNewerCheck(*(end - 1), *boundary) || !moreExist;
            }
            if (done) {
                const bool olderCursorWasNone = !m_olderCursor;
                // Nothing is merged until the pages reach the boundary, so a refresh that fails
                // halfway leaves no gap between the new and the listed checks.
                mergeChecks(collected);
                advanceOlderCursor(cursor);
                if (!moreExist) {
                    setHasOlder(false);
                } else if (olderCursorWasNone) {
                    // Only the first cursor turns this on. Later, loadOlder may already have
                    // reached the end, and checks beyond this refresh's last page may simply be
                    // listed ones.
                    setHasOlder(true);
                }
                setHasLoaded(true);
                setError(std::nullopt);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        co_return;
    }
    if (failure && !isStale(generation, token) && isCurrentRequest(m_refreshRequest, request) &&
        !handleMissingMonitor(failure)) {
        setError(std::string(history_text::checksLoadFailed));
    }
    // Runs for a stopped token too, so the flag does not stay on; a superseded request leaves it
    // to the newer one.
    if (isCurrentRequest(m_refreshRequest, request)) {
        m_refreshRequest.reset();
        setIsRefreshing(false);
    }
}

QCoro::Task<void> MonitorHistory::loadOlder(std::stop_token token)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    if (!m_hasOlder || m_isLoadingOlder || !m_olderCursor) {
        co_return;
    }
    const QPointer<MonitorHistory> alive(this);
    const MonitorCheckCursor cursor = *m_olderCursor;
    // cancel clears m_isLoadingOlder while the old read may still be waiting, so a new one can
    // start beside it; the id tells the two apart.
    const Uuid request = Uuid::random();
    const std::int64_t generation = m_generation;
    m_olderRequest = request;
    setIsLoadingOlder(true);
    setOlderError(std::nullopt);

    std::exception_ptr failure;
    try {
        auto loading = m_source.loadChecks(m_monitorID, cursor, pageRequestLimit, token);
        std::vector<MonitorCheck> page = co_await std::move(loading);
        if (alive && !isStale(generation, token) && isCurrentRequest(m_olderRequest, request)) {
            const bool moreExist = trimToPage(page);
            mergeChecks(page);
            // An empty page leaves the cursor where it is and turns hasOlder off. The cursor
            // follows the page and not the list, so it also passes checks that mergeChecks leaves
            // out as deleted.
            if (!page.empty()) {
                advanceOlderCursor(cursorOf(page.back()));
            }
            setHasOlder(moreExist);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        co_return;
    }
    if (failure && !isStale(generation, token) && isCurrentRequest(m_olderRequest, request) &&
        !handleMissingMonitor(failure)) {
        setOlderError(std::string(history_text::olderChecksLoadFailed));
    }
    if (isCurrentRequest(m_olderRequest, request)) {
        m_olderRequest.reset();
        setIsLoadingOlder(false);
    }
}

QCoro::Task<void> MonitorHistory::loadReadings(Uuid checkID, std::stop_token token)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    const std::optional<std::size_t> listed = indexOf(checkID);
    // Only successful checks have stored readings, and loaded ones are never read again. A request in flight whose
    // asker stopped it is taken over: a row scrolled away and back would otherwise wait for readings it throws away.
    const auto inFlight = m_readingRequests.find(checkID);
    if (!listed || m_checks[*listed].failure || m_readings.contains(checkID) ||
        (inFlight != m_readingRequests.end() && !inFlight->second.token.stop_requested())) {
        co_return;
    }
    const QPointer<MonitorHistory> alive(this);
    const Uuid request = Uuid::random();
    const std::int64_t generation = m_generation;
    m_readingRequests[checkID] = ReadingRequest{request, token};
    // Every row in view hears this signal: it is told only when an error actually goes.
    if (m_readingErrors.erase(checkID) > 0) {
        Q_EMIT readingErrorsChanged();
    }

    const auto isCurrent = [&] {
        const auto found = m_readingRequests.find(checkID);
        return found != m_readingRequests.end() && found->second.id == request;
    };
    std::exception_ptr failure;
    try {
        auto loading = m_source.loadReadings(checkID);
        std::vector<Reading> readings = co_await std::move(loading);
        // A deletion that finished during the wait has removed the entry in forgetCheck, so late
        // readings of a deleted check are dropped here.
        if (alive && !isStale(generation, token) && isCurrent()) {
            m_readings[checkID] = std::move(readings);
            Q_EMIT readingsChanged();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        co_return;
    }
    if (failure && !isStale(generation, token) && isCurrent()) {
        // Rethrown to sort the failure by type: a MonitorCheckError takes the check off the list,
        // a missing monitor empties the model, and the rest become an error for this check.
        try {
            std::rethrow_exception(failure);
        } catch (const MonitorCheckError&) {
            forgetCheck(checkID);
        } catch (...) {
            if (!handleMissingMonitor(failure)) {
                m_readingErrors[checkID] = std::string(history_text::readingsLoadFailed);
                Q_EMIT readingErrorsChanged();
            }
        }
    }
    if (isCurrent()) {
        m_readingRequests.erase(checkID);
    }
}

// Remembers no generation, which is why its outcome still applies after cancel: a check that the
// store has deleted must leave the list in any case.
QCoro::Task<void> MonitorHistory::deleteCheck(MonitorCheck check)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    const Uuid checkID = check.id;
    if (!isListed(checkID)) {
        co_return;
    }
    const bool inserted = m_deletingIDs.insert(checkID).second;
    Q_EMIT deletingIDsChanged();
    if (!inserted) {
        co_return;
    }
    const QPointer<MonitorHistory> alive(this);
    m_deletionErrors.erase(checkID);
    Q_EMIT deletionErrorsChanged();

    std::exception_ptr failure;
    try {
        auto deleting = m_source.deleteCheck(m_monitorID, checkID);
        co_await std::move(deleting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        co_return;
    }
    if (!failure) {
        forgetCheck(checkID);
    } else if (!handleMissingMonitor(failure) && isListed(checkID)) {
        m_deletionErrors[checkID] = std::string(history_text::deletionFailed);
        Q_EMIT deletionErrorsChanged();
    }
    // handleMissingMonitor leaves m_deletingIDs alone, so each deletion takes out its own id,
    // after success and failure alike.
    m_deletingIDs.erase(checkID);
    Q_EMIT deletingIDsChanged();
}

// Stops no read by itself: with the generation moved on and the ids gone, a waiting request no
// longer finds itself current when its answer comes.
void MonitorHistory::cancel()
{
    TAVLEN_ASSERT_MAIN_THREAD();
    // Added as unsigned, where the largest value wraps round; the conversion back is defined in
    // C++20, while signed overflow is not.
    m_generation = static_cast<std::int64_t>(static_cast<std::uint64_t>(m_generation) + 1);
    m_refreshRequest.reset();
    m_olderRequest.reset();
    m_readingRequests.clear();
    setIsRefreshing(false);
    setIsLoadingOlder(false);
}

void MonitorHistory::toggleExpanded(const Uuid& checkID)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    setExpandedID(m_expandedID == checkID ? std::nullopt : std::optional(checkID));
}

void MonitorHistory::toggleAllReadings(const Uuid& checkID)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    if (!m_checksWithExpandedReadings.insert(checkID).second) {
        m_checksWithExpandedReadings.erase(checkID);
    }
    Q_EMIT checksWithExpandedReadingsChanged();
}

bool MonitorHistory::isStale(std::int64_t generation, const std::stop_token& token) const
{
    return generation != m_generation || token.stop_requested();
}

void MonitorHistory::mergeChecks(const std::vector<MonitorCheck>& checks)
{
    // Only the checks not yet listed are sorted and placed: a page costs its own size (plus one shift of the
    // listed checks when newer ones arrive above them), however many are listed.
    std::vector<MonitorCheck> added;
    // emplace both tests and records an id, so a repeat within checks is dropped as well. The
    // deleted test comes first, or a deleted id would enter m_listedStarts and count as listed.
    for (const MonitorCheck& check : checks) {
        // A listed check keeps its listed version.
        if (!m_deletedIDs.contains(check.id) && m_listedStarts.emplace(check.id, check.startedAtMilliseconds).second) {
            added.push_back(check);
        }
    }
    if (added.empty()) {
        return;
    }
    std::sort(
        added.begin(), added.end(), [](const MonitorCheck& a, const MonitorCheck& b) { return isNewerCheck(a, b); });
    const std::size_t listed = m_checks.size();
    const auto moved = [&] { return std::make_move_iterator(added.begin()); };
    // Starts as the appended case: 50 checks added below 100 listed ones are a run of 50 at index
    // 100. Above them, the index becomes 0.
    HistoryChecksChange change{HistoryChecksChange::Kind::inserted, listed, added.size()};
    // Both lists are sorted, so comparing their ends shows whether the added checks fit whole
    // below or above; only interleaved ones need the merge.
    if (m_checks.empty() || isNewerCheck(m_checks.back(), added.front())) {
        m_checks.insert(m_checks.end(), moved(), std::make_move_iterator(added.end()));
    } else if (isNewerCheck(added.back(), m_checks.front())) {
        m_checks.insert(m_checks.begin(), moved(), std::make_move_iterator(added.end()));
        change.first = 0;
    } else {
        m_checks.insert(m_checks.end(), moved(), std::make_move_iterator(added.end()));
        std::inplace_merge(m_checks.begin(),
                           m_checks.begin() + static_cast<std::ptrdiff_t>(listed),
                           m_checks.end(),
                           [](const MonitorCheck& a, const MonitorCheck& b) { return isNewerCheck(a, b); });
        // Merged checks may land in several places, which one index and count cannot describe, so
        // this reports the same default change as setChecks.
        change = HistoryChecksChange{};
    }
    emitChecksChanged(change);
}

void MonitorHistory::advanceOlderCursor(const std::optional<MonitorCheckCursor>& cursor)
{
    if (!cursor) {
        return;
    }
    // Moves only towards older checks: after paging down to start 1000, a refresh whose last page
    // ends at 5000 leaves the cursor at 1000, so loadOlder does not read listed pages again.
    if (!m_olderCursor ||
        isNewerCheck(
            m_olderCursor->startedAtMilliseconds, m_olderCursor->id, cursor->startedAtMilliseconds, cursor->id)) {
        m_olderCursor = cursor;
    }
}

bool MonitorHistory::handleMissingMonitor(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const MonitorStoreError& error) {
        if (error.kind() != MonitorStoreError::Kind::missingMonitor) {
            return false;
        }
    } catch (...) {
        return false;
    }
    // Comes first, so that reads still in flight cannot put checks back into the emptied model.
    cancel();
    setChecks({});
    setReadings({});
    setReadingErrors({});
    setExpandedID(std::nullopt);
    setChecksWithExpandedReadings({});
    setDeletionErrors({});
    setDeletionCandidate(std::nullopt);
    // refresh turns hasOlder on only when there is no cursor, so one left here would keep older
    // pages out of reach after the monitor's checks load again.
    m_olderCursor.reset();
    setHasOlder(false);
    setHasLoaded(false);
    setError(std::string(history_text::historyMonitorGone));
    setOlderError(std::nullopt);
    return true;
}

void MonitorHistory::forgetCheck(const Uuid& checkID)
{
    // Kept for the life of the model: a page read before the deletion but answered after it could
    // otherwise bring the check back through mergeChecks.
    m_deletedIDs.insert(checkID);
    HistoryChecksChange change{HistoryChecksChange::Kind::removed, 0, 0};
    if (const std::optional<std::size_t> index = indexOf(checkID)) {
        m_checks.erase(m_checks.begin() + static_cast<std::ptrdiff_t>(*index));
        // Must follow indexOf, which takes the start from this map; the list and the map both lose
        // the check before the signal.
        m_listedStarts.erase(checkID);
        change = HistoryChecksChange{HistoryChecksChange::Kind::removed, *index, 1};
    }
    emitChecksChanged(change);
    m_readings.erase(checkID);
    Q_EMIT readingsChanged();
    m_readingErrors.erase(checkID);
    Q_EMIT readingErrorsChanged();
    m_readingRequests.erase(checkID);
    m_deletionErrors.erase(checkID);
    Q_EMIT deletionErrorsChanged();
    m_checksWithExpandedReadings.erase(checkID);
    Q_EMIT checksWithExpandedReadingsChanged();
    if (m_expandedID == checkID) {
        setExpandedID(std::nullopt);
    }
    if (m_deletionCandidate && m_deletionCandidate->id == checkID) {
        setDeletionCandidate(std::nullopt);
    }
}

bool MonitorHistory::isListed(const Uuid& checkID) const
{
    return m_listedStarts.contains(checkID);
}

std::optional<std::size_t> MonitorHistory::indexOf(const Uuid& checkID) const
{
    // The start and the id together are the list's sort key; with the id alone the search would
    // have to walk the list.
    const auto start = m_listedStarts.find(checkID);
    if (start == m_listedStarts.end()) {
        return std::nullopt;
    }
    // The list is ordered newest first by start and id, so the check is found by halving.
    const auto found =
        std::lower_bound(m_checks.begin(), m_checks.end(), *start, [](const MonitorCheck& check, const auto& key) {
            return isNewerCheck(check.startedAtMilliseconds, check.id, key.second, key.first);
        });
    if (found == m_checks.end() || found->id != checkID) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - m_checks.begin());
}

void MonitorHistory::emitChecksChanged(HistoryChecksChange change)
{
    // Stored before the signal, so that a slot reading lastChecksChange sees the change it is
    // being told about.
    m_lastChecksChange = change;
    Q_EMIT checksChanged();
}

void MonitorHistory::setChecks(std::vector<MonitorCheck> checks)
{
    if (assignIfChanged(m_checks, checks)) {
        // Rebuilt before the signal, so that indexOf and isListed already agree with the new list
        // when slots run.
        m_listedStarts.clear();
        for (const MonitorCheck& check : m_checks) {
            m_listedStarts.emplace(check.id, check.startedAtMilliseconds);
        }
        emitChecksChanged(HistoryChecksChange{});
    }
}

void MonitorHistory::setHasLoaded(bool hasLoaded)
{
    if (assignIfChanged(m_hasLoaded, hasLoaded)) {
        Q_EMIT hasLoadedChanged();
    }
}

void MonitorHistory::setIsRefreshing(bool isRefreshing)
{
    if (assignIfChanged(m_isRefreshing, isRefreshing)) {
        Q_EMIT isRefreshingChanged();
    }
}

void MonitorHistory::setIsLoadingOlder(bool isLoadingOlder)
{
    if (assignIfChanged(m_isLoadingOlder, isLoadingOlder)) {
        Q_EMIT isLoadingOlderChanged();
    }
}

void MonitorHistory::setHasOlder(bool hasOlder)
{
    if (assignIfChanged(m_hasOlder, hasOlder)) {
        Q_EMIT hasOlderChanged();
    }
}

void MonitorHistory::setError(std::optional<std::string> error)
{
    if (assignIfChanged(m_error, error)) {
        Q_EMIT errorChanged();
    }
}

void MonitorHistory::setOlderError(std::optional<std::string> error)
{
    if (assignIfChanged(m_olderError, error)) {
        Q_EMIT olderErrorChanged();
    }
}

// Like the other setters of whole maps and sets, this serves handleMissingMonitor, which empties
// them; single entries are changed in place and signalled there.
void MonitorHistory::setReadings(std::map<Uuid, std::vector<Reading>> readings)
{
    if (assignIfChanged(m_readings, readings)) {
        Q_EMIT readingsChanged();
    }
}

void MonitorHistory::setReadingErrors(std::map<Uuid, std::string> errors)
{
    if (assignIfChanged(m_readingErrors, errors)) {
        Q_EMIT readingErrorsChanged();
    }
}

void MonitorHistory::setExpandedID(std::optional<Uuid> checkID)
{
    if (assignIfChanged(m_expandedID, checkID)) {
        Q_EMIT expandedIDChanged();
    }
}

void MonitorHistory::setChecksWithExpandedReadings(std::set<Uuid> checkIDs)
{
    if (assignIfChanged(m_checksWithExpandedReadings, checkIDs)) {
        Q_EMIT checksWithExpandedReadingsChanged();
    }
}

void MonitorHistory::setDeletionErrors(std::map<Uuid, std::string> errors)
{
    if (assignIfChanged(m_deletionErrors, errors)) {
        Q_EMIT deletionErrorsChanged();
    }
}

} // namespace tavlen
