#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

namespace tavlen::ui {

// Whether a focus move with Tab's or Shift+Tab's reason away from the widget was the user's: Qt gives the focus a new
// home with that reason when the focused widget is hidden (as the page of a tab another tab replaces) or disabled (as
// a button busy with what it was pressed for).
bool isUsersTab(const QWidget* left);

// Whether the key goes into the focused widget: no modifier alone, and not Tab, which moves the focus on.
bool typesIntoWidget(const QKeyEvent& key);

// Tells of the focus moves the user makes, anywhere in the application: Tab and Shift+Tab, a shortcut, a click. A
// click is told only once the user types into the widget it focused, as a web page brings a field into view: what
// answers it may then move the widget, and a click never moves what lies under the pointer (a double-click's second
// click lands where the first did). Focus that Qt or the program moves on its own is not told: into the page a tab
// change shows, away from a widget being hidden or disabled, back to where it was as a window or popup returns. A field
// the program picks is told only where the program gives it the focus in answer to the user, as the field a failed save
// names.
class UserFocusMoves final : public QObject
{
public:
    enum class Move
    {
        byUser,
        // The program's answer to what the user did.
        inAnswer,
    };

    UserFocusMoves(std::function<void(QWidget*, Move)> moved, QObject* parent);

    // The program answers what the user did by giving a widget the focus: the widget that has the focus now, and every
    // one the focus moves to until the user next presses a key or a button or turns the wheel, is told as moved in
    // answer. The answer may come later than this call (a pane focuses its field after it has scrolled).
    void expectAnswer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handleFocusChanged(QWidget* old, QWidget* now);

    std::function<void(QWidget*, Move)> m_moved;
    // The widget the last focus-in went to and why, until the application tells what the focus moved from.
    QPointer<QWidget> m_entered;
    int m_reason = 0;
    // The widget a click gave the focus to, until the user types into it or the focus moves on.
    QPointer<QWidget> m_clicked;
    bool m_expectsAnswer = false;
};

} // namespace tavlen::ui
