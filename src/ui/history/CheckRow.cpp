/*
 * Builds one check's row from a stored check and the shared history model, and keeps it in step
 * with that model. The header line is made once; the expanded area is made when the model names
 * this check as expanded and given up when it names another or none. Clicks change the model only,
 * and its signals bring the result back through the refresh methods. Readings are loaded by a
 * keyed task, and after their column changes, or the row is shown, the layouts are settled from
 * the inside out.
 */
#include "CheckRow.h"

#include "Accessibility.h"
#include "CheckDetails.h"
#include "CheckReadingsColumn.h"
#include "CheckRowPresentation.h"
#include "ExecutionDurationLabel.h"
#include "FirstBaseline.h"
#include "Formatting.h"
#include "HistoryViewText.h"
#include "KitColors.h"
#include "KitDivider.h"
#include "KitTextColor.h"
#include "MonitorHistory.h"
#include "QtText.h"
#include "RetireWidget.h"
#include "TavlenButton.h"
#include "TextStyles.h"
#include "UniformDigits.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tavlen::ui {

namespace {

// Fixed widths keep the columns of different rows in line whatever their texts. With the line's
// margin and spacing of 12, the start column begins at 12 + 24 + 12 = 48 and the readings column
// at 48 + 136 + 12 + 106 + 12 = 314.
constexpr int expandColumnWidth = 24;
constexpr int startColumnWidth = 136;
constexpr int outcomeColumnWidth = 106;

// The zero margins matter: a new layout otherwise takes the style's own, which would shift texts
// off the positions worked out for the header.
QVBoxLayout* stack(QWidget* widget, int spacing)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QColor tintColor(OutcomeTint tint, const QPalette& palette)
{
    switch (tint) {
    case OutcomeTint::green:
        return kitColor(KitColor::green, palette);
    case OutcomeTint::red:
        return kitColor(KitColor::red, palette);
    case OutcomeTint::secondary:
        break;
    }
    // Reached for the secondary tint, whose case only leaves the switch.
    return secondaryColor(palette);
}

// A symbol before a text, both in one colour and font, never wrapped.
QWidget*
symbolLabel(const QString& symbol, const QString& title, const TextColorRule& color, const QFont& font, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* icon = new QLabel(widget);
    // A square as high as the font's ascent keeps the symbol in proportion when the text style's
    // size changes.
    const int side = QFontMetrics(font).ascent();
    setSymbol(icon, symbol, QSize(side, side), color);
    auto* text = new QLabel(title, widget);
    // makeHeaderLine finds the label by this name to measure its baseline, and uses the result
    // unchecked: rename both together.
    text->setObjectName(QStringLiteral("check-outcome-text"));
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setTextFormat(Qt::PlainText);
    text->setFont(font);
    setTextColor(text, color);
    layout->addWidget(icon);
    layout->addWidget(text);
    layout->addStretch(1);
    widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return widget;
}

// A column of the header line, its content lowered by top so that its first text sits on the line's baseline.
QWidget* column(QWidget* inner, int width, QWidget* parent, int top = 0)
{
    // inner may come with another parent: adding it to the layout moves it under frame, which then
    // owns it.
    auto* frame = new QWidget(parent);
    frame->setFixedWidth(width);
    QVBoxLayout* layout = stack(frame, 0);
    layout->setContentsMargins(0, top, 0, 0);
    layout->addWidget(inner, 0, Qt::AlignLeft | Qt::AlignTop);
    return frame;
}

} // namespace

// Members are initialised in the order of their declaration, so m_check is filled before the task
// copies its id. The task's function captures the model's address and the id rather than the row,
// and ignores its key.
CheckRow::CheckRow(MonitorCheck check, MonitorHistory& model, QWidget* parent)
    : QWidget(parent)
    , m_check(std::move(check))
    , m_model(model)
    , m_column(stack(this, 0))
    , m_readingsTask(this, [model = &m_model, id = m_check.id](std::string, std::stop_token stop) {
        return model->loadReadings(id, std::move(stop));
    })
{
    setIdentifier(this, itemIdentifier(QStringLiteral("check-row-"), m_check.id));
    // The header comes before the connections and refreshExpanded, since the slots use m_expand
    // and m_readings, which are null until it is made.
    m_column->addWidget(makeHeaderLine());
    m_column->addWidget(new KitDivider(this));

    connect(&m_model, &MonitorHistory::readingsChanged, this, &CheckRow::refreshReadings);
    connect(&m_model, &MonitorHistory::readingErrorsChanged, this, &CheckRow::refreshReadings);
    connect(&m_model, &MonitorHistory::checksWithExpandedReadingsChanged, this, &CheckRow::refreshReadings);
    connect(&m_model, &MonitorHistory::expandedIDChanged, this, &CheckRow::refreshExpanded);
    connect(&m_model, &MonitorHistory::deletingIDsChanged, this, &CheckRow::refreshDeletion);
    connect(&m_model, &MonitorHistory::deletionErrorsChanged, this, &CheckRow::refreshDeletion);
    // Gives the expand button its symbol and texts, which makeHeaderLine leaves unset, and opens
    // the area at once if the model already has this check expanded, as when a dropped row is made
    // again.
    refreshExpanded();
    // The outcome's text is the key. m_check keeps its value for the row's life, so the key is set
    // once, after everything that shows the result is in place.
    m_readingsTask.setKey(std::string(textOf(m_check.outcome())));
}

QWidget* CheckRow::expandControl() const
{
    return m_expand;
}

void CheckRow::paintEvent(QPaintEvent*)
{
    // A collapsed row paints nothing of its own and shows what lies behind it. refreshExpanded
    // asks for the repaint when the state flips.
    if (isExpanded()) {
        QPainter painter(this);
        painter.fillRect(rect(), withOpacity(primaryColor(palette()), 0.025));
    }
}

void CheckRow::showEvent(QShowEvent*)
{
    // Catches up on changes that refreshReadings put off. Whether the column was rebuilt does not
    // matter here, because the layouts are settled on each show anyway.
    if (m_readingsStale) {
        m_readingsStale = false;
        m_readings->refresh();
    }
    settleLayouts();
}

void CheckRow::refreshReadings()
{
    // Every row hears every check's readings arrive: a hidden row, of those the list keeps, looks once it is shown.
    if (!isVisible()) {
        m_readingsStale = true;
        return;
    }
    // Most signals heard here may concern other checks: when the column finds its own content
    // unchanged, the layouts are left alone.
    if (m_readings->refresh()) {
        settleLayouts();
    }
}

void CheckRow::settleLayouts()
{
    // A widget shown invalidates its parent's layout, which Qt lays out on a later turn of the event loop and which
    // then invalidates its own parent's: a new row would settle one level a turn, the list laying out at each.
    // Activated from the innermost out, every layout is laid out once, now; the layout requests already posted
    // find their layouts settled.
    const QList<QWidget*> widgets = findChildren<QWidget*>(); // each before its children
    // Walking the list backwards reaches children before their parents, so a parent measures
    // children that are already settled.
    for (auto widget = widgets.rbegin(); widget != widgets.rend(); ++widget) {
        if (QLayout* layout = (*widget)->layout(); layout && (*widget)->isVisible()) {
            layout->activate();
        }
    }
    // findChildren leaves out the row itself, so its own layout is activated separately, as the
    // outermost and last.
    layout()->activate();
}

// Makes the parts in an order set by the baselines: the start and outcome texts and the readings
// column must all exist before their tops can be worked out, and only then are they placed in the
// line.
QWidget* CheckRow::makeHeaderLine()
{
    auto* line = new QWidget(this);
    auto* columns = new QHBoxLayout(line);
    columns->setContentsMargins(12, 12, 12, 12);
    columns->setSpacing(12);

    m_expand = new TavlenButton({TavlenButtonStyle::Variant::icon, TavlenButtonStyle::Size::compact}, line);
    m_expand->setObjectName(itemIdentifier(QStringLiteral("expand-check-"), m_check.id));
    // The click changes only the model. The row opens or closes when expandedIDChanged reaches
    // refreshExpanded, so a row that was open elsewhere closes by the same path.
    connect(m_expand, &QAbstractButton::clicked, this, [this] { m_model.toggleExpanded(m_check.id); });
    columns->addWidget(column(m_expand, expandColumnWidth, line), 0, Qt::AlignTop);

    auto* start = new QWidget(line);
    QVBoxLayout* startLines = stack(start, 3);
    const QString date = formatDateTime(m_check.startedAtMilliseconds, DateStyle::abbreviated, TimeStyle::none);
    const QString time = formatDateTime(m_check.startedAtMilliseconds, DateStyle::none, TimeStyle::standard);
    auto* dateLabel = new QLabel(date, start);
    dateLabel->setObjectName(QStringLiteral("check-start-date"));
    dateLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    startLines->addWidget(dateLabel);
    auto* timeLabel = new QLabel(time, start);
    timeLabel->setObjectName(QStringLiteral("check-start-time"));
    useUniformDigits(timeLabel);
    setTextColor(timeLabel, &secondaryColor);
    startLines->addWidget(timeLabel);
    start->setToolTip(formatDateTime(m_check.startedAtMilliseconds, DateStyle::complete, TimeStyle::standard));
    // Lets the two labels be announced together as one start, the date followed by the time.
    setAccessibility(start, date + QLatin1Char(' ') + time);

    const CheckOutcomePresentation outcome = presentationOf(m_check.outcome());
    auto* outcomeStack = new QWidget(line);
    QVBoxLayout* outcomeLines = stack(outcomeStack, 3);
    QWidget* outcomeLabel = symbolLabel(
        outcome.symbolName,
        outcome.label,
        [tint = outcome.tint](const QPalette& colors) { return tintColor(tint, colors); },
        textStyleFont(TextStyle::callout),
        outcomeStack);
    outcomeLabel->setObjectName(QStringLiteral("check-outcome"));
    outcomeLines->addWidget(outcomeLabel);
    // Both times are in milliseconds: a start at 1000 and a completion at 3500 give 2500, or two
    // and a half seconds.
    const std::chrono::milliseconds duration(m_check.completedAtMilliseconds - m_check.startedAtMilliseconds);
    outcomeLines->addWidget(new ExecutionDurationLabel(duration, textStyleFont(TextStyle::callout), outcomeStack));

    // The start date and the outcome's smaller text share the line's first baseline with the readings' text.
    m_readings = new CheckReadingsColumn(m_check, m_model, line);
    // The tops come in the order of the baselines passed in. With baselines at 12, 11 and 15, for
    // example, tops of 3, 4 and 0 would put all three at 15. Computing them once is enough, since
    // the readings column's baseline does not depend on what it shows.
    const std::vector<int> tops =
        baselineAlignedTops({firstBaseline(*dateLabel),
                             firstBaseline(*outcomeLabel->findChild<QLabel*>(QStringLiteral("check-outcome-text"))),
                             m_readings->firstBaseline()});
    columns->addWidget(column(start, startColumnWidth, line, tops[0]), 0, Qt::AlignTop);
    columns->addWidget(column(outcomeStack, outcomeColumnWidth, line, tops[1]), 0, Qt::AlignTop);

    // This column takes its top as a contents margin instead of going through column(), whose
    // fixed width would keep it from stretching over the rest of the line.
    m_readings->setContentsMargins(0, tops[2], 0, 0);
    columns->addWidget(m_readings, 1, Qt::AlignTop);
    return line;
}

// Makes the area anew for each expansion. The error label and delete button get their state from
// refreshDeletion, which must run once m_expandedArea is set.
QWidget* CheckRow::makeExpandedArea()
{
    auto* area = new QWidget(this);
    QVBoxLayout* lines = stack(area, 14);
    // The left margin of 48 is the header's margin, expand column and spacing, 12 + 24 + 12, so
    // the details start under the start date.
    lines->setContentsMargins(48, 0, 20, 16);

    auto* deletion = new QWidget(area);
    auto* deletionLine = new QHBoxLayout(deletion);
    deletionLine->setContentsMargins(0, 0, 0, 0);
    m_deletionError = new QLabel(deletion);
    m_deletionError->setObjectName(QStringLiteral("check-deletion-error"));
    m_deletionError->setFont(textStyleFont(TextStyle::callout));
    setTextColor(m_deletionError, kitColorRule(KitColor::red));
    deletionLine->addWidget(m_deletionError);
    deletionLine->addStretch(1);
    m_delete = new TavlenButton({TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::regular}, deletion);
    m_delete->setObjectName(itemIdentifier(QStringLiteral("delete-check-"), m_check.id));
    m_delete->setRole(ButtonRole::destructive);
    m_delete->setSymbolName(QStringLiteral("trash"));
    // Names the check as the candidate and deletes nothing here. The button changes only when the
    // model lists the id as being deleted.
    connect(m_delete, &QAbstractButton::clicked, this, [this] { m_model.setDeletionCandidate(m_check); });
    deletionLine->addWidget(m_delete);
    lines->addWidget(deletion);
    lines->addWidget(new CheckDetails(m_check, area));
    return area;
}

// Runs in each row when the expanded check changes. The control's texts are set every time, but
// the area is touched only where the state differs, so an open row keeps its widgets.
void CheckRow::refreshExpanded()
{
    const bool expanded = m_model.expandedID() == m_check.id;
    const ExpandControlTexts texts = expandControlTexts(expanded, m_check.startedAtMilliseconds);
    m_expand->setSymbolName(texts.symbolName);
    // Qt has no accessible value for a push button: the value is its description, the help its tooltip.
    setHelp(m_expand, texts.help, texts.label);
    m_expand->setAccessibleDescription(texts.value);
    if (expanded == isExpanded()) {
        return;
    }
    if (expanded) {
        m_expandedArea = makeExpandedArea();
        // Index 1 lies between the header line at 0 and the divider, which moves to 2.
        m_column->insertWidget(1, m_expandedArea);
        refreshDeletion();
    } else {
        retireWidget(m_expandedArea);
        // isExpanded and refreshDeletion go by this pointer. The two below point into the retired
        // area, so all three are cleared together.
        m_expandedArea = nullptr;
        m_deletionError = nullptr;
        m_delete = nullptr;
    }
    update();
}

void CheckRow::refreshDeletion()
{
    // A collapsed row has no widgets to update. Nothing is lost, as expanding reads the model's
    // deletion state afresh.
    if (!m_expandedArea) {
        return;
    }
    const auto error = m_model.deletionErrors().find(m_check.id);
    const bool hasError = error != m_model.deletionErrors().end();
    m_deletionError->setText(hasError ? toQString(error->second) : QString());
    m_deletionError->setVisible(hasError);
    const bool deleting = m_model.deletingIDs().contains(m_check.id);
    m_delete->setText(deleting ? text::deletingCheck : text::deleteCheck);
    // Disabled while the deletion runs, so a second click cannot name the check again; enabled
    // once the id leaves the set, as after a failure.
    m_delete->setEnabled(!deleting);
}

} // namespace tavlen::ui
