/*
 * Takes logind's inhibitor with one blocking D-Bus call and holds it as an open descriptor. That
 * descriptor is the only record of the state, so there is no separate flag to keep in step. A
 * failed enable leaves it closed, and the next attempt asks for the bus again. A missing bus or an
 * absent logind gives one general sentence, while the other failures name a D-Bus error.
 */
#include "SystemKeepAwakeService.h"

#include "SystemServiceError.h"
#include "SystemText.h"

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QLoggingCategory>

#include <fcntl.h>

namespace tavlen {

namespace {

Q_LOGGING_CATEGORY(keepAwakeLog, "org.tavlen.Tavlen.KeepAwake", QtInfoMsg)

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString logindManager = QStringLiteral("org.freedesktop.login1.Manager");

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The answers of a bus on which nothing owns logind's name and nothing can start it.
bool meansNoLogind(const QString& errorName)
{
    return errorName == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
           errorName == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
}

} // namespace

// The default is a function and not a connection, so the bus is first reached when setEnabled
// calls m_bus.
SystemKeepAwakeService::SystemKeepAwakeService(BusConnection bus)
    : m_bus(bus ? std::move(bus) : BusConnection([] { return QDBusConnection::systemBus(); }))
{}

void SystemKeepAwakeService::setEnabled(bool enabled)
{
    // This also keeps the inhibitor single: a second enable does not ask logind for another.
    if (enabled == m_inhibitor.isOpen()) {
        return;
    }
    if (!enabled) {
        // Closing our descriptor ends the inhibitor; logind notices on its own.
        m_inhibitor.reset();
        return;
    }
    QDBusConnection bus = m_bus();
    if (!bus.isConnected()) {
        qCWarning(keepAwakeLog) << "No system bus to reach logind:" << bus.lastError().name()
                                << bus.lastError().message();
        throw SystemServiceError(std::string(system_text::powerManagementUnavailable));
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(logindService, logindPath, logindManager, QStringLiteral("Inhibit"));
    // Inhibit takes its four strings by position: what, who, why and mode.
    call << QStringLiteral("idle") << fromUtf8(system_text::inhibitorWho) << fromUtf8(system_text::inhibitorWhy)
         << QStringLiteral("block");
    // Blocks the caller for up to 5000 ms; a timeout comes back as an error message and so fails
    // the type test below.
    const QDBusMessage reply = bus.call(call, QDBus::Block, static_cast<int>(callTimeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        if (meansNoLogind(reply.errorName())) {
            qCWarning(keepAwakeLog) << "logind is not on the system bus:" << reply.errorName() << reply.errorMessage();
            throw SystemServiceError(std::string(system_text::powerManagementUnavailable));
        }
        throw SystemServiceError(system_text::powerManagementError(reply.errorName().toStdString()));
    }
    // With no arguments in the reply, value(0) is an invalid QVariant that converts to an invalid
    // descriptor, so the check below covers that case too.
    const auto descriptor = reply.arguments().value(0).value<QDBusUnixFileDescriptor>();
    if (!descriptor.isValid()) {
        throw SystemServiceError(system_text::powerManagementError("org.freedesktop.DBus.Error.InvalidArgs"));
    }
    // The message's copy closes with it; ours is kept, close-on-exec so no child inherits the inhibitor.
    m_inhibitor.reset(::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0));
    // fcntl gives -1 when the process has no descriptor number left; the enable then fails like a
    // refused one.
    if (!m_inhibitor.isOpen()) {
        throw SystemServiceError(system_text::powerManagementError("org.freedesktop.DBus.Error.LimitsExceeded"));
    }
}

} // namespace tavlen
