/*
 * Remembers the path of the object that last took the keyboard focus. The constructor subscribes
 * to the application's state changes and then asks the accessibility registry for focus events;
 * from then on the slot updates the path, which needs this thread's event loop to run.
 */
#include "AccessibleFocus.h"

#include <QStringList>

#include <utility>

namespace tavlen::test {

AccessibleFocus::AccessibleFocus(QDBusConnection bus, QString service)
    : m_bus(std::move(bus))
    , m_service(std::move(service))
{
    // The empty path matches signals from any object of the service. Subscribing before
    // registering keeps the first events from being missed.
    m_bus.connect(m_service,
                  QString(),
                  QStringLiteral("org.a11y.atspi.Event.Object"),
                  QStringLiteral("StateChanged"),
                  this,
                  SLOT(stateChanged(QDBusMessage)));
    QDBusMessage registration = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
                                                               QStringLiteral("/org/a11y/atspi/registry"),
                                                               QStringLiteral("org.a11y.atspi.Registry"),
                                                               QStringLiteral("RegisterEvent"));
    registration.setArguments({QStringLiteral("object:state-changed:focused"), QStringList(), QString()});
    m_bus.call(registration, QDBus::Block, 30000);
}

void AccessibleFocus::stateChanged(const QDBusMessage& message)
{
    // StateChanged(kind, detail1, detail2, value, properties): detail1 is 1 as the state is set.
    const QVariantList arguments = message.arguments();
    // A lost focus arrives with 0 and leaves the last path in place.
    if (arguments.value(0).toString() == QStringLiteral("focused") && arguments.value(1).toInt() == 1) {
        m_focused = message.path();
    }
}

} // namespace tavlen::test
