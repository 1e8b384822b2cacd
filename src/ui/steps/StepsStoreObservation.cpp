/*
 * Joins the change signals of the store's state, its check results and the browser behind its
 * gate's capture service into one callback, which gets no word of which source fired.
 */
#include "StepsStoreObservation.h"

#include "StepsBrowser.h"
#include "StepsScreenshotCapturing.h"
#include "StepsStore.h"

namespace tavlen::ui {

// Every connection holds its own copy of the callback and ends when the context is destroyed.
// Nothing is merged: an operation that changes two of these properties calls it twice, and
// observing twice with one context doubles each call.
void observeStepsRunState(StepsStore& store, QObject* context, std::function<void()> changed)
{
    const StepsStoreState& state = store.state();
    QObject::connect(&state, &StepsStoreState::operationIDChanged, context, changed);
    QObject::connect(&state, &StepsStoreState::activeMonitorIDChanged, context, changed);
    QObject::connect(&state, &StepsStoreState::activeOriginChanged, context, changed);
    QObject::connect(&state, &StepsStoreState::deletingMonitorsChanged, context, changed);
    QObject::connect(&state, &StepsStoreState::isNavigatingChanged, context, changed);
    QObject::connect(&state, &StepsStoreState::modelsChanged, context, changed);
    QObject::connect(&state, &StepsStoreState::testRefusalChanged, context, changed);
    QObject::connect(&store.results(), &MonitorCheckStore::storingResultsChanged, context, changed);
    QObject::connect(&store.results(), &MonitorCheckStore::pendingResultsChanged, context, changed);
    // Chrome connecting, going or changing its status changes why an Open page step cannot run.
    QObject::connect(
        &store.gate().captureService().browser().changes(), &StepsBrowserChanges::changed, context, changed);
}

} // namespace tavlen::ui
