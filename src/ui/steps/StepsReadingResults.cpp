/*
 * Shows how an execution ended: reading pills or a failure message, with the running time below.
 * setExecution stores the new state and either rebuilds the column or, when the outcome is
 * unchanged, replaces the duration label alone. rebuild and refreshDuration read the stored
 * members, so these must be set before either runs. Painting and the text colours both take their
 * tint from tintColor, which keeps the texts matched to what is drawn behind them.
 */
#include "StepsReadingResults.h"

#include "ExecutionDurationLabel.h"
#include "KitColors.h"
#include "KitTextColor.h"
#include "QtText.h"
#include "ReadingPill.h"
#include "ReadingPillLayout.h"
#include "TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tavlen::ui {
namespace {

// Used both between pills and between the outcome and its running time.
constexpr int spacing = 8;
constexpr int padding = 12;
constexpr double cornerRadius = 8;
constexpr double tintOpacity = 0.1;

// The pills keep the order of the readings. An empty list still gives a container, just without
// pills.
QWidget* makePills(const std::vector<Reading>& readings, QWidget* parent)
{
    auto* pills = new QWidget(parent);
    pills->setObjectName(QStringLiteral("readingPills"));
    auto* layout = new ReadingPillLayout(spacing, pills);
    for (const Reading& reading : readings) {
        layout->addWidget(new ReadingPill(reading, pills));
    }
    return pills;
}

// The message with the symbol before it, in the callout font and red, wrapping onto as many lines as it needs.
QWidget* makeFailure(const std::string& message, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("executionFailure"));
    const QFont font = textStyleFont(TextStyle::callout);
    auto* symbol = new QLabel(row);
    // A square as high as one line of the message, so the symbol, aligned to the top, stands
    // beside the first line however many follow.
    const int side = QFontMetrics(font).height();
    setSymbol(symbol, QStringLiteral("exclamationmark.circle"), QSize(side, side), kitColorRule(KitColor::red));
    auto* label = new QLabel(toQString(message), row);
    label->setObjectName(QStringLiteral("executionFailureMessage"));
    // The label would otherwise guess the format: a message containing markup such as a bold tag
    // would be rendered instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(label, kitColorRule(KitColor::red));
    // Keeps the height-for-width flag the wrapping gave the label.
    QSizePolicy policy = label->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    label->setSizePolicy(policy);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    return row;
}

} // namespace

StepsReadingResults::StepsReadingResults(bool showsBackground, QWidget* parent)
    : QWidget(parent)
    , m_showsBackground(showsBackground)
{
    setObjectName(QStringLiteral("readingResults"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(spacing);
    layout->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void StepsReadingResults::setExecution(const StepsExecutionState& execution,
                                       std::optional<std::chrono::nanoseconds> duration)
{
    if (execution == m_execution) {
        // A finished step reports its outcome and then its running time: the pills or the failure stay.
        if (duration != m_duration) {
            // Stored first, because refreshDuration takes the value from the member.
            m_duration = duration;
            refreshDuration();
        }
        return;
    }
    m_execution = execution;
    m_duration = duration;
    rebuild();
}

void StepsReadingResults::rebuild()
{
    auto* column = static_cast<QVBoxLayout*>(layout());
    // Deleting a layout item does not delete its widget, so both are deleted. The duration label
    // is in this column too, and its QPointer becomes null when it goes.
    while (QLayoutItem* item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const StepsExecutionState::Kind kind = m_execution.kind();
    const bool succeeded = kind == StepsExecutionState::Kind::succeeded;
    const bool failed = kind == StepsExecutionState::Kind::failed;
    // What the panel holds lies on its tint: its secondary and red texts are made to read there.
    setTint(this, [this](const QPalette& palette) { return tintColor(palette); });
    // A failure keeps its padding without a background; a success has none then.
    const int inset = failed || (succeeded && m_showsBackground) ? padding : 0;
    // A success with a background gets 12 on each side and one without gets 0; a failure gets 12
    // either way. Any other state gets 0, so its empty panel takes up no room.
    column->setContentsMargins(inset, inset, inset, inset);
    if (succeeded) {
        column->addWidget(makePills(m_execution.readings(), this));
    } else if (failed) {
        column->addWidget(makeFailure(m_execution.message(), this));
    }
    // Comes last because the label is appended to the column and belongs under the outcome.
    refreshDuration();
}

void StepsReadingResults::refreshDuration()
{
    // The QPointer is null when there was no label or rebuild has just deleted it, and deleting
    // null does nothing. A label still alive leaves the layout as it is deleted.
    delete m_durationLabel;
    const StepsExecutionState::Kind kind = m_execution.kind();
    const bool finished = kind == StepsExecutionState::Kind::succeeded || kind == StepsExecutionState::Kind::failed;
    // Asks whether a duration is present, not how long it is: a duration of zero still gets a
    // label.
    if (finished && m_duration) {
        m_durationLabel = new ExecutionDurationLabel(*m_duration, textStyleFont(TextStyle::caption), this);
        layout()->addWidget(m_durationLabel);
    }
    updateGeometry();
    update();
}

void StepsReadingResults::paintEvent(QPaintEvent*)
{
    const StepsExecutionState::Kind kind = m_execution.kind();
    if (!m_showsBackground ||
        (kind != StepsExecutionState::Kind::succeeded && kind != StepsExecutionState::Kind::failed)) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The tint is worked out from the palette of the parent the panel lies on; a panel without a
    // parent uses its own.
    const QWidget* parent = parentWidget();
    painter.setBrush(tintColor(parent ? parent->palette() : palette()));
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

// Green for a success and red for a failure, at a tenth of full opacity so that the surface behind
// shows through. paintEvent returns early under the same condition that gives an invalid colour
// here, so the two conditions must stay alike.
QColor StepsReadingResults::tintColor(const QPalette& palette) const
{
    const StepsExecutionState::Kind kind = m_execution.kind();
    if (!m_showsBackground ||
        (kind != StepsExecutionState::Kind::succeeded && kind != StepsExecutionState::Kind::failed)) {
        return {};
    }
    const KitColor tint = kind == StepsExecutionState::Kind::succeeded ? KitColor::green : KitColor::red;
    return withOpacity(kitColor(tint, palette), tintOpacity);
}

} // namespace tavlen::ui
