/*
 * Keeps Qt's window mark for keyboard focus true to the last input: the event filter clears it on
 * a mouse or touch press, and showsKeyboardFocus reads it from the widget's window.
 */
#include "KeyboardFocus.h"

#include "ApplicationEventFilter.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace tavlen::ui {

namespace {

class PointerClearsKeyboardFocus final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            // An application-wide filter also sees events sent to objects that are not widgets,
            // such as QWindow, for which the cast would be invalid.
            if (watched->isWidgetType()) {
                clearMark(static_cast<QWidget*>(watched)->window());
            }
            break;
        default:
            break;
        }
        // The base returns false, so the press still reaches its target.
        return QObject::eventFilter(watched, event);
    }

private:
    static void clearMark(QWidget* window)
    {
        // Without the mark no ring is showing, so ordinary clicks cause no repaint.
        if (!window->testAttribute(Qt::WA_KeyboardFocusChange)) {
            return;
        }
        window->setAttribute(Qt::WA_KeyboardFocusChange, false);
        // The focused control drops its ring now, not at its next repaint.
        if (QWidget* focused = window->focusWidget()) {
            focused->update();
        }
    }
};

} // namespace

bool showsKeyboardFocus(const QWidget* widget)
{
    return widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void followKeyboardFocusIndication()
{
    installApplicationEventFilter<PointerClearsKeyboardFocus>();
}

} // namespace tavlen::ui
