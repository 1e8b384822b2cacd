/*
 * Builds the keeper's debug lines. traceKeeper reads the window's pixels and frame, has the
 * traceText overloads spell them out, and writes one line to the category that keeperTrace sets up
 * on its first call.
 */
#include "KeeperTrace.h"

#include "WindowPixels.h"

#include <QEvent>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace tavlen::ui {

const QLoggingCategory& keeperTrace()
{
    static QLoggingCategory category("org.tavlen.Tavlen.Keeper", QtInfoMsg);
    // Runs once, after the category is built, so the variable turns debug on even where the
    // logging rules left it off. A value that does not read as 1 leaves the rules' choice.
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
    // A 300 by 200 rectangle at 10,20 reads "10,20 300x200".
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

void traceKeeper(const QWidget& window, const QString& what, const std::optional<QRect>& asked, bool awaitingTheDesktop)
{
    // Leaves before the desktop is asked for pixels and frame; the check inside qCDebug would come
    // too late to spare that.
    if (!keeperTrace().isDebugEnabled()) {
        return;
    }
    const QScreen* screen = window.screen();
    const ScreenPixels pixels = screen ? pixelsOf(window, *screen, {}) : ScreenPixels{};
    const KnownFrame frame = knownFrameOf(window);
    // The texts go in through a single arg call, so a "%1" inside a window title is not taken for
    // a placeholder. An untitled window goes by its class name.
    qCDebug(keeperTrace).noquote()
        << QStringLiteral("%1: %2; at %3 in %4, frame %5%6, asked %7%8")
               .arg(window.windowTitle().isEmpty() ? QString::fromLatin1(window.metaObject()->className())
                                                   : window.windowTitle(),
                    what,
                    traceText(deviceGeometryOf(window, pixels)),
                    traceText(pixels.area),
                    frame.building ? QStringLiteral("being built") : traceText(frame.margins),
                    frame.told ? QString() : QStringLiteral(" (no frame news)"),
                    asked ? traceText(*asked) : QStringLiteral("nothing"),
                    awaitingTheDesktop ? QStringLiteral(", awaiting the desktop") : QString());
}

QString traceEventName(int type)
{
    // Any type without a case of its own reads "resized", not just QEvent::Resize.
    switch (type) {
    case QEvent::Show:
        return QStringLiteral("shown");
    case QEvent::Hide:
        return QStringLiteral("hidden");
    case QEvent::Move:
        return QStringLiteral("moved");
    default:
        return QStringLiteral("resized");
    }
}

} // namespace tavlen::ui
