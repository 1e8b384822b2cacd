#pragma once

#include <QLoggingCategory>
#include <QString>

#include <optional>

class QMargins;
class QRect;

namespace tavlen::ui {

// The window keeper's trace, "org.tavlen.Tavlen.Keeper": each event of a kept window with the free area, what the
// desktop tells of the frame, what Tavlen asked for and what the keeper did. Off unless TAVLEN_KEEPER_TRACE=1 (or
// QT_LOGGING_RULES turns its debug on); it reads the desktop's frame once more for each line.
const QLoggingCategory& keeperTrace();

// A rectangle as the trace writes it: x,y wxh.
QString traceText(const QRect& rect);
QString traceText(const QMargins& margins);
QString traceText(const std::optional<QMargins>& margins);

} // namespace tavlen::ui
