#include "UserFocusMoves.h"

#include <QApplication>
#include <QFocusEvent>
#include <QWidget>

#include <utility>

namespace tavlen::ui {

UserFocusMoves::UserFocusMoves(std::function<void(QWidget*, Move)> moved, QObject* parent)
    : QObject(parent)
    , m_moved(std::move(moved))
{
    // Only a focus-in carries the reason; the application then tells what the focus left.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &UserFocusMoves::handleFocusChanged);
}

void UserFocusMoves::expectAnswer()
{
    m_expectsAnswer = true;
    if (QWidget* focused = QApplication::focusWidget()) {
        m_moved(focused, Move::inAnswer);
    }
}

bool UserFocusMoves::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched->isWidgetType()) {
            m_entered = static_cast<QWidget*>(watched);
            m_reason = static_cast<QFocusEvent*>(event)->reason();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_clicked) {
            m_moved(std::exchange(m_clicked, nullptr), Move::byUser);
        }
        break;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        // The user acts again: what the program moves from now on is no longer its answer. A key that triggers a
        // shortcut reaches no widget, so a save asked for with Ctrl+S is answered after this.
        if (event->spontaneous()) {
            m_expectsAnswer = false;
        }
        break;
    default:
        break;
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
            m_moved(now, Move::byUser);
        }
        return;
    case Qt::ShortcutFocusReason:
        m_moved(now, Move::byUser);
        return;
    case Qt::MouseFocusReason:
        if (QGuiApplication::mouseButtons() == Qt::NoButton) {
            m_moved(now, Move::byUser);
        } else {
            m_clicked = now;
        }
        return;
    default:
        // The program's own move, told only as its answer to the user. A click or a key of the user has the reason
        // of its own above: Qt focuses what is clicked before the filter sees the press that ends the answer.
        if (m_expectsAnswer) {
            m_moved(now, Move::inAnswer);
        }
        return;
    }
}

} // namespace tavlen::ui
