/*
 * Builds two hover tooltips: a panel for one text interval, and a single padded line for a moment
 * in time. The panel stacks caption rows, a divider and the text in a content widget of fixed
 * width, then measures it. Content that fits the height limit goes straight into the outer layout;
 * taller content is wrapped again at a narrower width and put in a scroll area. Height follows
 * from width here, so each change of width has to come before the height is read.
 */
#include "ChartTextTooltip.h"

#include "ChartTextLayout.h"
#include "ChartsText.h"
#include "Formatting.h"
#include "KitColors.h"
#include "KitDivider.h"
#include "KitTextColor.h"
#include "QtText.h"
#include "TextStyles.h"
#include "UniformDigits.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace tavlen::ui {

namespace {

// The margin lies outside the content on every side, so the tooltip's outer limits are 12 + 296 +
// 12 = 320 by 12 + 216 + 12 = 240.
constexpr int margin = 12;
constexpr int contentWidth = 296;
constexpr int maximumContentHeight = 216;

QLabel* label(const QString& text, const QFont& font, QWidget* parent)
{
    auto* created = new QLabel(text, parent);
    created->setFont(font);
    return created;
}

// The interval's text in large type across the tooltip's width, selectable. A run without a break opportunity
// (a long URL or token) breaks where the line ends instead of running out of sight.
QTextEdit* wrappedText(const QString& value, QWidget* parent)
{
    // Sized to its lines by fitTextWidth.
    auto* text = new QTextEdit(parent);
    text->setFont(systemFont(15, QFont::DemiBold));
    // Set as plain text, so a value that contains markup shows its tags as characters instead of
    // being rendered.
    text->setPlainText(value);
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text->setFrameShape(QFrame::NoFrame);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither scroll bar is needed: lines break at the fixed width and the box is made as tall as
    // its document.
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->viewport()->setAutoFillBackground(false);
    // The document's own margin would indent the text against the rows above it and add to the
    // measured height.
    text->document()->setDocumentMargin(0);
    setTextColor(text, &linkColor);
    return text;
}

// Wraps the text at width and fixes the box to the resulting height. Setting the document's text
// width makes its size reflect this width at once, before anything is shown. The height is rounded
// up, as a document 53.2 high in a box of 53 would lose part of its last line. It can be called
// again with another width.
void fitTextWidth(QTextEdit* text, int width)
{
    text->setLineWrapMode(QTextEdit::FixedPixelWidth);
    text->setLineWrapColumnOrWidth(width);
    text->document()->setTextWidth(width);
    text->setFixedSize(width, static_cast<int>(std::ceil(text->document()->size().height())));
}

} // namespace

ChartTextTooltip::ChartTextTooltip(const ChartTextInterval& interval, const ChartWindow&, QWidget* parent)
    : QWidget(parent)
{
    // Created without a parent, since its place is known only after measuring: the outer layout or
    // the scroll area below takes it over.
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    const QFont caption = withUniformDigits(textStyleFont(TextStyle::caption));
    const std::optional<std::string> duration = interval.durationText();
    const auto addRow = [&](std::string_view name, const QString& value, const QString& identifier) {
        const int row = grid->rowCount();
        QLabel* title = label(toQString(name), caption, content);
        setTextColor(title, &secondaryColor);
        QLabel* shown = label(value, caption, content);
        shown->setObjectName(identifier);
        grid->addWidget(title, row, 0);
        grid->addWidget(shown, row, 1);
    };
    addRow(chartsText::start, formatMoment(interval.startMilliseconds), QStringLiteral("chart-text-start"));
    if (duration) {
        addRow(chartsText::end, formatMoment(interval.endMilliseconds), QStringLiteral("chart-text-end"));
        addRow(chartsText::duration, toQString(*duration), QStringLiteral("chart-text-duration"));
    }
    grid->setColumnStretch(1, 1);
    stack->addLayout(grid);

    stack->addWidget(new KitDivider(content));

    QTextEdit* text =
        wrappedText(interval.text.empty() ? toQString(chartsText::emptyText) : toQString(interval.text), content);
    text->setObjectName(QStringLiteral("chart-text-content"));
    stack->addWidget(text);

    // The text needs its fixed size before the content's size hint is read, because that hint
    // decides between the plain and the scrolling form.
    fitTextWidth(text, contentWidth);
    content->setFixedWidth(contentWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(margin, margin, margin, margin);
    if (content->sizeHint().height() <= maximumContentHeight) {
        content->setFixedHeight(content->sizeHint().height());
        outer->addWidget(content);
    } else {
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // The lines make room for the scroll bar, so none of them runs under it.
        const int inner = contentWidth - scroll->verticalScrollBar()->sizeHint().width();
        // Fewer characters fit a line now, so the text may need more lines and the content's
        // height is taken anew. With a scroll bar 16 wide, the lines are 296 - 16 = 280 wide.
        fitTextWidth(text, inner);
        content->setFixedWidth(inner);
        content->setFixedHeight(content->sizeHint().height());
        scroll->setWidget(content);
        scroll->setFixedSize(contentWidth, maximumContentHeight);
        outer->addWidget(scroll);
    }
}

// Caps the layout's hint in each direction separately; a smaller tooltip keeps its own size.
QSize ChartTextTooltip::sizeHint() const
{
    return QWidget::sizeHint().boundedTo({contentWidth + 2 * margin, maximumContentHeight + 2 * margin});
}

// The label has no parent, so the caller must take ownership of it. Its margins match those of the
// text tooltip.
QWidget* makeChartIssueTooltip(std::int64_t timeMilliseconds)
{
    auto* time = new QLabel(formatMoment(timeMilliseconds));
    time->setObjectName(QStringLiteral("chart-issue-time"));
    QFont font = textStyleFont(TextStyle::caption);
    font.setWeight(QFont::Medium);
    time->setFont(withUniformDigits(font));
    time->setTextInteractionFlags(Qt::TextSelectableByMouse);
    time->setContentsMargins(margin, margin, margin, margin);
    time->setWordWrap(false);
    return time;
}

} // namespace tavlen::ui
