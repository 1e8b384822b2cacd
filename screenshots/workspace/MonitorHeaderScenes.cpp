/*
 * Lays out the small parts of a monitor's header, and the form for a new monitor, as tables and
 * single views. The table scenes feed hand-made values to the same free functions and widgets that
 * turn a status, a schedule or a set of facts into a look, so no workspace or store is needed. The
 * editor scenes share one builder that fills a session first and then sets the view's state.
 * Widgets placed in a table are owned by it through their parent.
 */
#include "Icons.h"
#include "KitColors.h"
#include "MonitorControlsState.h"
#include "MonitorEditorSession.h"
#include "MonitorEditorView.h"
#include "MonitorProgressRing.h"
#include "MonitorScheduleIndicator.h"
#include "MonitorStatus.h"
#include "Scene.h"
#include "TavlenButton.h"
#include "TextStyles.h"

#include <QGridLayout>
#include <QLabel>

namespace tavlen::screenshots {
namespace {

using ui::MonitorStatus;

// Every status as the indicator draws it: symbol or ring, title and tooltip.
std::unique_ptr<QWidget> statusTable()
{
    auto table = std::make_unique<QWidget>();
    auto* grid = new QGridLayout(table.get());
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(12);
    // Pairs a status with its ring fraction. The fraction is used only where showsProgressRing
    // says the status has a ring, so it is 0 for the rest.
    const std::pair<MonitorStatus, double> rows[] = {
        {MonitorStatus::succeeded, 0},
        {MonitorStatus::failed, 0},
        {MonitorStatus::cancelled, 0},
        {MonitorStatus::notChecked, 0},
        {MonitorStatus::inProgress, 0.4},
        {MonitorStatus::stopping, 0.8},
        {MonitorStatus::savingResults, 1},
        {MonitorStatus::queued, 0},
        {MonitorStatus::storageFailed, 0},
        {MonitorStatus::statusUnavailable, 0},
        {MonitorStatus::modelRequired, 0},
    };
    int row = 0;
    for (const auto& [status, fraction] : rows) {
        // Step progress is passed for the running status alone. The other titles are made from the
        // status without it.
        const std::optional<StepsExecutionProgress> progress =
            status == MonitorStatus::inProgress ? std::optional(StepsExecutionProgress{2, 5, 2}) : std::nullopt;
        // Draws the symbol twice per row: 18 goes to column 0 with a 13 pixel icon, 32 to column 1
        // with a 28 pixel icon. The comparison with 20 tells the two sizes apart here and in the
        // column choice below.
        for (const double diameter : {18.0, 32.0}) {
            QWidget* symbol = nullptr;
            if (ui::showsProgressRing(status)) {
                // The callable returns a constant, so what the ring draws from it is the same in
                // each run.
                auto* ring = new ui::MonitorProgressRing(diameter, table.get(), [] { return 0.2; });
                ring->setFractionCompleted(fraction);
                symbol = ring;
            } else {
                auto* label = new QLabel(table.get());
                const int side = diameter > 20 ? 28 : 13;
                label->setPixmap(ui::kitIconPixmap(
                    ui::monitorStatusSymbol(status), ui::primaryColor(table->palette()), QSize(side, side), 2));
                symbol = label;
            }
            grid->addWidget(symbol, row, diameter > 20 ? 1 : 0, Qt::AlignCenter);
        }
        auto* title = new QLabel(ui::monitorStatusTitle(status, progress), table.get());
        title->setFont(ui::textStyleFont(ui::TextStyle::body));
        grid->addWidget(title, row, 2);
        ++row;
    }
    return table;
}

// A grid of two rows, schedule on above schedule off, with the sidebar size in the first column
// and the detail size in the second.
std::unique_ptr<QWidget> scheduleIndicators()
{
    auto table = std::make_unique<QWidget>();
    auto* grid = new QGridLayout(table.get());
    grid->setContentsMargins(16, 16, 16, 16);
    Monitor monitor;
    monitor.name = "Prices";
    // One monitor is reused, with its switch changed before the two indicators of that row are
    // made.
    for (const bool enabled : {true, false}) {
        monitor.schedule.preferences.scheduleEnabled = enabled;
        grid->addWidget(new ui::MonitorScheduleIndicator(
                            monitor, std::nullopt, ui::MonitorScheduleIndicator::Size::sidebar, table.get()),
                        enabled ? 0 : 1,
                        0);
        grid->addWidget(new ui::MonitorScheduleIndicator(
                            monitor, std::nullopt, ui::MonitorScheduleIndicator::Size::detail, table.get()),
                        enabled ? 0 : 1,
                        1);
    }
    return table;
}

// The new-monitor form with a given name. validate triggers a create attempt, busy shows the
// saving state, and error is the failure of an earlier save, if there is one.
std::unique_ptr<QWidget>
editor(const std::string& name, bool validate, bool busy, std::optional<MonitorStoreError> error)
{
    auto session = std::make_shared<MonitorEditorSession>();
    session->setName(name);
    session->setSaveError(std::move(error));
    // The actions are left default-constructed, as these pictures need no handlers.
    auto view = std::make_unique<ui::MonitorEditorView>(session, ui::MonitorEditorView::Actions{});
    view->setCanSave(true);
    view->setBusy(busy);
    // Comes after the name, error and busy state are set, since create() acts on the view as it
    // stands. The one scene that asks for this passes a name of a single space.
    if (validate) {
        view->create();
    }
    return view;
}

// The header's buttons in each state, as the controls derive them.
std::unique_ptr<QWidget> controlStates()
{
    auto table = std::make_unique<QWidget>();
    auto* grid = new QGridLayout(table.get());
    grid->setContentsMargins(16, 16, 16, 16);
    // Turns a derived look into a real button. Title, symbol, busy and enabled state all come from
    // the look, so the picture follows the rules of the look functions and adds none of its own.
    const auto button = [&](const ui::ControlButtonLook& look) {
        auto* widget = new ui::TavlenButton(
            look.title, {ui::TavlenButtonStyle::Variant::standard, ui::TavlenButtonStyle::Size::regular}, table.get());
        widget->setSymbolName(look.symbol);
        widget->setBusy(look.busy);
        widget->setEnabled(look.enabled);
        return widget;
    };
    // Default facts, the base case. The sets below start from the same defaults and change only
    // the fields that make up their state.
    ui::MonitorControlsFacts ready;
    ui::MonitorControlsFacts blocked;
    blocked.unavailableReason = "Save monitor changes before running.";
    blocked.hasUnsavedChanges = true;
    blocked.canSave = true;
    blocked.canDiscard = true;
    ui::MonitorControlsFacts running;
    running.isRunning = true;
    ui::MonitorControlsFacts stopping;
    stopping.isStopping = true;
    ui::MonitorControlsFacts savingResults;
    savingResults.isSavingResults = true;
    ui::MonitorControlsFacts saving;
    saving.isSaving = true;
    ui::MonitorControlsFacts discarding;
    discarding.isDiscarding = true;
    int row = 0;
    for (const auto& facts : {ready, blocked, running, stopping, savingResults, saving, discarding}) {
        grid->addWidget(button(ui::checkButtonLook(facts)), row, 0);
        // Discard and Save appear only for facts that count as having edits. Other rows leave
        // columns 1 and 2 empty, and the row number still advances, so the Check buttons stay in
        // one column.
        if (facts.hasEdits()) {
            grid->addWidget(button(ui::discardButtonLook(facts)), row, 1);
            grid->addWidget(button(ui::saveButtonLook(facts)), row, 2);
        }
        ++row;
    }
    return table;
}

const SceneRegistrar monitorControls{QStringLiteral("workspace-monitor-controls"), controlStates};
const SceneRegistrar statuses{QStringLiteral("workspace-monitor-status"), statusTable};
const SceneRegistrar eyes{QStringLiteral("workspace-schedule-indicator"), scheduleIndicators};
const SceneRegistrar editorEmpty{QStringLiteral("workspace-new-monitor-empty"),
                                 [] { return editor("", false, false, std::nullopt); }};
// A blank but not empty name, together with validation, in contrast to the untouched empty form
// above.
const SceneRegistrar editorInvalid{QStringLiteral("workspace-new-monitor-invalid"),
                                   [] { return editor(" ", true, false, std::nullopt); }};
const SceneRegistrar editorSaving{QStringLiteral("workspace-new-monitor-saving"),
                                  [] { return editor("Prices", false, true, std::nullopt); }};
const SceneRegistrar editorFailed{QStringLiteral("workspace-new-monitor-storage-error"),
                                  [] { return editor("Prices", false, false, MonitorStoreError::storage()); }};

} // namespace
} // namespace tavlen::screenshots
