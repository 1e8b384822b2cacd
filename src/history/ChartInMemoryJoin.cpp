#include "ChartInMemoryJoin.h"

#include "ChartSnapshotStatements.h"
#include "ChartWindowAssembly.h"
#include "ChartWritableRoom.h"
#include "CheckRowDecoders.h"
#include "HugePages.h"
#include "SideBySide.h"
#include "SqliteStatement.h"
#include "StoredCheckIndex.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <numeric>
#include <string_view>

namespace tavlen::chart_window {

namespace {

// A check of the window as its own row holds it, before its readings are joined to it.
struct StoredCheck
{
    // SQLite holds no text that long, so it marks a check without a failure's texts.
    static constexpr std::uint32_t noFailure = 0xFFFFFFFF;

    std::size_t idAt = 0; // where its id as stored starts among its run's ids
    std::uint32_t idSize = 0;
    std::uint32_t failure = noFailure; // its failure's texts' index among its run's failures
    std::int64_t startedAt = 0;
};

// The texts of a failed check's row, either of which may be missing (invalid data, found as it is joined).
struct StoredFailure
{
    std::optional<std::string> code;
    std::optional<std::string> message;
};

// The checks of a run, their ids as stored back to back in one text rather than a text each: a year of them made
// and freed a hundred thousand texts per read. Few checks fail, so their failures are kept aside.
struct StoredChecks
{
    std::string ids;
    std::vector<StoredCheck> checks;
    std::vector<StoredFailure> failures;

    std::string_view id(std::size_t check) const
    {
        return std::string_view(ids).substr(checks[check].idAt, checks[check].idSize);
    }
};

// A reading of one of the window's checks, decoded as the statement's row would have been, its texts kept aside: a
// year's readings each with a name and a value of their own took three times the memory, all of it fresh pages.
struct FoundReading
{
    // SQLite holds no text that long, so it marks a number.
    static constexpr std::uint32_t numberMark = 0xFFFFFFFF;

    std::int64_t position = 0;
    double number = 0;          // the value, when it is a number
    std::uint32_t check = 0;    // its check's index among the window's checks
    std::uint32_t field = 0;    // its field id's index among the spellings
    std::uint32_t name = 0;     // its field name's index among the names
    std::uint32_t textSize = 0; // the size of its text value, or numberMark
    std::uint64_t textAt = 0;   // where its text value starts among the texts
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

    std::size_t size() const { return m_texts.size(); }

private:
    std::vector<std::string> m_texts;
    std::size_t m_next = 0;
};

// The readings one run of rows found, with the field ids, field names and text values they spell.
struct FoundReadings
{
    std::vector<FoundReading> readings;
    SpellingList fields;
    SpellingList names; // a field's readings repeat its name
    std::string texts;  // back to back
};

// The field ids, field names and text values of the readings of all runs of rows.
struct JoinedTexts
{
    std::vector<std::string> fields;
    std::vector<std::string> names;
    std::string texts;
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
               const JoinedTexts& texts)
        : m_checks(checks)
        , m_firstCheck(firstCheck)
        , m_readings(readings)
        , m_readingsOf(readingsOf)
        , m_texts(texts)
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
    std::optional<std::string> code() { return std::move(failure().code); }

    std::optional<std::string> message() { return std::move(failure().message); }

    bool hasReading() const { return !m_none; }

    std::string_view fieldID() const { return m_texts.fields[m_readings[m_at]->field]; }

    std::int64_t position() const { return m_readings[m_at]->position; }

    ReadingRowView reading() const
    {
        const FoundReading& found = *m_readings[m_at];
        const std::string_view name = m_texts.names[found.name];
        if (found.textSize == FoundReading::numberMark) {
            return {name, ReadingValue::ofNumber(found.number)};
        }
        return {name, ReadingValue::ofText(m_texts.texts.substr(found.textAt, found.textSize))};
    }

private:
    StoredFailure& failure()
    {
        const std::uint32_t at = m_checks.checks[m_check].failure;
        return at == StoredCheck::noFailure ? m_noFailure : m_checks.failures[at];
    }

    StoredChecks& m_checks;
    StoredFailure m_noFailure;
    std::uint32_t m_firstCheck;
    const std::vector<const FoundReading*>& m_readings;
    const std::vector<std::uint32_t>& m_readingsOf;
    const JoinedTexts& m_texts;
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
            reserveWritable(stored.checks, rows);
            reserveWritable(stored.ids, rows * (id.size() + 1));
        }
        StoredCheck& check =
            stored.checks.emplace_back(StoredCheck{stored.ids.size(), static_cast<std::uint32_t>(id.size())});
        check.startedAt = startedAt;
        std::optional<std::string> code = decodeUTF8Column(statement, codeBytes);
        std::optional<std::string> message = decodeUTF8Column(statement, messageBytes);
        if (code || message) {
            check.failure = static_cast<std::uint32_t>(stored.failures.size());
            stored.failures.push_back({std::move(code), std::move(message)});
        }
        stored.ids.append(id);
    }
    return stored;
}

// The stored readings in [first, end) by row id that belong to one of the checks, decoded.
FoundReadings
readReadingsOf(SqliteConnection& connection, const StoredCheckIndex& checks, std::int64_t first, std::int64_t end)
{
    SqliteStatement statement(connection, chart_statements::readingsByRow);
    statement.bindAll(first, end);
    const ReadingColumns columns = ReadingColumns::of(statement);
    FoundReadings found;
    // Room for every row of the run at once: most are the window's.
    reserveWritable(found.readings, static_cast<std::size_t>(std::max<std::int64_t>(end - first, 0)));
    while (statement.step()) {
        const std::uint32_t* check = checks.find(statement.columnTextView(0));
        if (check == nullptr) {
            continue;
        }
        const ReadingRowView reading = decodeReadingRowView(statement, columns);
        FoundReading& into = found.readings.emplace_back();
        into.position = statement.columnInt64(2);
        into.check = *check;
        into.field = found.fields.indexOf(statement.columnTextView(1));
        into.name = found.names.indexOf(reading.fieldName);
        if (reading.value.isNumber()) {
            into.number = reading.value.number();
            into.textSize = FoundReading::numberMark;
        } else {
            into.textAt = found.texts.size();
            into.textSize = static_cast<std::uint32_t>(reading.value.text().size());
            found.texts.append(reading.value.text());
        }
    }
    return found;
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
            reserveWritable(checks.startedAt, rows);
            reserveWritable(checks.idAt, rows + 1);
            reserveWritable(checks.ids, rows * (id.size() + 1));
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

} // namespace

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
    std::vector<FoundReadings> found(count);
    if (!runSideBySide(connection, count, token, [&](std::size_t i, SqliteConnection& reader) {
            const auto from = static_cast<std::int64_t>(span / count * i + span % count * i / count);
            const auto to = static_cast<std::int64_t>(span / count * (i + 1) + span % count * (i + 1) / count);
            found[i] = readReadingsOf(reader, checkIndex, rows.first + from, rows.first + to);
        })) {
        return JoinOutcome::noCompanion;
    }
    // The texts of all runs of rows, each run's after those of the runs before it.
    JoinedTexts texts;
    std::vector<std::uint32_t> fieldsBefore(count);
    std::vector<std::uint32_t> namesBefore(count);
    std::vector<std::uint64_t> textsBefore(count);
    std::size_t textBytes = 0;
    for (const FoundReadings& part : found) {
        textBytes += part.texts.size();
    }
    reserveWritable(texts.texts, textBytes);
    for (std::size_t i = 0; i < count; ++i) {
        fieldsBefore[i] = static_cast<std::uint32_t>(texts.fields.size());
        namesBefore[i] = static_cast<std::uint32_t>(texts.names.size());
        textsBefore[i] = texts.texts.size();
        std::vector<std::string>& fields = found[i].fields.texts();
        std::move(fields.begin(), fields.end(), std::back_inserter(texts.fields));
        std::vector<std::string>& names = found[i].names.texts();
        std::move(names.begin(), names.end(), std::back_inserter(texts.names));
        texts.texts.append(found[i].texts);
        found[i].texts = std::string();
    }
    // The readings by check: those of check c are readings[readingsOf[c], readingsOf[c + 1]).
    std::vector<std::uint32_t> readingsOf;
    reserveWritable(readingsOf, firstCheck[count] + 1);
    readingsOf.resize(firstCheck[count] + 1);
    for (const FoundReadings& part : found) {
        for (const FoundReading& reading : part.readings) {
            ++readingsOf[reading.check + 1];
        }
    }
    std::partial_sum(readingsOf.begin(), readingsOf.end(), readingsOf.begin());
    // Only where each reading lies: moving the readings themselves wrote as much fresh memory again.
    std::vector<const FoundReading*> readings;
    reserveWritable(readings, readingsOf.back());
    readings.resize(readingsOf.back());
    {
        std::vector<std::uint32_t> next;
        reserveWritable(next, readingsOf.size() - 1);
        next.assign(readingsOf.begin(), readingsOf.end() - 1);
        for (std::size_t i = 0; i < count; ++i) {
            for (FoundReading& reading : found[i].readings) {
                reading.field += fieldsBefore[i];
                reading.name += namesBefore[i];
                reading.textAt += textsBefore[i];
                readings[next[reading.check]++] = &reading;
            }
        }
    }
    // Each run writes its checks and readings straight into their places in the result, as how many each has is
    // known now: copying the later runs' into place once all had ended wrote a year's readings twice. Their pages are
    // touched first side by side.
    const std::size_t samplesAt = result.samples.size();
    const std::size_t checksAt = result.checks.size();
    result.samples.reserve(samplesAt + readingsOf.back());
    result.checks.reserve(checksAt + firstCheck[count]);
    adviseHugePages(result.samples.data(), result.samples.capacity() * sizeof(ChartReading));
    adviseHugePages(result.checks.data(), result.checks.capacity() * sizeof(ChartCheckEvent));
    eachSideBySide(count, [&](std::size_t i) {
        const std::uint32_t firstReading = readingsOf[firstCheck[i]];
        populatePages(result.samples.data() + samplesAt + firstReading,
                      (readingsOf[firstCheck[i + 1]] - firstReading) * sizeof(ChartReading));
        populatePages(result.checks.data() + checksAt + firstCheck[i],
                      (firstCheck[i + 1] - firstCheck[i]) * sizeof(ChartCheckEvent));
    });
    result.samples.resize(samplesAt + readingsOf.back());
    result.checks.resize(checksAt + firstCheck[count]);
    eachSideBySideRethrowing(count, [&](std::size_t i) {
        JoinedRows joined(stored[i], firstCheck[i], readings, readingsOf, texts);
        RunOutput output = RunOutput::placed(
            result.samples, samplesAt + readingsOf[firstCheck[i]], result.checks, checksAt + firstCheck[i]);
        runs[i].checksRead = assembleInside(
            joined, WindowSlice{slices[i], checksBefore + firstCheck[i]}, i == 0 ? trails : runs[i].trails, output);
    });
    return JoinOutcome::joined;
}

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

} // namespace tavlen::chart_window
