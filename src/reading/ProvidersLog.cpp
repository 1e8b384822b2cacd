/*
 * Defines the providers' log category, with info as its default threshold.
 */
#include "ProvidersLog.h"

namespace tavlen {

Q_LOGGING_CATEGORY(providersLog, "org.tavlen.Tavlen.Providers", QtInfoMsg)

} // namespace tavlen
