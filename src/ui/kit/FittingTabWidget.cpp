#include "FittingTabWidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStyle>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QVariant>

#include <algorithm>

namespace tavlen::ui {

FittingTabWidget::FittingTabWidget(QWidget* parent)
    : QTabWidget(parent)
{
    tabBar()->setElideMode(Qt::ElideNone);
}

void FittingTabWidget::resizeEvent(QResizeEvent* event)
{
    QTabWidget::resizeEvent(event);
    fitTabs();
}

void FittingTabWidget::changeEvent(QEvent* event)
{
    QTabWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        fitTabs();
    }
}

void FittingTabWidget::tabInserted(int index)
{
    QTabWidget::tabInserted(index);
    fitTabs();
}

void FittingTabWidget::tabRemoved(int index)
{
    QTabWidget::tabRemoved(index);
    fitTabs();
}

// Each tab's width holds the room around its title once, so the room that makes them fit is the style's less an even
// share of what they lack; a quarter of the style's is the least, below which the bar shows its arrows after all.
void FittingTabWidget::fitTabs()
{
    QTabBar* bar = tabBar();
    const int count = bar->count();
    if (count == 0) {
        return;
    }
    QStyleOptionTab option;
    option.initFrom(bar);
    const int full = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, nullptr);
    const QVariant told = bar->property(tabTitleRoomProperty);
    const int current = told.isValid() ? told.toInt() : full;
    // The bar's size hint is its tabs' widths side by side.
    const int lacking = bar->sizeHint().width() + count * (full - current) - width();
    const int room = lacking > 0 ? std::max(full / 4, full - (lacking + count - 1) / count) : full;
    if (room == current) {
        return;
    }
    bar->setProperty(tabTitleRoomProperty, room < full ? QVariant(room) : QVariant());
    // The style now measures the bar's tabs otherwise: the event that tells a widget so has the bar measure and lay
    // them out again.
    QEvent styleChange(QEvent::StyleChange);
    QCoreApplication::sendEvent(bar, &styleChange);
}

} // namespace tavlen::ui
