/*
 * Finds the trail for a stored field spelling and grows the sample vector from the reading rate
 * seen so far.
 */
#include "ChartWindowAssembly.h"

namespace tavlen::chart_window {

const FieldSpelling& FieldSpellings::find(std::string_view text, FieldTrails& trails)
{
    const std::size_t count = m_spellings.size();
    for (std::size_t tried = 0; tried < count; ++tried) {
        const std::size_t at = (m_next + tried) % count;
        if (m_spellings[at].text == text) {
            m_next = at + 1;
            return m_spellings[at];
        }
    }
    // Parsed before the trail is added, so a malformed id leaves no trail behind. The new m_next
    // wraps to the first spelling: after adding a third, 3 % 3 starts at 0.
    const Uuid id = parsedID(text);
    FieldTrail& trail = trails.try_emplace(std::string(text)).first->second;
    m_next = count + 1;
    return m_spellings.emplace_back(FieldSpelling{std::string(text), id, &trail});
}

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
    // With 1000 samples from 100 of 300 checks, 2000 more are expected, so room is made for 3116.
    // Growing by at least half keeps moves rare when the estimate falls short.
    samples.reserve(std::max(expected, samples.size() + samples.size() / 2 + 16));
    adviseHugePages(samples.data() + samples.size(), (samples.capacity() - samples.size()) * sizeof(ChartReading));
}

} // namespace tavlen::chart_window
