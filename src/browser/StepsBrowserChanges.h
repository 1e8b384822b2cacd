#pragma once

#include <QObject>

namespace tavlen {

// Tells those who show or wait on the browser that its answers (connected, idle, the connection text and id) may
// have changed. Changes made in one turn of the event loop are told once, at the next turn. Main thread only.
class StepsBrowserChanges final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void notify();

Q_SIGNALS:
    void changed();

private:
    bool m_queued = false;
};

} // namespace tavlen
