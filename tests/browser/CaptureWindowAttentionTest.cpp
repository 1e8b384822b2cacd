#include "CaptureWindowAttention.h"

#include "BoundedWait.h"
#include "BrowserClientHarness.h"
#include "ScopedEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tavlen {
namespace {

using namespace std::chrono_literals;

constexpr const char* childRunVariable = "TAVLEN_TEST_SILENT_DISPLAY_RUN";
constexpr const char* quitting = "-- the check ran; quitting --";

// A local X display address of its own: a socket listening at the abstract address libxcb tries first for ":N".
// A connection to it completes at once, whether or not it is accepted.
class DisplayAddress
{
public:
    DisplayAddress()
    {
        for (int number = 7300 + getpid() % 500; number < 8000 && m_socket < 0; ++number) {
            const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
            std::memcpy(address.sun_path + 1, path.data(), path.size());
            const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
            if (bind(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0 && listen(socket, 64) == 0) {
                m_socket = socket;
                m_name = ":" + std::to_string(number);
            } else {
                close(socket);
            }
        }
    }

    ~DisplayAddress() { hangUp(); }

    DisplayAddress(const DisplayAddress&) = delete;
    DisplayAddress& operator=(const DisplayAddress&) = delete;

    // Empty when no address was free.
    const std::string& name() const { return m_name; }

    int socket() const { return m_socket; }

    // Whether a client has connected, within the bound; its connection is left waiting, never accepted.
    bool waitForCaller(std::chrono::milliseconds bound) const
    {
        pollfd wait{m_socket, POLLIN, 0};
        return poll(&wait, 1, static_cast<int>(bound.count())) == 1;
    }

    // Closes the socket: a client that waits on a connection not yet accepted sees it reset.
    void hangUp()
    {
        if (m_socket >= 0) {
            close(m_socket);
            m_socket = -1;
        }
    }

private:
    int m_socket = -1;
    std::string m_name;
};

// An X server that greets one client, as a server with a single screen does, then reads its requests and never
// answers them; it notes when the client hangs up.
class MuteServer
{
public:
    MuteServer()
    {
        if (pipe2(m_stop.data(), O_CLOEXEC) == 0 && !m_address.name().empty()) {
            m_thread = std::thread([this] { serve(); });
        }
    }

    ~MuteServer() { stop(); }

    MuteServer(const MuteServer&) = delete;
    MuteServer& operator=(const MuteServer&) = delete;

    const std::string& name() const { return m_address.name(); }

    bool waitForHangUp(std::chrono::seconds bound)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, bound, [this] { return m_hungUp; });
    }

    // Hangs up on a client still connected.
    void stop()
    {
        if (m_thread.joinable()) {
            const char stop = 0;
            [[maybe_unused]] const auto written = write(m_stop[1], &stop, 1);
            m_thread.join();
        }
        for (const int end : m_stop) {
            if (end >= 0) {
                close(end);
            }
        }
        m_stop = {-1, -1};
        m_address.hangUp();
    }

private:
    // Waits until the socket has bytes or has ended; false when stopped.
    bool readable(int socket)
    {
        std::array<pollfd, 2> waits{pollfd{socket, POLLIN, 0}, pollfd{m_stop[0], POLLIN, 0}};
        while (poll(waits.data(), waits.size(), -1) < 0) {
        }
        return waits[1].revents == 0;
    }

    // Reads the whole count; false when the client hung up first or the server stopped.
    bool readAll(int socket, char* into, std::size_t count)
    {
        while (count > 0) {
            if (!readable(socket)) {
                return false;
            }
            const ssize_t got = read(socket, into, count);
            if (got <= 0) {
                return false;
            }
            into += got;
            count -= static_cast<std::size_t>(got);
        }
        return true;
    }

    void serve()
    {
        if (!readable(m_address.socket())) {
            return;
        }
        const int client = accept4(m_address.socket(), nullptr, nullptr, SOCK_CLOEXEC);
        std::array<char, 12> request{};
        if (client >= 0 && readAll(client, request.data(), request.size())) {
            // Little-endian ('l'): the lengths of the authorisation's name and data, each padded to four bytes.
            const auto lengthAt = [&](std::size_t at) {
                return static_cast<std::size_t>(static_cast<unsigned char>(request[at]) |
                                                static_cast<unsigned char>(request[at + 1]) << 8);
            };
            const std::size_t authorisation = (lengthAt(6) + 3) / 4 * 4 + (lengthAt(8) + 3) / 4 * 4;
            std::string ignored(authorisation, '\0');
            if (readAll(client, ignored.data(), ignored.size())) {
                [[maybe_unused]] const auto written = write(client, greeting().data(), greeting().size());
                // Requests come and are never answered, until the client hangs up.
                std::array<char, 4096> requests{};
                while (readable(client) && read(client, requests.data(), requests.size()) > 0) {
                }
                const std::lock_guard lock(m_mutex);
                m_hungUp = true;
                m_changed.notify_all();
            }
        }
        if (client >= 0) {
            close(client);
        }
    }

    // Success, protocol 11.0, no vendor, no pixmap formats, one 640×480 screen with no depths.
    static const std::array<std::uint8_t, 80>& greeting()
    {
        static const std::array<std::uint8_t, 80> bytes = [] {
            std::array<std::uint8_t, 80> reply{};
            reply[0] = 1;
            reply[2] = 11;
            reply[6] = 18;    // 4-byte units after these 8 bytes
            reply[16] = 0xff; // resource id mask
            reply[17] = 0xff;
            reply[18] = 0x1f;
            reply[26] = 0xff; // maximum request length
            reply[27] = 0xff;
            reply[28] = 1;  // screens
            reply[32] = 32; // bitmap scanline unit and pad
            reply[33] = 32;
            reply[34] = 8; // keycodes
            reply[35] = 255;
            reply[40] = 0x2a; // the root window
            reply[60] = 0x80; // 640 × 480 px, 169 × 127 mm
            reply[61] = 0x02;
            reply[62] = 0xe0;
            reply[63] = 0x01;
            reply[64] = 169;
            reply[66] = 127;
            reply[78] = 24; // root depth
            return reply;
        }();
        return bytes;
    }

    DisplayAddress m_address;
    std::array<int, 2> m_stop{-1, -1};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_hungUp = false;
};

// A server that greets and then never answers a request is given up on within seconds: the clearing hangs up, and
// is not left to wait for ever, holding its thread and the clearings asked for after it.
TEST(CaptureWindowAttentionTest, aServerThatNeverAnswers_isHungUpOnWithinSeconds)
{
    MuteServer server;
    ASSERT_FALSE(server.name().empty()) << "no display address was free";
    const test::ScopedEnvironment display("DISPLAY", server.name().c_str());
    std::optional<CaptureWindowAttention> attention(std::in_place);

    attention->clear();

    EXPECT_TRUE(server.waitForHangUp(30s)) << "the clearing still waits for the server's answer";
    server.stop();
    attention.reset();
}

// A display that takes the connection and never greets holds its clearing in the connection for as long as it stays
// silent. A clearing asked for later, on a display that answers, is not left behind it: it runs and hangs up.
TEST(CaptureWindowAttentionTest, aDisplayThatNeverGreets_holdsUpNoLaterClearing)
{
    DisplayAddress silent;
    ASSERT_FALSE(silent.name().empty()) << "no display address was free";
    MuteServer answering;
    ASSERT_FALSE(answering.name().empty()) << "no display address was free";
    std::optional<CaptureWindowAttention> attention(std::in_place);
    {
        const test::ScopedEnvironment display("DISPLAY", silent.name().c_str());
        attention->clear();
        ASSERT_TRUE(silent.waitForCaller(30s)) << "the clearing never connected";
    }
    const test::ScopedEnvironment display("DISPLAY", answering.name().c_str());
    // Each check asks again; the bound only ends a hang.
    bool hungUp = false;
    for (const auto giveUp = std::chrono::steady_clock::now() + 40s;
         !hungUp && std::chrono::steady_clock::now() < giveUp;) {
        attention->clear();
        hungUp = answering.waitForHangUp(1s);
    }

    EXPECT_TRUE(hungUp) << "no clearing reached the display that answers";
    answering.stop();
    attention.reset();
    // The clearing held by the silent display sees its connection reset and ends.
    silent.hangUp();
}

// The browser client's part of a check (a session started, a capture, the session finished), then its end as
// quitting ends it. Run in the child only.
void runACheckThenQuit()
{
    test::BrowserClientHarness world;
    world.start();
    test::FakeExtension extension;
    auto chrome = world.connect("profile-a");
    chrome->setResponder(extension.responder());
    world.select(*chrome, "profile-a");
    const std::string execution = "6E1B0D2C-3A4F-4B5E-9C7D-8E9F0A1B2C3D";
    test::waitBounded(
        world.client().startSession(execution, "https://example.com/", BrowserCaptureSettings{320, 200, 1, false}, {}));
    EXPECT_EQ(test::waitBounded(world.client().captureSnapshot(2, {})).imageWidth, 320);
    ASSERT_TRUE(test::waitBounded(world.client().finishSession(execution, *world.client().connectionID())));
    std::cout << quitting << std::endl;
}

// Finishing a session clears the capture window's attention mark on the X display. A display that takes the
// connection and never answers leaves the mark, which the log names, and the process still ends at once.
TEST(CaptureWindowAttentionTest, aDisplayThatNeverAnswers_holdsUpNoQuit)
{
    if (qEnvironmentVariableIsSet(childRunVariable)) {
        runACheckThenQuit();
        return;
    }
    const DisplayAddress display;
    ASSERT_FALSE(display.name().empty()) << "no display address was free";

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display.name()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QString::fromUtf8(childRunVariable), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    child.start(QCoreApplication::applicationFilePath(), {QString::fromStdString(filter)});
    ASSERT_TRUE(child.waitForStarted(30000)) << child.errorString().toStdString();

    // Its start is not timed: a busy machine takes its time there.
    QByteArray output;
    while (!output.contains(quitting) && child.waitForReadyRead(120000)) {
        output += child.readAllStandardOutput();
    }
    const bool ranTheCheck = output.contains(quitting);
    QElapsedTimer quit;
    quit.start();
    const bool ended = child.waitForFinished(5000);
    const qint64 took = quit.elapsed();
    if (!ended) {
        child.kill();
        child.waitForFinished(30000);
    }
    output += child.readAllStandardOutput();
    const QByteArray log = child.readAllStandardError();
    std::cout << output.toStdString() << log.toStdString() << "The child ended " << took << " ms after its check\n";

    ASSERT_TRUE(ranTheCheck) << "the child never came to quit";
    EXPECT_TRUE(ended) << "still running " << took << " ms after its check";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_TRUE(log.contains("the capture window's attention mark is left as it is")) << "the skip is logged";
}

} // namespace
} // namespace tavlen
