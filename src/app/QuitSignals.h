#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace tavlen {

// The requests to quit that come from outside Tavlen, as Qt signals on the main thread: SIGINT and SIGTERM
// (through a pipe the handlers write to) and the application's Quit event, which nobody can answer either.
// One per process.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    QuitSignals();
    ~QuitSignals() override;

Q_SIGNALS:
    // SIGINT: someone at the terminal asks Tavlen to quit.
    void interrupted();
    // SIGTERM, or the Quit event: nobody is there to answer a question.
    void terminated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace tavlen
