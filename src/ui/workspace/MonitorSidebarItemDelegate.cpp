#include "MonitorSidebarItemDelegate.h"

#include "KeyboardFocus.h"
#include "KitColors.h"

#include <QPainter>

namespace tavlen::ui {

namespace {

constexpr double ringWidth = 2;
constexpr double ringRadius = 4;

// The ring stands out (3:1) from what it lies on: the selection's text colour on the selection, which reads on it by
// 4.5:1, and the focus ring colour on the list.
QColor ringColor(const QStyleOptionViewItem& option)
{
    if (option.state & QStyle::State_Selected) {
        const QPalette::ColorGroup group =
            (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
        return option.palette.color(group, QPalette::HighlightedText);
    }
    return focusRingColor(option.palette);
}

} // namespace

MonitorSidebarItemDelegate::MonitorSidebarItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
    followKeyboardFocusIndication();
}

void MonitorSidebarItemDelegate::paint(QPainter* painter,
                                       const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    QStyleOptionViewItem plain(option);
    plain.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    QStyledItemDelegate::paint(painter, plain, index);
    if (!(option.state & QStyle::State_HasFocus) || !option.widget || !showsKeyboardFocus(option.widget)) {
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(ringColor(option), ringWidth));
    painter->setBrush(Qt::NoBrush);
    const double inset = ringWidth;
    painter->drawRoundedRect(QRectF(option.rect).adjusted(inset, inset, -inset, -inset), ringRadius, ringRadius);
    painter->restore();
}

} // namespace tavlen::ui
