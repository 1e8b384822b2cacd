#pragma once

#include "BrowserRect.h"
#include "Uuid.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tavlen {

class Step;

// The region covering, at device scale factor `to`, the part of the page that `region` covers at `from`, the page
// laid out the same in CSS px: scaled by to ÷ from and widened to whole pixels, so nothing drawn round is lost.
// Cut to the capture's size when it is known (a capture of `contentWidth` × `contentHeight` CSS px, whose pixels
// Chrome rounds to the nearest whole one); kept uncut when nothing of it would remain. None when the scaled region
// is not finite. Pure.
std::optional<BrowserRect>
regionAtScale(const BrowserRect& region, double from, double to, std::optional<BrowserRect> content = std::nullopt);

// Keeps the Read steps' regions on the part of the page they were drawn round while the device scale factor of
// their Open page step changes and its layout in CSS px stays the same (not Mobile, where the width is in device
// pixels and the layout changes with the scale). Each region is scaled from where it was last drawn, so passing
// through the values typed on the way (2, then 2.6, then 2.625) neither rounds twice nor loses what a value too
// large cut off. A region drawn or set anew starts again from there. Main thread only.
class StepsRegionScaling
{
public:
    // Takes the Open page step's device scale factor as the one its readers' regions are in.
    void remember(const Step& openPage);
    // After an edit of the Open page step: when its device scale factor became another valid one, the readers'
    // regions follow it (not in Mobile mode, where they stay as drawn).
    void follow(const Step& openPage, const std::vector<std::shared_ptr<Step>>& readers);

private:
    struct Anchor
    {
        BrowserRect drawn;
        double drawnScale = 1;
        BrowserRect placed; // the region last set from it
    };

    std::unordered_map<Uuid, double> m_scales;
    std::unordered_map<Uuid, Anchor> m_anchors;
};

} // namespace tavlen
