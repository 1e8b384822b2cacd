#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace tavlen::ui {

// Tells of the focus moves the user makes, anywhere in the application: Tab and Shift+Tab, a shortcut, a click. A
// click is told once its button is up, so that what answers it does not move the widget away from under the pointer
// before the release. Focus that Qt or the program moves on its own is not told: into the page a tab change shows,
// away from a widget being hidden, to a field the program picks, back to where it was as a window or popup returns.
class UserFocusMoves final : public QObject
{
public:
    UserFocusMoves(std::function<void(QWidget*)> moved, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handleFocusChanged(QWidget* old, QWidget* now);

    std::function<void(QWidget*)> m_moved;
    // The widget the last focus-in went to and why, until the application tells what the focus moved from.
    QPointer<QWidget> m_entered;
    int m_reason = 0;
    QPointer<QWidget> m_clicked;
};

} // namespace tavlen::ui
