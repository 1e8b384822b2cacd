/*
 * Connects the process to the X session manager through libSM and libICE and carries messages both
 * ways. A socket notifier wakes processMessages, inside which libSM calls the plain callbacks;
 * these queue signals on the client, so receivers run after libSM has returned. Answers go out as
 * direct libSM calls and are skipped once m_connection is null. The error handlers have no pointer
 * to the client, so they share the connectionBroken flag, which processMessages turns into a close
 * and connectionLost.
 */
#include "SessionManagerClient.h"

#include "AppLog.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <array>
#include <cstdlib>
#include <vector>

namespace tavlen {

namespace {

// Set by the error handlers when libICE or libSM can no longer use the connection; read once the messages at hand
// are processed.
bool connectionBroken = false;

// libICE's own handler ends the process when the session manager's connection breaks.
void ignoreIOError(IceConn)
{
    // Only a flag is set, since libICE is still on the stack here and the connection must not be
    // closed under it.
    connectionBroken = true;
}

void logProtocolError(const char* library, int errorClass, int severity)
{
    qCWarning(appLog) << library << "protocol error" << errorClass << "from the session manager, severity" << severity;
    // An error that libICE rates IceCanContinue leaves the connection usable and is only logged; a
    // severity fatal to the protocol or the connection marks it broken.
    if (severity != IceCanContinue) {
        connectionBroken = true;
    }
}

void handleIceError(IceConn, Bool, int, unsigned long, int errorClass, int severity, IcePointer)
{
    logProtocolError("ICE", errorClass, severity);
}

void handleSmError(SmcConn, Bool, int, unsigned long, int errorClass, int severity, SmPointer)
{
    logProtocolError("XSMP", errorClass, severity);
}

// The pointer must have been made from a SessionManagerClient*, as connectTo and
// requestInteraction do. The class has two bases, so a pointer to SessionManagerLink passed
// through void* could come back as the wrong address.
SessionManagerClient& clientOf(SmPointer data)
{
    return *static_cast<SessionManagerClient*>(data);
}

// libSM calls these inside IceProcessMessages; what they report is handled once it has returned.
template <typename Signal> void post(SmPointer data, Signal signal)
{
    SessionManagerClient* client = &clientOf(data);
    // The client is also the context of the queued call, so Qt drops the call if the client is
    // destroyed before the event loop reaches it.
    QMetaObject::invokeMethod(
        client,
        [client, signal] {
            Q_EMIT(client->*signal)
            ();
        },
        Qt::QueuedConnection);
}

void onSaveYourself(SmcConn, SmPointer data, int, Bool shutdown, int interactStyle, Bool)
{
    SessionManagerClient* client = &clientOf(data);
    // The unsaved-changes question is no error: only the style Any lets Tavlen ask it.
    const bool mayInteract = interactStyle == SmInteractStyleAny;
    // Both values are copied into the lambda, as it runs after this callback has returned. A
    // checkpoint with style None, for example, arrives as (false, false), a logout with style Any
    // as (true, true).
    QMetaObject::invokeMethod(
        client,
        [client, shutdown = shutdown != False, mayInteract] {
            Q_EMIT client->saveYourselfRequested(shutdown, mayInteract);
        },
        Qt::QueuedConnection);
}

void onInteract(SmcConn, SmPointer data)
{
    post(data, &SessionManagerClient::interactionGranted);
}

void onDie(SmcConn, SmPointer data)
{
    post(data, &SessionManagerClient::dieRequested);
}

void onShutdownCancelled(SmcConn, SmPointer data)
{
    post(data, &SessionManagerClient::shutdownCancelled);
}

// Nothing is left to do after a save, but the callback must exist: connectTo announces it in the
// mask, and libSM calls it when the message arrives.
void onSaveComplete(SmcConn, SmPointer)
{}

std::string userName()
{
    // The entry lies in storage a later getpwuid may overwrite, so the name is returned as a copy.
    // A user without an entry is named by number, such as "1000".
    if (const passwd* entry = ::getpwuid(::getuid())) {
        return entry->pw_name;
    }
    return std::to_string(::getuid());
}

// Points into text without copying it: the string must stay alive and unchanged while the value is
// in use. The length leaves out the terminating null, so "-session" gives 8.
SmPropValue valueOf(std::string& text)
{
    return SmPropValue{static_cast<int>(text.size()), text.data()};
}

} // namespace

std::unique_ptr<SessionManagerClient>
SessionManagerClient::connectTo(const std::string& address, const std::string& previousID, const std::string& program)
{
    if (address.empty()) {
        return nullptr;
    }
    // Installed before the connection is opened, so that an error during the opening already
    // reaches these handlers.
    IceSetIOErrorHandler(ignoreIOError);
    IceSetErrorHandler(handleIceError);
    SmcSetErrorHandler(handleSmError);
    // The flag outlives a client. Left set by an earlier connection, it would make the first
    // processMessages close this new one.
    connectionBroken = false;

    // The constructor is private, out of make_unique's reach. The client is made before the
    // connection because its address goes into the callbacks.
    std::unique_ptr<SessionManagerClient> client(new SessionManagerClient);
    SmcCallbacks callbacks{};
    callbacks.save_yourself.callback = onSaveYourself;
    callbacks.save_yourself.client_data = client.get();
    callbacks.die.callback = onDie;
    callbacks.die.client_data = client.get();
    callbacks.save_complete.callback = onSaveComplete;
    callbacks.save_complete.client_data = client.get();
    callbacks.shutdown_cancelled.callback = onShutdownCancelled;
    callbacks.shutdown_cancelled.client_data = client.get();
    std::string addresses = address;
    char* clientID = nullptr;
    std::array<char, 256> error{};
    // A null in place of an empty previousID joins as a new client. On failure libSM writes the
    // reason into error, cut to its 256 bytes.
    client->m_connection = SmcOpenConnection(addresses.data(),
                                             nullptr,
                                             SmProtoMajor,
                                             SmProtoMinor,
                                             SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask |
                                                 SmcShutdownCancelledProcMask,
                                             &callbacks,
                                             previousID.empty() ? nullptr : previousID.c_str(),
                                             &clientID,
                                             static_cast<int>(error.size()),
                                             error.data());
    if (!client->m_connection) {
        qCWarning(appLog) << "Tavlen could not reach the session manager (" << error.data()
                          << "); it goes on without session management.";
        // The client destroyed here has neither notifier nor connection yet, so its destructor
        // closes nothing.
        return nullptr;
    }
    client->m_clientID = clientID ? clientID : "";
    // libSM allocated the ID with malloc and leaves freeing it to the caller; the copy above is
    // what lasts.
    std::free(clientID);

    const int descriptor = IceConnectionNumber(SmcGetIceConnection(client->m_connection));
    // Programs Tavlen starts must not hold the session manager's connection open after Tavlen ends.
    ::fcntl(descriptor, F_SETFD, ::fcntl(descriptor, F_GETFD) | FD_CLOEXEC);
    client->m_notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, client.get());
    // Captures the bare pointer because the unique_ptr is handed to the caller on return. The
    // client as receiver ends this connection when it is destroyed.
    connect(client->m_notifier, &QSocketNotifier::activated, client.get(), [raw = client.get()] {
        raw->processMessages();
    });
    client->setProperties(program);
    qCInfo(appLog) << "Tavlen joined the session as" << client->m_clientID.c_str();
    return client;
}

SessionManagerClient::~SessionManagerClient()
{
    closeConnection();
}

// SmProp and SmPropValue hold bare pointers, so every string, value and array below must stay in
// place until SmcSetProperties returns.
void SessionManagerClient::setProperties(const std::string& program)
{
    std::string programValue = program;
    std::string sessionFlag = "-session";
    std::string clientID = m_clientID;
    std::string user = userName();
    std::string processID = std::to_string(::getpid());
    // Never restored with a saved session: the login item (the autostart entry) alone starts Tavlen at login, so
    // the user's choice in Settings holds and a login does not start it twice. The restart command stays, as the
    // protocol requires one.
    char restartHint = SmRestartNever;

    SmPropValue programProp = valueOf(programValue);
    // One value per argument, not one joined string: program "/opt/tavlen" with ID "abc" gives
    // "/opt/tavlen", "-session", "abc".
    std::array<SmPropValue, 3> restart{valueOf(programValue), valueOf(sessionFlag), valueOf(clientID)};
    SmPropValue userProp = valueOf(user);
    SmPropValue processProp = valueOf(processID);
    SmPropValue hintProp{1, &restartHint};

    // The names are copied because SmProp wants writable char pointers. The local userName hides
    // the function of that name from its declaration on, so the function has to be called above
    // it.
    std::string cloneName = SmCloneCommand;
    std::string programName = SmProgram;
    std::string restartName = SmRestartCommand;
    std::string userName = SmUserID;
    std::string processName = SmProcessID;
    std::string hintName = SmRestartStyleHint;
    std::string listType = SmLISTofARRAY8;
    std::string arrayType = SmARRAY8;
    std::string cardType = SmCARD8;
    std::array properties{
        SmProp{cloneName.data(), listType.data(), 1, &programProp},
        SmProp{programName.data(), arrayType.data(), 1, &programProp},
        SmProp{restartName.data(), listType.data(), static_cast<int>(restart.size()), restart.data()},
        SmProp{userName.data(), arrayType.data(), 1, &userProp},
        SmProp{processName.data(), arrayType.data(), 1, &processProp},
        SmProp{hintName.data(), cardType.data(), 1, &hintProp},
    };
    std::vector<SmProp*> list;
    for (SmProp& property : properties) {
        list.push_back(&property);
    }
    SmcSetProperties(m_connection, static_cast<int>(list.size()), list.data());
}

void SessionManagerClient::requestInteraction()
{
    if (m_connection) {
        // A normal dialog may be asked for only under the style Any, the one case in which
        // onSaveYourself reports mayInteract as true.
        SmcInteractRequest(m_connection, SmDialogNormal, onInteract, this);
    }
}

void SessionManagerClient::interactionDone(bool cancelShutdown)
{
    if (m_connection) {
        SmcInteractDone(m_connection, cancelShutdown ? True : False);
    }
}

void SessionManagerClient::saveDone()
{
    if (m_connection) {
        // True tells the session manager that the save succeeded.
        SmcSaveYourselfDone(m_connection, True);
    }
}

void SessionManagerClient::processMessages()
{
    if (!m_connection) {
        return;
    }
    const IceProcessMessagesStatus status = IceProcessMessages(SmcGetIceConnection(m_connection), nullptr, nullptr);
    // A broken socket shows in the status, while a fatal protocol error may show only in the flag
    // its handler set, so both are checked.
    if (status == IceProcessMessagesSuccess && !connectionBroken) {
        return;
    }
    qCWarning(appLog) << "Tavlen lost its connection to the session manager; it goes on without session management.";
    // Closed before the signal, so receivers already find isConnected() false and any answer they
    // still send does nothing.
    closeConnection();
    Q_EMIT connectionLost();
}

// Runs on a lost connection and again from the destructor; the null checks make the second run do
// nothing. The notifier goes first, as it watches the descriptor that SmcCloseConnection closes.
void SessionManagerClient::closeConnection()
{
    if (m_notifier) {
        // Possibly inside the notifier's own signal.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_connection) {
        SmcCloseConnection(m_connection, 0, nullptr);
        m_connection = nullptr;
    }
}

} // namespace tavlen
