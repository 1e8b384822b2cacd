#pragma once

#ifndef Q_MOC_RUN
#include "MonitorCheckUsage.h"
#endif

#include <QScrollArea>

#include <vector>

class QLabel;

namespace tavlen::ui {

// What a check's Read steps asked of the models: one row per entry (model, loading, requests, inference, input and
// output tokens) and a Total row, in a grid that scrolls sideways when narrow. Incomplete figures say so.
class CheckUsageGrid : public QScrollArea
{
    Q_OBJECT

public:
    explicit CheckUsageGrid(std::vector<MonitorCheckUsage::Entry> entries, QWidget* parent = nullptr);

    const std::vector<MonitorCheckUsage::Entry>& entries() const { return m_entries; }

    // Whether the headers of two words show one word a line, as they do where one line would not fit.
    bool headersWrapped() const { return m_headersWrapped; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitHeaders();
    void setHeadersWrapped(bool wrapped);

    std::vector<MonitorCheckUsage::Entry> m_entries;
    std::vector<QLabel*> m_headers;
    bool m_headersWrapped = false;
};

} // namespace tavlen::ui
