#include "StepsBrowserChanges.h"

namespace tavlen {

void StepsBrowserChanges::notify()
{
    if (m_queued) {
        return;
    }
    m_queued = true;
    // Queued on this object, so nothing is told once it is gone.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_queued = false;
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
}

} // namespace tavlen
