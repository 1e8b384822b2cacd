#include "FieldWheelGuard.h"

#include "ApplicationEventFilter.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QWidget>

namespace tavlen::ui {

namespace {

bool isWheelValueField(const QObject* object)
{
    if (qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object)) {
        return true;
    }
    return qobject_cast<const QAbstractSlider*>(object) && !qobject_cast<const QScrollBar*>(object);
}

class FieldWheelGuard final : public QObject
{
public:
    using QObject::QObject;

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
        case QEvent::Wheel:
            // Left ignored, a spontaneous wheel event goes on to the field's parents, up to the pane that scrolls. A
            // tab bar passes every turn on, focused or not: a user picks a tab with a click or the keyboard, and a
            // wheel held still over a page's head that scrolls away would otherwise meet its tabs and flip through.
            if (qobject_cast<QTabBar*>(watched) ||
                (isWheelValueField(watched) && !static_cast<QWidget*>(watched)->hasFocus())) {
                event->ignore();
                return true;
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void guardFieldsFromWheel()
{
    installApplicationEventFilter<FieldWheelGuard>();
}

} // namespace tavlen::ui
