#pragma once

#ifndef Q_MOC_RUN
#include "ChartAxisPainter.h"
#include "ChartSeries.h"
#include "ChartTextLayout.h"
#include "KeyedViewTask.h"
#endif

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>
#include <stop_token>

namespace tavlen::ui {

class ChartTextHoverView;

// Draws the bars inside the plot: the hovered one raised and opaque, the others faint, and a gap in the window's
// colour between bars that touch. Stops early (leaving them partly drawn) once the token is stopped.
void paintChartTextBars(QPainter& painter,
                        const QRectF& plot,
                        const std::vector<ChartTextBlock>& blocks,
                        const std::optional<Uuid>& hoverID,
                        const QColor& accent,
                        const QColor& window,
                        std::stop_token stop = {});

// A bar's label as the lane paints it: the bar's text fitted inside it, the line it is written in, and the bar (raised
// where it is hovered) that the painting clips it to, in the lane's coordinates.
struct ChartTextLabel
{
    QString text;
    QRectF line;
    QRectF bar;
    bool hovered = false;
};

// The text lane of a chart panel: one bar per run of equal text, its text fitted inside, thin gaps between bars
// that touch, and the hovered bar raised with its times and text in a tooltip. A new snapshot takes a new lane.
class ChartTextChart : public QWidget
{
    Q_OBJECT

public:
    explicit ChartTextChart(std::shared_ptr<const ChartSeries> series, QWidget* parent = nullptr);

    const ChartSeries& series() const { return *m_series; }

    const std::optional<Uuid>& hoverID() const { return m_hoverID; }

    // Laid out for the lane's size: none until it was first sized.
    const std::vector<ChartTextBlock>& blocks();

    ChartTextHoverView* hoverView() const { return m_hoverView; }

    QRectF plotRect() const;

    // The labels of the bars as laid out for the lane's size: none for a bar too narrow for any of its text.
    std::vector<ChartTextLabel> labels();

    // The line of the sentence the lane writes where the range holds no text; none where it holds some.
    std::optional<QRectF> noTextsLine() const;

    // Whether the bars drawn off the main thread are those of the lane's size, pixel ratio and colours.
    bool hasCurrentBars() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void hoverIDChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // What an image of the bars without a hovered one is drawn for.
    struct BarsKey
    {
        QSize size;
        double pixelRatio = 0;
        QRgb accent = 0;
        QRgb window = 0;

        friend bool operator==(const BarsKey&, const BarsKey&) = default;
    };

    static QRectF plotRectOf(int width);
    BarsKey barsKey(double pixelRatio) const;
    void requestBars(double pixelRatio);
    QCoro::Task<void> drawBars(BarsKey key, std::stop_token stop);
    void layOut();
    void setHoverID(const std::optional<Uuid>& id);
    void paintLabels(QPainter& painter);

    std::shared_ptr<const ChartSeries> m_series;
    ChartTimeAxis m_timeAxis;
    // Shared with the hover layer; never null.
    std::shared_ptr<const std::vector<ChartTextBlock>> m_blocks = std::make_shared<const std::vector<ChartTextBlock>>();
    bool m_layoutPending = false; // sized since the blocks were laid out
    bool m_painted = false;
    std::optional<Uuid> m_hoverID;
    ChartTextHoverView* m_hoverView;
    // The bars without a hovered one, drawn off the main thread: a long lane has tens of thousands of them. Shown,
    // stretched when the lane's size changed, until the next one comes.
    QImage m_bars;
    BarsKey m_barsKey;
    KeyedViewTask<BarsKey> m_barsTask;
};

} // namespace tavlen::ui
