#pragma once

#include <QLoggingCategory>

namespace tavlen {

// The log of the application shell, "org.tavlen.Tavlen.App" (debug off unless enabled by QT_LOGGING_RULES).
Q_DECLARE_LOGGING_CATEGORY(appLog)

} // namespace tavlen
