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

// Where a run's samples and checks go: appended to the vectors, which grow as they must, or written into elements
// made for exactly the run's beforehand, so runs side by side write theirs straight into one result.
class RunOutput
{
public:
    // Appends, making room as it goes for the readings of expectedChecks checks.
    static RunOutput
    appended(std::vector<ChartReading>& samples, std::vector<ChartCheckEvent>& checks, std::int64_t expectedChecks)
    {
        checks.reserve(checks.size() + static_cast<std::size_t>(expectedChecks));
        adviseHugePages(checks.data(), checks.capacity() * sizeof(ChartCheckEvent));
        return RunOutput(samples, samples.size(), checks, checks.size(), expectedChecks, false);
    }

    // Writes the run's samples from firstSample on and its checks from firstCheck on, over elements that exist.
    static RunOutput placed(std::vector<ChartReading>& samples,
                            std::size_t firstSample,
                            std::vector<ChartCheckEvent>& checks,
                            std::size_t firstCheck)
    {
        return RunOutput(samples, firstSample, checks, firstCheck, 0, true);
    }

    // The index of the next sample among all the samples.
    std::size_t nextSample() const { return m_nextSample; }

    ChartReading& sample(std::size_t at) { return m_samples[at]; }

    void addSample(ChartReading&& reading, std::int64_t checksSeen)
    {
        if (m_placed) {
            m_samples[m_nextSample] = std::move(reading);
        } else {
            makeRoomForReading(m_samples, m_firstSample, checksSeen, m_expectedChecks);
            m_samples.push_back(std::move(reading));
        }
        ++m_nextSample;
    }

    ChartCheckEvent& addCheck(ChartCheckEvent&& check)
    {
        if (m_placed) {
            return m_checks[m_nextCheck++] = std::move(check);
        }
        ++m_nextCheck;
        return m_checks.emplace_back(std::move(check));
    }

    // Precondition: a check was added.
    ChartCheckEvent& lastCheck() { return m_checks[m_nextCheck - 1]; }

private:
    RunOutput(std::vector<ChartReading>& samples,
              std::size_t firstSample,
              std::vector<ChartCheckEvent>& checks,
              std::size_t firstCheck,
              std::int64_t expectedChecks,
              bool placed)
        : m_samples(samples)
        , m_checks(checks)
        , m_firstSample(firstSample)
        , m_nextSample(firstSample)
        , m_nextCheck(firstCheck)
        , m_expectedChecks(expectedChecks)
        , m_placed(placed)
    {}

    std::vector<ChartReading>& m_samples;
    std::vector<ChartCheckEvent>& m_checks;
    std::size_t m_firstSample;
    std::size_t m_nextSample;
    std::size_t m_nextCheck;
    std::int64_t m_expectedChecks;
    bool m_placed;
};

// The checks of a run of the window, in order, each with its readings going to the output in their order in the
// check; returns how many checks it holds.
template <typename Rows>
std::int64_t assembleInside(Rows& rows, const WindowSlice& slice, FieldTrails& trails, RunOutput& output)
{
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
                reordered.push_back(std::move(output.sample(checkStart + index)));
                sortedPlaced.push_back(placed[index]);
            }
            for (std::size_t i = 0; i < reordered.size(); ++i) {
                output.sample(checkStart + i) = std::move(reordered[i]);
            }
            placed = std::move(sortedPlaced);
        }
        for (std::size_t i = 0; i < placed.size(); ++i) {
            placed[i].second->lastInside = checkStart + i;
        }
        placed.clear();
        if (!fields.empty()) {
            output.lastCheck().fieldIDs = ChartCheckFields(fields);
            fields.clear();
        }
    };
    while (rows.step()) {
        if (walk.enter(rows.checkID())) {
            endCheck();
            checkStart = output.nextSample();
            ChartCheckEvent& event =
                output.addCheck(ChartCheckEvent{parsedID(walk.current()), rows.startedAt(), std::nullopt, {}});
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
        ChartCheckEvent& check = output.lastCheck();
        if (check.failure) {
            throw MonitorStoreError::invalidStoredData(); // a failed check never holds readings
        }
        const FieldSpelling& field = spellings.find(rows.fieldID(), trails);
        ReadingRowView reading = rows.reading();
        placed.emplace_back(rows.position(), field.trail);
        output.addSample(ChartReading{check.id,
                                      field.id,
                                      check.timeMilliseconds,
                                      slice.checksBefore + walk.count(),
                                      std::string(reading.fieldName),
                                      std::move(reading.value)},
                         walk.count());
        fields.push_back(field.id);
    }
    endCheck();
    return walk.count();
}

} // namespace tavlen::chart_window
