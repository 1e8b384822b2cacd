#pragma once

#ifndef Q_MOC_RUN
#include "HistoryListState.h"
#include "HistoryRowOffsets.h"
#include "HistoryRowWidths.h"
#include "Uuid.h"
#endif

#include <QAbstractScrollArea>

#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tavlen {
class MonitorHistory;
} // namespace tavlen

namespace tavlen::ui {

class CheckRow;

// The scrolling list of a monitor's checks, newest first, with the footer that pages in older ones. Only the rows
// in view are shown: a row is made when its check first scrolls in, and one scrolled out is hidden and kept, a
// bounded number of them, to be shown again as it was; rows never measured count at an estimated height, so the
// list costs what its visible rows cost however many checks the model holds. The check at the top stays at the
// top when rows above it come, go or change height. Narrower than the least width of the widest row it has made
// (its fixed columns and its widest reading), the list keeps that width wherever it is scrolled and scrolls sideways
// as far as that row reaches. A row's control the user moves the focus to (Tab, a shortcut, typing after a click)
// brings the row into view. Home and End go to the list's top and foot, and a row's control with the focus hands it to
// the row they bring into view. The footer lies in the view wherever the list is scrolled sideways.
class HistoryCheckList : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // model must outlive the list.
    explicit HistoryCheckList(MonitorHistory& model, QWidget* parent = nullptr);
    ~HistoryCheckList() override;

    // The check whose row is at the top of the view; none before any row was shown.
    const std::optional<Uuid>& scrollID() const { return m_scrollID; }

    // The rows in view, top to bottom.
    std::vector<CheckRow*> rows() const;
    CheckRow* rowFor(const Uuid& checkID) const;

    HistoryFooter footerKind() const { return m_footerKind; }

    // The width the rows are laid out at: the view's, or the least width of the widest row made where that is more.
    int contentWidth() const;
    // How far below the scroll offset rows are made, measured and placed.
    int rowsReach() const;
    // Where the row of the check starts in the list's content; none for a check not listed.
    std::optional<std::int64_t> topOf(const Uuid& checkID) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handleChecksChanged();
    // Scrolls the row the widget lies in into view where it fits, and the widget itself in any case.
    void reveal(QWidget* focused);
    // The heights of the model's checks from first on, count of them: as measured, or the estimate.
    std::vector<int> heightsOf(std::size_t first, std::size_t count) const;
    const Uuid& idAt(int index) const;
    void refreshFooter();
    void scheduleLayout();
    void layoutRows();
    void layoutRowsAt(int width);
    void noteRowWidths();
    // Home and End: the list's top or foot, and the focus, where a row had it, on the row brought into view.
    void goToEnd(bool foot);
    // The list's top, or its foot as the rows measured on the way there place it.
    void scrollToEnd(bool foot);
    bool measureVisibleRows(int width);
    void placeRows(int width);
    void updateScrollBars(int width);
    void applyAnchor();
    void takeAnchorFromScroll();
    // The view's width, or the footer's least where that is more.
    int footerWidth() const;
    int footerHeight(int width) const;
    CheckRow* ensureRow(int index);
    // Hides a row that left the view and keeps it, dropping the one kept longest when too many are.
    void keepRow(const Uuid& checkID, CheckRow* row);
    void dropRow(CheckRow* row);

    struct Anchor
    {
        Uuid checkID;
        std::int64_t offset = 0; // of the view's top below the row's top
    };

    MonitorHistory& m_model;
    std::unordered_map<Uuid, int> m_measured; // row heights at m_measuredWidth
    int m_measuredWidth = -1;
    int m_estimate = 0;
    HistoryRowOffsets m_offsets;
    std::unordered_map<Uuid, CheckRow*> m_rows; // in view
    HistoryRowWidths m_rowWidths;

    struct Kept
    {
        CheckRow* row;
        std::uint64_t serial;
    };

    std::unordered_map<Uuid, Kept> m_kept;                  // hidden, out of view
    std::deque<std::pair<Uuid, std::uint64_t>> m_keptOrder; // oldest first; an entry whose serial differs is gone
    std::uint64_t m_keptSerial = 0;
    std::optional<Anchor> m_anchor;
    std::optional<Uuid> m_scrollID;
    QWidget* m_footer;
    HistoryFooter m_footerKind = HistoryFooter::none;
    bool m_layingOut = false;
    bool m_layoutPending = false;
    bool m_goingToFoot = false;
};

} // namespace tavlen::ui
