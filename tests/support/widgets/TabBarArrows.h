#pragma once

class QTabBar;

namespace tavlen::test {

// Whether the tab bar shows its scroll arrows: some of its tabs lie out of sight behind them.
bool showsScrollArrows(const QTabBar& bar);

} // namespace tavlen::test
