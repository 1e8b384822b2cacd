#include "UserFocusMoves.h"

#include <QApplication>
#include <QFocusEvent>
#include <QWidget>

#include <utility>

namespace tavlen::ui {

UserFocusMoves::UserFocusMoves(std::function<void(QWidget*)> moved, QObject* parent)
    : QObject(parent)
    , m_moved(std::move(moved))
{
    // Only a focus-in carries the reason; the application then tells what the focus left.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &UserFocusMoves::handleFocusChanged);
}

bool UserFocusMoves::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
        m_entered = static_cast<QWidget*>(watched);
        m_reason = static_cast<QFocusEvent*>(event)->reason();
    } else if (event->type() == QEvent::MouseButtonRelease && m_clicked) {
        m_moved(std::exchange(m_clicked, nullptr));
    }
    return QObject::eventFilter(watched, event);
}

void UserFocusMoves::handleFocusChanged(QWidget* old, QWidget* now)
{
    if (!now || now != std::exchange(m_entered, nullptr)) {
        return;
    }
    switch (m_reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        // Qt finds the focus a new home with Tab's reason when the focused widget is hidden, as the page of a tab
        // is when another tab is picked.
        if (!old || old->isVisible()) {
            m_moved(now);
        }
        return;
    case Qt::ShortcutFocusReason:
        m_moved(now);
        return;
    case Qt::MouseFocusReason:
        if (QGuiApplication::mouseButtons() == Qt::NoButton) {
            m_moved(now);
        } else {
            m_clicked = now;
        }
        return;
    default:
        return;
    }
}

} // namespace tavlen::ui
