#pragma once

#include <QMargins>

class QWindow;

namespace tavlen::ui {

// What the desktop itself says of the frame it draws around a top-level window. Desktops of the X window system that
// follow the common window manager hints publish each window's frame once they have built it; until then the window
// tree Qt reads the frame from can show one half built: openbox reparents a window into a frame already its full size
// and moves the window to its place in it only after, which Qt read as no title bar and a 25 px bottom.
enum class FrameNews
{
    told,      // the desktop published this frame
    notYet,    // the desktop publishes frames, but not yet this window's: it is still framing it
    none,      // the desktop publishes no frames (or this is not X): Qt's own reading is all there is
    unmanaged, // no window manager runs (one that exited can have left its hints behind): no frame is drawn
};

struct DesktopFrame
{
    FrameNews news = FrameNews::none;
    QMargins margins; // in device pixels, where told; none at all from a desktop that draws no frame
};

DesktopFrame desktopFrameOf(const QWindow& window);

} // namespace tavlen::ui
