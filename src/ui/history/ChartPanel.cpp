/*
 * Draws one series as a rounded card: a title row with a badge, then a number chart, a text chart
 * and an issue strip, each present only when the series calls for it. The constructor and
 * setSeries both end in buildLanes, which creates what is absent and then refits the plot height
 * to the limit. The charts last as long as their snapshot, while the strip is handed each changed
 * series.
 */
#include "ChartPanel.h"

#include "ChartIssueStrip.h"
#include "ChartNumberChart.h"
#include "ChartTextChart.h"
#include "ChartsText.h"
#include "FirstBaseline.h"
#include "KitColors.h"
#include "KitTextColor.h"
#include "QtText.h"
#include "TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tavlen::ui {

namespace {

// The capsule behind the badge: the text colour, faint.
QColor badgeTint(const QPalette& palette)
{
    return withOpacity(primaryColor(palette), 0.1);
}

// The badge: caption text on a quaternary capsule, secondary as read on the capsule.
class Badge : public QLabel
{
public:
    Badge(const QString& text, QWidget* parent)
        : QLabel(text, parent)
    {
        setFont(textStyleFont(TextStyle::caption));
        setContentsMargins(6, 2, 6, 2);
        setTextColor(
            this, [](const QPalette& palette) { return secondaryColor(tintedPalette(palette, badgeTint(palette))); });
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The radius of half the height makes the ends full half circles: 9 for a badge 18 high.
        painter.setPen(Qt::NoPen);
        // From the parent's palette: the badge's own holds its text colour.
        painter.setBrush(badgeTint(parentWidget() ? parentWidget()->palette() : palette()));
        const QRectF capsule = QRectF(rect());
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        // QLabel opens its own painter on this widget, and a paint device takes only one at a
        // time. The capsule comes first so that the text lands on top of it.
        painter.end();
        QLabel::paintEvent(event);
    }
};

} // namespace

ChartPanel::ChartPanel(std::shared_ptr<const ChartSeries> series, QWidget* parent)
    : QWidget(parent)
    , m_series(std::move(series))
    , m_column(new QVBoxLayout(this))
    , m_title(new QLabel(this))
    , m_badge(new Badge(toQString(chartsText::noLongerTracked), this))
{
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(12);
    auto* titleRow = new QHBoxLayout;
    m_title->setObjectName(QStringLiteral("chart-title"));
    m_badge->setObjectName(QStringLiteral("chart-no-longer-tracked"));
    m_title->setFont(textStyleFont(TextStyle::headline));
    // A title holding something like <b> is shown as typed instead of being read as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_badge->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The badge's smaller text sits on the title's baseline.
    const std::vector<int> tops = baselineAlignedTops({firstBaseline(*m_title), firstBaseline(*m_badge)});
    addLowered(titleRow, m_title, tops[0]);
    addLowered(titleRow, m_badge, tops[1]);
    titleRow->addStretch(1);
    m_column->addLayout(titleRow);
    // Comes after the title row is in the column, as the lanes are inserted at positions counted
    // from it.
    buildLanes();
}

void ChartPanel::setSeries(std::shared_ptr<const ChartSeries> series)
{
    // The pointer comparison spares comparing the contents of a shared series. Neither pointer may
    // be null here, as both are dereferenced.
    if (series == m_series || *series == *m_series) {
        return;
    }
    // Has to be read before the move below replaces the series it compares with.
    const bool isNewSnapshot = series->snapshotID != m_series->snapshotID;
    m_series = std::move(series);
    if (isNewSnapshot) {
        // Deleting a widget also takes it out of the column, and the null pointer is what makes
        // buildLanes create a chart for the new snapshot.
        delete m_numberChart;
        m_numberChart = nullptr;
        delete m_textChart;
        m_textChart = nullptr;
    }
    buildLanes();
}

void ChartPanel::setHeightLimit(int limit)
{
    m_heightLimit = limit;
    fitHeightLimit();
}

void ChartPanel::fitHeightLimit()
{
    if (!m_numberChart) {
        return;
    }
    // Everything but the plot keeps its height.
    const int others = m_column->sizeHint().height() - m_numberChart->sizeHint().height();
    const double laneChrome = m_numberChart->sizeHint().height() - m_numberChart->plotHeight();
    // With a limit of 500, a column hint of 420, a chart hint of 220 and a plot of 160, the others
    // take 200 and the chart's own surroundings 60, which leaves 240 for the plot.
    m_numberChart->setPlotHeight(std::floor(m_heightLimit - others - laneChrome));
}

void ChartPanel::buildLanes()
{
    m_title->setText(toQString(m_series->title));
    m_badge->setVisible(m_series->field.isNoLongerTracked);
    // Lanes sit below the title row in a fixed order: number, text, strip.
    int next = 1;
    if (m_series->hasNumberLane && !m_numberChart) {
        m_numberChart = new ChartNumberChart(m_series, this);
        m_column->insertWidget(next, m_numberChart);
    }
    // The title row is item 0, so the text chart goes in at 2 below a number chart and at 1
    // without one. Inserting pushes an existing strip further down.
    next += m_numberChart ? 1 : 0;
    if (m_series->hasTextLane && !m_textChart) {
        m_textChart = new ChartTextChart(m_series, this);
        m_column->insertWidget(next, m_textChart);
    }
    if (m_series->issues.empty()) {
        delete m_issueStrip;
        m_issueStrip = nullptr;
    } else if (m_issueStrip) {
        m_issueStrip->setSeries(m_series);
    } else {
        m_issueStrip = new ChartIssueStrip(m_series, this);
        m_column->addWidget(m_issueStrip);
    }
    fitHeightLimit();
}

void ChartPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the pen's width, so the one-wide outline falls inside the widget: at a width
    // of 200 the path runs from 0.5 to 199.5 and the stroke covers 0 to 200.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(palette().color(QPalette::Window));
    painter.setPen(QPen(withOpacity(primaryColor(palette()), 0.1), 1));
    painter.drawRoundedRect(card, 10, 10);
}

} // namespace tavlen::ui
