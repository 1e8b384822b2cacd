#include "ScheduleInputs.h"

#include "Accessibility.h"
#include "FieldIdentity.h"
#include "Formatting.h"
#include "ScheduleEditing.h"
#include "TavlenButton.h"
#include "TypedTimeOfDay.h"
#include "WorkspaceViewText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace tavlen::ui {

MinutePicker::MinutePicker(const QString& label, bool isEnd, QWidget* parent)
    : QWidget(parent)
    , m_isEnd(isEnd)
    , m_editor(new QTimeEdit(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(label, this));
    layout->addWidget(m_editor);
    m_editor->setDisplayFormat(QLocale().timeFormat(QLocale::ShortFormat));
    m_editor->setAccessibleName(label);
    connect(m_editor, &QTimeEdit::timeChanged, this, [this](const QTime& time) {
        Q_EMIT minuteEdited(minuteOfTime(time, m_isEnd));
    });
    m_editor->installEventFilter(this);
    if (auto* text = m_editor->findChild<QLineEdit*>()) {
        text->installEventFilter(this);
    }
}

bool MinutePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::KeyPress) {
            return typeWholeTime(static_cast<QKeyEvent*>(event));
        }
        if (event->type() == QEvent::FocusOut) {
            m_typed.reset();
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress) {
        m_typed.reset();
    }
    // A click leaves the cursor inside the hour or the minutes, where a typed digit makes a time like 91:00 that
    // the field refuses. Once the click is over, the section under the cursor is selected, as Tab selects the
    // first: typed digits replace it. A drag or a double click keeps its own selection.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        QMetaObject::invokeMethod(
            this,
            [this, text = QPointer(qobject_cast<QLineEdit*>(watched))] {
                if (text && !text->hasSelectedText()) {
                    m_editor->setSelectedSection(m_editor->currentSection());
                }
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

// The field alone reads typed text a part at a time, each part where the cursor stands: over the whole text
// selected, "14:30" set only the minutes. Typed over the whole text, the keys are read together as one time instead,
// shown as it is read so far and kept wholly selected, so the next key goes on with it.
bool MinutePicker::typeWholeTime(QKeyEvent* event)
{
    const QString typed = event->text();
    const bool isText = !typed.isEmpty() && typed.at(0).isPrint() &&
                        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const auto* text = m_editor->findChild<QLineEdit*>();
    const bool wholeSelected = text && !text->text().isEmpty() && text->selectedText() == text->text();
    if (!isText || !wholeSelected) {
        m_typed.reset();
        return false;
    }
    const QString next = m_typed.value_or(QString()) + typed;
    // A key no time goes on with is refused, as the field refuses it.
    if (const std::optional<QTime> time = typedTimeOfDay(next, m_editor->locale())) {
        m_typed = next;
        m_editor->setTime(*time);
    }
    m_editor->selectAll();
    return true;
}

int MinutePicker::minute() const
{
    return minuteOfTime(m_editor->time(), m_isEnd);
}

void MinutePicker::setMinute(int minute)
{
    const QSignalBlocker blocker(m_editor);
    m_editor->setTime(timeOfMinute(minute));
}

ScheduleDaysPicker::ScheduleDaysPicker(const QString& identifierPrefix, QWidget* parent)
    : QWidget(parent)
    , m_mode(new QComboBox(this))
    , m_toggleRow(new QWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(new QLabel(text::days, this));
    m_mode->addItems({text::everyDay, text::weekdays, text::selectedDays});
    m_mode->setAccessibleName(text::days);
    setFieldIdentity(m_mode, identifierPrefix + QStringLiteral("mode"));
    modeRow->addWidget(m_mode, 1);
    layout->addLayout(modeRow);

    auto* toggles = new QHBoxLayout(m_toggleRow);
    toggles->setContentsMargins(0, 0, 0, 0);
    toggles->setSpacing(6);
    const QStringList shortNames = weekdaySymbols(WeekdayWidth::shortName);
    const QStringList fullNames = weekdaySymbols(WeekdayWidth::fullName);
    for (const int weekday : daysPickerOrder()) {
        auto* button = new TavlenButton(
            QString(), {TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::compact}, m_toggleRow);
        button->setCheckable(true);
        button->setText(shortNames.value(weekday - 1));
        button->setAccessibleName(fullNames.value(weekday - 1));
        setIdentifier(button, identifierPrefix + QString::number(weekday));
        connect(button, &QAbstractButton::toggled, this, [this, weekday](bool on) { toggleDay(weekday, on); });
        m_toggles[static_cast<std::size_t>(weekday - 1)] = button;
        toggles->addWidget(button);
    }
    toggles->addStretch(1);
    layout->addWidget(m_toggleRow);
    connect(m_mode, &QComboBox::activated, this, &ScheduleDaysPicker::chooseMode);
    refresh();
}

QAbstractButton* ScheduleDaysPicker::toggle(int weekday) const
{
    return m_toggles.at(static_cast<std::size_t>(weekday - 1));
}

void ScheduleDaysPicker::setDays(const WeekdaySet& days)
{
    m_days = days;
    refresh();
}

void ScheduleDaysPicker::chooseMode(int index)
{
    const DaysChoice choice = chooseDaysMode(static_cast<DaysMode>(index), m_days);
    m_custom = choice.custom;
    const bool changed = choice.days != m_days;
    m_days = choice.days;
    refresh();
    if (changed) {
        Q_EMIT daysEdited(m_days);
    }
}

void ScheduleDaysPicker::toggleDay(int weekday, bool on)
{
    if (on == m_days.contains(weekday)) {
        return;
    }
    if (on) {
        m_days.insert(weekday);
    } else {
        m_days.erase(weekday);
    }
    refresh();
    Q_EMIT daysEdited(m_days);
}

void ScheduleDaysPicker::refresh()
{
    const DaysMode mode = daysModeOf(m_days, m_custom);
    {
        const QSignalBlocker blocker(m_mode);
        m_mode->setCurrentIndex(static_cast<int>(mode));
    }
    m_toggleRow->setVisible(m_custom || mode == DaysMode::selectedDays);
    for (int weekday = 1; weekday <= 7; ++weekday) {
        const QSignalBlocker blocker(toggle(weekday));
        toggle(weekday)->setChecked(m_days.contains(weekday));
    }
}

} // namespace tavlen::ui
