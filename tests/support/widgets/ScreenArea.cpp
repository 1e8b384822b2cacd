/*
 * Reports screen and window geometry changes to Qt and flushes them, so they are delivered before
 * the calls return.
 */
#include "ScreenArea.h"

#include <QScreen>
#include <QWindow>
#include <qpa/qplatformscreen.h>
#include <qpa/qwindowsysteminterface.h>

#include <private/qhighdpiscaling_p.h>

namespace tavlen::test {

// The screen has to outlive this object, whose destructor sets the area once more.
ScopedAvailableArea::ScopedAvailableArea(QScreen& screen)
    : m_screen(screen)
    , m_original(screen.availableGeometry())
{}

ScopedAvailableArea::~ScopedAvailableArea()
{
    set(m_original);
}

void ScopedAvailableArea::set(const QRect& available)
{
    setInDevicePixels(QHighDpi::toNativePixels(available, &m_screen));
}

void ScopedAvailableArea::setInDevicePixels(const QRect& available)
{
    // The screen's full geometry is passed on as it is, so only the free area changes.
    QWindowSystemInterface::handleScreenGeometryChange(&m_screen, m_screen.handle()->geometry(), available);
    QWindowSystemInterface::flushWindowSystemEvents();
}

void configureAsTheDesktop(QWindow& window, const QRect& geometry)
{
    window.setGeometry(geometry);
    QWindowSystemInterface::flushWindowSystemEvents();
}

} // namespace tavlen::test
