#include "ChartWindowReadings.h"

#include "ChartSnapshotStatements.h"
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

// A reading outside the window that a field shows at one of the window's edges.
struct EdgeReading
{
    std::string checkID; // as stored
    std::int64_t startedAt = 0;
    std::int64_t ordinal = 0;
};

// What the walks found of one field, keyed by its id as stored (two spellings of one UUID are two fields, as
// stored readings group them).
struct FieldTrail
{
    std::optional<EdgeReading> before;     // its last reading before the window
    std::optional<std::size_t> lastInside; // its last reading in the window, by index among all the samples
    std::optional<EdgeReading> after;      // its first reading at or after the window's end
    std::string latestCheck;               // the check of its latest reading at or after the end; empty for none
    // Where its readings before and after the window went among the samples of that edge.
    std::optional<std::size_t> beforeSample;
    std::optional<std::size_t> afterSample;
};

using FieldTrails = std::map<std::string, FieldTrail, std::less<>>;

// A sample with where its reading stands in its check, for ordering the readings of one check.
struct PlacedSample
{
    std::int64_t position = 0;
    std::string_view checkID; // as stored; only for the edge readings, which are sorted by it
    ChartReading reading;
};

Uuid parsedID(std::string_view text)
{
    const std::optional<Uuid> id = Uuid::parse(text);
    if (!id) {
        throw MonitorStoreError::invalidStoredData();
    }
    return *id;
}

// Walks checks in one time order and counts them; each row is a check with one of its fields (or none).
class CheckWalk
{
public:
    // True when the row starts another check than the one before.
    bool enter(std::string_view checkID)
    {
        if (m_count > 0 && checkID == m_current) {
            return false;
        }
        m_current.assign(checkID);
        ++m_count;
        return true;
    }

    const std::string& current() const { return m_current; }

    std::int64_t count() const { return m_count; }

private:
    std::string m_current;
    std::int64_t m_count = 0;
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

// A field id as the window's rows spell it, with its parsed id and its trail, so a spelling seen before costs one
// comparison.
struct FieldSpelling
{
    std::string text; // as stored
    Uuid id;
    FieldTrail* trail = nullptr;
};

// The field ids of the window's rows. A check's rows come by field id, so each check tends to repeat the order of
// the one before: the spelling after the last one found is tried first.
class FieldSpellings
{
public:
    // The entry of the spelling, valid until the next call; a new spelling is parsed (not a UUID: invalid data).
    const FieldSpelling& find(std::string_view text, FieldTrails& trails)
    {
        const std::size_t count = m_spellings.size();
        for (std::size_t tried = 0; tried < count; ++tried) {
            const std::size_t at = (m_next + tried) % count;
            if (m_spellings[at].text == text) {
                m_next = at + 1;
                return m_spellings[at];
            }
        }
        const Uuid id = parsedID(text);
        FieldTrail& trail = trails.try_emplace(std::string(text)).first->second;
        m_next = count + 1;
        return m_spellings.emplace_back(FieldSpelling{std::string(text), id, &trail});
    }

private:
    std::vector<FieldSpelling> m_spellings;
    std::size_t m_next = 0;
};

// A run of the window's checks read on its own: those that started in [start, end), after checksBefore of the
// monitor's checks.
struct WindowSlice
{
    ChartWindow window;
    std::int64_t checksBefore = 0;
};

// How many checks started in the window, counting no further than atMost (-1: all of them).
std::int64_t countWindowChecks(SqliteConnection& connection,
                               const std::string& monitorID,
                               const ChartWindow& window,
                               std::int64_t atMost)
{
    SqliteStatement statement(connection, chart_statements::windowCheckCount);
    statement.bindAll(monitorID, window.startMilliseconds, window.endMilliseconds, atMost);
    statement.step();
    return statement.columnInt64(0);
}

// The window cut into runs of equal time, fewer where it is too short. A monitor's checks come on a schedule, so the
// runs hold about as many checks each without a pass over the history to place the cuts; checks that started at
// once stay in one run, as the walk orders them by start, then id.
std::vector<ChartWindow> sliceWindow(const ChartWindow& window, std::size_t count)
{
    // Unsigned, where the span of any window fits.
    const auto first = static_cast<std::uint64_t>(window.startMilliseconds);
    const std::uint64_t span = static_cast<std::uint64_t>(window.endMilliseconds) - first;
    std::vector<ChartWindow> slices;
    std::int64_t start = window.startMilliseconds;
    for (std::size_t i = 1; i <= count; ++i) {
        const std::int64_t end = i == count
                                     ? window.endMilliseconds
                                     : static_cast<std::int64_t>(first + span / count * i + span % count * i / count);
        if (end > start) {
            slices.push_back(ChartWindow{start, end});
            start = end;
        }
    }
    return slices;
}

// Room for one more reading and, when that takes more, for the rest of the window's at the rate per check seen so
// far: growing by doubling would move every reading several times and touch twice the memory, which costs more than
// the reading itself.
void makeRoomForReading(std::vector<ChartReading>& samples,
                        std::size_t firstInside,
                        std::int64_t checksSeen,
                        std::int64_t checksInWindow)
{
    if (samples.size() < samples.capacity()) {
        return;
    }
    const double perCheck =
        static_cast<double>(samples.size() - firstInside) / static_cast<double>(std::max<std::int64_t>(checksSeen, 1));
    const double rest = perCheck * static_cast<double>(std::max<std::int64_t>(checksInWindow - checksSeen, 0));
    const std::size_t expected = samples.size() + static_cast<std::size_t>(rest * 1.05) + 16;
    samples.reserve(std::max(expected, samples.size() + samples.size() / 2 + 16));
    adviseHugePages(samples.data() + samples.size(), (samples.capacity() - samples.size()) * sizeof(ChartReading));
}

// The checks of a run of the window, in order, each with its readings appended to the samples in their order in the
// check; returns how many checks it holds. Room is made for the readings of expectedChecks checks.
template <typename Rows>
std::int64_t assembleInside(Rows& rows,
                            const WindowSlice& slice,
                            std::int64_t expectedChecks,
                            FieldTrails& trails,
                            std::vector<ChartReading>& samples,
                            std::vector<ChartCheckEvent>& checks)
{
    checks.reserve(checks.size() + static_cast<std::size_t>(expectedChecks));
    adviseHugePages(checks.data(), checks.capacity() * sizeof(ChartCheckEvent));
    const std::size_t firstInside = samples.size();
    CheckWalk walk;
    FieldSpellings spellings;
    // The current check's readings: where they start among the samples, and each one's position in the check and
    // trail.
    std::size_t checkStart = 0;
    std::vector<std::pair<std::int64_t, FieldTrail*>> placed;
    std::vector<Uuid> fields;
    std::vector<std::size_t> order;
    std::vector<ChartReading> reordered;
    const auto endCheck = [&] {
        if (!std::is_sorted(
                placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; })) {
            order.resize(placed.size());
            std::iota(order.begin(), order.end(), std::size_t{0});
            std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                return placed[a].first < placed[b].first;
            });
            reordered.clear();
            std::vector<std::pair<std::int64_t, FieldTrail*>> sortedPlaced;
            for (const std::size_t index : order) {
                reordered.push_back(std::move(samples[checkStart + index]));
                sortedPlaced.push_back(placed[index]);
            }
            std::move(reordered.begin(), reordered.end(), samples.begin() + static_cast<std::ptrdiff_t>(checkStart));
            placed = std::move(sortedPlaced);
        }
        for (std::size_t i = 0; i < placed.size(); ++i) {
            placed[i].second->lastInside = checkStart + i;
        }
        placed.clear();
        if (!fields.empty()) {
            checks.back().fieldIDs = ChartCheckFields(fields);
            fields.clear();
        }
    };
    while (rows.step()) {
        if (walk.enter(rows.checkID())) {
            endCheck();
            checkStart = samples.size();
            ChartCheckEvent& event =
                checks.emplace_back(ChartCheckEvent{parsedID(walk.current()), rows.startedAt(), std::nullopt, {}});
            std::optional<std::string> code = rows.code();
            std::optional<std::string> message = rows.message();
            if (code.has_value() != message.has_value()) {
                throw MonitorStoreError::invalidStoredData();
            }
            if (code) {
                event.failure.emplace(std::move(*code), std::move(*message));
            }
        }
        if (!rows.hasReading()) {
            continue;
        }
        ChartCheckEvent& check = checks.back();
        if (check.failure) {
            throw MonitorStoreError::invalidStoredData(); // a failed check never holds readings
        }
        const FieldSpelling& field = spellings.find(rows.fieldID(), trails);
        ReadingRowView reading = rows.reading();
        placed.emplace_back(rows.position(), field.trail);
        makeRoomForReading(samples, firstInside, walk.count(), expectedChecks);
        samples.push_back(ChartReading{check.id,
                                       field.id,
                                       check.timeMilliseconds,
                                       slice.checksBefore + walk.count(),
                                       std::string(reading.fieldName),
                                       std::move(reading.value)});
        fields.push_back(field.id);
    }
    endCheck();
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
    return assembleInside(rows, slice, expectedChecks, trails, samples, checks);
}

// A check of the window as its own row holds it, before its readings are joined to it.
struct StoredCheck
{
    std::size_t idAt = 0; // where its id as stored starts among its run's ids
    std::size_t idSize = 0;
    std::int64_t startedAt = 0;
    std::optional<std::string> code;
    std::optional<std::string> message;
};

// The checks of a run, their ids as stored back to back in one text rather than a text each: a year of them made
// and freed a hundred thousand texts per read.
struct StoredChecks
{
    std::string ids;
    std::vector<StoredCheck> checks;

    std::string_view id(std::size_t check) const
    {
        return std::string_view(ids).substr(checks[check].idAt, checks[check].idSize);
    }
};

// A reading of one of the window's checks, decoded as the statement's row would have been.
struct FoundReading
{
    std::uint32_t check = 0; // its check's index among the window's checks
    std::uint32_t field = 0; // its field id's index among the spellings
    std::int64_t position = 0;
    std::string fieldName;
    ReadingValue value = ReadingValue::ofNumber(0);
};

// The field ids as stored that the readings of one run of rows spell, each once: a monitor has a few fields and
// each reading repeats one of them.
class SpellingList
{
public:
    std::uint32_t indexOf(std::string_view text)
    {
        const std::size_t count = m_texts.size();
        for (std::size_t tried = 0; tried < count; ++tried) {
            const std::size_t at = (m_next + tried) % count;
            if (m_texts[at] == text) {
                m_next = at + 1;
                return static_cast<std::uint32_t>(at);
            }
        }
        m_texts.emplace_back(text);
        m_next = count + 1;
        return static_cast<std::uint32_t>(count);
    }

    std::vector<std::string>& texts() { return m_texts; }

private:
    std::vector<std::string> m_texts;
    std::size_t m_next = 0;
};

// The checks of a run with their readings joined in memory, as the window's statement would give them: each
// check's readings (in any order), or one row without a reading for a check that has none.
class JoinedRows
{
public:
    JoinedRows(StoredChecks& checks,
               std::uint32_t firstCheck,
               const std::vector<const FoundReading*>& readings,
               const std::vector<std::uint32_t>& readingsOf,
               const std::vector<std::string>& spellings)
        : m_checks(checks)
        , m_firstCheck(firstCheck)
        , m_readings(readings)
        , m_readingsOf(readingsOf)
        , m_spellings(spellings)
    {}

    bool step()
    {
        if (m_started && m_at + 1 < m_end) {
            ++m_at;
            return true;
        }
        m_check = m_started ? m_check + 1 : 0;
        m_started = true;
        if (m_check >= m_checks.checks.size()) {
            return false;
        }
        m_at = m_readingsOf[m_firstCheck + m_check];
        m_end = m_readingsOf[m_firstCheck + m_check + 1];
        m_none = m_at == m_end;
        if (m_none) {
            m_end = m_at + 1;
        }
        return true;
    }

    std::string_view checkID() const { return m_checks.id(m_check); }

    std::int64_t startedAt() const { return m_checks.checks[m_check].startedAt; }

    // The failure's texts, handed over: each is asked for once, as its check is entered.
    std::optional<std::string> code() { return std::move(m_checks.checks[m_check].code); }

    std::optional<std::string> message() { return std::move(m_checks.checks[m_check].message); }

    bool hasReading() const { return !m_none; }

    std::string_view fieldID() const { return m_spellings[m_readings[m_at]->field]; }

    std::int64_t position() const { return m_readings[m_at]->position; }

    ReadingRowView reading() const { return {m_readings[m_at]->fieldName, m_readings[m_at]->value}; }

private:
    StoredChecks& m_checks;
    std::uint32_t m_firstCheck;
    const std::vector<const FoundReading*>& m_readings;
    const std::vector<std::uint32_t>& m_readingsOf;
    const std::vector<std::string>& m_spellings;
    std::size_t m_check = 0;
    bool m_started = false;
    bool m_none = false;
    std::size_t m_at = 0;
    std::size_t m_end = 0;
};

// The checks of a run read in order: room for all of them, judged once the room made is full from how many came up
// to the last one's start (a monitor's checks come on a schedule). Grown by doubling, a year of them moved its rows
// several times, each time into fresh memory that had to be touched first.
class RunRoom
{
public:
    explicit RunRoom(const ChartWindow& run)
        : m_run(run)
    {}

    // How many rows to make room for, when count fill the room and the last started at startedAt; 0 while there is
    // room.
    std::size_t roomFor(std::size_t count, std::size_t room, std::int64_t startedAt) const
    {
        if (count < room) {
            return 0;
        }
        const double span = static_cast<double>(m_run.endMilliseconds) - static_cast<double>(m_run.startMilliseconds);
        const double covered = static_cast<double>(startedAt) - static_cast<double>(m_run.startMilliseconds) + 1;
        const double share = std::clamp(span / std::max(covered, 1.0), 1.0, 64.0);
        const auto expected = static_cast<std::size_t>(static_cast<double>(count) * share * 1.05) + 64;
        return std::max(expected, count + count / 2 + 64);
    }

private:
    ChartWindow m_run;
};

// The checks of a run of the window, oldest first, without their readings.
StoredChecks readStoredChecks(SqliteConnection& connection, const std::string& monitorID, const ChartWindow& window)
{
    SqliteStatement statement(connection, chart_statements::windowChecks);
    statement.bindAll(monitorID, window.startMilliseconds, window.endMilliseconds);
    const int codeBytes = statement.columnIndex("code_bytes");
    const int messageBytes = statement.columnIndex("message_bytes");
    StoredChecks stored;
    const RunRoom room(window);
    while (statement.step()) {
        const std::string_view id = statement.columnTextView(0);
        const std::int64_t startedAt = statement.columnInt64(1);
        if (const std::size_t rows = room.roomFor(stored.checks.size(), stored.checks.capacity(), startedAt)) {
            stored.checks.reserve(rows);
            stored.ids.reserve(rows * (id.size() + 1));
            adviseHugePages(stored.checks.data(), stored.checks.capacity() * sizeof(StoredCheck));
            adviseHugePages(stored.ids.data(), stored.ids.capacity());
        }
        stored.checks.push_back({stored.ids.size(),
                                 id.size(),
                                 startedAt,
                                 decodeUTF8Column(statement, codeBytes),
                                 decodeUTF8Column(statement, messageBytes)});
        stored.ids.append(id);
    }
    return stored;
}

// The stored readings in [first, end) by row id that belong to one of the checks, decoded; their field ids go to the
// spellings.
std::vector<FoundReading> readReadingsOf(SqliteConnection& connection,
                                         const StoredCheckIndex& checks,
                                         std::int64_t first,
                                         std::int64_t end,
                                         SpellingList& spellings)
{
    SqliteStatement statement(connection, chart_statements::readingsByRow);
    statement.bindAll(first, end);
    const ReadingColumns columns = ReadingColumns::of(statement);
    std::vector<FoundReading> found;
    // Room for every row of the run at once: most are the window's, and room left unused is never touched.
    found.reserve(static_cast<std::size_t>(std::max<std::int64_t>(end - first, 0)));
    adviseHugePages(found.data(), found.capacity() * sizeof(FoundReading));
    while (statement.step()) {
        const std::uint32_t* check = checks.find(statement.columnTextView(0));
        if (check == nullptr) {
            continue;
        }
        ReadingRowView reading = decodeReadingRowView(statement, columns);
        found.push_back({*check,
                         spellings.indexOf(statement.columnTextView(1)),
                         statement.columnInt64(2),
                         std::string(reading.fieldName),
                         std::move(reading.value)});
    }
    return found;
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

// Runs run(i, connection) for each i below count side by side: 0 on the caller's connection, the others each on a
// companion of their own; once all have ended, rethrows the first failure by i. False, having run nothing, when no
// companion could be opened.
template <typename Run>
bool runSideBySide(SqliteConnection& connection, std::size_t count, const std::stop_token& token, const Run& run)
{
    std::optional<SqliteReadCompanions> companions;
    try {
        companions.emplace(connection, count - 1, token);
    } catch (const SqliteError&) {
        return false;
    }
    eachSideBySideRethrowing(count, [&](std::size_t i) { run(i, i == 0 ? connection : (*companions)[i - 1]); });
    return true;
}

// The window's checks read in runs side by side, appended to the result as one walk would have. Each run first
// counts its checks; the first one makes room for the whole window once all are counted, so the others join it
// without a move, and the others count their checks' ordinals from their own start until they join. Returns how
// many checks the window holds, or nothing when no companion could be opened (the caller then walks the window
// itself). The first failure by the order of the runs is the walk's.
struct SlicedRun
{
    std::int64_t expectedChecks = 0;
    FieldTrails trails;
    std::vector<ChartReading> samples;
    std::vector<ChartCheckEvent> checks;
    std::int64_t checksRead = 0;
};

// The stored readings' row ids, [first, end), and how many of the window's checks make reading them all, in the
// order they are stored, cost less than looking each check's readings up: a look-up by a check's id lands anywhere
// in the readings' index and took six times what a row read in order takes (a year of checks with random ids), so
// the window's checks have to be at least a quarter of the rows.
struct RowSpan
{
    std::int64_t first = 0;
    std::int64_t end = 0;
    std::int64_t worthChecks = 0;
};

enum class JoinOutcome
{
    joined,
    notWorthIt, // read nothing into the result: the window's checks are too few
    noCompanion,
};

// The window's runs read with their readings joined in memory: each run's checks are read on their own, the stored
// readings in runs of row ids side by side (in the order they are stored, each page once) keeping those of the
// window's checks, and each run's checks then meet their readings as the window's statement would give them. The
// first run goes into the result, the others into runs[i].
JoinOutcome joinReadingsInMemory(SqliteConnection& connection,
                                 const std::string& monitorID,
                                 const std::vector<ChartWindow>& slices,
                                 const RowSpan& rows,
                                 std::int64_t checksBefore,
                                 const std::stop_token& token,
                                 FieldTrails& trails,
                                 ChartWindowReadings& result,
                                 std::vector<SlicedRun>& runs)
{
    const std::size_t count = slices.size();
    std::vector<StoredChecks> stored(count);
    if (!runSideBySide(connection, count, token, [&](std::size_t i, SqliteConnection& reader) {
            stored[i] = readStoredChecks(reader, monitorID, slices[i]);
        })) {
        return JoinOutcome::noCompanion;
    }
    std::vector<std::uint32_t> firstCheck(count + 1);
    for (std::size_t i = 0; i < count; ++i) {
        firstCheck[i + 1] = firstCheck[i] + static_cast<std::uint32_t>(stored[i].checks.size());
    }
    if (static_cast<std::int64_t>(firstCheck[count]) < rows.worthChecks) {
        return JoinOutcome::notWorthIt;
    }
    StoredCheckIndex checkIndex(firstCheck[count]);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t c = 0; c < stored[i].checks.size(); ++c) {
            checkIndex.add(stored[i].id(c), firstCheck[i] + static_cast<std::uint32_t>(c));
        }
    }
    // Runs of row ids of equal length.
    const auto span = static_cast<std::uint64_t>(rows.end - rows.first);
    std::vector<std::vector<FoundReading>> found(count);
    std::vector<SpellingList> partSpellings(count);
    if (!runSideBySide(connection, count, token, [&](std::size_t i, SqliteConnection& reader) {
            const auto from = static_cast<std::int64_t>(span / count * i + span % count * i / count);
            const auto to = static_cast<std::int64_t>(span / count * (i + 1) + span % count * (i + 1) / count);
            found[i] = readReadingsOf(reader, checkIndex, rows.first + from, rows.first + to, partSpellings[i]);
        })) {
        return JoinOutcome::noCompanion;
    }
    // The spellings of all runs of rows, each run's after those of the runs before it.
    std::vector<std::string> spellings;
    std::vector<std::uint32_t> spellingsBefore(count);
    for (std::size_t i = 0; i < count; ++i) {
        spellingsBefore[i] = static_cast<std::uint32_t>(spellings.size());
        std::vector<std::string>& texts = partSpellings[i].texts();
        std::move(texts.begin(), texts.end(), std::back_inserter(spellings));
    }
    // The readings by check: those of check c are readings[readingsOf[c], readingsOf[c + 1]).
    std::vector<std::uint32_t> readingsOf(firstCheck[count] + 1);
    for (const std::vector<FoundReading>& part : found) {
        for (const FoundReading& reading : part) {
            ++readingsOf[reading.check + 1];
        }
    }
    std::partial_sum(readingsOf.begin(), readingsOf.end(), readingsOf.begin());
    // Only where each reading lies: moving the readings themselves wrote as much fresh memory again.
    std::vector<const FoundReading*> readings(readingsOf.back());
    {
        std::vector<std::uint32_t> next(readingsOf.begin(), readingsOf.end() - 1);
        for (std::size_t i = 0; i < count; ++i) {
            for (FoundReading& reading : found[i]) {
                reading.field += spellingsBefore[i];
                readings[next[reading.check]++] = &reading;
            }
        }
    }
    eachSideBySideRethrowing(count, [&](std::size_t i) {
        JoinedRows joined(stored[i], firstCheck[i], readings, readingsOf, spellings);
        if (i == 0) {
            runs[0].checksRead = assembleInside(
                joined, WindowSlice{slices[0], checksBefore}, firstCheck[count], trails, result.samples, result.checks);
        } else {
            SlicedRun& run = runs[i];
            run.checksRead = assembleInside(joined,
                                            WindowSlice{slices[i], 0},
                                            static_cast<std::int64_t>(stored[i].checks.size()),
                                            run.trails,
                                            run.samples,
                                            run.checks);
        }
    });
    return JoinOutcome::joined;
}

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
    std::latch counted(static_cast<std::ptrdiff_t>(runs.size() - 1));
    const bool ran = joined == JoinOutcome::joined ||
                     runSideBySide(connection, slices.size(), token, [&](std::size_t i, SqliteConnection& reader) {
                         if (i == 0) {
                             const WindowSlice first{slices.front(), checksBefore};
                             std::int64_t expected = countWindowChecks(reader, monitorID, first.window, -1);
                             counted.wait();
                             for (const Run& run : runs) {
                                 expected += run.expectedChecks;
                             }
                             runs[0].checksRead =
                                 readInside(reader, monitorID, first, expected, trails, result.samples, result.checks);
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
                         run.checksRead = readInside(
                             reader, monitorID, slice, run.expectedChecks, run.trails, run.samples, run.checks);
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

std::optional<std::int64_t> readingRow(SqliteConnection& connection, const char* sql)
{
    SqliteStatement statement(connection, sql);
    return statement.step() ? statement.columnOptionalInt64(0) : std::nullopt;
}

// The row ids of all stored readings.
RowSpan storedReadingRows(SqliteConnection& connection)
{
    const std::optional<std::int64_t> first = readingRow(connection, chart_statements::firstReadingRow);
    const std::optional<std::int64_t> last = readingRow(connection, chart_statements::lastReadingRow);
    if (!first || !last) {
        return RowSpan{};
    }
    const auto rows = static_cast<std::uint64_t>(*last) - static_cast<std::uint64_t>(*first) + 1;
    const auto worth = static_cast<std::int64_t>(
        std::min<std::uint64_t>((rows + 3) / 4, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    return RowSpan{*first, *last + 1, worth};
}

std::size_t sliceCount(const ChartWindowSlicing& slicing)
{
    if (slicing.slices > 0) {
        return slicing.slices;
    }
    return std::clamp<std::size_t>(usableProcessorCount(), 1, 8);
}

std::int64_t smallestSlicedRange(const ChartWindowSlicing& slicing)
{
    return std::max<std::int64_t>(slicing.smallestSlicedWindow, 2);
}

std::int64_t earliestStart(SqliteConnection& connection, const std::string& monitorID)
{
    SqliteStatement statement(connection, chart_statements::earliestCheck);
    statement.bind(1, monitorID);
    statement.step();
    return statement.columnInt64(0);
}

// A run of the monitor's checks before the window, oldest first: their ids as stored back to back and their starts.
struct CheckStarts
{
    std::string ids;
    std::vector<std::size_t> idAt; // where each id starts; one more entry for the end of the last
    std::vector<std::int64_t> startedAt;

    std::string_view id(std::size_t check) const
    {
        return std::string_view(ids).substr(idAt[check], idAt[check + 1] - idAt[check]);
    }
};

CheckStarts readCheckStarts(SqliteConnection& connection, const std::string& monitorID, const ChartWindow& run)
{
    SqliteStatement statement(connection, chart_statements::windowCheckStarts);
    statement.bindAll(monitorID, run.startMilliseconds, run.endMilliseconds);
    CheckStarts checks;
    checks.idAt.push_back(0);
    const RunRoom room(run);
    while (statement.step()) {
        const std::string_view id = statement.columnTextView(0);
        const std::int64_t startedAt = statement.columnInt64(1);
        if (const std::size_t rows = room.roomFor(checks.startedAt.size(), checks.startedAt.capacity(), startedAt)) {
            checks.startedAt.reserve(rows);
            checks.idAt.reserve(rows + 1);
            checks.ids.reserve(rows * (id.size() + 1));
            adviseHugePages(checks.startedAt.data(), checks.startedAt.capacity() * sizeof(std::int64_t));
            adviseHugePages(checks.idAt.data(), checks.idAt.capacity() * sizeof(std::size_t));
            adviseHugePages(checks.ids.data(), checks.ids.capacity());
        }
        checks.ids.append(id);
        checks.idAt.push_back(checks.ids.size());
        checks.startedAt.push_back(startedAt);
    }
    return checks;
}

// The fields the stored readings in [first, end) by row id spell, each with the newest of the checks (its number:
// 1 + its index in the order of the runs) that has a reading of it; 0 for none.
struct NewestReadings
{
    SpellingList fields;
    std::vector<std::uint32_t> newest;
};

NewestReadings
readNewestReadings(SqliteConnection& connection, const StoredCheckIndex& checks, std::int64_t first, std::int64_t end)
{
    SqliteStatement statement(connection, chart_statements::readingFieldsByRow);
    statement.bindAll(first, end);
    NewestReadings found;
    while (statement.step()) {
        const std::uint32_t* check = checks.find(statement.columnTextView(0));
        if (check == nullptr) {
            continue;
        }
        const std::uint32_t field = found.fields.indexOf(statement.columnTextView(1));
        if (field == found.newest.size()) {
            found.newest.push_back(0);
        }
        found.newest[field] = std::max(found.newest[field], *check);
    }
    return found;
}

// The checks before the window read with their readings joined in memory, as walkBeforeRun would find them: the
// checks' ids and starts in runs of equal time side by side, then the stored readings' check and field ids in runs
// of row ids side by side (in the order they are stored, each page once), keeping each field's newest check. A
// year before the last week walked check by check looked every check's readings up by its id. Returns how many
// checks there are, or nothing, having left the trails alone, when they are too few for it to pay or no companion
// could be opened.
std::optional<std::int64_t> joinBeforeInMemory(SqliteConnection& connection,
                                               const std::string& monitorID,
                                               const std::vector<ChartWindow>& runs,
                                               const RowSpan& rows,
                                               const std::stop_token& token,
                                               FieldTrails& trails)
{
    const std::size_t count = runs.size();
    std::vector<CheckStarts> stored(count);
    if (!runSideBySide(connection, count, token, [&](std::size_t i, SqliteConnection& reader) {
            stored[i] = readCheckStarts(reader, monitorID, runs[i]);
        })) {
        return std::nullopt;
    }
    std::vector<std::uint32_t> firstCheck(count + 1);
    for (std::size_t i = 0; i < count; ++i) {
        firstCheck[i + 1] = firstCheck[i] + static_cast<std::uint32_t>(stored[i].startedAt.size());
    }
    const std::int64_t total = firstCheck[count];
    if (total < rows.worthChecks) {
        return std::nullopt;
    }
    StoredCheckIndex checkIndex(firstCheck[count]);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t c = 0; c < stored[i].startedAt.size(); ++c) {
            checkIndex.add(stored[i].id(c), firstCheck[i] + static_cast<std::uint32_t>(c) + 1);
        }
    }
    const auto span = static_cast<std::uint64_t>(rows.end - rows.first);
    std::vector<NewestReadings> found(count);
    if (!runSideBySide(connection, count, token, [&](std::size_t i, SqliteConnection& reader) {
            const auto from = static_cast<std::int64_t>(span / count * i + span % count * i / count);
            const auto to = static_cast<std::int64_t>(span / count * (i + 1) + span % count * (i + 1) / count);
            found[i] = readNewestReadings(reader, checkIndex, rows.first + from, rows.first + to);
        })) {
        return std::nullopt;
    }
    std::map<std::string, std::uint32_t, std::less<>> newest;
    for (NewestReadings& part : found) {
        std::vector<std::string>& fields = part.fields.texts();
        for (std::size_t f = 0; f < fields.size(); ++f) {
            std::uint32_t& into = newest.try_emplace(std::move(fields[f]), 0).first->second;
            into = std::max(into, part.newest[f]);
        }
    }
    for (auto& [field, number] : newest) {
        // The run and index of the check numbered number.
        const auto run = static_cast<std::size_t>(std::upper_bound(firstCheck.begin(), firstCheck.end(), number - 1) -
                                                  firstCheck.begin() - 1);
        const std::size_t check = number - 1 - firstCheck[run];
        trails.try_emplace(field).first->second.before =
            EdgeReading{std::string(stored[run].id(check)), stored[run].startedAt[check], number};
    }
    return total;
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
