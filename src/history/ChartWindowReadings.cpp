#include "ChartWindowReadings.h"

#include "ChartFieldTrails.h"
#include "ChartInMemoryJoin.h"
#include "ChartSnapshotStatements.h"
#include "ChartWindowAssembly.h"
#include "ChartWindowRuns.h"
#include "CheckRowDecoders.h"
#include "HugePages.h"
#include "MonitorStoreError.h"
#include "SideBySide.h"
#include "SqliteError.h"
#include "SqliteReadCompanions.h"
#include "SqliteStatement.h"
#include "StoredCheckIndex.h"
#include "Utf8.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <iterator>
#include <latch>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace tavlen {

namespace {

using namespace chart_window;

// A sample with where its reading stands in its check, for ordering the readings of one check.
struct PlacedSample
{
    std::int64_t position = 0;
    std::string_view checkID; // as stored; only for the edge readings, which are sorted by it
    ChartReading reading;
};

// Steps through the rows (check id, started at, field id or NULL) of a walk outside the window: the walk counts
// every check, and each row with a field is handed on with that field's trail and its check's start.
template <typename Visit> void walkEdge(SqliteStatement& statement, CheckWalk& walk, FieldTrails& trails, Visit visit)
{
    while (statement.step()) {
        walk.enter(statement.columnTextView(0));
        if (statement.isNull(2)) {
            continue;
        }
        const std::string_view field = statement.columnTextView(2);
        auto found = trails.find(field);
        if (found == trails.end()) {
            found = trails.try_emplace(std::string(field)).first;
        }
        visit(found->second, statement.columnInt64(1));
    }
}

// The checks of a run before the window, newest first: each field's newest reading there, its ordinal counted back
// from the run's newest check (1), and how many checks the run holds.
std::int64_t
walkBeforeRun(SqliteConnection& connection, const std::string& monitorID, const ChartWindow& run, FieldTrails& trails)
{
    SqliteStatement statement(connection, chart_statements::fieldsBeforeWindow);
    statement.bindAll(monitorID, run.startMilliseconds, run.endMilliseconds);
    CheckWalk walk;
    walkEdge(statement, walk, trails, [&](FieldTrail& trail, std::int64_t startedAt) {
        if (!trail.before) {
            trail.before = EdgeReading{walk.current(), startedAt, walk.count()};
        }
    });
    return walk.count();
}

// The rows of the window's statement: a check with one of its readings, or with none.
class StatementRows
{
public:
    StatementRows(SqliteConnection& connection, const std::string& monitorID, const ChartWindow& window)
        : m_statement(connection, chart_statements::windowReadings)
    {
        m_statement.bindAll(monitorID, window.startMilliseconds, window.endMilliseconds);
        m_columns = ReadingColumns::of(m_statement);
        m_codeBytes = m_statement.columnIndex("code_bytes");
        m_messageBytes = m_statement.columnIndex("message_bytes");
    }

    bool step() { return m_statement.step(); }

    std::string_view checkID() const { return m_statement.columnTextView(0); }

    std::int64_t startedAt() const { return m_statement.columnInt64(2); }

    std::optional<std::string> code() const { return decodeUTF8Column(m_statement, m_codeBytes); }

    std::optional<std::string> message() const { return decodeUTF8Column(m_statement, m_messageBytes); }

    bool hasReading() const { return !m_statement.isNull(1); }

    std::string_view fieldID() const { return m_statement.columnTextView(1); }

    std::int64_t position() const { return m_statement.columnInt64(3); }

    ReadingRowView reading() const { return decodeReadingRowView(m_statement, m_columns); }

private:
    SqliteStatement m_statement;
    ReadingColumns m_columns;
    int m_codeBytes = -1;
    int m_messageBytes = -1;
};

std::int64_t readInside(SqliteConnection& connection,
                        const std::string& monitorID,
                        const WindowSlice& slice,
                        std::int64_t expectedChecks,
                        FieldTrails& trails,
                        std::vector<ChartReading>& samples,
                        std::vector<ChartCheckEvent>& checks)
{
    StatementRows rows(connection, monitorID, slice.window);
    RunOutput output = RunOutput::appended(samples, checks, expectedChecks);
    return assembleInside(rows, slice, trails, output);
}

// The checks from the window's end on, oldest first: each field's first reading there and the check of its latest.
void walkAfter(SqliteConnection& connection,
               const std::string& monitorID,
               std::int64_t end,
               std::int64_t checksBeforeEnd,
               FieldTrails& trails)
{
    SqliteStatement statement(connection, chart_statements::fieldsAfterWindow);
    statement.bindAll(monitorID, end);
    CheckWalk walk;
    walkEdge(statement, walk, trails, [&](FieldTrail& trail, std::int64_t startedAt) {
        if (!trail.after) {
            trail.after = EdgeReading{walk.current(), startedAt, checksBeforeEnd + walk.count()};
        }
        trail.latestCheck = walk.current();
    });
}

// The readings at one edge of the window, by start, check id and position.
std::vector<PlacedSample> edgeSamples(SqliteStatement& statement,
                                      FieldTrails& trails,
                                      std::optional<EdgeReading> FieldTrail::*edge,
                                      std::optional<std::size_t> FieldTrail::*placedAt)
{
    std::vector<PlacedSample> placed;
    std::vector<FieldTrail*> owners;
    for (auto& [field, trail] : trails) {
        const std::optional<EdgeReading>& reading = trail.*edge;
        if (!reading) {
            continue;
        }
        statement.reset();
        statement.bindAll(reading->checkID, field);
        if (!statement.step()) {
            throw MonitorStoreError::invalidStoredData();
        }
        const Uuid fieldID = parsedID(field);
        Reading decoded = decodeReadingRow(statement, fieldID);
        placed.push_back({statement.columnInt64(0),
                          reading->checkID,
                          ChartReading{parsedID(reading->checkID),
                                       fieldID,
                                       reading->startedAt,
                                       reading->ordinal,
                                       std::move(decoded.fieldName),
                                       std::move(decoded.value)}});
        owners.push_back(&trail);
    }
    std::vector<std::size_t> order(placed.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&placed](std::size_t a, std::size_t b) {
        const PlacedSample& x = placed[a];
        const PlacedSample& y = placed[b];
        return std::tie(x.reading.timeMilliseconds, x.checkID, x.position) <
               std::tie(y.reading.timeMilliseconds, y.checkID, y.position);
    });
    std::vector<PlacedSample> sorted;
    sorted.reserve(placed.size());
    for (const std::size_t index : order) {
        owners[index]->*placedAt = sorted.size();
        sorted.push_back(std::move(placed[index]));
    }
    return sorted;
}

ReadingFieldType typeOf(const ReadingValue& value)
{
    return value.isNumber() ? ReadingFieldType::number : ReadingFieldType::text;
}

// The name and type of a field's latest reading, read on their own: only they have to be readable.
StoredChartField latestStored(SqliteStatement& statement, const std::string& checkID, const std::string& field)
{
    statement.reset();
    statement.bindAll(checkID, field);
    if (!statement.step()) {
        throw MonitorStoreError::invalidStoredData();
    }
    std::optional<std::string> name = decodeUTF8Column(statement, "field_name_bytes");
    const std::string_view type = statement.columnTextView(1);
    if (!name || trimWhitespaceAndNewlines(*name).empty() || (type != "number" && type != "text")) {
        throw MonitorStoreError::invalidStoredData();
    }
    return {parsedID(field), std::move(*name), type == "number" ? ReadingFieldType::number : ReadingFieldType::text};
}

// The window's checks read in runs side by side, appended to the result as one walk would have. Each run first
// counts its checks; the first one makes room for the whole window once all are counted, so the others join it
// without a move, and the others count their checks' ordinals from their own start until they join. Returns how
// many checks the window holds, or nothing when no companion could be opened (the caller then walks the window
// itself). The first failure by the order of the runs is the walk's.
std::optional<std::int64_t> readInsideSliced(SqliteConnection& connection,
                                             const std::string& monitorID,
                                             const std::vector<ChartWindow>& slices,
                                             std::int64_t checksBefore,
                                             const std::stop_token& token,
                                             const RowSpan& readingRows,
                                             FieldTrails& trails,
                                             ChartWindowReadings& result)
{
    using Run = SlicedRun;

    // The first run reads into the result; the others into runs[i].
    std::vector<Run> runs(slices.size());
    const JoinOutcome joined =
        joinReadingsInMemory(connection, monitorID, slices, readingRows, checksBefore, token, trails, result, runs);
    if (joined == JoinOutcome::noCompanion) {
        return std::nullopt;
    }
    if (joined == JoinOutcome::joined) {
        // In place already, their samples counted among all.
        std::int64_t within = runs[0].checksRead;
        for (std::size_t i = 1; i < runs.size(); ++i) {
            for (const auto& [field, trail] : runs[i].trails) {
                if (trail.lastInside) {
                    trails.try_emplace(field).first->second.lastInside = trail.lastInside;
                }
            }
            within += runs[i].checksRead;
        }
        return within;
    }
    std::latch counted(static_cast<std::ptrdiff_t>(runs.size() - 1));
    const bool ran = runSideBySide(connection, slices.size(), token, [&](std::size_t i, SqliteConnection& reader) {
        if (i == 0) {
            const WindowSlice first{slices.front(), checksBefore};
            std::int64_t expected = countWindowChecks(reader, monitorID, first.window, -1);
            counted.wait();
            for (const Run& run : runs) {
                expected += run.expectedChecks;
            }
            runs[0].checksRead = readInside(reader, monitorID, first, expected, trails, result.samples, result.checks);
            return;
        }
        Run& run = runs[i];
        const WindowSlice slice{slices[i], 0};
        {
            // Counted down whatever happens, so the first run never waits for one that failed.
            struct CountDown
            {
                std::latch& latch;
                ~CountDown() { latch.count_down(); }
            } countDown{counted};
            run.expectedChecks = countWindowChecks(reader, monitorID, slice.window, -1);
        }
        run.checksRead = readInside(reader, monitorID, slice, run.expectedChecks, run.trails, run.samples, run.checks);
    });
    if (!ran) {
        return std::nullopt;
    }
    // Where each run's readings and checks go, and how many checks come before its own.
    std::vector<std::size_t> samplesAt(runs.size());
    std::vector<std::size_t> checksAt(runs.size());
    std::vector<std::int64_t> ordinalsBefore(runs.size());
    std::size_t samples = result.samples.size();
    std::size_t checks = result.checks.size();
    std::int64_t within = runs[0].checksRead;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        const Run& run = runs[i];
        samplesAt[i] = samples;
        checksAt[i] = checks;
        ordinalsBefore[i] = checksBefore + within;
        for (const auto& [field, trail] : run.trails) {
            trails.try_emplace(field).first->second.lastInside = samples + *trail.lastInside;
        }
        samples += run.samples.size();
        checks += run.checks.size();
        within += run.checksRead;
    }
    // The runs are moved to their places side by side, a thread each, and freed there. One after the other, making
    // the room of a year's readings and moving them took a fifth of the time reading them did; most of it went on
    // the first touch of the fresh pages, which the threads now also take first.
    result.samples.reserve(samples);
    result.checks.reserve(checks);
    // The first run is in place already: it has nothing to move.
    eachSideBySide(runs.size(), [&](std::size_t i) {
        populatePages(reinterpret_cast<char*>(result.samples.data()) + samplesAt[i] * sizeof(ChartReading),
                      runs[i].samples.size() * sizeof(ChartReading));
        populatePages(reinterpret_cast<char*>(result.checks.data()) + checksAt[i] * sizeof(ChartCheckEvent),
                      runs[i].checks.size() * sizeof(ChartCheckEvent));
    });
    result.samples.resize(samples);
    result.checks.resize(checks);
    eachSideBySide(runs.size(), [&](std::size_t i) {
        Run& run = runs[i];
        auto to = result.samples.begin() + static_cast<std::ptrdiff_t>(samplesAt[i]);
        for (ChartReading& reading : run.samples) {
            reading.ordinal += ordinalsBefore[i];
            *to++ = std::move(reading);
        }
        std::move(
            run.checks.begin(), run.checks.end(), result.checks.begin() + static_cast<std::ptrdiff_t>(checksAt[i]));
        run = Run{};
    });
    return within;
}

// The checks before the window, newest first: each field's last reading there, and how many checks there are. Many
// of them (the year before the last week) are walked in runs of equal time side by side, joined newest run first as
// one walk meets them.
std::int64_t walkBefore(SqliteConnection& connection,
                        const std::string& monitorID,
                        std::int64_t start,
                        const std::stop_token& token,
                        const ChartWindowSlicing& slicing,
                        const RowSpan& rows,
                        FieldTrails& trails)
{
    const ChartWindow before{std::numeric_limits<std::int64_t>::min(), start};
    std::vector<ChartWindow> runs;
    const std::size_t slices = sliceCount(slicing);
    const std::int64_t smallest = smallestSlicedRange(slicing);
    if (slices > 1 && countWindowChecks(connection, monitorID, before, smallest) >= smallest) {
        runs = sliceWindow(ChartWindow{earliestStart(connection, monitorID), start}, slices);
    }
    if (runs.size() > 1) {
        if (const std::optional<std::int64_t> checks =
                joinBeforeInMemory(connection, monitorID, runs, rows, token, trails)) {
            return *checks;
        }
    }
    std::vector<FieldTrails> found(runs.size());
    std::vector<std::int64_t> counts(runs.size());
    const bool sliced =
        runs.size() > 1 && runSideBySide(connection, runs.size(), token, [&](std::size_t i, SqliteConnection& c) {
            counts[i] = walkBeforeRun(c, monitorID, runs[i], found[i]);
        });
    if (!sliced) {
        runs.assign(1, before);
        found.assign(1, {});
        counts.assign(1, walkBeforeRun(connection, monitorID, before, found.front()));
    }
    // Each field's newest reading in the newest run that has one; ordinals are counted back from the window until
    // every check is counted, then from the first one on.
    std::int64_t newer = 0;
    for (std::size_t i = runs.size(); i-- > 0;) {
        for (auto& [field, trail] : found[i]) {
            std::optional<EdgeReading>& into = trails.try_emplace(field).first->second.before;
            if (!into && trail.before) {
                into = std::move(trail.before);
                into->ordinal += newer;
            }
        }
        newer += counts[i];
    }
    for (auto& [field, trail] : trails) {
        if (trail.before) {
            trail.before->ordinal = newer - trail.before->ordinal + 1;
        }
    }
    return newer;
}

} // namespace

ChartWindowReadings ChartWindowReadings::read(SqliteConnection& connection,
                                              const Uuid& monitorID,
                                              const ChartWindow& window,
                                              const std::stop_token& token,
                                              const ChartWindowSlicing& slicing)
{
    const std::string monitor = monitorID.lowercaseString();
    FieldTrails trails;
    const RowSpan readingRows = storedReadingRows(connection);
    const std::int64_t before =
        walkBefore(connection, monitor, window.startMilliseconds, token, slicing, readingRows, trails);
    SqliteStatement reading(connection, chart_statements::fieldReading);
    // The samples go straight to their places: each field's last reading before the window, the window's readings,
    // then each field's first reading at or after its end.
    ChartWindowReadings result;
    for (PlacedSample& placed : edgeSamples(reading, trails, &FieldTrail::before, &FieldTrail::beforeSample)) {
        result.samples.push_back(std::move(placed.reading));
    }
    const std::size_t slices = sliceCount(slicing);
    const std::int64_t smallestSliced = smallestSlicedRange(slicing);
    // Counted only as far as it takes to know whether runs side by side pay.
    std::int64_t checksInWindow = countWindowChecks(connection, monitor, window, slices > 1 ? smallestSliced : -1);
    std::optional<std::int64_t> within;
    if (slices > 1 && checksInWindow >= smallestSliced) {
        const std::vector<ChartWindow> runs = sliceWindow(window, slices);
        if (runs.size() > 1) {
            within = readInsideSliced(connection, monitor, runs, before, token, readingRows, trails, result);
        }
        if (!within) {
            checksInWindow = countWindowChecks(connection, monitor, window, -1);
        }
    }
    if (!within) {
        within = readInside(
            connection, monitor, WindowSlice{window, before}, checksInWindow, trails, result.samples, result.checks);
    }
    walkAfter(connection, monitor, window.endMilliseconds, before + *within, trails);
    const std::size_t afterStart = result.samples.size();
    for (PlacedSample& placed : edgeSamples(reading, trails, &FieldTrail::after, &FieldTrail::afterSample)) {
        result.samples.push_back(std::move(placed.reading));
    }

    result.latestFields.reserve(trails.size());
    for (const auto& [field, trail] : trails) {
        const ChartReading* latest = nullptr;
        if (!trail.latestCheck.empty()) {
            if (trail.latestCheck != trail.after->checkID) {
                result.latestFields.push_back(latestStored(reading, trail.latestCheck, field));
                continue;
            }
            latest = &result.samples[afterStart + *trail.afterSample];
        } else if (trail.lastInside) {
            latest = &result.samples[*trail.lastInside];
        } else {
            latest = &result.samples[*trail.beforeSample];
        }
        result.latestFields.push_back({latest->fieldID, latest->fieldName, typeOf(latest->value)});
    }
    return result;
}

} // namespace tavlen
