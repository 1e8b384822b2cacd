#pragma once

// moc cannot parse the C++20 standard headers that these pull in; it needs none of them.
#ifndef Q_MOC_RUN
#include "ChartAxisPainter.h"
#include "ChartNumberLaneMarks.h"
#include "ChartNumberLaneModel.h"
#include "ChartNumberMarkIndex.h"
#include "ChartSeries.h"
#include "ChartTimeScale.h"
#include "KeyedViewTask.h"
#endif

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QLabel;

namespace tavlen::ui {

// The number lane of a chart panel: lines with shaded areas for the segments, dots, grid and tick labels, a time
// axis, and the reading under the pointer marked with a rule, a disc, its value above the plot and its time in
// the header. The thinned drawing is computed off the main thread for each snapshot and width, once the lane has
// first been painted (a lane scrolled out of sight computes nothing). Its marks are drawn off the main thread too,
// into an image kept while the drawing, the hover's place on the lines, the size, the pixel ratio and the colour
// stay the same; the grid and the time axis's lines are kept in an image of their own. A hover repaints only where
// its rule, disc and labels were and are, copying those images there and drawing only the texts that reach in.
// When the marks' state changes, the last image is shown stretched to the plot until the new one is drawn, so no
// frame waits for the marks. A new snapshot takes a new lane, so the hovered reading starts empty.
class ChartNumberChart : public QWidget
{
    Q_OBJECT

public:
    explicit ChartNumberChart(std::shared_ptr<const ChartSeries> series, QWidget* parent = nullptr);

    const ChartSeries& series() const { return *m_series; }

    const std::optional<ChartReading>& hover() const { return m_hover; }

    // The bucket count of the thinning: the block's width less 70, 600 until measured.
    int bucketCount() const { return m_buckets; }

    // The last finished drawing; empty until the first one is done.
    const ChartNumberLaneDrawing& drawing() const { return *m_drawing; }

    bool isDrawing() const { return m_task.isRunning(); }

    // The image of the marks last drawn, with what it was drawn for; null until the first drawing is done.
    const ChartNumberMarksImage& marks() const { return m_marks; }

    // The marks as the lane stands now are in marks().
    bool hasCurrentMarks() const;

    // The drawing's segments as drawn: with the hovered reading put back on its line.
    const std::vector<ChartNumericSegment>& drawnSegments() const { return *m_drawnSegments; }

    // The marks of the drawn segments and dots, as accessibility tools walk them.
    const ChartNumberMarkIndex& markIndex() const;

    // Where a mark of the drawing lies, in the lane's coordinates.
    QPointF markPosition(const ChartNumberMark& mark) const;

    // The chart frame (the plot and its time axis) and the plot itself, in the lane's coordinates.
    QRectF chartFrame() const;
    QRectF plotRect() const;

    // The value labels of the series' numeric ticks, and the line each is written in: right-aligned in its box
    // before the plot, running on to the left where it is wider.
    const std::vector<QString>& tickLabels() const { return m_valueTickLabels; }

    QRectF tickLabelLine(std::size_t index) const;

    // The line of the sentence the lane writes over its plot where the range holds no number to draw; none where it
    // draws numbers.
    std::optional<QRectF> noNumbersLine() const;

    QSize sizeHint() const override;

    // The plot's height, from chartNumberLeastPlotHeight to chartNumberPlotHeight (the default); the lane's height
    // follows it.
    double plotHeight() const { return m_plotHeight; }

    void setPlotHeight(double height);

Q_SIGNALS:
    void hoverChanged();
    // A drawing was stored (tests and benchmarks wait for it).
    void drawingChanged();
    // An image of the marks was stored.
    void marksChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<void> draw(std::string key, std::stop_token stop);
    QCoro::Task<void> drawMarks(ChartNumberMarksKey key, std::stop_token stop);
    void requestDrawing();
    void pointerAt(QPointF point);
    void setHover(std::optional<ChartReading> hover);
    void placeHoverLabels();
    ChartTimeScale scale() const;
    ChartNumberLaneGeometry geometry() const;
    ChartNumberMarksKey marksKey(double pixelRatio) const;
    void placeDrawnSegments(bool drawingChanged);

    // The times of the drawn readings either side of a hovered reading put back on its line: only the marks between
    // them change with it.
    struct HoverLineSpan
    {
        std::int64_t from = 0;
        std::int64_t to = 0;
    };

    // Where marks drawn with the hovered reading on its line differ from those drawn without; empty without one.
    QRegion hoverLineRegion(const std::optional<HoverLineSpan>& span) const;
    // The grid and the time axis's lines at the lane's size, drawn again when it, the pixel ratio or the palette
    // changes: a repaint then copies them instead of dashing every line again.
    const QImage& gridImage(double pixelRatio);
    void paintLane(QPainter& painter, const QImage& grid, const QRectF& area);
    // Starts drawing the marks afresh when those shown were drawn for another state of the lane.
    void requestMarks(double pixelRatio);
    void paintMarks(QPainter& painter) const;
    void paintMarksStretched(QPainter& painter) const;
    // Where the hovered reading's disc is centred; none without a hovered number in the window.
    std::optional<QPointF> hoverPoint() const;
    // What the hover's rule and disc cover; empty without them.
    QRect hoverMarkRect() const;
    void paintHover(QPainter& painter, const QRectF& plot) const;
    void paintValueTicks(QPainter& painter, const QRectF& area) const;
    // The chart block below the header, which the sentence of no numbers is centred in.
    QRectF emptySentenceBlock() const;

    struct GridKey
    {
        QSize size;
        double pixelRatio = 0;
        qint64 palette = 0;

        friend bool operator==(const GridKey&, const GridKey&) = default;
    };

    std::shared_ptr<const ChartSeries> m_series;
    ChartTimeAxis m_timeAxis;
    GridKey m_gridKey;
    QImage m_grid;
    bool m_hasDrawableNumbers = false;
    double m_plotHeight = chartNumberPlotHeight;
    std::vector<QString> m_valueTickLabels; // of the series' numeric ticks
    std::optional<ChartReading> m_hover;
    int m_buckets = chartInitialBucketCount;
    // Shared with the drawing of its marks off the main thread.
    std::shared_ptr<const ChartNumberLaneDrawing> m_drawing = std::make_shared<ChartNumberLaneDrawing>();
    // The drawing's segments, or a copy with the hovered reading put back on its line; whether that changed one of
    // them.
    std::shared_ptr<const std::vector<ChartNumericSegment>> m_drawnSegments =
        std::make_shared<const std::vector<ChartNumericSegment>>();
    bool m_hoverOnThinnedLine = false;
    std::optional<HoverLineSpan> m_hoverLineSpan;            // of the drawn segments
    std::optional<HoverLineSpan> m_marksHoverSpan;           // of the marks shown
    mutable std::optional<ChartNumberMarkIndex> m_markIndex; // of m_drawnSegments, made when first asked for
    bool m_wantsDrawing = false;

    int m_drawingGeneration = 0; // drawings stored so far
    ChartNumberMarksImage m_marks;
    QLabel* m_timeLabel;
    QLabel* m_valueLabel;
    KeyedViewTask<std::string> m_task;
    KeyedViewTask<ChartNumberMarksKey> m_marksTask;
};

} // namespace tavlen::ui
