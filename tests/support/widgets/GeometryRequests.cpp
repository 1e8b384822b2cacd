/*
 * Records a window's geometry through an event filter that reads the platform's rectangle at each
 * move or resize.
 */
#include "GeometryRequests.h"

#include "NativeGeometry.h"

#include <QEvent>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace tavlen::test {

GeometryRequests::GeometryRequests(QWindow& window)
    : m_window(window)
{
    // Events still queued from before go out while the filter is not yet installed, so they are
    // not recorded as requests.
    QWindowSystemInterface::flushWindowSystemEvents();
    QWindowSystemInterface::setSynchronousWindowSystemEvents(true);
    window.installEventFilter(this);
}

GeometryRequests::~GeometryRequests()
{
    m_window.removeEventFilter(this);
    QWindowSystemInterface::setSynchronousWindowSystemEvents(false);
}

bool GeometryRequests::eventFilter(QObject* watched, QEvent* event)
{
    // A request that moves and resizes the window comes as both events.
    if (watched == &m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        const QRect requested = nativeGeometry(m_window);
        // Only a rectangle equal to the last one recorded is dropped: A, A, B, A is kept as A, B,
        // A.
        if (m_requests.empty() || m_requests.back() != requested) {
            m_requests.push_back(requested);
        }
    }
    return false;
}

} // namespace tavlen::test
