#pragma once

#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

class QWidget;

namespace tavlen::ui {

// Where a window's frame goes on a screen's available area (both in global coordinates): no larger than that
// area, centred on `over` when given (another window's frame, or the area itself), then moved the least distance
// that puts it wholly inside the area.
QRect placedWindowRect(const QRect& frame, const QRect& available, const std::optional<QRect>& over = std::nullopt);

// The largest size a top-level window may take with its frame inside its screen's free area: the frame the desktop
// drew, or before it is framed a frame larger than desktops draw.
QSize availableWindowSize(const QWidget& window);

// The same for a shown window that grows without moving: the room from its top left corner to the free area's right
// and bottom edges (never less than its size now). A hidden window is placed as it shows: availableWindowSize.
QSize availableWindowSizeInPlace(const QWidget& window);

// The least size no smaller than this that the desktop gives the window as asked on its screen now: a whole number
// of the size steps Qt tells it (two device pixels at 150 % fonts). A desktop that keeps to its steps makes a least
// size between two of them the larger one.
QSize windowSizeOnSteps(const QWidget& window, QSize size);

// For a window kept on screen, before a least size that may be larger than the window is set: a shown window smaller
// than `least` grows to it first, in one request that carries its place too, where it is moved the least that keeps
// it inside the free area. The least size then asks for no size: Qt would ask for one alone, at the place in its copy
// of the window's geometry, which a late configure from the desktop can have made an old one.
void growWindowTo(QWidget& window, QSize least);

// Fixes a window's size (QWidget::setFixedSize), or its height alone. A shown window kept on screen takes the new size
// in one request with its place, as growWindowTo, after the new bounds, and stays one of fixed size for the desktop
// throughout. A window kept on screen is fixed at a size on the desktop's steps (which a desktop applies to a fixed
// size too): the nearest above within the free area, else below; one not mapped yet on the steps of the screen it is
// on, and again as it is placed.
void setFixedWindowSize(QWidget& window, QSize size);
void setFixedWindowHeight(QWidget& window, int height);

// Keeps a top-level window wholly on its screen from now on. Each time it is shown it is placed: centred on the
// window `over` returns when that one is shown (a dialog's default is its parent's window), else centred on the
// screen the first time and the times after at the size and place it had when the program last hid it, moved
// back inside; closed maximised it comes back maximised, with that size and place to restore to, and closed
// minimised at the size and place it had before. A change of its size by the
// program, of its screen's free area, or a frame the desktop made larger than expected moves it back inside too, as
// does a size larger than the free area or a place asked for under another free area that the desktop gives late;
// where the user or the desktop moves it otherwise stays theirs. A length it fixes (as Qt's message boxes fix their
// size) is taken to the desktop's steps as the window is asked for it, as setFixedWindowSize does.
void keepOnScreen(QWidget& window, std::function<QWidget*()> over = {});

} // namespace tavlen::ui
