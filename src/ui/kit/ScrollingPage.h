#pragma once

#include <QScrollArea>

#include <functional>

namespace tavlen::ui {

class UserFocusMoves;

// What a widget shows of itself at most once `within` is wholly in sight: its rectangle in `within`, cut by every
// widget between them and by `within` (a scrolling pane shows only the part in its viewport).
QRect showablePart(const QWidget* widget, const QWidget* within);

// A head over a body that scroll up and down as one page where the viewport is too short for the head and a usable
// body (large desktop fonts on a small screen): the body is then as tall as the viewport, so a wheel over the head
// scrolls the head away and the body gets the whole height. Where the viewport has the room, the page is as tall as
// the viewport and nothing scrolls. Wheel turns the body's own panes leave unused scroll the page on. A widget of the
// page the user moves the focus to (Tab, a shortcut) is scrolled into sight, and so is one the program gives the focus
// to in answer to the user; one the user clicked comes into sight once they type into it, so that a click never
// moves what lies under the pointer. Focus that moves on its own, as into the page a tab change shows, leaves the
// page where it is. When the head grows or shrinks, the body keeps its place on the screen, as far as the page can
// scroll.
class ScrollingPage : public QScrollArea
{
public:
    ScrollingPage(QWidget* head, QWidget* body, QWidget* parent = nullptr);

    QWidget* head() const { return m_head; }

    QWidget* body() const { return m_body; }

    // The least height of the body that is worth using, its own tab bar or title included.
    void setLeastBodyHeight(std::function<int()> height);
    // The part of the head's height that comes and goes as the user works (a row of buttons shown while there are
    // edits): the body's room is counted without it, so that it does not turn the page into a scrolling one.
    void setPassingHeadHeight(std::function<int()> height);

    // Sizes the page again for what the head, the body's least height or the viewport now are.
    void updatePage();

    // The program is about to give a widget of the page the focus in answer to the user (the field a failed save
    // names): that widget comes into sight centred, as far as the page scrolls, so that what goes with it (its
    // message under it) shows too.
    void revealFocusInAnswer();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void bringIntoSight(QWidget* focused, bool centred);

    QWidget* m_head;
    QWidget* m_body;
    std::function<int()> m_leastBodyHeight;
    std::function<int()> m_passingHeadHeight;
    int m_headHeight = -1;
    UserFocusMoves* m_focusMoves;
};

} // namespace tavlen::ui
