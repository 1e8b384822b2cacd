#include "ChartWindowReadings.h"

#include "ChartSnapshotStatements.h"
#include "CheckRowDecoders.h"
#include "MonitorStoreError.h"
#include "SqliteStatement.h"
#include "Utf8.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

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
    std::optional<std::size_t> lastInside; // its last reading in the window, by index in the window's samples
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

// The checks before the window, newest first: each field's last reading there, and how many checks there are.
std::int64_t
walkBefore(SqliteConnection& connection, const std::string& monitorID, std::int64_t start, FieldTrails& trails)
{
    SqliteStatement statement(connection, chart_statements::fieldsBeforeWindow);
    statement.bindAll(monitorID, start);
    CheckWalk walk;
    while (statement.step()) {
        walk.enter(statement.columnTextView(0));
        if (statement.isNull(2)) {
            continue;
        }
        FieldTrail& trail = trails.try_emplace(std::string(statement.columnTextView(2))).first->second;
        if (!trail.before) {
            // Counted from the window back for now: the count of all of them is known only at the end.
            trail.before = EdgeReading{walk.current(), statement.columnInt64(1), walk.count()};
        }
    }
    for (auto& [field, trail] : trails) {
        if (trail.before) {
            trail.before->ordinal = walk.count() - trail.before->ordinal + 1;
        }
    }
    return walk.count();
}

// The readings of the window's checks, in order; returns how many checks the window holds.
std::int64_t readInside(SqliteConnection& connection,
                        const std::string& monitorID,
                        const ChartWindow& window,
                        std::int64_t checksBefore,
                        FieldTrails& trails,
                        std::vector<ChartReading>& samples)
{
    SqliteStatement statement(connection, chart_statements::windowReadings);
    statement.bindAll(monitorID, window.startMilliseconds, window.endMilliseconds);
    const ReadingColumns columns = ReadingColumns::of(statement);
    CheckWalk walk;
    std::optional<Uuid> checkID;
    // The readings of the current check, put in their order in the check when it ends.
    std::vector<std::pair<PlacedSample, FieldTrail*>> check;
    const auto endCheck = [&] {
        std::sort(check.begin(), check.end(), [](const auto& a, const auto& b) {
            return a.first.position < b.first.position;
        });
        for (auto& [placed, trail] : check) {
            trail->lastInside = samples.size();
            samples.push_back(std::move(placed.reading));
        }
        check.clear();
    };
    // Field ids repeat on every check: each spelling is parsed once.
    std::map<std::string, Uuid, std::less<>> fieldIDs;
    while (statement.step()) {
        if (walk.enter(statement.columnTextView(0))) {
            endCheck();
            checkID.reset();
        }
        if (statement.isNull(1)) {
            continue;
        }
        if (!checkID) {
            checkID = parsedID(walk.current());
        }
        const std::string_view fieldText = statement.columnTextView(1);
        auto field = fieldIDs.find(fieldText);
        if (field == fieldIDs.end()) {
            const Uuid id = parsedID(fieldText);
            field = fieldIDs.emplace(std::string(fieldText), id).first;
        }
        FieldTrail& trail = trails.try_emplace(field->first).first->second;
        Reading reading = decodeReadingRow(statement, columns, field->second);
        check.push_back({PlacedSample{statement.columnInt64(3),
                                      {},
                                      ChartReading{*checkID,
                                                   field->second,
                                                   statement.columnInt64(2),
                                                   checksBefore + walk.count(),
                                                   std::move(reading.fieldName),
                                                   std::move(reading.value)}},
                         &trail});
    }
    endCheck();
    return walk.count();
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
    while (statement.step()) {
        walk.enter(statement.columnTextView(0));
        if (statement.isNull(2)) {
            continue;
        }
        FieldTrail& trail = trails.try_emplace(std::string(statement.columnTextView(2))).first->second;
        if (!trail.after) {
            trail.after = EdgeReading{walk.current(), statement.columnInt64(1), checksBeforeEnd + walk.count()};
        }
        trail.latestCheck = walk.current();
    }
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

} // namespace

ChartWindowReadings
ChartWindowReadings::read(SqliteConnection& connection, const Uuid& monitorID, const ChartWindow& window)
{
    const std::string monitor = monitorID.lowercaseString();
    FieldTrails trails;
    const std::int64_t before = walkBefore(connection, monitor, window.startMilliseconds, trails);
    std::vector<ChartReading> inside;
    const std::int64_t within = readInside(connection, monitor, window, before, trails, inside);
    walkAfter(connection, monitor, window.endMilliseconds, before + within, trails);

    SqliteStatement reading(connection, chart_statements::fieldReading);
    std::vector<PlacedSample> first = edgeSamples(reading, trails, &FieldTrail::before, &FieldTrail::beforeSample);
    std::vector<PlacedSample> last = edgeSamples(reading, trails, &FieldTrail::after, &FieldTrail::afterSample);

    ChartWindowReadings result;
    result.latestFields.reserve(trails.size());
    for (const auto& [field, trail] : trails) {
        const ChartReading* latest = nullptr;
        if (!trail.latestCheck.empty()) {
            if (trail.latestCheck != trail.after->checkID) {
                result.latestFields.push_back(latestStored(reading, trail.latestCheck, field));
                continue;
            }
            latest = &last[*trail.afterSample].reading;
        } else if (trail.lastInside) {
            latest = &inside[*trail.lastInside];
        } else {
            latest = &first[*trail.beforeSample].reading;
        }
        result.latestFields.push_back({latest->fieldID, latest->fieldName, typeOf(latest->value)});
    }

    result.samples.reserve(first.size() + inside.size() + last.size());
    for (PlacedSample& placed : first) {
        result.samples.push_back(std::move(placed.reading));
    }
    std::move(inside.begin(), inside.end(), std::back_inserter(result.samples));
    for (PlacedSample& placed : last) {
        result.samples.push_back(std::move(placed.reading));
    }
    return result;
}

} // namespace tavlen
