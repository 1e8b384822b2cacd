#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

namespace tavlen::test {

// Where the keyboard focus went in an application on an accessibility bus, as a screen reader follows it: a popup
// is no child of its application there, so a reader reaches what shows in it only from the focus events it sends.
// Asks the bus's registry for those events, which the application sends only once someone listens.
class AccessibleFocus : public QObject
{
    Q_OBJECT

public:
    AccessibleFocus(QDBusConnection bus, QString service);

    // The object that last took the focus (its path); empty before any did.
    QString focused() const { return m_focused; }

private Q_SLOTS:
    void stateChanged(const QDBusMessage& message);

private:
    QDBusConnection m_bus;
    QString m_service;
    QString m_focused;
};

} // namespace tavlen::test
