#pragma once

#include "Monitor.h"
#include "TimeSource.h"

#include <cstdint>
#include <functional>

class QString;
class QWidget;

namespace tavlen {
class MonitorWorkspace;
class StepsStore;
} // namespace tavlen

namespace tavlen::ui {

// What a detail tab's content is built from.
struct MonitorTabContext
{
    const Monitor& monitor;
    StepsStore& stepsStore;
    MonitorWorkspace& workspace;
    std::int64_t checksRevision;
    const TimeSource& time;
};

// A tab's content (owned by the tab view once shown) and how it hears of a new stored-checks revision (may be
// empty when it does not care).
struct MonitorTabContent
{
    QWidget* widget = nullptr;
    std::function<void(std::int64_t)> setChecksRevision;
};

using MonitorTabFactory = std::function<MonitorTabContent(const MonitorTabContext&)>;

// The builders of the Steps, History and Charts tabs; the detail view builds Schedule and Details itself.
struct MonitorTabViews
{
    MonitorTabFactory steps;
    MonitorTabFactory history;
    MonitorTabFactory charts;
    // The clock the tabs (the Schedule tab's preview among them) show times against: the wall clock, but for
    // pictures and tests that need the same times each run.
    const TimeSource* time = &systemTime();
};

// The application's tab views; openModelSettings brings up the settings window on its AI models pane (the Steps
// tab's "Manage AI models…").
MonitorTabViews standardMonitorTabViews(std::function<void()> openModelSettings = {});

// An empty page with an identifier: what a tab without a builder shows, and what tests give for tabs they do not
// look at.
MonitorTabContent placeholderTab(const QString& identifier);

} // namespace tavlen::ui
