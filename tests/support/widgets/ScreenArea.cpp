#include "ScreenArea.h"

#include <QScreen>
#include <qpa/qwindowsysteminterface.h>

namespace tavlen::test {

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
    QWindowSystemInterface::handleScreenGeometryChange(&m_screen, m_screen.geometry(), available);
    QWindowSystemInterface::flushWindowSystemEvents();
}

} // namespace tavlen::test
