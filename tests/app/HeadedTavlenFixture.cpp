/*
 * Runs tavlen under Xvfb with a window manager and drives and reads its windows through xdotool,
 * xprop and xwininfo, whose printed text is parsed into numbers and Qt rectangles. The start steps
 * share m_environment, so what tavlen needs from it has to be set before startOnSmallScreen, while
 * panels come after it because they need the display and a valid work area. Since windows,
 * properties and settings change in other processes, state is polled with a 60 s bound instead of
 * being read once after a request. A failed ASSERT leaves only the method it stands in, so callers
 * check HasFatalFailure() before the next step.
 */
#include "HeadedTavlenFixture.h"

#include "BoundedWait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMargins>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace tavlen::test {

using namespace std::chrono_literals;

namespace {

// Gives back the whole line, prefix included. A file that cannot be opened and a file without such
// a line both give an empty string.
std::string firstLineMatching(const std::filesystem::path& path, std::string_view start)
{
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with(start)) {
            return line;
        }
    }
    return {};
}

} // namespace

// Runs before the QProcess members are destroyed, so each process is asked to end before
// QProcess's own destructor would kill it.
HeadedTavlenFixture::~HeadedTavlenFixture()
{
    end(m_bottomPanel);
    end(m_topPanel);
    end(m_accessibilityBus);
}

void HeadedTavlenFixture::end(QProcess& process)
{
    process.terminate();
    // For a process that was never started or has already ended, waitForFinished returns false at
    // once, and kill then has nothing to do. A test may therefore leave any of the panels or the
    // bus unused.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(30000);
    }
}

void HeadedTavlenFixture::startAccessibilityBus()
{
    m_accessibilityBus.setProcessEnvironment(m_environment);
    m_accessibilityBus.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                             {QStringLiteral("--launch-immediately")});
    ASSERT_TRUE(m_accessibilityBus.waitForStarted(30000)) << "no at-spi-bus-launcher";
    const QDBusConnection session =
        QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("tavlen-test-launcher"));
    // A started launcher is not enough: the service name appears on the session bus some time
    // later, and that is what clients look up.
    const bool offered = waitUntil(
        [&] { return session.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value(); }, 60s);
    // Comes before the assertion, which returns on failure, so that the connection's name is
    // released either way.
    QDBusConnection::disconnectFromBus(QStringLiteral("tavlen-test-launcher"));
    ASSERT_TRUE(offered) << "no accessibility bus";
    m_environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
}

void HeadedTavlenFixture::startOnSmallScreen(const Desktop& desktop)
{
    m_environment.insert(QStringLiteral("TAVLEN_SESSION_WM"), desktop.manager);
    if (desktop.embeddingTray) {
        // Qt uses the D-Bus tray wherever a watcher answers: a bus without the fixture's stand-in.
        m_bareBus = std::make_unique<PrivateBus>();
        // Only the environment changes here; m_bus keeps its own address. The new bus is held by
        // the fixture because it has to outlive this method.
        m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bareBus->address());
        m_environment.insert(QStringLiteral("TAVLEN_SESSION_TRAY"), QStringLiteral("xembed"));
    }
    // With 0 the variable stays unset. Qt counts 96 dpi as 100 %, so 144 gives 150 %.
    if (desktop.fontDpi > 0) {
        m_environment.insert(QStringLiteral("QT_FONT_DPI"), QString::number(desktop.fontDpi));
    }
    // addPanel's 1365, 767 and 768 follow from this screen size and have to change with it.
    startThroughXvfb({QStringLiteral("-s"), QStringLiteral("-screen 0 1366x768x24")},
                     {QStringLiteral(TAVLEN_SOURCE_DIR "/tests/app/desktop-session.sh")},
                     QStringList{desktop.program} + desktop.arguments,
                     QProcess::ForwardedChannels);
    ASSERT_FALSE(HasFatalFailure());
    // xprop prints "window id" only when the property holds a window. This is read once, not
    // polled, so the manager must have announced itself by the time startThroughXvfb returns.
    ASSERT_TRUE(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .value_or(QString())
                    .contains(QStringLiteral("window id")))
        << desktop.manager.toStdString() << " did not start";
    // The manager sets the work area a moment after it announces itself.
    ASSERT_TRUE(waitUntil([&] { return workArea().isValid(); }, 60s)) << "no work area";
}

// The bus comes first because it adds a variable tavlen has to start with. Each panel works out
// its expected area from the one before it: 0,0 1366x768 becomes 0,24 1366x744 and then 0,24
// 1366x720. The last call's failure is left for the caller to check.
void HeadedTavlenFixture::startBetweenTwoPanels(const Desktop& desktop)
{
    startAccessibilityBus();
    ASSERT_FALSE(HasFatalFailure());
    startOnSmallScreen(desktop);
    ASSERT_FALSE(HasFatalFailure());
    addPanel(m_topPanel, ScreenEdge::top, 24);
    ASSERT_FALSE(HasFatalFailure());
    addPanel(m_bottomPanel, ScreenEdge::bottom, 24);
}

std::vector<int> HeadedTavlenFixture::numbers(const QStringList& arguments)
{
    const QString text = run(QStringLiteral("xprop"), arguments).value_or(QString());
    std::vector<int> values;
    // Output such as "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 5" gives {1, 1, 20, 5}. Output
    // without an equals sign, as for a property that is not set, gives no numbers; a part that is
    // not a number becomes 0.
    const int equals = text.indexOf(QLatin1Char('='));
    if (equals < 0) {
        return values;
    }
    for (const QString& value : text.mid(equals + 1).split(QLatin1Char(','))) {
        values.push_back(value.trimmed().toInt());
    }
    return values;
}

QRect HeadedTavlenFixture::workArea()
{
    const std::vector<int> area = numbers({QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")});
    // The property holds four numbers for each virtual desktop, and the first desktop's are taken.
    // Otherwise the null QRect is invalid, which startOnSmallScreen waits on.
    return area.size() >= 4 ? QRect(area[0], area[1], area[2], area[3]) : QRect();
}

std::optional<QString> HeadedTavlenFixture::window(const QString& title)
{
    // The title is used as a regular expression, anchored so that "Tavlen" does not also find
    // "Tavlen Settings". Of several matches the first id is returned.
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

void HeadedTavlenFixture::key(const QString& keys)
{
    // No window is named, so the keys go to whichever has the focus; the caller has to activate
    // the right one first.
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys})) << keys.toStdString();
}

void HeadedTavlenFixture::clickOn(AccessibleApp& app,
                                  const QString& window,
                                  const AccessibleApp::Node& windowNode,
                                  const QString& path)
{
    const auto client = clientOf(window);
    const QRect extents = app.extents(windowNode.path);
    ASSERT_TRUE(client && extents.width() > 0) << "the window is not shown";
    // The width check above keeps this from dividing by zero. A client 1200 pixels wide that Qt
    // reports as 800 gives 1.5, so a middle 100,40 from the window's corner is clicked 150,60 from
    // the client's corner.
    const double scale = static_cast<double>(client->width()) / extents.width();
    const QPoint middle = app.extents(path).center() - extents.topLeft();
    const QPoint at = client->topLeft() + QPoint(qRound(middle.x() * scale), qRound(middle.y() * scale));
    ASSERT_TRUE(run(QStringLiteral("xdotool"),
                    {QStringLiteral("mousemove"),
                     QString::number(at.x()),
                     QString::number(at.y()),
                     QStringLiteral("click"),
                     QStringLiteral("1")}));
}

void HeadedTavlenFixture::addPanel(QProcess& panelProcess, ScreenEdge edge, int height)
{
    const bool top = edge == ScreenEdge::top;
    // A strut reserves its height from the screen's edge, beside what other panels reserve.
    QRect free = workArea();
    if (top) {
        free.setTop(std::max(free.top(), height));
    } else {
        // QRect's bottom is the last row inside it: on rows 0 to 767 a 60 px panel leaves 707 as
        // the last free row, a height of 708.
        free.setBottom(std::min(free.bottom(), 767 - height));
    }
    const QString name = top ? QStringLiteral("tavlen-top-panel") : QStringLiteral("tavlen-bottom-panel");
    // A copy, so that the display's variables reach the panel without being added to the shared
    // environment.
    auto environment = m_environment;
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("XAUTHORITY"), m_authority);
    panelProcess.setProcessEnvironment(environment);
    panelProcess.start(QStringLiteral("xmessage"),
                       {QStringLiteral("-name"),
                        name,
                        QStringLiteral("-geometry"),
                        QStringLiteral("1366x%1+0+%2").arg(height).arg(top ? 0 : 768 - height),
                        QStringLiteral("panel")});
    std::optional<QString> panel;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto found = run(
                QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--classname"), QLatin1Char('^') + name + QLatin1Char('$')});
            // Kept outside the lambda because the strut is set on this id below. An empty first
            // line counts as not found yet.
            panel = found ? std::optional(found->trimmed().split(QLatin1Char('\n')).value(0)) : std::nullopt;
            return panel && !panel->isEmpty();
        },
        60s));
    // _NET_WM_STRUT_PARTIAL: left, right, top, bottom, then the first and last pixel each one spans.
    const QString strut = top ? QStringLiteral("0, 0, %1, 0, 0, 0, 0, 0, 0, 1365, 0, 0").arg(height)
                              : QStringLiteral("0, 0, 0, %1, 0, 0, 0, 0, 0, 0, 0, 1365").arg(height);
    ASSERT_TRUE(run(QStringLiteral("xprop"),
                    {QStringLiteral("-id"),
                     *panel,
                     QStringLiteral("-f"),
                     QStringLiteral("_NET_WM_STRUT_PARTIAL"),
                     QStringLiteral("32c"),
                     QStringLiteral("-set"),
                     QStringLiteral("_NET_WM_STRUT_PARTIAL"),
                     strut}));
    // Compared exactly, so a manager that has reserved too much, or has not yet counted the other
    // panel, does not pass.
    ASSERT_TRUE(waitUntil([&] { return workArea() == free; }, 60s)) << "no room made for the panel";
}

std::optional<QRect> HeadedTavlenFixture::clientOf(const QString& id)
{
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).value_or(QString());
    const auto field = [&info](const char* name) {
        // The minus sign is allowed because a window may start left of or above the screen.
        const auto match = QRegularExpression(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
        return match.hasMatch() ? std::optional(match.captured(1).toInt()) : std::nullopt;
    };
    const auto x = field("Absolute upper-left X");
    const auto y = field("Absolute upper-left Y");
    const auto width = field("Width");
    const auto height = field("Height");
    // A window that exists but is not mapped, such as a minimised one, also counts as not shown.
    if (!x || !y || !width || !height || !info.contains(QStringLiteral("IsViewable"))) {
        return std::nullopt;
    }
    return QRect(*x, *y, *width, *height);
}

std::optional<QRect> HeadedTavlenFixture::frameOf(const QString& id)
{
    const std::vector<int> extents = numbers({QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    const auto client = clientOf(id);
    if (extents.size() != 4 || !client) {
        return std::nullopt;
    }
    // _NET_FRAME_EXTENTS: left, right, top, bottom.
    return client->marginsAdded(QMargins(extents[0], extents[2], extents[1], extents[3]));
}

bool HeadedTavlenFixture::framedInside(const QString& id, const QRect& area, std::optional<QRect>& frame)
{
    return waitUntil(
        [&] {
            // Written on every poll, so the caller can report the last frame after a timeout. One
            // reading inside the area is enough here, unlike in frameSettlesInside.
            frame = frameOf(id);
            return frame && area.contains(*frame);
        },
        60s);
}

bool HeadedTavlenFixture::frameSettlesInside(const QString& id, const QRect& area, std::optional<QRect>& frame)
{
    return waitUntil(
        [&] {
            frame = frameOf(id);
            if (!frame || !area.contains(*frame)) {
                return false;
            }
            // Called for the round trip to tavlen; its result is not used.
            trayMenu();
            const auto again = frameOf(id);
            const bool same = again == frame;
            // Stored before returning, so that the caller sees the newer reading even when the two
            // differ.
            frame = again;
            return same;
        },
        60s);
}

std::optional<QSize> HeadedTavlenFixture::sizeHint(const QString& id, const char* which)
{
    const QString hints = run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_NORMAL_HINTS")})
                              .value_or(QString());
    // which is the word xprop prints before "size:", "minimum" or "maximum"; "minimum size: 640 by
    // 480" gives 640x480.
    const auto match =
        QRegularExpression(QString::fromLatin1(which) + QStringLiteral(" size: (\\d+) by (\\d+)")).match(hints);
    return match.hasMatch() ? std::optional(QSize(match.captured(1).toInt(), match.captured(2).toInt())) : std::nullopt;
}

std::string HeadedTavlenFixture::describe(const std::optional<QRect>& frame)
{
    if (!frame) {
        return "not framed";
    }
    return std::to_string(frame->x()) + "," + std::to_string(frame->y()) + " " + std::to_string(frame->width()) + "x" +
           std::to_string(frame->height());
}

void HeadedTavlenFixture::createMonitor(const QString& name)
{
    key(QStringLiteral("ctrl+n"));
    // The name is typed into whatever has the focus, so the sheet has to be up first.
    ASSERT_TRUE(waitUntil([&] { return window(QStringLiteral("New monitor")).has_value(); }, 60s))
        << "the new monitor sheet did not show";
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("type"), name}));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return !window(QStringLiteral("New monitor")); }, 60s)) << "the sheet stayed";
}

void HeadedTavlenFixture::chooseSettingsPane(const QString& pane)
{
    // One key press moves on by one pane, so callers go through the panes in their order,
    // beginning with "general", for which nothing is pressed or checked.
    if (pane != QStringLiteral("general")) {
        key(QStringLiteral("ctrl+Tab"));
        ASSERT_TRUE(waitUntil([&] { return chosenSettingsPane() == pane; }, 60s))
            << "at " << chosenSettingsPane().toStdString();
    }
}

QString HeadedTavlenFixture::chosenSettingsPane()
{
    // The directory has to exist, as the iterator throws otherwise. The first Tavlen.ini found
    // decides the answer, which is empty if it lacks the key; chooseSettingsPane then simply polls
    // again.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_home / "config")) {
        if (entry.path().filename() == "Tavlen.ini") {
            const auto match =
                QRegularExpression(QStringLiteral("selectedSettingsPane=(\\w+)"))
                    .match(QString::fromStdString(firstLineMatching(entry.path(), "selectedSettingsPane=")));
            return match.captured(1);
        }
    }
    return {};
}

void HeadedTavlenFixture::pressAddModel(AccessibleApp& app)
{
    std::optional<AccessibleApp::Node> add;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Window and button are looked up afresh on each poll, as either may not be there yet.
            const auto settings = app.window(QStringLiteral("Tavlen Settings"));
            add = settings ? app.find(*settings,
                                      [&](const QString& path) {
                                          return app.role(path) == QStringLiteral("push button") &&
                                                 app.name(path) == QStringLiteral("Add model");
                                      })
                           : std::nullopt;
            return add && app.isEnabled(add->path);
        },
        60s))
        << "no enabled Add model in Settings";
    // Stands outside the polled lambda, which may run many times, and uses the node from the poll
    // that succeeded.
    app.press(add->path);
}

} // namespace tavlen::test
