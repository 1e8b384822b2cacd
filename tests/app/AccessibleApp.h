#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QRect>
#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace tavlen::test {

class AccessibleFocus;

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

    AccessibleApp();
    ~AccessibleApp();
    AccessibleApp(const AccessibleApp&) = delete;
    AccessibleApp& operator=(const AccessibleApp&) = delete;

    // Connects to the accessibility bus the session bus offers, to read that process's windows once it is on it.
    void connect(const QString& sessionBus, int pid);

    // Finds tavlen's connection on the bus; false while it has not joined.
    bool join();

    // Follows the keyboard focus from now on; once tavlen has joined.
    void followFocus();

    // The object that last took the focus, with its ancestors as their parents give them (a popup's parent is the
    // widget it belongs to); none before any took it.
    std::optional<Node> focused();

    // The shown top-level window of that title.
    std::optional<Node> window(const QString& title);

    // The first shown node under `from` (depth first, in the order of the children) that the test accepts.
    std::optional<Node> find(const Node& from, const std::function<bool(const QString& path)>& accepts);

    // Every shown node under `from` that the test accepts.
    std::vector<Node> findAll(const Node& from, const std::function<bool(const QString& path)>& accepts);

    QString name(const QString& path);
    // What a screen reader says after the name: a disabled button's reason, for one.
    QString description(const QString& path);
    int childCount(const QString& path);
    QString role(const QString& path);

    // Where the object is on the screen, as its toolkit lays it out (not cut by what holds it).
    QRect extents(const QString& path);

    // Shown: not hidden, nor inside something hidden (a tab not chosen).
    bool isShown(const QString& path);

    // Enabled: a press or a key reaches it.
    bool isEnabled(const QString& path);

    double value(const QString& path, const char* which);

    // Moves a slider (a scroll bar) as a screen reader does.
    void setValue(const QString& path, double value);

    // The object's first action: a button's press, a tab's choice.
    void press(const QString& path);

private:
    QDBusMessage
    call(const QString& path, const char* interface, const char* method, const QVariantList& arguments = {});
    QVariant property(const QString& path, const char* interface, const char* name);
    // Whether the object has every one of the states (AT-SPI's numbers).
    bool hasStates(const QString& path, std::initializer_list<unsigned> states);
    std::vector<QString> children(const QString& path);
    QString parentOf(const QString& path);
    bool collect(const Node& node,
                 const std::function<bool(const QString& path)>& accepts,
                 std::vector<Node>& found,
                 bool first);

    int m_pid = 0;
    QDBusConnection m_bus{QString()};
    QString m_service;
    std::unique_ptr<AccessibleFocus> m_focus;
};

} // namespace tavlen::test
