#include "KeeperTrace.h"

#include <QMargins>
#include <QRect>

namespace tavlen::ui {

const QLoggingCategory& keeperTrace()
{
    static QLoggingCategory category("org.tavlen.Tavlen.Keeper", QtInfoMsg);
    static const bool asked = [] {
        if (qEnvironmentVariableIntValue("TAVLEN_KEEPER_TRACE") == 1) {
            category.setEnabled(QtDebugMsg, true);
        }
        return true;
    }();
    Q_UNUSED(asked)
    return category;
}

QString traceText(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

QString traceText(const QMargins& margins)
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(margins.left())
        .arg(margins.top())
        .arg(margins.right())
        .arg(margins.bottom());
}

QString traceText(const std::optional<QMargins>& margins)
{
    return margins ? traceText(*margins) : QStringLiteral("unknown");
}

} // namespace tavlen::ui
