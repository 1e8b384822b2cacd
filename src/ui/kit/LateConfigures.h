#pragma once

#include "ScreenPixels.h"

#include <QRect>

#include <cstddef>
#include <deque>
#include <optional>

namespace tavlen::ui {

// What Tavlen last asked the desktop for a window, each request with the free area it was made for, in device pixels,
// and the judging of the desktop's configures against them. A busy desktop can carry out a size or place asked for
// while the area was another after Tavlen's fit to the new one; a few of the latest requests are enough to know one.
class LateConfigures
{
public:
    // What a configure that leaves the window past the area carries of requests made for another area.
    struct Verdict
    {
        bool staleSize = false;   // a size asked for another area, larger with its frame than this one
        bool stalePlace = false;  // a place asked for another area
        bool lateRequest = false; // a whole request for another area, carried out late
    };

    // The window's geometry last asked for; none before the first request.
    std::optional<QRect> lastAsked() const;

    Verdict judge(const QRect& window, const ScreenPixels& pixels) const;

    void remember(const QRect& window, const QRect& area);
    // A request carried out late comes once: the first one for another area with this geometry is forgotten.
    void forgetCarriedOut(const QRect& window, const QRect& area);

private:
    struct Request
    {
        QRect window;
        QRect area;
    };

    static constexpr std::size_t maxRequests = 8;

    std::deque<Request> m_requests;
};

} // namespace tavlen::ui
