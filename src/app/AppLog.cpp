/*
 * Defines the shell's log category with info as default threshold.
 */
#include "AppLog.h"

namespace tavlen {

Q_LOGGING_CATEGORY(appLog, "org.tavlen.Tavlen.App", QtInfoMsg)

} // namespace tavlen
