#include "CheckReadingsColumn.h"

#include "Accessibility.h"
#include "HistoryViewText.h"
#include "KitColors.h"
#include "KitTextColor.h"
#include "LineLimitedLabel.h"
#include "MonitorHistory.h"
#include "ProgressSpinner.h"
#include "QtText.h"
#include "ReadingPill.h"
#include "RetireWidget.h"
#include "StartDetached.h"
#include "StepsReadingResults.h"
#include "TavlenButton.h"
#include "TextStyles.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace tavlen::ui {

namespace {

QLabel* secondaryLabel(const QString& value, QWidget* parent)
{
    auto* label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    // From its top, as the row's other first lines are drawn: centred, a label's text may sit a pixel lower.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextColor(label, &secondaryColor);
    return label;
}

QWidget* row(QWidget* parent, int spacing)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

// The first baseline of content made of a label, or of a row whose first label its layout centres on the row's
// height (beside a spinner or a button).
int textBaselineOf(const QWidget& content)
{
    const auto* label = qobject_cast<const QLabel*>(&content);
    if (label) {
        return label->contentsMargins().top() + QFontMetrics(label->font()).ascent();
    }
    label = content.findChild<const QLabel*>();
    if (!label) {
        return 0;
    }
    const int slack = std::max(0, content.sizeHint().height() - label->sizeHint().height());
    return slack / 2 + label->contentsMargins().top() + QFontMetrics(label->font()).ascent();
}

template <class Find> const auto* entryOf(const Find& map, const Uuid& id)
{
    const auto found = map.find(id);
    return found == map.end() ? nullptr : &found->second;
}

} // namespace

CheckReadingsColumn::CheckReadingsColumn(MonitorCheck check, MonitorHistory& model, QWidget* parent)
    : QWidget(parent)
    , m_check(std::move(check))
    , m_model(model)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    const std::vector<Reading>* readings = entryOf(m_model.readings(), m_check.id);
    const std::string* error = entryOf(m_model.readingErrors(), m_check.id);
    const bool showAll = m_model.checksWithExpandedReadings().contains(m_check.id);
    m_shownInputs = Inputs::of(readings, error, showAll);
    m_content = readingsColumnOf(m_check, readings, error, showAll);
    rebuild();
}

CheckReadingsColumn::Inputs
CheckReadingsColumn::Inputs::of(const std::vector<Reading>* readings, const std::string* error, bool showAll)
{
    return {readings ? std::optional(*readings) : std::nullopt, error ? std::optional(*error) : std::nullopt, showAll};
}

bool CheckReadingsColumn::Inputs::matches(const std::vector<Reading>* readings,
                                          const std::string* error,
                                          bool showAll) const
{
    const auto same = [](const auto& kept, const auto* now) { return kept ? now && *now == *kept : !now; };
    return this->showAll == showAll && same(this->readings, readings) && same(this->error, error);
}

bool CheckReadingsColumn::refresh()
{
    // Every row hears every change of the model: a row whose own entries are as they were does nothing more.
    const std::vector<Reading>* readings = entryOf(m_model.readings(), m_check.id);
    const std::string* error = entryOf(m_model.readingErrors(), m_check.id);
    const bool showAll = m_model.checksWithExpandedReadings().contains(m_check.id);
    if (m_check.failure || m_shownInputs.matches(readings, error, showAll)) {
        return false;
    }
    m_shownInputs = Inputs::of(readings, error, showAll);
    ReadingsColumn content = readingsColumnOf(m_check, readings, error, showAll);
    if (content == m_content) {
        return false;
    }
    m_content = std::move(content);
    rebuild();
    return true;
}

int CheckReadingsColumn::firstBaseline() const
{
    return m_check.failure ? QFontMetrics(font()).ascent() : ReadingPill::firstBaseline();
}

QSize CheckReadingsColumn::minimumSizeHint() const
{
    QSize least = QWidget::minimumSizeHint();
    for (const ReadingPill* pill : findChildren<const ReadingPill*>()) {
        if (!pill->isHidden()) {
            least.setWidth(std::max(least.width(), pill->sizeHint().width() + contentsMargins().left()));
        }
    }
    return least;
}

void CheckReadingsColumn::rebuild()
{
    // Content without a button cannot be in the middle of a click that led here: it goes at once, without being
    // taken out to a window of its own first, which resolves its fonts and palettes again.
    if (m_shown && !m_shown->findChild<QAbstractButton*>()) {
        delete m_shown;
    } else {
        retireWidget(m_shown);
    }
    switch (m_content.kind) {
    case ReadingsColumn::Kind::failurePreview: {
        // At most two lines, the second ending in "…" when the message needs more; a long word breaks inside
        // rather than widening the row.
        auto* preview = new LineLimitedLabel(m_content.text, 2, this);
        preview->setObjectName(QStringLiteral("check-failure-preview"));
        setTextColor(preview, &secondaryColor);
        m_shown = preview;
        break;
    }
    case ReadingsColumn::Kind::readings:
        m_shown = makeReadings();
        break;
    case ReadingsColumn::Kind::noReadings:
        m_shown = secondaryLabel(m_content.text, this);
        break;
    case ReadingsColumn::Kind::loadFailed: {
        m_shown = row(this, 8);
        static_cast<QHBoxLayout*>(m_shown->layout())
            ->addWidget(secondaryLabel(m_content.text, m_shown), 0, Qt::AlignVCenter);
        auto* retry = new TavlenButton(
            text::retry, {TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::compact}, m_shown);
        retry->setObjectName(QStringLiteral("check-readings-retry"));
        connect(retry, &QAbstractButton::clicked, this, [model = &m_model, id = m_check.id] {
            startDetached([model, id] { return model->loadReadings(id); });
        });
        m_shown->layout()->addWidget(retry);
        static_cast<QHBoxLayout*>(m_shown->layout())->addStretch(1);
        break;
    }
    case ReadingsColumn::Kind::loading:
        m_shown = row(this, 6);
        m_shown->layout()->addWidget(new ProgressSpinner(ProgressSpinner::Size::small, m_shown));
        auto* label = new QLabel(m_content.text, m_shown);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_shown->layout()->addWidget(label);
        static_cast<QHBoxLayout*>(m_shown->layout())->addStretch(1);
        break;
    }
    // Text shown in place of pills sits on their line.
    const int lowered =
        m_content.kind == ReadingsColumn::Kind::readings ? 0 : firstBaseline() - textBaselineOf(*m_shown);
    m_layout->setContentsMargins(0, lowered, 0, 0);
    m_layout->addWidget(m_shown, 0, Qt::AlignTop);
    // Shown now rather than on a later turn of the event loop, so the row lays out what it shows in one go.
    if (isVisible()) {
        m_shown->show();
    }
}

QWidget* CheckReadingsColumn::makeReadings()
{
    auto* readings = new QWidget(this);
    auto* stack = new QVBoxLayout(readings);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    auto* pills = new StepsReadingResults(false, readings);
    pills->setExecution(StepsExecutionState::succeeded(m_content.list.shown), std::nullopt);
    stack->addWidget(pills);
    if (m_content.list.toggleTitle) {
        auto* toggle = new TavlenButton(*m_content.list.toggleTitle,
                                        {TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::compact},
                                        readings);
        toggle->setObjectName(itemIdentifier(QStringLiteral("expand-readings-"), m_check.id));
        toggle->setAccessibleDescription(m_content.list.toggleValue);
        connect(toggle, &QAbstractButton::clicked, this, [this] { m_model.toggleAllReadings(m_check.id); });
        stack->addWidget(toggle, 0, Qt::AlignLeft);
    }
    return readings;
}

} // namespace tavlen::ui
