#pragma once

#include <QTabWidget>

namespace tavlen::ui {

// A tab widget whose tabs, where it is narrower than they would be, give up part of the room either side of their
// titles before any scrolls out of sight behind arrows: at large desktop fonts every title stays whole in a narrow
// window. The room is told to the style (KitStyle) through a property of the tab bar.
class FittingTabWidget : public QTabWidget
{
public:
    explicit FittingTabWidget(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    void fitTabs();
};

// The property of a tab bar that holds the room around each tab's title, in pixels, where it is less than the style's.
inline constexpr const char* tabTitleRoomProperty = "tavlenTabTitleRoom";

} // namespace tavlen::ui
