/*
 * Builds the contents of a monitor's Steps, History and Charts tabs. Each builder takes what it
 * needs from the context and returns a new view, along with a callback when the view wants to hear
 * of new check revisions. The charts and history views work on a model passed by reference, which
 * then becomes the view's child and is deleted with it.
 */
#include "MonitorTabViews.h"

#include "Accessibility.h"
#include "MonitorCharts.h"
#include "MonitorChartsView.h"
#include "MonitorHistory.h"
#include "MonitorHistoryView.h"
#include "MonitorWorkspace.h"
#include "StepsEditorView.h"
#include "StepsStore.h"

#include <QPointer>
#include <QWidget>

namespace tavlen::ui {

namespace {

MonitorTabContent chartsTab(const MonitorTabContext& context)
{
    const Uuid& id = context.monitor.id;
    auto* model = new MonitorCharts(
        id, context.stepsStore, context.workspace.chartPreset(id), context.workspace.chartPresetRecorder(id));
    auto* view = new MonitorChartsView(context.checksRevision, *model, nullptr, context.time);
    // A child of its view, the model outlives the view's own members, its load task among them.
    model->setParent(view);
    // The QPointer turns null when the view is destroyed, so a callback that is kept longer does
    // nothing.
    return {view, [view = QPointer(view)](std::int64_t revision) {
                if (view) {
                    view->setRevision(revision);
                }
            }};
}

MonitorTabContent stepsTab(const MonitorTabContext& context, const std::function<void()>& openModelSettings)
{
    MonitorWorkspace& workspace = context.workspace;
    // The callback is left empty, and calling an empty std::function throws, so callers have to
    // test it first.
    return {new StepsEditorView(
                context.monitor.id, context.stepsStore, &workspace, workspace.models().get(), openModelSettings),
            {}};
}

MonitorTabContent historyTab(const MonitorTabContext& context)
{
    auto* model = new MonitorHistory(context.monitor.id, context.stepsStore);
    auto* view = new MonitorHistoryView(context.checksRevision, *model);
    model->setParent(view); // as for the charts
    return {view, [view = QPointer(view)](std::int64_t revision) {
                if (view) {
                    view->setRevision(revision);
                }
            }};
}

} // namespace

MonitorTabContent placeholderTab(const QString& identifier)
{
    auto* widget = new QWidget;
    setIdentifier(widget, identifier);
    return {widget, {}};
}

MonitorTabViews standardMonitorTabViews(std::function<void()> openModelSettings)
{
    // The builders fill steps, history and charts by position. All three have the same type, so
    // swapping two would still compile. The clock keeps its default.
    return {[openModelSettings = std::move(openModelSettings)](const MonitorTabContext& context) {
                return stepsTab(context, openModelSettings);
            },
            historyTab,
            chartsTab};
}

} // namespace tavlen::ui
