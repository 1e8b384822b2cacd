#include "ChartTextChart.h"

#include "Accessibility.h"
#include "Background.h"
#include "CancelledError.h"
#include "ChartAxisPainter.h"
#include "ChartEmptySentence.h"
#include "ChartTextChartAccessible.h"
#include "ChartTextHoverView.h"
#include "ChartsText.h"
#include "KitColors.h"
#include "QtText.h"
#include "TextStyles.h"
#include "WritableImage.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tavlen::ui {

namespace {

constexpr double chartHeight = 86;
constexpr double cornerRadius = 3;
constexpr double hoveredHeight = 28;
constexpr double hoveredRaise = 4;
constexpr double labelInset = 4;

QFont labelFont()
{
    return systemFont(12);
}

} // namespace

ChartTextChart::ChartTextChart(std::shared_ptr<const ChartSeries> series, QWidget* parent)
    : QWidget(parent)
    , m_series(std::move(series))
    , m_timeAxis(m_series->window)
    , m_hoverView(new ChartTextHoverView(this))
    , m_barsTask(this, [this](BarsKey key, std::stop_token stop) { return drawBars(key, std::move(stop)); })
{
    ChartTextChartAccessible::install();
    setFixedHeight(static_cast<int>(chartHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibility(this, toQString(m_series->title) + toQString(chartsText::textChartSuffix));
    // Laid out once it is sized: every widget is sized before it is shown, and a layout for the size it has now
    // would only be thrown away.
}

QRectF ChartTextChart::plotRect() const
{
    return plotRectOf(width());
}

QRectF ChartTextChart::plotRectOf(int width)
{
    return chartPlotRect(QRectF(chartLeadingInset, 0, std::max(width - chartLeadingInset, 0.0), chartHeight));
}

QSize ChartTextChart::sizeHint() const
{
    return {600, static_cast<int>(chartHeight)};
}

void ChartTextChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Until its first paint a lane is laid out there, once: a new tab shows its panels one after another, which sizes
    // a lane several times, and a year of texts takes milliseconds a layout ahead of the number lanes' drawings.
    m_layoutPending = true;
    if (m_painted) {
        layOut();
    }
}

void ChartTextChart::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    setHoverID(std::nullopt);
}

const std::vector<ChartTextBlock>& ChartTextChart::blocks()
{
    if (m_layoutPending) {
        layOut();
    }
    return *m_blocks;
}

void ChartTextChart::layOut()
{
    m_layoutPending = false;
    const QRectF plot = plotRect();
    m_blocks = std::make_shared<const std::vector<ChartTextBlock>>(
        makeChartTextBlocks(m_series->textIntervals, {m_series->window, plot.left(), plot.width()}, plot.center().y()));
    m_hoverView->setGeometry(rect());
    m_hoverView->setData(m_series, m_blocks, [this](const std::optional<Uuid>& id) { setHoverID(id); });
}

void ChartTextChart::setHoverID(const std::optional<Uuid>& id)
{
    if (m_hoverID == id) {
        return;
    }
    m_hoverID = id;
    update();
    Q_EMIT hoverIDChanged();
}

void ChartTextChart::paintEvent(QPaintEvent*)
{
    m_painted = true;
    if (m_layoutPending) {
        layOut();
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRect();
    paintChartTimeAxis(painter, palette(), {m_series->window, plot.left(), plot.width()}, plot, m_timeAxis.ticks());
    const double pixelRatio = painter.device()->devicePixelRatioF();
    requestBars(pixelRatio);
    painter.save();
    painter.setClipRect(plot);
    if (m_hoverID) {
        // A hover changes at once: its bars are drawn here rather than waited for.
        paintChartTextBars(
            painter, plot, *m_blocks, m_hoverID, accentColor(palette()), palette().color(QPalette::Window));
    } else if (!m_bars.isNull() && m_barsKey.size == size()) {
        painter.drawImage(QPointF(0, 0), m_bars);
    } else if (!m_bars.isNull()) {
        // Drawn for another size: its plot stretched onto this one until the image of this size comes.
        const QRectF drawn = plotRectOf(m_barsKey.size.width());
        const double ratio = m_bars.devicePixelRatio();
        painter.drawImage(plot, m_bars, QRectF(drawn.topLeft() * ratio, drawn.size() * ratio));
    }
    painter.restore();
    paintLabels(painter);
    if (m_series->textIntervals.empty()) {
        paintChartEmptySentence(painter, *this, toQString(chartsText::noTextReadings), rect());
    }
}

std::optional<QRectF> ChartTextChart::noTextsLine() const
{
    if (!m_series->textIntervals.empty()) {
        return std::nullopt;
    }
    return chartEmptySentenceLine(*this, toQString(chartsText::noTextReadings), rect());
}

ChartTextChart::BarsKey ChartTextChart::barsKey(double pixelRatio) const
{
    return {size(), pixelRatio, accentColor(palette()).rgba(), palette().color(QPalette::Window).rgba()};
}

bool ChartTextChart::hasCurrentBars() const
{
    return !m_layoutPending && (m_blocks->empty() || (!m_bars.isNull() && m_barsKey == barsKey(devicePixelRatioF())));
}

void ChartTextChart::requestBars(double pixelRatio)
{
    // One image at a time: while a window is dragged, sizes come faster than images. The paint that storing one
    // asks for starts the next when the lane changed meanwhile.
    const BarsKey key = barsKey(pixelRatio);
    if (!m_blocks->empty() && !m_barsTask.isRunning() && (m_bars.isNull() || m_barsKey != key)) {
        m_barsTask.setKey(key);
    }
}

QCoro::Task<void> ChartTextChart::drawBars(BarsKey key, std::stop_token stop)
{
    // The blocks point into the series' intervals: the job shares both, neither ever changes.
    auto job = [series = m_series, blocks = m_blocks, plot = plotRect(), key, stop] {
        QImage image = makeWritableImage(key.size * key.pixelRatio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(key.pixelRatio);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setClipRect(plot);
            paintChartTextBars(
                painter, plot, *blocks, std::nullopt, QColor::fromRgba(key.accent), QColor::fromRgba(key.window), stop);
        }
        if (stop.stop_requested()) {
            throw CancelledError();
        }
        return image;
    };
    // Built outside the co_await expression: g++ 12 destroys temporaries of that expression twice.
    auto work = runInBackground(std::move(job), stop);
    QImage image = co_await std::move(work);
    if (stop.stop_requested()) {
        co_return;
    }
    m_bars = std::move(image);
    m_barsKey = key;
    update();
}

void paintChartTextBars(QPainter& painter,
                        const QRectF& plot,
                        const std::vector<ChartTextBlock>& blocks,
                        const std::optional<Uuid>& hoverID,
                        const QColor& accent,
                        const QColor& window,
                        std::stop_token stop)
{
    constexpr std::size_t barsBetweenStopChecks = 4096;
    painter.setPen(Qt::NoPen);
    // A bar that is not open-ended fades from its colour to the same colour: its gradient gives that colour
    // wherever it lies, so one brush serves every such bar of a colour, set up once instead of once a bar.
    QBrush steady;
    QColor steadyColor;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i % barsBetweenStopChecks == 0 && stop.stop_requested()) {
            return;
        }
        const ChartTextBlock& block = blocks[i];
        const bool hovered = hoverID == block.interval->id;
        const QColor color = withOpacity(accent, hovered ? 1.0 : 0.35);
        QRectF bar = block.rect;
        if (hovered) {
            bar = QRectF(bar.left(), plot.center().y() - hoveredHeight / 2 - hoveredRaise, bar.width(), hoveredHeight);
        }
        if (block.interval->isOpenEnded) {
            QLinearGradient fill(bar.topLeft(), bar.topRight());
            fill.setColorAt(0, color);
            fill.setColorAt(1, withOpacity(color, 0));
            painter.setBrush(fill);
        } else {
            if (steady.style() == Qt::NoBrush || steadyColor != color) {
                QLinearGradient fill(bar.topLeft(), bar.topRight());
                fill.setColorAt(0, color);
                fill.setColorAt(1, color);
                steady = QBrush(fill);
                steadyColor = color;
            }
            painter.setBrush(steady);
        }
        painter.drawRoundedRect(bar, cornerRadius, cornerRadius);
    }
    painter.setBrush(window);
    for (const double x : chartTextSeparatorPositions(blocks)) {
        painter.drawRect(QRectF(x - 1, plot.center().y() - hoveredRaise - hoveredHeight / 2, 2, hoveredHeight));
    }
}

std::vector<ChartTextLabel> ChartTextChart::labels()
{
    const QFontMetricsF metrics(labelFont());
    const ChartTextMeasure measure = [&](const QString& text) { return metrics.horizontalAdvance(text); };
    std::vector<ChartTextLabel> labels;
    for (const ChartTextBlock& block : blocks()) {
        const bool hovered = m_hoverID == block.interval->id;
        const QRectF bar = hovered ? raisedChartTextRect(block.rect) : block.rect;
        if (bar.width() <= 2 * labelInset) {
            continue;
        }
        std::optional<QString> fitted =
            fittedChartLabel(chartTextLabelText(block.interval->text), bar.width() - 2 * labelInset, measure);
        if (!fitted) {
            continue;
        }
        // Centred on the bar's middle, its glyphs from the ascent down to the descent.
        const QRectF line(bar.left() + labelInset,
                          bar.center().y() - (metrics.ascent() + metrics.descent()) / 2,
                          measure(*fitted),
                          metrics.ascent() + metrics.descent());
        labels.push_back({std::move(*fitted), line, bar, hovered});
    }
    return labels;
}

void ChartTextChart::paintLabels(QPainter& painter)
{
    const QFont font = labelFont();
    const double ascent = QFontMetricsF(font).ascent();
    painter.setFont(font);
    for (const ChartTextLabel& label : labels()) {
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(label.bar, cornerRadius, cornerRadius);
        painter.setClipPath(clip);
        painter.setPen(label.hovered ? onAccentColor(palette()) : primaryColor(palette()));
        painter.drawText(QPointF(label.line.left(), label.line.top() + ascent), label.text);
        painter.restore();
    }
}

} // namespace tavlen::ui
