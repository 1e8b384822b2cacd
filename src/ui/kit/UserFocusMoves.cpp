#include "UserFocusMoves.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

#include <utility>

namespace tavlen::ui {

bool isUsersTab(const QWidget* left)
{
    return !left || (left->isVisible() && left->isEnabled());
}

bool typesIntoWidget(const QKeyEvent& key)
{
    switch (key.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        return true;
    }
}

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
    case QEvent::KeyPress:
        if (event->spontaneous() && watched == m_clicked && typesIntoWidget(*static_cast<QKeyEvent*>(event))) {
            m_moved(std::exchange(m_clicked, nullptr), Move::byUser);
        }
        [[fallthrough]];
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
    if (now != m_clicked) {
        m_clicked = nullptr;
    }
    if (!now || now != std::exchange(m_entered, nullptr)) {
        return;
    }
    switch (m_reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        if (isUsersTab(old)) {
            m_moved(now, Move::byUser);
        }
        return;
    case Qt::ShortcutFocusReason:
        m_moved(now, Move::byUser);
        return;
    case Qt::MouseFocusReason:
        // Told once the user types into it: the page stays under the pointer.
        m_clicked = now;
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
