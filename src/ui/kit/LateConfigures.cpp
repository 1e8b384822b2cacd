#include "LateConfigures.h"

#include <algorithm>

namespace tavlen::ui {

std::optional<QRect> LateConfigures::lastAsked() const
{
    if (m_requests.empty()) {
        return std::nullopt;
    }
    return m_requests.back().window;
}

// A size counts as stale only where the window with its frame is larger than the area, which no desktop's own
// placing gives; a place asked for another area is stale wherever it lies.
LateConfigures::Verdict LateConfigures::judge(const QRect& window, const ScreenPixels& pixels) const
{
    const auto askedForAnotherArea = [&](const auto& same) {
        return std::any_of(m_requests.begin(), m_requests.end(), [&](const Request& asked) {
            return asked.area != pixels.area && same(asked.window);
        });
    };
    const QSize framed = window.marginsAdded(pixels.frame).size();
    const bool larger = framed.width() > pixels.area.width() || framed.height() > pixels.area.height();
    Verdict verdict;
    verdict.staleSize =
        larger && askedForAnotherArea([&](const QRect& asked) { return asked.size() == window.size(); });
    verdict.stalePlace = askedForAnotherArea([&](const QRect& asked) { return asked.topLeft() == window.topLeft(); });
    verdict.lateRequest = askedForAnotherArea([&](const QRect& asked) { return asked == window; });
    return verdict;
}

void LateConfigures::remember(const QRect& window, const QRect& area)
{
    m_requests.push_back({window, area});
    if (m_requests.size() > maxRequests) {
        m_requests.pop_front();
    }
}

void LateConfigures::forgetCarriedOut(const QRect& window, const QRect& area)
{
    const auto carriedOut = std::find_if(m_requests.begin(), m_requests.end(), [&](const Request& asked) {
        return asked.area != area && asked.window == window;
    });
    if (carriedOut != m_requests.end()) {
        m_requests.erase(carriedOut);
    }
}

} // namespace tavlen::ui
