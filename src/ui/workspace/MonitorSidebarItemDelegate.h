#pragma once

#include <QStyledItemDelegate>

namespace tavlen::ui {

// Draws behind a sidebar row only what its texts are coloured for: the list's own colour, or the selection where the
// list marks the row. The style's focus fill and hover tint are left out: Fusion lays a translucent pale blue over the
// focused row, which took white text on the selection below 4.5:1. The row with keyboard focus shows a ring instead.
class MonitorSidebarItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit MonitorSidebarItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace tavlen::ui
