#pragma once

#include <QLoggingCategory>
#include <QString>

#include <optional>

class QMargins;
class QRect;
class QWidget;

namespace tavlen::ui {

// The window keeper's trace, "org.tavlen.Tavlen.Keeper": each event of a kept window with the free area, what the
// desktop tells of the frame, what Tavlen asked for and what the keeper did. Off unless TAVLEN_KEEPER_TRACE=1 (or
// QT_LOGGING_RULES turns its debug on); it reads the desktop's frame once more for each line.
const QLoggingCategory& keeperTrace();

// A rectangle as the trace writes it: x,y wxh.
QString traceText(const QRect& rect);
QString traceText(const QMargins& margins);
QString traceText(const std::optional<QMargins>& margins);

// One line of the trace for a kept window: what happened, with where the window is, the area, what the desktop tells
// of the frame and what Tavlen last asked for, in device pixels, and whether the keeper still awaits the desktop's
// place for the window just shown.
void traceKeeper(const QWidget& window,
                 const QString& what,
                 const std::optional<QRect>& asked,
                 bool awaitingTheDesktop);

// A window's show, hide, move or resize event as the trace names it.
QString traceEventName(int type);

} // namespace tavlen::ui
