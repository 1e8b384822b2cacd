#include "SessionEnd.h"

#include "AppDelegate.h"

#include <QEventLoop>
#include <QTimer>

#include <memory>
#include <optional>

namespace tavlen {

void answerSessionEnd(AppDelegate& delegate, SessionEndRequest& request, std::chrono::milliseconds bound)
{
    if (!request.allowsInteraction()) {
        delegate.terminateWithoutAsking();
        return;
    }

    // The answer may come from a decision started here or from one already running (a Quit from the tray), and
    // it may come before the loop below starts: it is recorded, never only signalled to the loop.
    struct Wait
    {
        std::optional<bool> allowed;
        QEventLoop* loop = nullptr;
    };

    const auto wait = std::make_shared<Wait>();
    QObject listener;
    QObject::connect(&delegate, &AppDelegate::terminationDecided, &listener, [wait](bool allowed) {
        wait->allowed = allowed;
        if (wait->loop) {
            wait->loop->quit();
        }
    });
    // Ends the event loop itself once allowed, also after this wait has given up.
    delegate.terminate();
    if (!wait->allowed && !delegate.isEnding()) {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Ending without asking (SIGTERM meanwhile) ends every event loop, this one too.
        limit.start(bound);
        wait->loop = &loop;
        loop.exec();
        wait->loop = nullptr;
    }
    // A cancel travels with the release of the interaction, so it goes first.
    if (wait->allowed != true && !delegate.isEnding()) {
        request.cancel();
    }
    request.release();
}

} // namespace tavlen
