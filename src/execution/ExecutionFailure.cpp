/*
 * Turns what a step threw into the failure to store, by throwing it again and matching its type.
 */
#include "ExecutionFailure.h"

#include "CancelledError.h"
#include "ExecutionLog.h"
#include "ExecutionText.h"
#include "OpenAIFailure.h"
#include "ProviderFailure.h"

#include <stdexcept>

namespace tavlen {

MonitorCheckFailure cancelledFailure()
{
    return MonitorCheckFailure(execution_code::cancelled, execution_text::cancelled);
}

MonitorCheckFailure checkFailureOf(const std::exception_ptr& error)
{
    try {
        // The pointer must hold an exception: rethrowing a null one is undefined.
        std::rethrow_exception(error);
    } catch (const CancelledError&) {
        // Work stopped on Tavlen's side; a session that Chrome ended fails with what happened there instead.
        return cancelledFailure();
    } catch (const ProviderFailure& failure) {
        return MonitorCheckFailure(failure.code(), failure.what());
    } catch (const OpenAIFailure& failure) {
        return MonitorCheckFailure(failure.code(), failure.what());
    } catch (const std::exception& failure) {
        // Handlers are tried in order, so this one stays below the specific ones; above them it
        // would take any that derive from std::exception and lose their codes.
        return MonitorCheckFailure(execution_code::executionFailed, failure.what());
    } catch (...) {
        // A thrown int, for example, has no what() to store.
        qCWarning(executionLog) << "A step failed with an error of unknown type";
        return MonitorCheckFailure(execution_code::executionFailed, execution_text::unknownFailure);
    }
}

} // namespace tavlen
