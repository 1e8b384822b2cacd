#include "FieldWheelGuard.h"

#include "ApplicationEventFilter.h"
#include "UserFocusMoves.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QWidget>

#include <utility>

namespace tavlen::ui {

namespace {

bool isWheelValueField(const QObject* object)
{
    if (qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object)) {
        return true;
    }
    return qobject_cast<const QAbstractSlider*>(object) && !qobject_cast<const QScrollBar*>(object);
}

class FieldWheelGuard;

// The application's guard, once it is made.
QPointer<FieldWheelGuard> theGuard;

class FieldWheelGuard final : public QObject
{
public:
    explicit FieldWheelGuard(QObject* parent)
        : QObject(parent)
    {
        theGuard = this;
        // Only a focus-in carries the reason; the application then tells what the focus left.
        connect(qApp, &QApplication::focusChanged, this, &FieldWheelGuard::handleFocusChanged);
    }

    bool isChosen(const QWidget* field) const { return field && m_chosen == field; }

    void setChosen(QWidget* field) { m_chosen = field; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
            if (isWheelValueField(watched)) {
                auto* field = static_cast<QWidget*>(watched);
                if (field->focusPolicy() == Qt::WheelFocus) {
                    field->setFocusPolicy(Qt::StrongFocus);
                }
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (watched->isWidgetType()) {
                noteClick(static_cast<QWidget*>(watched));
            }
            break;
        case QEvent::KeyPress:
            if (event->spontaneous() && watched->isWidgetType()) {
                noteKey(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
            }
            break;
        case QEvent::FocusIn:
            if (watched->isWidgetType()) {
                m_entered = static_cast<QWidget*>(watched);
                m_reason = static_cast<QFocusEvent*>(event)->reason();
            }
            break;
        case QEvent::Wheel:
            // Left ignored, a spontaneous wheel event goes on to the field's parents, up to the pane that scrolls. A
            // tab bar passes every turn on, focused or not: a user picks a tab with a click or the keyboard, and a
            // wheel held still over a page's head that scrolls away would otherwise meet its tabs and flip through.
            if (qobject_cast<QTabBar*>(watched) ||
                (isWheelValueField(watched) && !chosenByUser(static_cast<QWidget*>(watched)))) {
                event->ignore();
                return true;
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool chosenByUser(const QWidget* field) const
    {
        return field->hasFocus() && m_chosen && m_chosen == QApplication::focusWidget();
    }

    // A click on a field that held the focus already brings no focus-in, nor does the focus coming back from the
    // list a click opened on a combo box, yet the user chose the field all the same. Qt gives a click its focus before
    // the press is delivered, so the focus is then where the click put it. The press may reach a part of the field,
    // as the text of a spin box.
    void noteClick(const QWidget* clicked)
    {
        QWidget* focused = QApplication::focusWidget();
        for (const QWidget* at = clicked; at && focused; at = at->isWindow() ? nullptr : at->parentWidget()) {
            if (isWheelValueField(at)) {
                if (at->hasFocus() || at->isAncestorOf(focused)) {
                    m_chosen = focused;
                }
                return;
            }
        }
    }

    // A key typed into the focused field is the user's choice of it as much as a click: a user who changed it with
    // the keyboard after the focus came to it on its own goes on with the wheel. A modifier alone chooses nothing.
    void noteKey(QWidget* receiver, const QKeyEvent* event)
    {
        if (isWheelValueField(receiver) && receiver->hasFocus() && typesIntoWidget(*event)) {
            m_chosen = receiver;
        }
    }

    void handleFocusChanged(QWidget* old, QWidget* now)
    {
        if (!now || now != std::exchange(m_entered, nullptr)) {
            return;
        }
        switch (m_reason) {
        case Qt::MouseFocusReason:
        case Qt::ShortcutFocusReason:
            m_chosen = now;
            return;
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
            m_chosen = isUsersTab(old) ? now : nullptr;
            return;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            // Back where it was as a window or popup returns: the user's choice if it was before.
            return;
        default:
            // The list a combo box opens takes the focus from the field, which gets it back as the list closes: the
            // user's choice stays with the field meanwhile.
            if (old && old == m_chosen && now->window()->windowType() == Qt::Popup) {
                return;
            }
            // The program's own move, as into the page a tab change shows.
            m_chosen = nullptr;
            return;
        }
    }

    // The widget the last focus-in went to and why, until the application tells what the focus moved from.
    QPointer<QWidget> m_entered;
    int m_reason = 0;
    // The widget the user last gave the focus to with a click, Tab or a shortcut, or clicked or typed into while it
    // held the focus.
    QPointer<QWidget> m_chosen;
};

} // namespace

void guardFieldsFromWheel()
{
    installApplicationEventFilter<FieldWheelGuard>();
}

bool isChosenForWheel(const QWidget* field)
{
    return theGuard && theGuard->isChosen(field);
}

void giveFocusBack(QWidget* field, bool chosen)
{
    field->setFocus(Qt::OtherFocusReason);
    // After the focus-in, which counts as the program's own move.
    if (theGuard && (chosen || theGuard->isChosen(field))) {
        theGuard->setChosen(chosen ? field : nullptr);
    }
}

} // namespace tavlen::ui
