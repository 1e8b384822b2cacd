#pragma once

#include "ChartCheckEvent.h"
#include "ChartFieldTrails.h"
#include "ChartReading.h"
#include "ChartWindow.h"
#include "CheckRowDecoders.h"
#include "HugePages.h"
#include "MonitorStoreError.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How the rows of a chart window's checks, from a statement or joined in memory, become its samples and checks.
namespace tavlen::chart_window {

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
    const FieldSpelling& find(std::string_view text, FieldTrails& trails);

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

// Room for one more reading and, when that takes more, for the rest of the window's at the rate per check seen so
// far: growing by doubling would move every reading several times and touch twice the memory, which costs more than
// the reading itself.
void makeRoomForReading(std::vector<ChartReading>& samples,
                        std::size_t firstInside,
                        std::int64_t checksSeen,
                        std::int64_t checksInWindow);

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

} // namespace tavlen::chart_window
