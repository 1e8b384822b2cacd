/*
 * Turns SIGINT, SIGTERM and the Quit event into Qt signals. The signal handler only writes a byte
 * to a pipe, and a QSocketNotifier picks it up in the event loop, where emitting is allowed. The
 * pipe is global because a plain handler receives no object.
 */
#include "QuitSignals.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace tavlen {

namespace {

int pipeEnds[2] = {-1, -1};

void writeToPipe(int signalNumber)
{
    // write may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const char byte = signalNumber == SIGTERM ? 'T' : 'I';
    [[maybe_unused]] const auto written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals()
{
    // If this fails, neither the handlers nor the event filter are installed.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        bool interrupt = false;
        bool terminate = false;
        // Drains the pipe, so several signals merge: the bytes T, I, T emit interrupted once, then
        // terminated once.
        for (ssize_t count = 0; (count = ::read(pipeEnds[0], bytes, sizeof bytes)) > 0;) {
            for (ssize_t i = 0; i < count; ++i) {
                (bytes[i] == 'T' ? terminate : interrupt) = true;
            }
        }
        if (interrupt) {
            Q_EMIT interrupted();
        }
        if (terminate) {
            Q_EMIT terminated();
        }
    });

    struct sigaction action
    {};

    action.sa_handler = writeToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(this);
    }
}

bool QuitSignals::eventFilter(QObject* watched, QEvent* event)
{
    // Left to the application, a Quit closes the windows first, and the main window's close waits for the
    // unsaved-changes decision: the Quit would be refused and the ending session would wait on Tavlen.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
        Q_EMIT terminated();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QuitSignals::~QuitSignals()
{
    // The default actions return before the pipe closes, so no handler writes to a closed or
    // reused descriptor.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    m_notifier.reset();
    for (int& end : pipeEnds) {
        if (end >= 0) {
            ::close(end);
            end = -1;
        }
    }
}

} // namespace tavlen
