#pragma once

#ifndef Q_MOC_RUN
#include "KeyedViewTask.h"
#include "MonitorCheck.h"
#endif

#include <QWidget>

#include <string>

class QLabel;
class QVBoxLayout;

namespace tavlen {
class MonitorHistory;
}

namespace tavlen::ui {

class CheckReadingsColumn;
class TavlenButton;

// One stored check in the history list: expand control, start, outcome with duration and the readings column;
// expanded, the delete line and the check's details. Every state it shows lives in the model, so a row can be
// dropped when it scrolls away and made again, or hidden and shown again: hidden, it follows the model's expanded
// check and deletions, and takes the readings that came meanwhile when it is shown. While shown it loads the
// check's readings.
class CheckRow : public QWidget
{
    Q_OBJECT

public:
    // model must outlive the row.
    CheckRow(MonitorCheck check, MonitorHistory& model, QWidget* parent = nullptr);

    const MonitorCheck& check() const { return m_check; }

    bool isExpanded() const { return m_expandedArea != nullptr; }

    // The button that expands and collapses the row: its first control.
    QWidget* expandControl() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeaderLine();
    QWidget* makeExpandedArea();
    void refreshExpanded();
    void refreshDeletion();
    void refreshReadings();
    void settleLayouts();

    MonitorCheck m_check;
    MonitorHistory& m_model;
    QVBoxLayout* m_column;
    TavlenButton* m_expand = nullptr;
    CheckReadingsColumn* m_readings = nullptr;
    QWidget* m_expandedArea = nullptr;
    QLabel* m_deletionError = nullptr;
    TavlenButton* m_delete = nullptr;
    bool m_readingsStale = false; // the model's readings changed while the row was hidden
    KeyedViewTask<std::string> m_readingsTask;
};

} // namespace tavlen::ui
