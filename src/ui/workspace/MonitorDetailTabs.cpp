/*
 * Picks the detail tab to show from those present and gives each tab its label, in functions that
 * keep no state.
 */
#include "MonitorDetailTabs.h"

#include "WorkspaceViewText.h"

#include <algorithm>

namespace tavlen::ui {

MonitorDetailTab shownDetailTab(MonitorDetailTab remembered, const std::vector<MonitorDetailTab>& present)
{
    // With no tabs at all the remembered one comes back, so a caller still has to check that it is
    // there. Remembering schedule with steps and history present gives steps.
    if (present.empty() || std::find(present.begin(), present.end(), remembered) != present.end()) {
        return remembered;
    }
    return present.front();
}

QString detailTabLabel(MonitorDetailTab tab)
{
    switch (tab) {
    case MonitorDetailTab::steps:
        return text::stepsTab;
    case MonitorDetailTab::schedule:
        return text::scheduleTab;
    case MonitorDetailTab::history:
        return text::historyTab;
    case MonitorDetailTab::charts:
        return text::chartsTab;
    case MonitorDetailTab::details:
        return text::detailsTab;
    }
    // Without a default case the compiler can warn about a tab that has no label.
    return {};
}

} // namespace tavlen::ui
