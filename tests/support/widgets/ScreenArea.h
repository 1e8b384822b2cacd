#pragma once

#include <QRect>

class QScreen;
class QWindow;

namespace tavlen::test {

// The free area of a screen as a desktop changes it when a panel comes, grows or goes (its strut), told to Qt as the
// platform tells it, so the screen's availableGeometryChanged follows. The area it had comes back at the end.
class ScopedAvailableArea
{
public:
    explicit ScopedAvailableArea(QScreen& screen);
    ~ScopedAvailableArea();

    ScopedAvailableArea(const ScopedAvailableArea&) = delete;
    ScopedAvailableArea& operator=(const ScopedAvailableArea&) = delete;

    // In Qt's logical pixels, or in the screen's own, which Qt rounds to logical ones at a fractional scale.
    void set(const QRect& available);
    void setInDevicePixels(const QRect& available);

private:
    QScreen& m_screen;
    QRect m_original;
};

// A configure from the desktop: the window is given this geometry (logical pixels) as the desktop gives it, and the
// widget has heard of it when this returns, so whatever it does about it has been set going.
void configureAsTheDesktop(QWindow& window, const QRect& geometry);

} // namespace tavlen::test
