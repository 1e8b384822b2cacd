#pragma once

#include "MonitorDetailTab.h"

#include <QString>

#include <vector>

namespace tavlen::ui {

// The tab shown for the remembered one: itself when present, else the first present tab. The remembered tab is
// left as it is, so it comes back once it is present again or another monitor that has it is selected.
MonitorDetailTab shownDetailTab(MonitorDetailTab remembered, const std::vector<MonitorDetailTab>& present);

QString detailTabLabel(MonitorDetailTab tab);

} // namespace tavlen::ui
