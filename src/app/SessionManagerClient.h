#pragma once

#include "SessionManagerLink.h"

#include <QObject>

#include <memory>
#include <string>

class QSocketNotifier;
typedef struct _SmcConn* SmcConn;

namespace tavlen {

// Tavlen as a client of the X session manager (XSMP over ICE, through libSM). What the session manager asks
// arrives as signals through the event loop, never from inside libSM. Losing the connection (the session manager
// crashed or went away) ends session management and nothing else: libICE's handlers, which would end the process,
// are replaced. One per process, since those handlers are process-wide. Main thread only.
class SessionManagerClient final : public QObject, public SessionManagerLink
{
    Q_OBJECT

public:
    ~SessionManagerClient() override;

    // Registers with the session manager at address (SESSION_MANAGER's value), as previousID's client when the
    // session manager started this Tavlen to restore its session; program (this executable) goes into the command
    // that starts Tavlen again as "program -session <client ID>", with the hint never to restart it. None, with the
    // reason logged, when address is empty or the session manager cannot be reached.
    static std::unique_ptr<SessionManagerClient>
    connectTo(const std::string& address, const std::string& previousID, const std::string& program);

    const std::string& clientID() const { return m_clientID; }

    bool isConnected() const { return m_connection != nullptr; }

    void requestInteraction() override;
    void interactionDone(bool cancelShutdown) override;
    void saveDone() override;

Q_SIGNALS:
    // A save of the session: with shutdown the session ends after it; mayInteract gives leave to ask the user.
    void saveYourselfRequested(bool shutdown, bool mayInteract);
    void interactionGranted();
    void shutdownCancelled();
    void dieRequested();
    void connectionLost();

private:
    SessionManagerClient() = default;
    void setProperties(const std::string& program);
    void processMessages();
    void closeConnection();

    SmcConn m_connection = nullptr;
    std::string m_clientID;
    QSocketNotifier* m_notifier = nullptr; // a child
};

} // namespace tavlen
