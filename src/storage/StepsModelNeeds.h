#pragma once

#include "StepsDocument.h"
#include "Uuid.h"

#include <functional>
#include <vector>

namespace tavlen {

// What a saved workflow asks of the configured models before it can run, taken from its document once so a
// caller that asks again (each scheduler pass) need not decode it again: the models its Read steps name, in step
// order, up to the first Read step that no configured model can make runnable.
struct StepsModelNeeds
{
    enum class Ending
    {
        none,
        readWithoutModel,   // the workflow cannot run until a model is chosen
        readWithoutTimeout, // damaged stored data
    };

    std::vector<Uuid> models;
    Ending ending = Ending::none;

    static StepsModelNeeds of(const StepsDocument& document);

    // Whether every Read step names a configured model, asking isConfigured of the models in order and stopping at
    // the first that is not. Throws MonitorStoreError::invalidStoredData when the walk reaches a Read step without a
    // positive time-out; what isConfigured throws passes on.
    bool areMet(const std::function<bool(const Uuid&)>& isConfigured) const;

    friend bool operator==(const StepsModelNeeds&, const StepsModelNeeds&) = default;
};

} // namespace tavlen
