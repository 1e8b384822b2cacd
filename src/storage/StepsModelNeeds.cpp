/*
 * Splits the question whether a workflow's models are configured into one walk over the decoded
 * steps and a cheap later check: the first keeps the model IDs and the reason it stopped, the
 * second goes through them in the same order.
 */
#include "StepsModelNeeds.h"

#include "MonitorStoreError.h"

#include <variant>

namespace tavlen {

StepsModelNeeds StepsModelNeeds::of(const StepsDocument& document)
{
    StepsModelNeeds needs;
    for (const StepsDocument::Entry& entry : document.steps) {
        const auto* read = std::get_if<StepsDocument::Read>(&entry.content);
        if (read == nullptr) {
            continue;
        }
        if (!read->modelID) {
            needs.ending = Ending::readWithoutModel;
            break;
        }
        if (!read->timeoutSeconds || *read->timeoutSeconds < 1) {
            needs.ending = Ending::readWithoutTimeout;
            break;
        }
        needs.models.push_back(*read->modelID);
    }
    return needs;
}

bool StepsModelNeeds::areMet(const std::function<bool(const Uuid&)>& isConfigured) const
{
    for (const Uuid& model : models) {
        if (!isConfigured(model)) {
            return false;
        }
    }
    // Reached only when each collected model is configured, so a missing model earlier in the
    // steps gives false before a later damaged time-out can throw.
    switch (ending) {
    case Ending::none:
        return true;
    case Ending::readWithoutModel:
        return false;
    case Ending::readWithoutTimeout:
        throw MonitorStoreError::invalidStoredData();
    }
    return false;
}

} // namespace tavlen
