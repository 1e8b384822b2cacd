#include "AccessibleFocus.h"
#include "BoundedWait.h"
#include "MonitorWithReadings.h"
#include "OutOfProcessFixture.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QRect>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

// What tavlen tells screen readers of its windows, read as they read it: over the accessibility bus of its session
// (at-spi-bus-launcher's, which Qt's bridge joins), each object's name, role, state and extents on the screen.
class AccessibleApp
{
public:
    // A node of the tree: its object path, and its ancestors' paths from the root down.
    struct Node
    {
        QString path;
        std::vector<QString> ancestors;
    };

    AccessibleApp() = default;

    // Connects to the accessibility bus the session bus offers, to read that process's windows once it is on it.
    void connect(const QString& sessionBus, int pid)
    {
        m_pid = pid;
        const QDBusConnection session =
            QDBusConnection::connectToBus(sessionBus, QStringLiteral("tavlen-test-session"));
        const QDBusMessage reply = session.call(QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
                                                                               QStringLiteral("/org/a11y/bus"),
                                                                               QStringLiteral("org.a11y.Bus"),
                                                                               QStringLiteral("GetAddress")));
        QDBusConnection::disconnectFromBus(QStringLiteral("tavlen-test-session"));
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            m_bus = QDBusConnection::connectToBus(reply.arguments().at(0).toString(),
                                                  QStringLiteral("tavlen-test-accessibility"));
        }
    }

    ~AccessibleApp()
    {
        m_focus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("tavlen-test-accessibility"));
    }

    AccessibleApp(const AccessibleApp&) = delete;
    AccessibleApp& operator=(const AccessibleApp&) = delete;

    // Finds tavlen's connection on the bus; false while it has not joined.
    bool join()
    {
        if (!m_bus.isConnected()) {
            return false;
        }
        for (const QString& name : m_bus.interface()->registeredServiceNames().value()) {
            if (name.startsWith(QLatin1Char(':')) &&
                static_cast<int>(m_bus.interface()->servicePid(name).value()) == m_pid) {
                m_service = name;
                return true;
            }
        }
        return false;
    }

    // Follows the keyboard focus from now on; once tavlen has joined.
    void followFocus() { m_focus = std::make_unique<AccessibleFocus>(m_bus, m_service); }

    // The object that last took the focus, with its ancestors as their parents give them (a popup's parent is the
    // widget it belongs to); none before any took it.
    std::optional<Node> focused()
    {
        if (!m_focus || m_focus->focused().isEmpty()) {
            return std::nullopt;
        }
        Node node{m_focus->focused(), {}};
        for (QString at = parentOf(node.path); !at.isEmpty() && at != QStringLiteral("/org/a11y/atspi/accessible/root");
             at = parentOf(at)) {
            node.ancestors.insert(node.ancestors.begin(), at);
        }
        return node;
    }

    // The shown top-level window of that title.
    std::optional<Node> window(const QString& title)
    {
        for (const QString& path : children(QStringLiteral("/org/a11y/atspi/accessible/root"))) {
            if (name(path) == title && isShown(path)) {
                return Node{path, {}};
            }
        }
        return std::nullopt;
    }

    // The first shown node under `from` (depth first, in the order of the children) that the test accepts.
    std::optional<Node> find(const Node& from, const std::function<bool(const QString& path)>& accepts)
    {
        std::vector<Node> found;
        collect(from, accepts, found, true);
        return found.empty() ? std::nullopt : std::optional(found.front());
    }

    // Every shown node under `from` that the test accepts.
    std::vector<Node> findAll(const Node& from, const std::function<bool(const QString& path)>& accepts)
    {
        std::vector<Node> found;
        collect(from, accepts, found, false);
        return found;
    }

    QString name(const QString& path) { return property(path, "org.a11y.atspi.Accessible", "Name").toString(); }

    int childCount(const QString& path) { return property(path, "org.a11y.atspi.Accessible", "ChildCount").toInt(); }

    QString role(const QString& path)
    {
        const QDBusMessage reply = call(path, "org.a11y.atspi.Accessible", "GetRoleName");
        return reply.arguments().value(0).toString();
    }

    // Where the object is on the screen, as its toolkit lays it out (not cut by what holds it).
    QRect extents(const QString& path)
    {
        const QDBusMessage reply = call(path, "org.a11y.atspi.Component", "GetExtents", {QVariant::fromValue(0U)});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return {};
        }
        const auto box = reply.arguments().at(0).value<QDBusArgument>();
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        box.beginStructure();
        box >> x >> y >> width >> height;
        box.endStructure();
        return {x, y, width, height};
    }

    // Shown: not hidden, nor inside something hidden (a tab not chosen).
    bool isShown(const QString& path)
    {
        constexpr unsigned visible = 30; // ATSPI_STATE_VISIBLE
        constexpr unsigned showing = 25; // ATSPI_STATE_SHOWING
        const QDBusMessage reply = call(path, "org.a11y.atspi.Accessible", "GetState");
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return false;
        }
        QList<unsigned> words;
        const QVariant value = reply.arguments().at(0);
        if (value.canConvert<QDBusArgument>()) {
            value.value<QDBusArgument>() >> words;
        } else {
            words = value.value<QList<unsigned>>();
        }
        const auto has = [&words](unsigned state) {
            return words.size() > static_cast<qsizetype>(state / 32) && (words[state / 32] >> (state % 32)) & 1U;
        };
        return has(visible) && has(showing);
    }

    double value(const QString& path, const char* which)
    {
        return property(path, "org.a11y.atspi.Value", which).toDouble();
    }

    // Moves a slider (a scroll bar) as a screen reader does.
    void setValue(const QString& path, double value)
    {
        call(path,
             "org.freedesktop.DBus.Properties",
             "Set",
             {QStringLiteral("org.a11y.atspi.Value"),
              QStringLiteral("CurrentValue"),
              QVariant::fromValue(QDBusVariant(value))});
    }

    // The object's first action: a button's press, a tab's choice.
    void press(const QString& path) { call(path, "org.a11y.atspi.Action", "DoAction", {QVariant::fromValue(0)}); }

private:
    QDBusMessage
    call(const QString& path, const char* interface, const char* method, const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            m_service, path, QString::fromLatin1(interface), QString::fromLatin1(method));
        message.setArguments(arguments);
        return m_bus.call(message, QDBus::Block, 10000);
    }

    QVariant property(const QString& path, const char* interface, const char* name)
    {
        const QDBusMessage reply = call(path,
                                        "org.freedesktop.DBus.Properties",
                                        "Get",
                                        {QString::fromLatin1(interface), QString::fromLatin1(name)});
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    std::vector<QString> children(const QString& path)
    {
        std::vector<QString> paths;
        const QDBusMessage reply = call(path, "org.a11y.atspi.Accessible", "GetChildren");
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return paths;
        }
        const auto array = reply.arguments().at(0).value<QDBusArgument>();
        array.beginArray();
        while (!array.atEnd()) {
            QString service;
            QDBusObjectPath object;
            array.beginStructure();
            array >> service >> object;
            array.endStructure();
            paths.push_back(object.path());
        }
        array.endArray();
        return paths;
    }

    QString parentOf(const QString& path)
    {
        const QVariant parent = property(path, "org.a11y.atspi.Accessible", "Parent");
        if (!parent.canConvert<QDBusArgument>()) {
            return {};
        }
        const auto reference = parent.value<QDBusArgument>();
        QString service;
        QDBusObjectPath object;
        reference.beginStructure();
        reference >> service >> object;
        reference.endStructure();
        return object.path();
    }

    bool collect(const Node& node,
                 const std::function<bool(const QString& path)>& accepts,
                 std::vector<Node>& found,
                 bool first)
    {
        std::vector<QString> ancestors = node.ancestors;
        ancestors.push_back(node.path);
        for (const QString& child : children(node.path)) {
            if (!isShown(child)) {
                continue;
            }
            if (accepts(child)) {
                found.push_back({child, ancestors});
                if (first) {
                    return true;
                }
            }
            if (collect({child, ancestors}, accepts, found, first) && first) {
                return true;
            }
        }
        return false;
    }

    int m_pid = 0;
    QDBusConnection m_bus{QString()};
    QString m_service;
    std::unique_ptr<AccessibleFocus> m_focus;
};

// The desktop tavlen runs on: its window manager, its tray, its fonts, and tavlen's arguments.
struct Desktop
{
    QString manager = QStringLiteral("openbox");
    // A panel whose tray embeds its icons' windows (GNOME Flashback's, for one) instead of the D-Bus tray.
    bool embeddingTray = false;
    int fontDpi = 0; // the X default when 0
    QStringList arguments{};
};

// The real tavlen on a 1366×768 screen managed by a window manager of Debian's (openbox unless told), its windows read
// as the desktop sees them.
class HeadedWindowsTest : public OutOfProcessFixture
{
protected:
    ~HeadedWindowsTest() override { end(m_accessibilityBus); }

    // Ends a process the test started: asked first, killed when it does not end.
    static void end(QProcess& process)
    {
        process.terminate();
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished(30000);
        }
    }

    // The session's accessibility bus, which Qt's bridge joins (as it does where a screen reader runs).
    void startAccessibilityBus()
    {
        m_accessibilityBus.setProcessEnvironment(m_environment);
        m_accessibilityBus.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                                 {QStringLiteral("--launch-immediately")});
        ASSERT_TRUE(m_accessibilityBus.waitForStarted(30000)) << "no at-spi-bus-launcher";
        const QDBusConnection session =
            QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("tavlen-test-launcher"));
        const bool offered = waitUntil(
            [&] { return session.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value(); }, 60s);
        QDBusConnection::disconnectFromBus(QStringLiteral("tavlen-test-launcher"));
        ASSERT_TRUE(offered) << "no accessibility bus";
        m_environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    }

    // A panel along the screen's bottom edge, reserving its height as a dock does; waits for the manager's work area.
    void addBottomPanel(QProcess& panelProcess, int height)
    {
        auto environment = m_environment;
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        environment.insert(QStringLiteral("XAUTHORITY"), m_authority);
        panelProcess.setProcessEnvironment(environment);
        panelProcess.start(QStringLiteral("xmessage"),
                           {QStringLiteral("-name"),
                            QStringLiteral("tavlen-bottom-panel"),
                            QStringLiteral("-geometry"),
                            QStringLiteral("1366x%1+0+%2").arg(height).arg(768 - height),
                            QStringLiteral("panel")});
        std::optional<QString> panel;
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto found = run(
                    QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--classname"), QStringLiteral("^tavlen-bottom-panel$")});
                panel = found ? std::optional(found->trimmed().split(QLatin1Char('\n')).value(0)) : std::nullopt;
                return panel && !panel->isEmpty();
            },
            60s));
        ASSERT_TRUE(run(QStringLiteral("xprop"),
                        {QStringLiteral("-id"),
                         *panel,
                         QStringLiteral("-f"),
                         QStringLiteral("_NET_WM_STRUT_PARTIAL"),
                         QStringLiteral("32c"),
                         QStringLiteral("-set"),
                         QStringLiteral("_NET_WM_STRUT_PARTIAL"),
                         QStringLiteral("0, 0, 0, %1, 0, 0, 0, 0, 0, 0, 0, 1365").arg(height)}));
        ASSERT_TRUE(waitUntil([&] { return workArea() == QRect(0, 0, 1366, 768 - height); }, 60s))
            << "no room made for the panel";
    }

    void startOnSmallScreen(const Desktop& desktop = {})
    {
        m_environment.insert(QStringLiteral("TAVLEN_SESSION_WM"), desktop.manager);
        if (desktop.embeddingTray) {
            // Qt uses the D-Bus tray wherever a watcher answers: a bus without the fixture's stand-in.
            m_bareBus = std::make_unique<PrivateBus>();
            m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bareBus->address());
            m_environment.insert(QStringLiteral("TAVLEN_SESSION_TRAY"), QStringLiteral("xembed"));
        }
        if (desktop.fontDpi > 0) {
            m_environment.insert(QStringLiteral("QT_FONT_DPI"), QString::number(desktop.fontDpi));
        }
        startThroughXvfb({QStringLiteral("-s"), QStringLiteral("-screen 0 1366x768x24")},
                         {QStringLiteral(TAVLEN_SOURCE_DIR "/tests/app/desktop-session.sh")},
                         QStringList{builtProgram()} + desktop.arguments,
                         QProcess::ForwardedChannels);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                        .value_or(QString())
                        .contains(QStringLiteral("window id")))
            << desktop.manager.toStdString() << " did not start";
        // The manager sets the work area a moment after it announces itself.
        ASSERT_TRUE(waitUntil([&] { return workArea().isValid(); }, 60s)) << "no work area";
    }

    // Waits until tavlen's tray icon is in the panel, which maps the icon's window as it embeds it: tavlen runs.
    void awaitEmbeddedTrayIcon()
    {
        ASSERT_TRUE(waitUntil(
            [&] {
                return run(QStringLiteral("xdotool"),
                           {QStringLiteral("search"),
                            QStringLiteral("--onlyvisible"),
                            QStringLiteral("--pid"),
                            QString::number(m_pid)})
                    .has_value();
            },
            60s))
            << "no tray icon in the panel";
    }

    // Numbers of an X property, as xprop prints them; empty when the property is not set.
    std::vector<int> numbers(const QStringList& arguments)
    {
        const QString text = run(QStringLiteral("xprop"), arguments).value_or(QString());
        std::vector<int> values;
        const int equals = text.indexOf(QLatin1Char('='));
        if (equals < 0) {
            return values;
        }
        for (const QString& value : text.mid(equals + 1).split(QLatin1Char(','))) {
            values.push_back(value.trimmed().toInt());
        }
        return values;
    }

    // The screen's area that windows may take.
    QRect workArea()
    {
        const std::vector<int> area = numbers({QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")});
        return area.size() >= 4 ? QRect(area[0], area[1], area[2], area[3]) : QRect();
    }

    // The shown window of that title.
    std::optional<QString> window(const QString& title)
    {
        const auto found = run(QStringLiteral("xdotool"),
                               {QStringLiteral("search"),
                                QStringLiteral("--onlyvisible"),
                                QStringLiteral("--name"),
                                QLatin1Char('^') + title + QLatin1Char('$')});
        if (!found || found->trimmed().isEmpty()) {
            return std::nullopt;
        }
        return found->split(QLatin1Char('\n')).value(0).trimmed();
    }

    // A shown window without its frame, on the screen.
    std::optional<QRect> clientOf(const QString& id)
    {
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).value_or(QString());
        const auto field = [&info](const char* name) {
            const auto match =
                QRegularExpression(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
            return match.hasMatch() ? std::optional(match.captured(1).toInt()) : std::nullopt;
        };
        const auto x = field("Absolute upper-left X");
        const auto y = field("Absolute upper-left Y");
        const auto width = field("Width");
        const auto height = field("Height");
        if (!x || !y || !width || !height || !info.contains(QStringLiteral("IsViewable"))) {
            return std::nullopt;
        }
        return QRect(*x, *y, *width, *height);
    }

    // A window with the frame the window manager draws around it, on the screen; none before it has framed it.
    std::optional<QRect> frameOf(const QString& id)
    {
        const std::vector<int> extents = numbers({QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
        const auto client = clientOf(id);
        if (extents.size() != 4 || !client) {
            return std::nullopt;
        }
        // _NET_FRAME_EXTENTS: left, right, top, bottom.
        return client->marginsAdded(QMargins(extents[0], extents[2], extents[1], extents[3]));
    }

    // The least (or largest) size a window asks for, as WM_NORMAL_HINTS says; none when it asks for none.
    std::optional<QSize> sizeHint(const QString& id, const char* which)
    {
        const QString hints =
            run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_NORMAL_HINTS")})
                .value_or(QString());
        const auto match =
            QRegularExpression(QString::fromLatin1(which) + QStringLiteral(" size: (\\d+) by (\\d+)")).match(hints);
        return match.hasMatch() ? std::optional(QSize(match.captured(1).toInt(), match.captured(2).toInt()))
                                : std::nullopt;
    }

    bool hasIcon(const QString& id)
    {
        return run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_ICON")})
            .value_or(QString())
            .contains(QStringLiteral("_NET_WM_ICON(CARDINAL) ="));
    }

    // Waits until the window's frame lies wholly in the area; false (with the last frame seen) when it never does.
    bool framedInside(const QString& id, const QRect& area, std::optional<QRect>& frame)
    {
        return waitUntil(
            [&] {
                frame = frameOf(id);
                return frame && area.contains(*frame);
            },
            60s);
    }

    // Waits until the window has taken the size it asks for (a window of fixed size), give or take a pixel, with its
    // frame wholly in the area; false (with the last frame seen) when it never does.
    bool settledInside(const QString& id, const QRect& area, std::optional<QRect>& frame)
    {
        return waitUntil(
            [&] {
                const auto asked = sizeHint(id, "maximum");
                const auto client = clientOf(id);
                frame = frameOf(id);
                // A manager may take a pixel off a window that would end exactly at the area's edge.
                return asked && client && std::abs(client->width() - asked->width()) <= 1 &&
                       std::abs(client->height() - asked->height()) <= 1 && frame && area.contains(*frame);
            },
            60s);
    }

    // Settings' next pane, chosen from the keyboard as a user would; the first shows as Settings opens.
    void chooseSettingsPane(const QString& pane)
    {
        if (pane != QStringLiteral("general")) {
            key(QStringLiteral("ctrl+Tab"));
            ASSERT_TRUE(waitUntil([&] { return chosenSettingsPane() == pane; }, 60s))
                << "at " << chosenSettingsPane().toStdString();
        }
    }

    // The settings pane last chosen, as kept in the user defaults.
    QString chosenSettingsPane()
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_home / "config")) {
            if (entry.path().filename() == "Tavlen.ini") {
                const auto match = QRegularExpression(QStringLiteral("selectedSettingsPane=(\\w+)"))
                                       .match(QString::fromStdString(firstLineMatching(entry.path())));
                return match.captured(1);
            }
        }
        return {};
    }

    static std::string firstLineMatching(const std::filesystem::path& path)
    {
        std::ifstream file(path);
        for (std::string line; std::getline(file, line);) {
            if (line.starts_with("selectedSettingsPane=")) {
                return line;
            }
        }
        return {};
    }

    // The whole screen is free; the main window shows wholly on it.
    void expectMainWindowShownWholly(const QRect& screen, std::optional<QString>& main, std::optional<QRect>& frame)
    {
        ASSERT_EQ(screen, QRect(0, 0, 1366, 768));
        ASSERT_TRUE(waitUntil([&] { return (main = window(QStringLiteral("Tavlen"))).has_value(); }, 60s))
            << "the main window did not show";
        EXPECT_TRUE(framedInside(*main, screen, frame)) << "main window " << describe(frame);
    }

    void key(const QString& keys)
    {
        ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys})) << keys.toStdString();
    }

    static std::string describe(const std::optional<QRect>& frame)
    {
        if (!frame) {
            return "not framed";
        }
        return std::to_string(frame->x()) + "," + std::to_string(frame->y()) + " " + std::to_string(frame->width()) +
               "x" + std::to_string(frame->height());
    }

    std::unique_ptr<PrivateBus> m_bareBus;
    QProcess m_accessibilityBus;
};

TEST_F(HeadedWindowsTest, TheMainWindowAndSettingsOpenWhollyOnASmallScreenWithTavlensIcon)
{
    startOnSmallScreen();
    const QRect screen = workArea();
    std::optional<QString> main;
    std::optional<QRect> mainFrame;
    expectMainWindowShownWholly(screen, main, mainFrame);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(hasIcon(*main));

    // A panel that comes after the window, as at a login where Tavlen starts before the panel: the window moves off it.
    QProcess panel;
    addBottomPanel(panel, 60);
    ASSERT_FALSE(HasFatalFailure());
    const QRect belowPanel(0, 0, 1366, 708);
    EXPECT_TRUE(framedInside(*main, belowPanel, mainFrame)) << "main window above the panel " << describe(mainFrame);
    panel.kill();
    panel.waitForFinished(30000);
    ASSERT_TRUE(waitUntil([&] { return workArea() == screen; }, 60s));

    // Settings, from the keyboard in the main window.
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), *main}));
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+comma")}));
    std::optional<QString> settings;
    ASSERT_TRUE(waitUntil([&] { return (settings = window(QStringLiteral("Tavlen Settings"))).has_value(); }, 60s))
        << "Settings did not show";
    std::optional<QRect> settingsFrame;
    EXPECT_TRUE(framedInside(*settings, screen, settingsFrame)) << "Settings " << describe(settingsFrame);
    EXPECT_TRUE(hasIcon(*settings));
    ASSERT_TRUE(mainFrame && settingsFrame);
    const QPoint offset = settingsFrame->center() - mainFrame->center();
    // Within what openbox draws differently around a window of fixed size (no grip at its bottom edge).
    EXPECT_LE(std::abs(offset.x()), 4) << describe(settingsFrame) << " over " << describe(mainFrame);
    EXPECT_LE(std::abs(offset.y()), 4) << describe(settingsFrame) << " over " << describe(mainFrame);

    // The taller AI models pane: its bottom row, with Add model, stays on the screen.
    const int generalHeight = settingsFrame->height();
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+Tab")}));
    EXPECT_TRUE(waitUntil(
        [&] {
            settingsFrame = frameOf(*settings);
            return settingsFrame && settingsFrame->height() > generalHeight && screen.contains(*settingsFrame);
        },
        60s))
        << "Settings on AI models " << describe(settingsFrame);
    terminate();
}

// Larger desktop fonts (125 % and 150 % on a small laptop's screen) scale every window: each still fits the screen's
// free area, Settings on every pane (a pane taller than the area scrolls inside it), and the main window can be made
// no larger than the area either.
class HeadedWindowsAtFontDpiTest : public HeadedWindowsTest, public ::testing::WithParamInterface<int>
{};

TEST_P(HeadedWindowsAtFontDpiTest, EveryWindowFitsTheScreensFreeArea)
{
    startOnSmallScreen({.fontDpi = GetParam()});
    const QRect screen = workArea();
    std::optional<QString> main;
    std::optional<QRect> mainFrame;
    expectMainWindowShownWholly(screen, main, mainFrame);
    ASSERT_FALSE(HasFatalFailure());
    const auto minimum = sizeHint(*main, "minimum");
    ASSERT_TRUE(minimum && mainFrame);
    const QRect client = clientOf(*main).value_or(QRect());
    EXPECT_LE(minimum->width() + mainFrame->width() - client.width(), screen.width());
    EXPECT_LE(minimum->height() + mainFrame->height() - client.height(), screen.height())
        << "the main window's least height " << minimum->height();

    // Each pane of Settings, from the keyboard.
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), *main}));
    key(QStringLiteral("ctrl+comma"));
    std::optional<QString> settings;
    ASSERT_TRUE(waitUntil([&] { return (settings = window(QStringLiteral("Tavlen Settings"))).has_value(); }, 60s))
        << "Settings did not show";
    for (const QString& pane : {QStringLiteral("general"), QStringLiteral("models"), QStringLiteral("apiKeys")}) {
        SCOPED_TRACE(pane.toStdString());
        ASSERT_NO_FATAL_FAILURE(chooseSettingsPane(pane));
        std::optional<QRect> frame;
        EXPECT_TRUE(settledInside(*settings, screen, frame))
            << "Settings " << describe(frame) << " around " << describe(clientOf(*settings)) << ", asking for "
            << sizeHint(*settings, "maximum").value_or(QSize()).height();
    }
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntil([&] { return !window(QStringLiteral("Tavlen Settings")); }, 60s));

    // The new monitor sheet, over the main window.
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), *main}));
    key(QStringLiteral("ctrl+n"));
    std::optional<QString> sheet;
    ASSERT_TRUE(waitUntil([&] { return (sheet = window(QStringLiteral("New monitor"))).has_value(); }, 60s))
        << "the new monitor sheet did not show";
    std::optional<QRect> sheetFrame;
    EXPECT_TRUE(framedInside(*sheet, screen, sheetFrame)) << "new monitor " << describe(sheetFrame);
    terminate();
}

INSTANTIATE_TEST_SUITE_P(FontDpi,
                         HeadedWindowsAtFontDpiTest,
                         ::testing::Values(0, 120, 144),
                         [](const ::testing::TestParamInfo<int>& row) {
                             return row.param == 0 ? std::string("Default") : "Dpi" + std::to_string(row.param);
                         });

// Every pane of the main window and of Settings scrolls to its last control, with a panel along the screen's bottom:
// each pane lies inside its window, which lies inside the free area, and so do its scroll bars. Read as a screen
// reader reads the windows, and moved as it moves them (scroll bars to their ends, tabs chosen).
class HeadedPanesAtFontDpiTest : public HeadedWindowsAtFontDpiTest
{
protected:
    ~HeadedPanesAtFontDpiTest() override { end(m_panel); }

    // Tavlen at the test's font resolution on the small screen with a panel along its bottom, its main window shown
    // inside the free area and Tavlen on the accessibility bus.
    void startAboveABottomPanel(AccessibleApp& app)
    {
        startAccessibilityBus();
        ASSERT_FALSE(HasFatalFailure());
        startOnSmallScreen({.fontDpi = GetParam()});
        ASSERT_FALSE(HasFatalFailure());
        addBottomPanel(m_panel, 40);
        ASSERT_FALSE(HasFatalFailure());
        m_area = workArea();
        ASSERT_TRUE(waitUntil([&] { return (m_main = window(QStringLiteral("Tavlen"))).has_value(); }, 60s))
            << "the main window did not show";
        std::optional<QRect> frame;
        EXPECT_TRUE(framedInside(*m_main, m_area, frame)) << "main window " << describe(frame);
        app.connect(m_bus.address(), m_pid);
        ASSERT_TRUE(waitUntil([&] { return app.join(); }, 60s)) << "tavlen is not on the accessibility bus";
        ASSERT_TRUE(
            run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), *m_main}));
    }

    // The tab widget of a window: what holds its tab bar.
    static std::optional<AccessibleApp::Node> tabsOf(AccessibleApp& app, const AccessibleApp::Node& window)
    {
        const auto bar =
            app.find(window, [&](const QString& path) { return app.role(path) == QStringLiteral("page tab list"); });
        if (!bar || bar->ancestors.empty()) {
            return std::nullopt;
        }
        return AccessibleApp::Node{bar->ancestors.back(),
                                   std::vector<QString>(bar->ancestors.begin(), bar->ancestors.end() - 1)};
    }

    // Scrolls every scroll bar in the tabs' shown pane to its end, then expects the window's frame inside the free
    // area, the pane and its scroll bars inside the window, and the pane's lowest control (and the one named, when
    // asked) wholly inside the part of its scroll area that shows. Extents are compared only with extents, which Qt
    // gives in its own (scaled) pixels; the frame only with the work area, in the screen's.
    void expectScrolledToItsEnd(AccessibleApp& app,
                                const AccessibleApp::Node& tabs,
                                const QString& window,
                                const QRect& area,
                                const std::function<bool(const QString& name)>& last = {})
    {
        std::string seen;
        const bool reached = waitUntil(
            [&] {
                std::ostringstream report;
                const auto frame = frameOf(window);
                if (!frame || tabs.ancestors.empty()) {
                    seen = "the window is not shown";
                    return false;
                }
                const QRect inWindow = app.extents(tabs.ancestors.front());
                report << "window " << describe(inWindow) << " framed " << describe(frame) << " in " << describe(area)
                       << "; ";
                bool fits = area.contains(*frame);
                // Wholly seen: inside everything that holds it, the window first and a scroll area's viewport among
                // them, as each clips what it holds.
                const auto shows = [&](const AccessibleApp::Node& control) {
                    const QRect extents = app.extents(control.path);
                    bool inside = extents.isValid();
                    for (const QString& holder : control.ancestors) {
                        inside = app.extents(holder).contains(extents) && inside;
                    }
                    report << app.role(control.path).toStdString() << " \"" << app.name(control.path).toStdString()
                           << "\" " << describe(extents) << (inside ? "" : " (cut off)") << "; ";
                    return inside;
                };
                const QRect pane = app.extents(tabs.path);
                report << "tabs " << describe(pane) << "; ";
                fits = inWindow.contains(pane) && fits;
                for (const auto& bar : app.findAll(
                         tabs, [&](const QString& path) { return app.role(path) == QStringLiteral("scroll bar"); })) {
                    const QRect extents = app.extents(bar.path);
                    if (extents.height() > extents.width()) {
                        app.setValue(bar.path, app.value(bar.path, "MaximumValue"));
                    }
                    fits = shows(bar) && fits;
                }
                std::optional<AccessibleApp::Node> lowest;
                int bottom = std::numeric_limits<int>::min();
                for (const auto& leaf : app.findAll(tabs, [&](const QString& path) {
                         return app.childCount(path) == 0 && app.role(path) != QStringLiteral("page tab");
                     })) {
                    const QRect extents = app.extents(leaf.path);
                    if (extents.isValid() && extents.bottom() > bottom) {
                        bottom = extents.bottom();
                        lowest = leaf;
                    }
                }
                fits = lowest && shows(*lowest) && fits;
                if (last) {
                    const auto named = app.find(tabs, [&](const QString& path) { return last(app.name(path)); });
                    if (!named) {
                        report << "no such control";
                    }
                    fits = named && shows(*named) && fits;
                }
                seen = report.str();
                return fits;
            },
            60s);
        // The first pane that does not reach its end ends the test, so its report comes well inside ctest's bound.
        ASSERT_TRUE(reached) << seen;
    }

    QProcess m_panel;
    std::optional<QString> m_main;
    QRect m_area;
};

TEST_P(HeadedPanesAtFontDpiTest, EveryTabOfAMonitorScrollsToItsLastControl)
{
    AccessibleApp app;
    startAboveABottomPanel(app);
    ASSERT_FALSE(HasFatalFailure());
    const QString main = *m_main;
    const QRect area = m_area;
    // A monitor, made from the keyboard: its detail shows with its tabs.
    key(QStringLiteral("ctrl+n"));
    ASSERT_TRUE(waitUntil([&] { return window(QStringLiteral("New monitor")).has_value(); }, 60s))
        << "the new monitor sheet did not show";
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("Prices")}));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return !window(QStringLiteral("New monitor")); }, 60s)) << "the sheet stayed";
    std::optional<AccessibleApp::Node> mainNode;
    std::optional<AccessibleApp::Node> detailTabs;
    ASSERT_TRUE(waitUntil(
        [&] {
            mainNode = app.window(QStringLiteral("Tavlen"));
            detailTabs = mainNode ? tabsOf(app, *mainNode) : std::nullopt;
            return detailTabs && app.find(*detailTabs, [&](const QString& path) {
                return app.name(path) == QStringLiteral("Add step");
            });
        },
        60s))
        << "no Steps tab with Add step";
    std::vector<QString> tabNames;
    for (const auto& tab :
         app.findAll(*detailTabs, [&](const QString& path) { return app.role(path) == QStringLiteral("page tab"); })) {
        tabNames.push_back(app.name(tab.path));
    }
    EXPECT_GE(tabNames.size(), 4U);
    for (const QString& name : tabNames) {
        SCOPED_TRACE(name.toStdString());
        const auto tab = app.find(*detailTabs, [&](const QString& path) {
            return app.role(path) == QStringLiteral("page tab") && app.name(path) == name;
        });
        ASSERT_TRUE(tab);
        app.press(tab->path);
        std::function<bool(const QString&)> last;
        if (name == QStringLiteral("Steps")) {
            last = [](const QString& control) { return control == QStringLiteral("Add step"); };
        } else if (name == QStringLiteral("Schedule")) {
            last = [](const QString& control) { return control.startsWith(QStringLiteral("Save changes to apply")); };
        }
        ASSERT_NO_FATAL_FAILURE(expectScrolledToItsEnd(app, *detailTabs, main, area, last));
    }

    terminate();
}

TEST_P(HeadedPanesAtFontDpiTest, SettingsKeepsItsTabBarInPlaceAndEveryPaneScrollsToItsLastControl)
{
    AccessibleApp app;
    startAboveABottomPanel(app);
    ASSERT_FALSE(HasFatalFailure());
    const QRect area = m_area;
    // Settings, each pane from the keyboard: the tab bar stays where it was, under the pointer.
    key(QStringLiteral("ctrl+comma"));
    std::optional<QString> settings;
    ASSERT_TRUE(waitUntil([&] { return (settings = window(QStringLiteral("Tavlen Settings"))).has_value(); }, 60s))
        << "Settings did not show";
    std::optional<AccessibleApp::Node> settingsTabs;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto node = app.window(QStringLiteral("Tavlen Settings"));
            settingsTabs = node ? tabsOf(app, *node) : std::nullopt;
            return settingsTabs.has_value();
        },
        60s));
    const auto tabBarPlace = [&] {
        const auto bar = app.find(
            *settingsTabs, [&](const QString& path) { return app.role(path) == QStringLiteral("page tab list"); });
        return bar ? app.extents(bar->path) : QRect();
    };
    std::optional<QRect> tabBar;
    QPoint windowTop;
    for (const QString& pane : {QStringLiteral("general"), QStringLiteral("models"), QStringLiteral("apiKeys")}) {
        SCOPED_TRACE(pane.toStdString());
        ASSERT_NO_FATAL_FAILURE(chooseSettingsPane(pane));
        std::optional<QRect> frame;
        EXPECT_TRUE(settledInside(*settings, area, frame)) << "Settings " << describe(frame);
        const QRect place = tabBarPlace();
        const QPoint top = clientOf(*settings).value_or(QRect()).topLeft();
        if (!tabBar) {
            tabBar = place;
            windowTop = top;
        }
        EXPECT_EQ(place, *tabBar) << describe(place) << ", first at " << describe(tabBar);
        EXPECT_EQ(top, windowTop) << "the window moved from " << windowTop.y() << " to " << top.y();
        ASSERT_NO_FATAL_FAILURE(expectScrolledToItsEnd(app, *settingsTabs, *settings, area));
    }
    terminate();
}

// The Charts tab of a monitor with readings shows a whole chart: scrolled to it, the chart lies wholly inside the
// tab's scroll area, the window and the free area above the panel, at 150 % fonts too, where the window is at its
// shortest.
TEST_P(HeadedPanesAtFontDpiTest, TheChartsTabShowsAWholeChart)
{
    const std::filesystem::path data = m_home / "data" / "org.tavlen.Tavlen";
    std::filesystem::create_directories(data);
    storeMonitorWithReadings(data / "Tavlen.sqlite");
    AccessibleApp app;
    startAboveABottomPanel(app);
    ASSERT_FALSE(HasFatalFailure());
    const QString main = *m_main;
    const QRect area = m_area;
    std::optional<AccessibleApp::Node> mainNode;
    std::optional<AccessibleApp::Node> row;
    ASSERT_TRUE(waitUntil(
        [&] {
            mainNode = app.window(QStringLiteral("Tavlen"));
            row = mainNode ? app.find(*mainNode,
                                      [&](const QString& path) { return app.name(path) == QStringLiteral("Prices"); })
                           : std::nullopt;
            return row.has_value();
        },
        60s))
        << "no monitor Prices in the sidebar";
    // Chosen with the pointer, as a user does; Qt's extents are in its scaled pixels, the pointer in the screen's.
    const auto client = clientOf(main);
    const QRect window = app.extents(mainNode->path);
    ASSERT_TRUE(client && window.width() > 0);
    const double scale = static_cast<double>(client->width()) / window.width();
    const QPoint rowCentre = app.extents(row->path).center() - window.topLeft();
    const QPoint at = client->topLeft() + QPoint(qRound(rowCentre.x() * scale), qRound(rowCentre.y() * scale));
    ASSERT_TRUE(run(QStringLiteral("xdotool"),
                    {QStringLiteral("mousemove"),
                     QString::number(at.x()),
                     QString::number(at.y()),
                     QStringLiteral("click"),
                     QStringLiteral("1")}));
    std::optional<AccessibleApp::Node> tabs;
    std::optional<AccessibleApp::Node> chartsTab;
    ASSERT_TRUE(waitUntil(
        [&] {
            mainNode = app.window(QStringLiteral("Tavlen"));
            tabs = mainNode ? tabsOf(app, *mainNode) : std::nullopt;
            chartsTab = tabs ? app.find(*tabs,
                                        [&](const QString& path) {
                                            return app.role(path) == QStringLiteral("page tab") &&
                                                   app.name(path) == QStringLiteral("Charts");
                                        })
                             : std::nullopt;
            return chartsTab.has_value();
        },
        60s))
        << "the monitor's tabs did not show";
    app.press(chartsTab->path);
    std::optional<AccessibleApp::Node> chart;
    ASSERT_TRUE(waitUntil(
        [&] {
            chart = app.find(*tabs, [&](const QString& path) { return app.role(path) == QStringLiteral("chart"); });
            return chart.has_value();
        },
        60s))
        << "no chart on the Charts tab";
    // The tab's scroll bar, moved as a screen reader moves it, brings the chart's top to the top of what shows.
    std::string seen;
    const bool whole = waitUntil(
        [&] {
            std::ostringstream report;
            const auto frame = frameOf(main);
            const QRect extents = app.extents(chart->path);
            report << "window framed " << describe(frame) << " in " << describe(area) << "; chart "
                   << describe(extents);
            bool inside = frame && area.contains(*frame) && extents.height() > 0;
            for (const QString& holder : chart->ancestors) {
                const QRect holderExtents = app.extents(holder);
                if (!holderExtents.contains(extents)) {
                    report << "; cut by " << app.role(holder).toStdString() << " " << describe(holderExtents);
                    inside = false;
                }
            }
            if (!inside) {
                for (const auto& bar : app.findAll(
                         *tabs, [&](const QString& path) { return app.role(path) == QStringLiteral("scroll bar"); })) {
                    const QRect barExtents = app.extents(bar.path);
                    if (barExtents.height() > barExtents.width()) {
                        const double value = app.value(bar.path, "CurrentValue") + extents.top() - barExtents.top();
                        app.setValue(bar.path, std::clamp(value, 0.0, app.value(bar.path, "MaximumValue")));
                    }
                }
            }
            seen = report.str();
            return inside;
        },
        60s);
    EXPECT_TRUE(whole) << seen;
    terminate();
}

INSTANTIATE_TEST_SUITE_P(FontDpi,
                         HeadedPanesAtFontDpiTest,
                         ::testing::Values(0, 120, 144),
                         [](const ::testing::TestParamInfo<int>& row) {
                             return row.param == 0 ? std::string("Default") : "Dpi" + std::to_string(row.param);
                         });

// A main window closed to the tray and opened again comes back at the size and place the user left it, also where
// the tray embeds Tavlen's icon window in a panel (which Qt reports as a frame hundreds of pixels wide) and under a
// window manager that reparents windows back to the root as they close.
class HeadedWindowsUnderManagerTest : public HeadedWindowsTest, public ::testing::WithParamInterface<const char*>
{};

TEST_P(HeadedWindowsUnderManagerTest, TheMainWindowComesBackAsItWasLeft)
{
    // A login start: the tray's icon is in the panel before the window first shows.
    startOnSmallScreen({.manager = QString::fromLatin1(GetParam()),
                        .embeddingTray = true,
                        .arguments = {QStringLiteral("--launched-at-login")}});
    const QRect area = workArea();
    ASSERT_EQ(area, QRect(0, 24, 1366, 744));
    awaitEmbeddedTrayIcon();
    ASSERT_FALSE(HasFatalFailure());
    const auto open = [&](std::optional<QString>& main) {
        ASSERT_EQ(startAgain({}), 0);
        ASSERT_TRUE(waitUntil([&] { return (main = window(QStringLiteral("Tavlen"))).has_value(); }, 60s))
            << "the main window did not show";
    };
    const auto close = [&](const QString& main) {
        ASSERT_TRUE(run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), main}));
        ASSERT_TRUE(waitUntil([&] { return !window(QStringLiteral("Tavlen")); }, 60s)) << "the main window stayed";
    };

    std::optional<QString> main;
    open(main);
    ASSERT_FALSE(HasFatalFailure());
    std::optional<QRect> frame;
    EXPECT_TRUE(waitUntil(
        [&] {
            frame = frameOf(*main);
            return frame && area.contains(*frame) && clientOf(*main).value_or(QRect()).size() == QSize(960, 640);
        },
        60s))
        << "first shown at " << describe(frame) << " around " << describe(clientOf(*main));
    const auto reopensAt = [&](const std::optional<QRect>& left) {
        close(*main);
        ASSERT_FALSE(HasFatalFailure());
        open(main);
        ASSERT_FALSE(HasFatalFailure());
        std::optional<QRect> back;
        EXPECT_TRUE(waitUntil(
            [&] {
                back = frameOf(*main);
                return back == left;
            },
            60s))
            << "left at " << describe(left) << ", back at " << describe(back);
    };
    // Closed where Tavlen put it.
    reopensAt(frame);
    ASSERT_FALSE(HasFatalFailure());

    // Where the user puts it, and how large.
    ASSERT_TRUE(run(QStringLiteral("xdotool"),
                    {QStringLiteral("windowsize"), *main, QStringLiteral("1100"), QStringLiteral("600")}));
    ASSERT_TRUE(run(QStringLiteral("xdotool"),
                    {QStringLiteral("windowmove"), *main, QStringLiteral("90"), QStringLiteral("70")}));
    std::optional<QRect> left;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto client = clientOf(*main);
            left = frameOf(*main);
            return client && client->size() == QSize(1100, 600) && left && left->topLeft() != frame->topLeft() &&
                   area.contains(*left);
        },
        60s))
        << "the user's size and place were not taken: " << describe(left);
    // Settled: the same frame read twice.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto before = frameOf(*main);
            const bool same = before && before == left;
            left = before;
            return same;
        },
        60s));

    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE("opened again, time " + std::to_string(time));
        reopensAt(left);
        ASSERT_FALSE(HasFatalFailure());
    }
    terminate();
}

// Each close keeps the size and place the main window has at that close, used at the next open only. Closed
// maximised it comes back maximised, and a restore brings back the size and place it had before; closed minimised
// (from the taskbar) it comes back shown, not minimised, where it was. Before each of these closes the user moves it
// somewhere new, so that a place kept by an earlier close shows.
TEST_P(HeadedWindowsUnderManagerTest, EachCloseKeepsItsOwnPlaceAlsoMaximisedOrMinimised)
{
    startOnSmallScreen({.manager = QString::fromLatin1(GetParam())});
    const QRect area = workArea();
    std::optional<QString> main;
    ASSERT_TRUE(waitUntil([&] { return (main = window(QStringLiteral("Tavlen"))).has_value(); }, 60s))
        << "the main window did not show";
    const auto closeAndOpen = [&] {
        // Withdrawn, whether it was shown or minimised: the manager no longer lists it.
        ASSERT_TRUE(run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), *main}));
        const QString id = QStringLiteral("0x") + QString::number(main->toULong(), 16);
        ASSERT_TRUE(waitUntil(
            [&] {
                return !run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")})
                            .value_or(id)
                            .split(QRegularExpression(QStringLiteral("[#,\\s]+")))
                            .contains(id);
            },
            60s))
            << "the main window stayed";
        ASSERT_EQ(startAgain({}), 0);
        ASSERT_TRUE(waitUntil([&] { return (main = window(QStringLiteral("Tavlen"))).has_value(); }, 60s))
            << "the main window did not show";
    };
    const auto hasState = [&](const char* state) {
        return run(QStringLiteral("xprop"), {QStringLiteral("-id"), *main, QStringLiteral("_NET_WM_STATE")})
            .value_or(QString())
            .contains(QString::fromLatin1(state));
    };
    const auto maximised = [&] {
        return hasState("_NET_WM_STATE_MAXIMIZED_VERT") && hasState("_NET_WM_STATE_MAXIMIZED_HORZ") &&
               frameOf(*main) == area;
    };
    // Sized and moved as the user would: the frame it settles at, read the same twice.
    const auto placeByUser = [&](const QSize& size, const QPoint& at) {
        const auto before = frameOf(*main);
        std::optional<QRect> settled;
        const bool placed =
            run(QStringLiteral("xdotool"),
                {QStringLiteral("windowsize"), *main, QString::number(size.width()), QString::number(size.height())}) &&
            run(QStringLiteral("xdotool"),
                {QStringLiteral("windowmove"), *main, QString::number(at.x()), QString::number(at.y())}) &&
            waitUntil(
                [&] {
                    const auto last = settled;
                    settled = frameOf(*main);
                    return clientOf(*main).value_or(QRect()).size() == size && settled && settled != before &&
                           area.contains(*settled) && settled == last;
                },
                60s);
        return placed ? settled : std::nullopt;
    };
    const auto comesBackAt = [&](const std::optional<QRect>& left) {
        std::optional<QRect> back;
        if (waitUntil(
                [&] {
                    back = frameOf(*main);
                    return back == left;
                },
                60s)) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "left at " << describe(left) << ", back at " << describe(back);
    };

    // A first close, where Tavlen placed it.
    std::optional<QRect> first;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto last = first;
            first = frameOf(*main);
            return first && first == last;
        },
        60s));
    closeAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(comesBackAt(first));

    // Maximised.
    const auto normal = placeByUser({1000, 560}, {120, 90});
    ASSERT_TRUE(normal) << "the user's size and place were not taken";
    ASSERT_TRUE(run(QStringLiteral("wmctrl"),
                    {QStringLiteral("-i"),
                     QStringLiteral("-r"),
                     *main,
                     QStringLiteral("-b"),
                     QStringLiteral("add,maximized_vert,maximized_horz")}));
    ASSERT_TRUE(waitUntil(maximised, 60s)) << "not maximised: " << describe(frameOf(*main));
    closeAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitUntil(maximised, 60s)) << "came back at " << describe(frameOf(*main));
    ASSERT_TRUE(run(QStringLiteral("wmctrl"),
                    {QStringLiteral("-i"),
                     QStringLiteral("-r"),
                     *main,
                     QStringLiteral("-b"),
                     QStringLiteral("remove,maximized_vert,maximized_horz")}));
    EXPECT_TRUE(comesBackAt(normal)) << "restored from maximised";

    // Moved.
    const auto moved = placeByUser({1050, 580}, {260, 130});
    ASSERT_TRUE(moved) << "the user's size and place were not taken";
    closeAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(comesBackAt(moved));

    // Minimised.
    const auto beforeMinimised = placeByUser({1000, 600}, {200, 60});
    ASSERT_TRUE(beforeMinimised) << "the user's size and place were not taken";
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), *main}));
    ASSERT_TRUE(waitUntil([&] { return hasState("_NET_WM_STATE_HIDDEN"); }, 60s)) << "not minimised";
    closeAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(comesBackAt(beforeMinimised));
    EXPECT_FALSE(hasState("_NET_WM_STATE_HIDDEN"));
    terminate();
}

INSTANTIATE_TEST_SUITE_P(WindowManager,
                         HeadedWindowsUnderManagerTest,
                         ::testing::Values("openbox", "metacity"),
                         [](const ::testing::TestParamInfo<const char*>& row) { return std::string(row.param); });

// Install Chrome extension in the real tavlen, where Debian's Chromium is the user's Chrome: the address it copies is
// on the display's clipboard, which Tavlen owns, and Chromium pastes it from there. The launcher finds "chromium" on
// tavlen's PATH: a script of the test's that notes each start and starts Chromium as it has to run here (as root, so
// without the sandbox) in its default profile, in the test's home, where the launcher looks for a running one. A
// folder the desktop is asked to show goes to a stand-in that notes it, so that no file manager comes onto the desktop.
class HeadedInstallExtensionTest : public HeadedWindowsTest
{
protected:
    HeadedInstallExtensionTest()
    {
        const std::filesystem::path bin = m_home / "bin";
        std::filesystem::create_directories(bin);
        const char* chosen = std::getenv("TAVLEN_CHROMIUM");
        const std::string chromium = chosen && *chosen ? chosen : "/usr/lib/chromium/chromium";
        writeScript(bin / "chromium",
                    "#!/bin/sh\n"
                    "[ \"$(ps -o pgid= -p $$ | tr -d ' ')\" = \"$$\" ] || exec setsid \"$0\" \"$@\"\n"
                    "echo $$ >>'" +
                        m_chromiumStarts.string() + "'\nexec '" + chromium +
                        "' --no-sandbox --no-first-run --no-default-browser-check --password-store=basic "
                        "--disable-background-networking --disable-dev-shm-usage \"$@\" >>'" +
                        m_chromiumLog.string() + "' 2>&1\n");
        writeScript(bin / "xdg-open", "#!/bin/sh\necho \"$1\" >>'" + m_shownFolders.string() + "'\n");
        m_environment.insert(QStringLiteral("PATH"),
                             QString::fromStdString(bin.string()) + u':' + m_environment.value(QStringLiteral("PATH")));
        // Chromium outlives the launcher's start of it: it becomes this program's child, to be reaped at the end.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }

    void TearDown() override
    {
        stopChromium();
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        if (HasFailure()) {
            std::ifstream log(m_chromiumLog);
            std::cerr << "Chromium's log:\n" << log.rdbuf() << "\n";
        }
    }

    static void writeScript(const std::filesystem::path& path, const std::string& text)
    {
        std::ofstream(path) << text;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    static std::size_t linesOf(const std::filesystem::path& path)
    {
        std::ifstream file(path);
        std::size_t count = 0;
        for (std::string line; std::getline(file, line);) {
            ++count;
        }
        return count;
    }

    // Chromium's windows as the window manager lists them: id and title.
    std::vector<std::pair<QString, QString>> chromiumWindows()
    {
        std::vector<std::pair<QString, QString>> windows;
        // "<id> <desktop> <instance.class> <host> <title>"
        static const QRegularExpression line(QStringLiteral(R"(^(0x[0-9a-f]+)\s+\S+\s+(\S+)\s+\S+\s?(.*)$)"));
        for (const QString& each :
             run(QStringLiteral("wmctrl"), {QStringLiteral("-lx")}).value_or(QString()).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = line.match(each);
            if (match.hasMatch() && match.captured(2).contains(QStringLiteral("chromium"), Qt::CaseInsensitive)) {
                windows.emplace_back(match.captured(1), match.captured(3));
            }
        }
        return windows;
    }

    // Waits until Chromium shows one window with that title; false (with the windows last seen) when it never does.
    bool oneChromiumWindowTitled(const QStringList& titles,
                                 std::optional<QString>& id,
                                 std::string& seen,
                                 std::chrono::milliseconds bound = 60s)
    {
        return waitUntil(
            [&] {
                const auto windows = chromiumWindows();
                seen.clear();
                for (const auto& [each, itsTitle] : windows) {
                    seen += each.toStdString() + " \"" + itsTitle.toStdString() + "\" ";
                }
                id = windows.size() == 1 ? std::optional(windows[0].first) : std::nullopt;
                return windows.size() == 1 && titles.contains(windows[0].second);
            },
            bound);
    }

    // The Chrome connection popover, opened from the toolbar of the main window: its guidance, once it shows with
    // Install Chrome extension.
    std::optional<AccessibleApp::Node> openPopover(AccessibleApp& app, const QString& main)
    {
        if (!run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), main})) {
            ADD_FAILURE() << "the main window did not become active";
            return std::nullopt;
        }
        const auto mainNode = app.window(QStringLiteral("Tavlen"));
        const auto button =
            mainNode ? app.find(*mainNode, [&](const QString& path) { return app.name(path) == connectionButton; })
                     : std::nullopt;
        if (!button) {
            ADD_FAILURE() << "no Chrome connection button in the toolbar";
            return std::nullopt;
        }
        app.press(button->path);
        // What shows in the popover is reached from the focus it takes: the nearest of the focused object and its
        // ancestors that holds Install Chrome extension.
        std::optional<AccessibleApp::Node> popover;
        if (!waitUntil(
                [&] {
                    const auto focus = app.focused();
                    if (!focus) {
                        return false;
                    }
                    std::vector<QString> chain = focus->ancestors;
                    chain.push_back(focus->path);
                    for (auto at = chain.size(); at-- > 0;) {
                        const AccessibleApp::Node node{chain[at], {chain.begin(), chain.begin() + at}};
                        if (app.find(node, [&](const QString& path) { return app.name(path) == install; })) {
                            popover = node;
                            return true;
                        }
                    }
                    return false;
                },
                60s)) {
            ADD_FAILURE() << "the popover did not show Install Chrome extension";
        }
        return popover;
    }

    // The popover's guidance, as a screen reader reads it.
    QString guidanceOf(AccessibleApp& app, const AccessibleApp::Node& popover)
    {
        const auto label = app.find(popover, [&](const QString& path) {
            return app.role(path) == QStringLiteral("label") && app.name(path).endsWith(QStringLiteral("profile."));
        });
        return label ? app.name(label->path) : QString();
    }

    void pressInstall(AccessibleApp& app, const AccessibleApp::Node& popover)
    {
        const auto button = app.find(popover, [&](const QString& path) { return app.name(path) == install; });
        ASSERT_TRUE(button) << "no Install Chrome extension";
        app.press(button->path);
    }

    // In Chromium's window, what the clipboard holds pasted into the address bar, then Enter, opens the extensions
    // page; false (with Chromium's windows as last seen) when it does not. Pasted while the New Tab page moves on to
    // an address of its own, what was pasted can be lost, as a user would see it: pasted again.
    bool pasteOpensExtensionsPage(const QString& window, std::string& seen)
    {
        for (int attempt = 1; attempt <= 3; ++attempt) {
            if (!run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window})) {
                seen = "Chromium's window did not become active";
                return false;
            }
            for (const char* keys : {"ctrl+l", "ctrl+v", "Return"}) {
                if (!run(QStringLiteral("xdotool"),
                         {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QString::fromLatin1(keys)})) {
                    seen = std::string("xdotool did not press ") + keys;
                    return false;
                }
            }
            std::optional<QString> opened;
            if (oneChromiumWindowTitled({QStringLiteral("Extensions - Chromium")}, opened, seen, 20s)) {
                return opened == window;
            }
        }
        return false;
    }

    // Chromium's window made active as the user clicks it: Tavlen loses the focus, and the popover, which holds the
    // keyboard while it shows, closes.
    void activateChromium(AccessibleApp& app, const AccessibleApp::Node& popover, const QString& window)
    {
        ASSERT_TRUE(
            run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));
        ASSERT_TRUE(waitUntil([&] { return !app.isShown(popover.path); }, 60s)) << "the popover stayed open";
    }

    // Kills every Chromium the launcher started and reaps what they left.
    void stopChromium()
    {
        std::vector<pid_t> groups;
        std::ifstream file(m_chromiumStarts);
        for (pid_t group = 0; file >> group;) {
            groups.push_back(group);
            ::kill(-group, SIGKILL);
        }
        const bool gone = waitUntil(
            [&] {
                bool left = false;
                for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
                    const std::string name = entry.path().filename().string();
                    if (name.find_first_not_of("0123456789") != std::string::npos) {
                        continue;
                    }
                    std::ifstream stat(entry.path() / "stat");
                    std::string text((std::istreambuf_iterator<char>(stat)), {});
                    const auto end = text.rfind(')');
                    if (end == std::string::npos) {
                        continue;
                    }
                    std::istringstream fields(text.substr(end + 1));
                    char state = 0;
                    pid_t parent = 0;
                    pid_t group = 0;
                    fields >> state >> parent >> group;
                    if (std::find(groups.begin(), groups.end(), group) == groups.end()) {
                        continue;
                    }
                    left = true;
                    if (parent == ::getpid()) {
                        ::waitpid(std::stoi(name), nullptr, WNOHANG);
                    }
                }
                return !left;
            },
            60s);
        EXPECT_TRUE(gone) << "Chromium left processes behind";
    }

    const QString connectionButton = QStringLiteral("Chrome connection");
    const QString install = QStringLiteral("Install Chrome extension");
    const QString extensionFolder = QString::fromStdString((builtBundle / "Resources" / "extension").string());
    const std::filesystem::path m_chromiumStarts = m_home / "chromium-starts";
    const std::filesystem::path m_chromiumLog = m_home / "chromium.log";
    const std::filesystem::path m_shownFolders = m_home / "shown-folders";
};

// Pressed as a user would: Chromium opens on a New Tab (it opens no chrome:// address given to it), and what Tavlen
// copied, pasted into its address bar, opens the extensions page. The popover, opened again, still says where to
// paste, and a further press while that Chromium runs opens no other window.
TEST_F(HeadedInstallExtensionTest, ChromiumPastesTheAddressTavlenCopiedAndOpensItsExtensionsPage)
{
    startAccessibilityBus();
    ASSERT_FALSE(HasFatalFailure());
    startOnSmallScreen();
    ASSERT_FALSE(HasFatalFailure());
    std::optional<QString> main;
    ASSERT_TRUE(waitUntil([&] { return (main = window(QStringLiteral("Tavlen"))).has_value(); }, 60s))
        << "the main window did not show";
    AccessibleApp app;
    app.connect(m_bus.address(), m_pid);
    ASSERT_TRUE(waitUntil([&] { return app.join(); }, 60s)) << "tavlen is not on the accessibility bus";
    app.followFocus();

    auto popover = openPopover(app, *main);
    ASSERT_TRUE(popover);
    EXPECT_TRUE(guidanceOf(app, *popover).contains(QStringLiteral("choose Install Chrome extension to copy")))
        << guidanceOf(app, *popover).toStdString();
    pressInstall(app, *popover);
    ASSERT_FALSE(HasFatalFailure());
    std::optional<QString> chromium;
    std::string seen;
    // Chromium's New Tab moves on to a page of its own after it shows, "Untitled" while it loads and, on a busy
    // machine, for as long as the test looked.
    ASSERT_TRUE(oneChromiumWindowTitled(
        {QStringLiteral("New Tab - Chromium"), QStringLiteral("Untitled - Chromium")}, chromium, seen))
        << "Chromium's windows: " << seen;
    ASSERT_TRUE(waitUntil([&] { return linesOf(m_shownFolders) == 1; }, 60s)) << "the extension folder was not shown";
    EXPECT_EQ(firstLineOf(m_shownFolders), "file://" + extensionFolder.toStdString());

    activateChromium(app, *popover, *chromium);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(pasteOpensExtensionsPage(*chromium, seen)) << "Chromium's windows: " << seen;
    EXPECT_EQ(m_tavlen.state(), QProcess::Running);

    // Back in Tavlen, the popover opened again still says where to paste.
    popover = openPopover(app, *main);
    ASSERT_TRUE(popover);
    const QString paste =
        QStringLiteral("The address chrome://extensions was copied. In Chrome, in the profile you want to use, "
                       "paste it into the address bar and press Enter, turn on Developer mode, choose Load "
                       "unpacked and select the folder %1. When the extension appears here, choose Use this "
                       "profile.")
            .arg(extensionFolder);
    EXPECT_EQ(guidanceOf(app, *popover), paste);

    // Pressed again while that Chromium runs: the folder shows again, Chromium is not started again.
    pressInstall(app, *popover);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return linesOf(m_shownFolders) == 2; }, 60s)) << "the extension folder was not shown";
    EXPECT_EQ(linesOf(m_chromiumStarts), 1U);
    EXPECT_EQ(chromiumWindows().size(), 1U);

    // Other text copied in Chromium: the popover goes back to its first guidance.
    activateChromium(app, *popover, *chromium);
    ASSERT_FALSE(HasFatalFailure());
    key(QStringLiteral("ctrl+l"));
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("copied elsewhere")}));
    key(QStringLiteral("ctrl+a"));
    key(QStringLiteral("ctrl+c"));
    key(QStringLiteral("Escape"));
    popover = openPopover(app, *main);
    ASSERT_TRUE(popover);
    const QString first =
        QStringLiteral("Open Chrome. If needed, install the Tavlen extension in the profile you want to use: "
                       "choose Install Chrome extension to copy the address chrome://extensions, paste it "
                       "into Chrome's address bar and press Enter, turn on Developer mode, choose Load "
                       "unpacked and select the folder %1. When it appears here, choose Use this profile.")
            .arg(extensionFolder);
    EXPECT_TRUE(waitUntil([&] { return guidanceOf(app, *popover) == first; }, 60s))
        << guidanceOf(app, *popover).toStdString();
    // Whatever a further start would have opened has had time to show.
    EXPECT_EQ(linesOf(m_chromiumStarts), 1U);
    EXPECT_EQ(chromiumWindows().size(), 1U);

    terminate();
}

} // namespace
} // namespace tavlen::test
