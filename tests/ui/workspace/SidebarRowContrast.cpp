/*
 * Measures text contrast on a picture of the sidebar's viewport, into which each label's rectangle
 * is mapped and scaled.
 */
#include "SidebarRowContrast.h"

#include "ElidedLabel.h"
#include "MonitorSidebarList.h"
#include "MonitorSidebarRow.h"
#include "PixelContrast.h"

#include <algorithm>

namespace tavlen::ui::test {

QImage grabSidebar(const MonitorSidebarList& list)
{
    return list.viewport()->grab().toImage();
}

double weakestRowLine(const MonitorSidebarList& list, const QImage& grab, int row)
{
    // A line's place is in logical pixels; the grab holds device pixels.
    const qreal scale = grab.devicePixelRatio();
    const MonitorSidebarRow* rowWidget = list.row(row);
    // 21:1 is the highest contrast ratio there is, so a measured line can only lower it.
    double weakest = 21;
    for (const ElidedLabel* line : {rowWidget->nameLabel(), rowWidget->pageLabel()}) {
        const QRectF logical(line->mapTo(list.viewport(), QPoint(0, 0)), line->size());
        // Rounds outwards to keep partly covered pixels: at scale 1.75, x from 10 to 111 becomes
        // 17.5 to 194.25, then 17 to 195.
        const QRect device = QRectF(logical.topLeft() * scale, logical.size() * scale).toAlignedRect();
        weakest = std::min(weakest, tavlen::test::inkContrast(grab, device));
    }
    return weakest;
}

} // namespace tavlen::ui::test
