/*
 * Reads and operates another process's windows through blocking AT-SPI calls over D-Bus. The order
 * of calls matters: connect gets the accessibility bus's address from the session bus, join finds
 * the process's unique name there, and the later calls are addressed to that name. Searches begin
 * at a window or another known node and walk down through children and collect, while focused
 * walks up through parentOf, since a popup is not reached from above. Objects are passed around as
 * paths and nothing read from them is cached, so each query asks the application anew.
 */
#include "AccessibleApp.h"

#include "AccessibleFocus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>

#include <algorithm>

namespace tavlen::test {

// Out of line, where AccessibleFocus is complete, as the focus it may follow is held by a unique_ptr.
AccessibleApp::AccessibleApp() = default;

// The focus follower shares the connection, so it goes before the connection is closed by its
// name.
AccessibleApp::~AccessibleApp()
{
    m_focus.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("tavlen-test-accessibility"));
}

// The session bus is needed just for the one question, so its connection is closed as soon as the
// reply is in. When no address comes back, m_bus stays unconnected and join returns false.
void AccessibleApp::connect(const QString& sessionBus, int pid)
{
    m_pid = pid;
    const QDBusConnection session = QDBusConnection::connectToBus(sessionBus, QStringLiteral("tavlen-test-session"));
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

bool AccessibleApp::join()
{
    if (!m_bus.isConnected()) {
        return false;
    }
    for (const QString& name : m_bus.interface()->registeredServiceNames().value()) {
        // Unique names begin with a colon, as in ":1.7"; well-known names are skipped, as they are
        // aliases of such a connection. The process id then tells which connection is the
        // application's.
        if (name.startsWith(QLatin1Char(':')) &&
            static_cast<int>(m_bus.interface()->servicePid(name).value()) == m_pid) {
            m_service = name;
            return true;
        }
    }
    return false;
}

// Call it after join: an empty service name would let the subscription match signals from any
// sender.
void AccessibleApp::followFocus()
{
    m_focus = std::make_unique<AccessibleFocus>(m_bus, m_service);
}

std::optional<AccessibleApp::Node> AccessibleApp::focused()
{
    if (!m_focus || m_focus->focused().isEmpty()) {
        return std::nullopt;
    }
    Node node{m_focus->focused(), {}};
    // Climbs from the parent up to the root, which is left out, and inserts each path in front, so
    // the outermost comes first. For a button in a panel in a window, the ancestors become the
    // window, then the panel, the same order collect gives when it starts from that window. An
    // empty path, from a parent that cannot be read, ends the climb early.
    for (QString at = parentOf(node.path); !at.isEmpty() && at != QStringLiteral("/org/a11y/atspi/accessible/root");
         at = parentOf(at)) {
        node.ancestors.insert(node.ancestors.begin(), at);
    }
    return node;
}

std::optional<AccessibleApp::Node> AccessibleApp::window(const QString& title)
{
    // Top-level windows are the root's direct children, so no deeper search is needed; of several
    // with the same title the first shown one is taken.
    for (const QString& path : children(QStringLiteral("/org/a11y/atspi/accessible/root"))) {
        if (name(path) == title && isShown(path)) {
            return Node{path, {}};
        }
    }
    return std::nullopt;
}

std::optional<AccessibleApp::Node> AccessibleApp::find(const Node& from,
                                                       const std::function<bool(const QString& path)>& accepts)
{
    std::vector<Node> found;
    collect(from, accepts, found, true);
    return found.empty() ? std::nullopt : std::optional(found.front());
}

std::vector<AccessibleApp::Node> AccessibleApp::findAll(const Node& from,
                                                        const std::function<bool(const QString& path)>& accepts)
{
    std::vector<Node> found;
    collect(from, accepts, found, false);
    return found;
}

QString AccessibleApp::name(const QString& path)
{
    return property(path, "org.a11y.atspi.Accessible", "Name").toString();
}

QString AccessibleApp::description(const QString& path)
{
    return property(path, "org.a11y.atspi.Accessible", "Description").toString();
}

int AccessibleApp::childCount(const QString& path)
{
    return property(path, "org.a11y.atspi.Accessible", "ChildCount").toInt();
}

QString AccessibleApp::role(const QString& path)
{
    const QDBusMessage reply = call(path, "org.a11y.atspi.Accessible", "GetRoleName");
    return reply.arguments().value(0).toString();
}

QRect AccessibleApp::extents(const QString& path)
{
    // The coordinate type must go out as an unsigned number to match the method's signature; zero
    // asks for screen coordinates.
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

// Both states are needed: an object can be visible in itself while an ancestor keeps it from
// showing.
bool AccessibleApp::isShown(const QString& path)
{
    constexpr unsigned visible = 30; // ATSPI_STATE_VISIBLE
    constexpr unsigned showing = 25; // ATSPI_STATE_SHOWING
    return hasStates(path, {visible, showing});
}

bool AccessibleApp::isEnabled(const QString& path)
{
    constexpr unsigned enabled = 8; // ATSPI_STATE_ENABLED
    return hasStates(path, {enabled});
}

// The property of the Value interface to read, such as the "CurrentValue" that setValue writes.
// Gives 0 when it cannot be read.
double AccessibleApp::value(const QString& path, const char* which)
{
    return property(path, "org.a11y.atspi.Value", which).toDouble();
}

void AccessibleApp::setValue(const QString& path, double value)
{
    // Set expects its third argument as a D-Bus variant, so the number is wrapped; a bare double
    // would give the call another signature.
    call(path,
         "org.freedesktop.DBus.Properties",
         "Set",
         {QStringLiteral("org.a11y.atspi.Value"),
          QStringLiteral("CurrentValue"),
          QVariant::fromValue(QDBusVariant(value))});
}

void AccessibleApp::press(const QString& path)
{
    call(path, "org.a11y.atspi.Action", "DoAction", {QVariant::fromValue(0)});
}

// Waits in place for the reply, for at most 10 seconds. A failure comes back as an error message,
// so callers that unpack structures check the reply's type first.
QDBusMessage
AccessibleApp::call(const QString& path, const char* interface, const char* method, const QVariantList& arguments)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(m_service, path, QString::fromLatin1(interface), QString::fromLatin1(method));
    message.setArguments(arguments);
    return m_bus.call(message, QDBus::Block, 10000);
}

QVariant AccessibleApp::property(const QString& path, const char* interface, const char* name)
{
    const QDBusMessage reply = call(
        path, "org.freedesktop.DBus.Properties", "Get", {QString::fromLatin1(interface), QString::fromLatin1(name)});
    // Get returns the value inside a variant, which is unwrapped here. An error reply holds no
    // such variant and yields an invalid QVariant, which the readers turn into an empty string or
    // 0.
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

bool AccessibleApp::hasStates(const QString& path, std::initializer_list<unsigned> states)
{
    const QDBusMessage reply = call(path, "org.a11y.atspi.Accessible", "GetState");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    QList<unsigned> words;
    const QVariant value = reply.arguments().at(0);
    // The array arrives either still marshalled or already as a list, depending on whether its
    // type is known to Qt D-Bus.
    if (value.canConvert<QDBusArgument>()) {
        value.value<QDBusArgument>() >> words;
    } else {
        words = value.value<QList<unsigned>>();
    }
    // The states are a bit set split into 32-bit words, lowest first. State 25 is bit 25 of word
    // 0, and a state 40 would be bit 8 of word 1. A state beyond the words received counts as not
    // set.
    return std::all_of(states.begin(), states.end(), [&words](unsigned state) {
        return words.size() > static_cast<qsizetype>(state / 32) && (words[state / 32] >> (state % 32)) & 1U;
    });
}

std::vector<QString> AccessibleApp::children(const QString& path)
{
    std::vector<QString> paths;
    const QDBusMessage reply = call(path, "org.a11y.atspi.Accessible", "GetChildren");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return paths;
    }
    // Each element is a pair of service name and object path. Both must be read to keep the
    // structure in step, but just the path is kept, as calls go to m_service.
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

QString AccessibleApp::parentOf(const QString& path)
{
    const QVariant parent = property(path, "org.a11y.atspi.Accessible", "Parent");
    // A failed read gives an invalid variant, hence an empty path, which ends the climb in
    // focused.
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

// Walks depth first and tests a node before its children; the starting node itself is not tested.
// A child that is not shown is skipped with everything below it. With first set, true means a
// match was found and ends the walk at each level, so found gains one entry. Without it the walk
// goes on, also below accepted nodes, and the result is false.
bool AccessibleApp::collect(const Node& node,
                            const std::function<bool(const QString& path)>& accepts,
                            std::vector<Node>& found,
                            bool first)
{
    // The children share one list, their parent's ancestors plus the parent: from a window W, a
    // button in its panel P gets W, P.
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

} // namespace tavlen::test
