#pragma once

#include <QRect>

class QScreen;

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

    void set(const QRect& available);

private:
    QScreen& m_screen;
    QRect m_original;
};

} // namespace tavlen::test
