#include "ChartNumberChart.h"

#include "Accessibility.h"
#include "Background.h"
#include "CancelledError.h"
#include "ChartAxisPainter.h"
#include "ChartEmptySentence.h"
#include "ChartNumberChartAccessible.h"
#include "ChartsText.h"
#include "Formatting.h"
#include "KitColors.h"
#include "QtText.h"
#include "TextStyles.h"
#include "UniformDigits.h"
#include "WritableImage.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavlen::ui {

namespace {

int laneHeight(double plotHeight)
{
    return static_cast<int>(
        std::ceil(chartNumberHeaderHeight + chartNumberHeaderSpacing + chartNumberTopInset + plotHeight));
}

constexpr double hoverDiscDiameter = 14;

std::vector<QString> valueTickLabels(const ChartSeries& series)
{
    std::vector<QString> labels;
    for (const double tick : series.numericTicks) {
        labels.push_back(formatCompactNumber(tick));
    }
    return labels;
}

} // namespace

ChartNumberChart::ChartNumberChart(std::shared_ptr<const ChartSeries> series, QWidget* parent)
    : QWidget(parent)
    , m_series(std::move(series))
    , m_timeAxis(m_series->window)
    , m_hasDrawableNumbers(hasDrawableNumbers(*m_series))
    , m_valueTickLabels(valueTickLabels(*m_series))
    , m_timeLabel(new QLabel(this))
    , m_valueLabel(new QLabel(this))
    , m_task(this, [this](std::string key, std::stop_token stop) { return draw(std::move(key), std::move(stop)); })
    , m_marksTask(this, [this](ChartNumberMarksKey key, std::stop_token stop) {
        return drawMarks(std::move(key), std::move(stop));
    })
{
    ChartNumberChartAccessible::install();
    setMouseTracking(true);
    setFixedHeight(laneHeight(m_plotHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibility(this, toQString(m_series->title) + toQString(chartsText::numericChartSuffix));

    m_timeLabel->setObjectName(QStringLiteral("chart-hover-time"));
    m_timeLabel->setFont(withUniformDigits(systemFont(14, QFont::Medium)));
    m_timeLabel->setAlignment(Qt::AlignCenter);
    m_timeLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_valueLabel->setObjectName(QStringLiteral("chart-hover-value"));
    m_valueLabel->setFont(withUniformDigits(systemFont(15, QFont::DemiBold)));
    m_valueLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_valueLabel->hide();
    changeEvent(nullptr);
}

void ChartNumberChart::requestDrawing()
{
    // One drawing at a time: while a window is dragged, sizes come faster than drawings, and each one started would
    // run on, superseded, beside the next. The size reached by the time one is stored is drawn next.
    if (m_wantsDrawing && !m_task.isRunning()) {
        m_task.setKey(numberLaneDrawingKey(m_series->snapshotID, m_buckets));
    }
}

QRectF ChartNumberChart::chartFrame() const
{
    const double top = chartNumberHeaderHeight + chartNumberHeaderSpacing + chartNumberTopInset;
    return {chartLeadingInset, top, std::max(width() - chartLeadingInset, 0.0), m_plotHeight};
}

QRectF ChartNumberChart::plotRect() const
{
    return chartPlotRect(chartFrame());
}

QSize ChartNumberChart::sizeHint() const
{
    return {600, laneHeight(m_plotHeight)};
}

void ChartNumberChart::setPlotHeight(double height)
{
    height = std::clamp(height, chartNumberLeastPlotHeight, chartNumberPlotHeight);
    if (height == m_plotHeight) {
        return;
    }
    m_plotHeight = height;
    // The grid and the marks are keyed by the size and the plot: the next paint draws them for the new height.
    setFixedHeight(laneHeight(m_plotHeight));
    placeHoverLabels();
    update();
}

namespace {

// A drawing and its marks, both made off the main thread.
struct DrawnLane
{
    ChartNumberLaneDrawing drawing;
    ChartNumberMarksImage marks;
};

} // namespace

QCoro::Task<void> ChartNumberChart::draw(std::string, std::stop_token stop)
{
    // The series is shared unchanged, so the worker needs no copy of it.
    std::shared_ptr<const ChartSeries> series = m_series;
    const int buckets = m_buckets;
    const ChartNumberLaneGeometry lane = geometry();
    const ChartNumberMarksKey key = marksKey(devicePixelRatioF());
    // A superseded drawing never starts, or stops between its two halves.
    auto job = [series, buckets, lane, key, stop] {
        DrawnLane drawn{makeNumberLaneDrawing(*series, buckets), {}};
        if (stop.stop_requested()) {
            throw CancelledError();
        }
        drawn.marks = drawNumberLaneMarks(key, lane, drawn.drawing.segments, drawn.drawing.points);
        return drawn;
    };
    // Built outside the co_await expression: g++ 12 destroys temporaries of that expression twice.
    auto work = runInBackground(std::move(job), stop);
    DrawnLane drawn = co_await std::move(work);
    if (stop.stop_requested()) {
        co_return;
    }
    m_drawing = std::make_shared<const ChartNumberLaneDrawing>(std::move(drawn.drawing));
    ++m_drawingGeneration;
    m_marks = std::move(drawn.marks);
    m_marks.key.drawing = m_drawingGeneration;
    m_marks.key.hoverOnLine.reset(); // drawn without a hover put back on a thinned line
    m_marksHoverSpan.reset();
    placeDrawnSegments(true);
    update();
    QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reordered);
    Q_EMIT drawingChanged();
    Q_EMIT marksChanged();
    // Once this coroutine has returned, the task no longer runs and the size reached meanwhile can be drawn.
    QMetaObject::invokeMethod(this, &ChartNumberChart::requestDrawing, Qt::QueuedConnection);
}

QCoro::Task<void> ChartNumberChart::drawMarks(ChartNumberMarksKey key, std::stop_token stop)
{
    // What the marks are drawn from is shared, never changed.
    const std::optional<HoverLineSpan> span = m_hoverLineSpan;
    auto job =
        [key, lane = geometry(), segments = m_drawnSegments, drawing = m_drawing, stop]() -> ChartNumberMarksImage {
        if (stop.stop_requested()) {
            throw CancelledError();
        }
        return drawNumberLaneMarks(key, lane, *segments, drawing->points);
    };
    // Built outside the co_await expression: g++ 12 destroys temporaries of that expression twice.
    auto work = runInBackground(std::move(job), stop);
    ChartNumberMarksImage marks = co_await std::move(work);
    if (stop.stop_requested()) {
        co_return;
    }
    // A newer drawing brought its own marks; these are dropped, and the paint asks for what the lane needs now.
    if (marks.key.drawing != m_drawingGeneration) {
        update();
        co_return;
    }
    // Marks drawn again only for another hovered reading on its line change only around it and around the last one.
    const ChartNumberMarksKey& shown = m_marks.key;
    const bool onlyHoverMoved = !m_marks.image.isNull() && shown.drawing == marks.key.drawing &&
                                shown.plot == marks.key.plot && shown.pixelRatio == marks.key.pixelRatio &&
                                shown.accent == marks.key.accent &&
                                shown.hoverOnLine.has_value() == m_marksHoverSpan.has_value() &&
                                marks.key.hoverOnLine.has_value() == span.has_value();
    const QRegion changed =
        onlyHoverMoved ? hoverLineRegion(m_marksHoverSpan) | hoverLineRegion(span) : QRegion(rect());
    m_marks = std::move(marks);
    m_marksHoverSpan = span;
    update(changed);
    Q_EMIT marksChanged();
}

QRegion ChartNumberChart::hoverLineRegion(const std::optional<HoverLineSpan>& span) const
{
    if (!span) {
        return {};
    }
    const ChartTimeScale x = scale();
    const std::optional<double> from = x.position(span->from);
    const std::optional<double> to = x.position(span->to);
    if (!from || !to) {
        return QRegion(rect());
    }
    // The line's half width, a miter reaching up to 8 points past its bend, and antialiasing.
    constexpr double margin = 12;
    const QRectF marks = numberLaneMarksRect(plotRect());
    return QRectF(*from - margin, marks.top(), *to - *from + 2 * margin, marks.height()).toAlignedRect();
}

void ChartNumberChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_buckets = numberLaneBucketCount(width());
    m_timeLabel->setGeometry(0, 0, width(), static_cast<int>(chartNumberHeaderHeight));
    placeHoverLabels();
    requestDrawing();
}

void ChartNumberChart::changeEvent(QEvent* event)
{
    if (event) {
        QWidget::changeEvent(event);
    }
    if (!event || event->type() == QEvent::PaletteChange) {
        QPalette colors = m_valueLabel->palette();
        // The accent made readable on the window: the raw accent is too faint on a dark one.
        colors.setColor(QPalette::WindowText, linkColor(palette()));
        m_valueLabel->setPalette(colors);
    }
}

void ChartNumberChart::mouseMoveEvent(QMouseEvent* event)
{
    pointerAt(event->position());
}

void ChartNumberChart::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHover(std::nullopt);
}

void ChartNumberChart::pointerAt(QPointF point)
{
    const QRectF frame = chartFrame();
    if (!frame.contains(point)) {
        setHover(std::nullopt); // outside the hover region
        return;
    }
    std::optional<ChartReading> candidate = numberLaneHoverCandidate(*m_series, scale(), plotRect(), point);
    if (isNewNumberHover(m_hover, candidate)) {
        setHover(std::move(candidate));
    }
}

void ChartNumberChart::setHover(std::optional<ChartReading> hover)
{
    if (!isNewNumberHover(m_hover, hover)) {
        return;
    }
    // Only where the rule and the disc were and now are is painted again; marks drawn again for the hover repaint
    // the whole lane when they come.
    const QRect before = hoverMarkRect();
    m_hover = std::move(hover);
    placeDrawnSegments(false);
    placeHoverLabels();
    update(QRegion(before) | hoverMarkRect());
    Q_EMIT hoverChanged();
}

void ChartNumberChart::placeHoverLabels()
{
    const bool hasNumber = m_hover && m_hover->value.isNumber();
    m_timeLabel->setText(m_hover ? formatMoment(m_hover->timeMilliseconds) : QString());
    const std::optional<double> x = hasNumber ? scale().position(m_hover->timeMilliseconds) : std::nullopt;
    if (!x) {
        m_valueLabel->hide();
        return;
    }
    const QString text = formatNumber(m_hover->value.number(), {"en_US", {}});
    m_valueLabel->setText(text);
    setAccessibility(m_valueLabel, toQString(chartsText::selectedValue) + text);
    m_valueLabel->adjustSize();
    const QRectF frame = chartFrame();
    const double left = numberValueLabelLeft(*x - frame.left(), m_valueLabel->width(), frame.width());
    m_valueLabel->move(static_cast<int>(std::round(frame.left() + left)), static_cast<int>(frame.top() - 25));
    m_valueLabel->show();
}

ChartTimeScale ChartNumberChart::scale() const
{
    const QRectF plot = plotRect();
    return {m_series->window, plot.left(), plot.width()};
}

QPointF ChartNumberChart::markPosition(const ChartNumberMark& mark) const
{
    return geometry().at(mark.timeMilliseconds, mark.value);
}

const ChartNumberMarkIndex& ChartNumberChart::markIndex() const
{
    if (!m_markIndex) {
        m_markIndex.emplace(*m_drawnSegments, m_drawing->points.size());
    }
    return *m_markIndex;
}

ChartNumberLaneGeometry ChartNumberChart::geometry() const
{
    return {scale(), plotRect(), m_series->numericDomain};
}

ChartNumberMarksKey ChartNumberChart::marksKey(double pixelRatio) const
{
    return {m_drawingGeneration,
            m_hoverOnThinnedLine ? std::optional<Uuid>(m_hover->checkID) : std::nullopt,
            plotRect(),
            pixelRatio,
            accentColor(palette()).rgba()};
}

void ChartNumberChart::placeDrawnSegments(bool drawingChanged)
{
    // Most hovers lie on their line already; the segments are copied only when one of them changes, and shared with
    // the drawing otherwise: a year's lane has tens of thousands.
    std::optional<ChartHoverInsertion> insertion = numberLaneHoverInsertion(m_drawing->segments, m_hover);
    if (!drawingChanged && !insertion && !m_hoverOnThinnedLine) {
        return;
    }
    m_markIndex.reset();
    m_hoverOnThinnedLine = insertion.has_value();
    m_hoverLineSpan.reset();
    if (!insertion) {
        m_drawnSegments = std::shared_ptr<const std::vector<ChartNumericSegment>>(m_drawing, &m_drawing->segments);
        return;
    }
    const ChartNumbers& points = insertion->segment.points;
    // Put back inside the segment, so drawn readings lie either side of it.
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        if (points.ordinalAt(i) == m_hover->ordinal) {
            m_hoverLineSpan = HoverLineSpan{points.timeAt(i - 1), points.timeAt(i + 1)};
            break;
        }
    }
    auto segments = std::make_shared<std::vector<ChartNumericSegment>>(m_drawing->segments);
    (*segments)[insertion->index] = std::move(insertion->segment);
    m_drawnSegments = std::move(segments);
}

void ChartNumberChart::paintEvent(QPaintEvent* event)
{
    if (!m_wantsDrawing) {
        m_wantsDrawing = true;
        requestDrawing();
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double pixelRatio = painter.device()->devicePixelRatioF();
    requestMarks(pixelRatio);
    const QImage& grid = gridImage(pixelRatio);
    // A hover repaints a few small rectangles. Clipped to all of them at once, every fill is clipped span by span,
    // which Qt shares out to its painting threads and waits for; clipped to one rectangle at a time, the layers are
    // copied as plain rectangles. The rectangles do not overlap, so the pixels are the same.
    const QRegion& region = event->region();
    for (const QRect& rect : region) {
        if (region.rectCount() > 1) {
            painter.setClipRect(rect);
        }
        paintLane(painter, grid, rect);
    }
}

const QImage& ChartNumberChart::gridImage(double pixelRatio)
{
    const GridKey key{size(), pixelRatio, palette().cacheKey()};
    if (key == m_gridKey && !m_grid.isNull()) {
        return m_grid;
    }
    m_gridKey = key;
    m_grid = makeWritableImage(size() * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    m_grid.setDevicePixelRatio(pixelRatio);
    m_grid.fill(Qt::transparent);
    QPainter painter(&m_grid);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRect();
    setChartGridPen(painter, palette());
    for (const double tick : m_series->numericTicks) {
        const double y = geometry().y(tick);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    paintChartTimeAxisLines(painter, palette(), scale(), plot, m_timeAxis.ticks());
    return m_grid;
}

void ChartNumberChart::paintLane(QPainter& painter, const QImage& grid, const QRectF& area)
{
    const QRectF plot = plotRect();
    painter.drawImage(QPointF(0, 0), grid);
    paintChartTimeAxisLabels(painter, palette(), scale(), plot, m_timeAxis.labels(), area);
    // The marks keep their lines and areas inside the plot themselves and draw a dot on its edge whole; the hovered
    // reading, always inside the window, shows its disc whole too.
    paintMarks(painter);
    if (area.intersects(hoverMarkRect())) {
        paintHover(painter, plot);
    }
    paintValueTicks(painter, area);
    const QRectF block = emptySentenceBlock();
    if (!m_hasDrawableNumbers && area.intersects(block)) {
        paintChartEmptySentence(painter, *this, toQString(chartsText::noNumericReadings), block);
    }
}

QRectF ChartNumberChart::emptySentenceBlock() const
{
    return {0,
            chartNumberHeaderHeight + chartNumberHeaderSpacing,
            static_cast<double>(width()),
            chartNumberTopInset + m_plotHeight};
}

std::optional<QRectF> ChartNumberChart::noNumbersLine() const
{
    if (m_hasDrawableNumbers) {
        return std::nullopt;
    }
    return chartEmptySentenceLine(*this, toQString(chartsText::noNumericReadings), emptySentenceBlock());
}

bool ChartNumberChart::hasCurrentMarks() const
{
    return m_marks.key == marksKey(devicePixelRatioF());
}

void ChartNumberChart::requestMarks(double pixelRatio)
{
    // Usually drawn with the drawing; again after a change of size, pixel ratio or colour, or for a hovered
    // reading put back on a thinned line: off the main thread, unless a new drawing is on its way with its own.
    // Like drawings, one image of marks at a time; the paint its storing asks for starts the next.
    const ChartNumberMarksKey key = marksKey(pixelRatio);
    if (m_marks.key != key && !m_task.isRunning() && !m_marksTask.isRunning() && m_drawingGeneration > 0) {
        m_marksTask.setKey(key);
    }
}

void ChartNumberChart::paintMarks(QPainter& painter) const
{
    if (m_marks.key == marksKey(painter.device()->devicePixelRatioF())) {
        painter.drawImage(m_marks.origin(), m_marks.image);
    } else {
        paintMarksStretched(painter);
    }
}

void ChartNumberChart::paintMarksStretched(QPainter& painter) const
{
    const QRectF from = m_marks.key.plot;
    if (m_marks.image.isNull() || !(from.width() > 0) || !(from.height() > 0)) {
        return;
    }
    // The image covers its plot out to whole device pixels: its margins are stretched with it.
    const QRectF to = plotRect();
    const double xScale = to.width() / from.width();
    const double yScale = to.height() / from.height();
    const QPointF origin = m_marks.origin();
    const QSizeF size = QSizeF(m_marks.image.size()) / m_marks.image.devicePixelRatio();
    const QRectF target(to.left() + (origin.x() - from.left()) * xScale,
                        to.top() + (origin.y() - from.top()) * yScale,
                        size.width() * xScale,
                        size.height() * yScale);
    painter.drawImage(target, m_marks.image);
}

std::optional<QPointF> ChartNumberChart::hoverPoint() const
{
    if (!m_hover || !m_hover->value.isNumber()) {
        return std::nullopt;
    }
    const std::optional<double> x = scale().position(m_hover->timeMilliseconds);
    if (!x) {
        return std::nullopt;
    }
    return QPointF(*x, geometry().y(m_hover->value.number()));
}

QRect ChartNumberChart::hoverMarkRect() const
{
    const std::optional<QPointF> at = hoverPoint();
    if (!at) {
        return {};
    }
    const QRectF plot = plotRect();
    const QRectF rule(at->x() - 1, plot.top(), 2, plot.height());
    const QRectF disc(*at - QPointF(hoverDiscDiameter / 2, hoverDiscDiameter / 2),
                      QSizeF(hoverDiscDiameter, hoverDiscDiameter));
    // Antialiased edges reach into the next pixel.
    return (rule | disc).toAlignedRect().adjusted(-1, -1, 1, 1);
}

namespace {

// Fills a rectangle with antialiased edges, as a one-point line along it with square caps would: its pixels worked
// out here and copied as an image. Qt shares out a fill of more than a few dozen rows of a colour that is not opaque
// to its painting threads and waits for them, which on a busy machine took longer than the whole rest of a hover.
void paintRule(QPainter& painter, const QRectF& rule, const QColor& colour)
{
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() != toDevice.m22() || !(toDevice.m11() > 0)) {
        painter.fillRect(rule, colour);
        return;
    }
    const QRectF device = toDevice.mapRect(rule);
    const QRect pixels = device.toAlignedRect();
    if (pixels.isEmpty()) {
        return;
    }
    // The share of a pixel from first to first + 1 that lies between from and to.
    const auto coverage = [](int first, double from, double to) {
        return std::clamp(std::min(to, first + 1.0) - std::max(from, static_cast<double>(first)), 0.0, 1.0);
    };
    QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb premultiplied = qPremultiply(colour.rgba());
    for (int y = 0; y < pixels.height(); ++y) {
        const double rowShare = coverage(pixels.top() + y, device.top(), device.bottom());
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const double share = rowShare * coverage(pixels.left() + x, device.left(), device.right());
            const auto alpha = static_cast<int>(std::lround(share * 255));
            const auto times = [alpha](int channel) { return (channel * alpha + 127) / 255; };
            line[x] = qRgba(times(qRed(premultiplied)),
                            times(qGreen(premultiplied)),
                            times(qBlue(premultiplied)),
                            times(qAlpha(premultiplied)));
        }
    }
    const double pixelRatio = toDevice.m11();
    image.setDevicePixelRatio(pixelRatio);
    painter.drawImage(toDevice.inverted().map(QPointF(pixels.topLeft())), image);
}

} // namespace

void ChartNumberChart::paintHover(QPainter& painter, const QRectF& plot) const
{
    const std::optional<QPointF> at = hoverPoint();
    if (!at) {
        return;
    }
    const QColor accent = accentColor(palette());
    paintRule(painter, QRectF(at->x() - 0.5, plot.top() - 0.5, 1, plot.height() + 1), withOpacity(accent, 0.8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawEllipse(*at, hoverDiscDiameter / 2, hoverDiscDiameter / 2);
    painter.setBrush(accent);
    painter.drawEllipse(*at, hoverDiscDiameter / 2 - 2, hoverDiscDiameter / 2 - 2);
}

QRectF ChartNumberChart::tickLabelLine(std::size_t index) const
{
    constexpr double boxWidth = 54;
    const QFontMetrics metrics(textStyleFont(TextStyle::caption2), this);
    const double lineHeight = metrics.height();
    const double y = geometry().y(m_series->numericTicks.at(index));
    const QRectF box(plotRect().left() - 34 - boxWidth / 2, y - lineHeight / 2, boxWidth, lineHeight);
    const double width = std::max<double>(boxWidth, metrics.horizontalAdvance(m_valueTickLabels.at(index)));
    return box.adjusted(boxWidth - width, 0, 0, 0);
}

void ChartNumberChart::paintValueTicks(QPainter& painter, const QRectF& area) const
{
    painter.setFont(textStyleFont(TextStyle::caption2));
    painter.setPen(secondaryColor(palette()));
    for (std::size_t index = 0; index < m_valueTickLabels.size(); ++index) {
        const QRectF line = tickLabelLine(index);
        // Antialiased glyphs reach a little past the line.
        const QRectF ink(0, line.top() - 2, line.right() + 3, line.height() + 4);
        if (ink.intersects(area)) {
            painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, m_valueTickLabels[index]);
        }
    }
}

} // namespace tavlen::ui
