/*
 * Lays out a check's usage entries as a table inside a horizontally scrolling area. The
 * constructor builds everything once: headers, a divider, a row for each entry, another divider
 * and the totals, with texts made by the usage text functions. Afterwards only the headers' line
 * breaks and the minimum height change, both in fitHeaders, which runs at the end of construction
 * and again on each resize or font change.
 */
#include "CheckUsageGrid.h"

#include "Accessibility.h"
#include "CheckUsageText.h"
#include "Formatting.h"
#include "HistoryViewText.h"
#include "KitColors.h"
#include "KitDivider.h"
#include "KitTextColor.h"
#include "LineLimitedLabel.h"
#include "QtText.h"
#include "TextStyles.h"
#include "UniformDigits.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavlen::ui {

namespace {

constexpr int columnCount = 7;
constexpr int modelColumnWidth = 160;

// The cells take the size of the details they sit in; a medium cell sets only its weight.
QFont ownFont(bool medium)
{
    // A default QFont has no property marked as set, so a label given it still inherits from its
    // parent. Setting the weight marks that alone, and the size keeps following the details.
    QFont font;
    if (medium) {
        font.setWeight(QFont::Medium);
    }
    return font;
}

QLabel* cell(const QString& value, QWidget* parent, bool medium = false)
{
    auto* label = new QLabel(value, parent);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setFont(ownFont(medium));
    return label;
}

// A number with digits of one width, at the trailing edge, spoken with its column's name.
QLabel* usageCell(const QString& value, const QString& column, QWidget* parent, bool medium)
{
    // The font is passed again to the digit setting so that a medium cell keeps its weight there
    // too.
    QLabel* label = cell(value, parent, medium);
    useUniformDigits(label, ownFont(medium));
    label->setAccessibleName(usageCellLabel(column, value));
    return label;
}

QFrame* divider(QWidget* parent)
{
    return new KitDivider(parent);
}

} // namespace

CheckUsageGrid::CheckUsageGrid(std::vector<MonitorCheckUsage::Entry> entries, QWidget* parent)
    : QScrollArea(parent)
    , m_entries(std::move(entries))
{
    setIdentifier(this, QStringLiteral("check-usage-grid"));
    setAccessibleName(text::stepModelStatistics);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);

    // The grid sits on whatever its parent paints (an expanded row's tint), not on a field's base colour.
    viewport()->setAutoFillBackground(false);
    // Made without a parent; setWidget at the end hands it to the scroll area. The layout is
    // filled before that, as QScrollArea needs it in place for the content to be sized and shown.
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 4);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The order fixes the column numbers: the cells and totals below are listed in the same order
    // from column 2 on, so a new column means changing all three lists and columnCount.
    const QString headers[columnCount] = {
        text::step, text::model, text::loading, text::requests, text::inference, text::inputTokens, text::outputTokens};
    for (int column = 0; column < columnCount; ++column) {
        QLabel* header = cell(headers[column], content, true);
        setTextColor(header, &secondaryColor);
        // Step and model, columns 0 and 1, are texts and sit left; from column 2 on come figures,
        // which sit right like the cells beneath them.
        const Qt::Alignment alignment = column >= 2 ? Qt::AlignRight : Qt::AlignLeft;
        header->setAlignment(alignment | Qt::AlignBottom);
        grid->addWidget(header, 0, column, alignment | Qt::AlignBottom);
        m_headers.push_back(header);
    }
    // Row 0 holds the headers and row 1 the divider, so entries start at 2. Three entries take
    // rows 2 to 4, the second divider row 5 and the totals row 6.
    int row = 1;
    grid->addWidget(divider(content), row++, 0, 1, columnCount);

    // The totals are summed over bare usages, so each entry's usage is collected while its row is
    // made.
    std::vector<StepsModelUsage> usages;
    for (const MonitorCheckUsage::Entry& entry : m_entries) {
        const StepsModelUsage& usage = entry.usage;
        usages.push_back(usage);
        grid->addWidget(cell(stepText(entry.stepNumber), content), row, 0, Qt::AlignLeft | Qt::AlignTop);

        auto* model = new QWidget(content);
        auto* modelStack = new QVBoxLayout(model);
        modelStack->setContentsMargins(0, 0, 0, 0);
        modelStack->setSpacing(3);
        // At most two lines, the second ending in "…" when the identifier needs more.
        auto* identifier = new LineLimitedLabel(toQString(usage.model), 2, model);
        identifier->setObjectName(QStringLiteral("check-usage-model"));
        identifier->setFixedWidth(modelColumnWidth);
        QLabel* provider = cell(providerDisplayName(usage.provider), model);
        // Replaces the font cell() gave the label, so the provider reads as a smaller line under
        // the identifier.
        provider->setFont(textStyleFont(TextStyle::caption));
        setTextColor(provider, &secondaryColor);
        modelStack->addWidget(identifier);
        modelStack->addWidget(provider);
        model->setFixedWidth(modelColumnWidth);
        // The tooltip sits on the widget around both labels and carries the details the column has
        // no room for, the full identifier included.
        model->setToolTip(modelDetailsText(usage));
        grid->addWidget(model, row, 1, Qt::AlignLeft | Qt::AlignTop);

        const std::pair<QString, QString> cells[] = {
            {secondsText(usage.modelLoadSeconds), text::loading},
            {formatInteger(usage.requests), text::requests},
            {secondsText(usage.inferenceSeconds), text::inference},
            {tokensText(usage, TokenKind::input), text::inputTokens},
            {tokensText(usage, TokenKind::output), text::outputTokens},
        };
        for (int column = 2; const auto& [value, name] : cells) {
            grid->addWidget(usageCell(value, name, content, false), row, column++, Qt::AlignRight | Qt::AlignTop);
        }
        ++row;
    }
    grid->addWidget(divider(content), row++, 0, 1, columnCount);

    grid->addWidget(cell(text::total, content, true), row, 0, Qt::AlignLeft | Qt::AlignTop);
    // No single model belongs to a sum, so the model column shows the missing-value text.
    grid->addWidget(cell(missingValueText(), content, true), row, 1, Qt::AlignLeft | Qt::AlignTop);
    const std::pair<QString, QString> totals[] = {
        {totalSecondsText(usages, SecondsField::modelLoad), text::totalLoading},
        {totalRequestsText(usages), text::totalRequests},
        {totalSecondsText(usages, SecondsField::inference), text::totalInference},
        {totalTokensText(usages, TokenKind::input), text::totalInputTokens},
        {totalTokensText(usages, TokenKind::output), text::totalOutputTokens},
    };
    for (int column = 2; const auto& [value, name] : totals) {
        QLabel* total = usageCell(value, name, content, true);
        // The identifier is derived from the total's spoken name: lower case, with hyphens for
        // spaces, so a name such as "Total requests" gives check-usage-total-requests. Rewording
        // the name changes the identifier too.
        setIdentifier(total,
                      QStringLiteral("check-usage-") + name.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
        grid->addWidget(total, row, column++, Qt::AlignRight | Qt::AlignTop);
    }
    setWidget(content);
    content->setAutoFillBackground(false); // setWidget turns it on
    // Must follow setWidget, because fitHeaders measures through widget(), which is null until
    // then.
    fitHeaders();
}

void CheckUsageGrid::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    fitHeaders();
}

void CheckUsageGrid::changeEvent(QEvent* event)
{
    QScrollArea::changeEvent(event);
    // A new font changes the width of the headers and figures even when the area keeps its size,
    // so the fit is worked out again.
    if (event->type() == QEvent::FontChange) {
        fitHeaders();
    }
}

// The header's own text holds the state: spaces become line breaks and line breaks become spaces
// again. Asking twice for the same form changes nothing, and one-word headers stay as they are.
void CheckUsageGrid::setHeadersWrapped(bool wrapped)
{
    for (QLabel* header : m_headers) {
        QString title = header->text();
        title.replace(wrapped ? QLatin1Char(' ') : QLatin1Char('\n'), wrapped ? QLatin1Char('\n') : QLatin1Char(' '));
        header->setText(title);
    }
}

void CheckUsageGrid::fitHeaders()
{
    // Where the grid would scroll sideways, the two-word headers ("Input tokens", "Output tokens") take a line
    // each word, so their columns narrow to their figures.
    setHeadersWrapped(false);
    // Measured with the headers on one line, whatever they showed before. Say the grid needs 700
    // that way and 640 wrapped, in an area 660 wide: measuring the wrapped form would find that it
    // fits and unwrap it, and the next resize would wrap it again. Here 700 > 660 gives the same
    // answer each time. The height below is taken after the choice, since wrapped headers are
    // taller.
    const bool wraps = widget()->sizeHint().width() > width();
    setHeadersWrapped(wraps);
    m_headersWrapped = wraps;
    // As tall as its rows, a model name on two lines included, and room for a scroll bar.
    setMinimumHeight(widget()->sizeHint().height() + 16);
}

} // namespace tavlen::ui
