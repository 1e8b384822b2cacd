#include "SingleInstance.h"

#include "BridgeFailure.h"
#include "BrowserConnectionDirectory.h"
#include "FileDescriptor.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <thread>

namespace tavlen {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int connectTimeoutMs = 2000;
constexpr auto answerTimeout = std::chrono::seconds(5);
// How long a later start waits for the Tavlen that holds the lock to answer. One still starting answers only once
// its event loop runs, which at login, when the machine is busiest, may take a while.
constexpr auto startingBound = std::chrono::seconds(30);
constexpr auto retryPause = std::chrono::milliseconds(50);
const QByteArray acknowledgement = QByteArrayLiteral("ok\n");

int millisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, std::numeric_limits<int>::max()));
}

QString socketName(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// Hands the message to a listening Tavlen; true once it acknowledged it by the deadline.
bool forward(const std::filesystem::path& socket, const std::string& message, Clock::time_point deadline)
{
    QLocalSocket connection;
    connection.connectToServer(socketName(socket));
    if (!connection.waitForConnected(connectTimeoutMs)) {
        return false;
    }
    connection.write(QByteArray::fromStdString(message + "\n"));
    connection.waitForBytesWritten(millisecondsUntil(deadline));
    QByteArray answer;
    while (!answer.endsWith('\n') && Clock::now() < deadline &&
           connection.waitForReadyRead(millisecondsUntil(deadline))) {
        answer += connection.readAll();
    }
    return answer == acknowledgement;
}

} // namespace

SingleInstance::SingleInstance(std::filesystem::path directory)
    : m_directory(std::move(directory))
{}

SingleInstance::~SingleInstance() = default;

std::filesystem::path SingleInstance::defaultDirectory(const std::string& bundleIdentifier)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && std::filesystem::path(runtime).is_absolute()) {
        return std::filesystem::path(runtime) / bundleIdentifier;
    }
    return browserConnectionDirectory(bundleIdentifier);
}

SingleInstance::Claim SingleInstance::claim(const std::string& message)
{
    try {
        std::error_code ignored;
        std::filesystem::create_directories(m_directory.parent_path(), ignored);
        ensureConnectionDirectory(m_directory);
    } catch (const BridgeFailure&) {
        return Claim::failed;
    }
    // The one Tavlen holds the lock for as long as it runs, so a later start knows it runs even before it answers,
    // and the lock goes with its process however it ends.
    FileDescriptor lock(::open((m_directory / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!lock.isOpen()) {
        return Claim::failed;
    }
    const auto deadline = Clock::now() + startingBound;
    for (;;) {
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            // A Tavlen that holds no lock (an earlier version still running after an update) is asked all the same.
            if (forward(socketPath(), message, Clock::now() + answerTimeout)) {
                return Claim::forwarded;
            }
            return listen(std::move(lock));
        }
        if (errno != EWOULDBLOCK) {
            return Claim::failed;
        }
        // Until the running Tavlen listens it cannot be reached; until its event loop runs it does not answer.
        if (forward(socketPath(), message, deadline)) {
            return Claim::forwarded;
        }
        if (Clock::now() >= deadline) {
            return Claim::failed;
        }
        std::this_thread::sleep_for(retryPause);
    }
}

SingleInstance::Claim SingleInstance::listen(FileDescriptor lock)
{
    // A socket left behind by an ended Tavlen is removed.
    QLocalServer::removeServer(socketName(socketPath()));
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketName(socketPath()))) {
        return Claim::failed;
    }
    m_lock = std::move(lock);
    m_server = std::move(server);
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return Claim::primary;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* connection = m_server->nextPendingConnection()) {
        connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
        connect(connection, &QLocalSocket::readyRead, this, [this, connection] {
            if (!connection->canReadLine()) {
                return;
            }
            const QString message = QString::fromUtf8(connection->readLine()).trimmed();
            connection->write(acknowledgement);
            connection->disconnectFromServer();
            Q_EMIT messageReceived(message);
        });
    }
}

} // namespace tavlen
