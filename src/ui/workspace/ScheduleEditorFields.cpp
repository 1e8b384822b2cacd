/*
 * Builds and runs the form that edits a schedule draft. The draft is the single source of truth: a
 * user's change goes through edit, which alters the draft, has refresh write it back into the
 * widgets and then emits draftEdited. The setters called from outside end in refresh too, but emit
 * nothing. Whether the limits are open is kept beside the draft, so opening or closing them is no
 * edit. One validation line serves the whole form and moves between layout slots to sit under the
 * input it concerns. The rows of check times are rebuilt when their ids change and otherwise
 * updated in place.
 */
#include "ScheduleEditorFields.h"

#include "Accessibility.h"
#include "FieldIdentity.h"
#include "KitColors.h"
#include "KitTextColor.h"
#include "QtText.h"
#include "ScheduleCalculator.h"
#include "ScheduleEditing.h"
#include "ScheduleInputs.h"
#include "SchedulePreviewView.h"
#include "TavlenButton.h"
#include "TextStyles.h"
#include "WorkspaceViewText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace tavlen::ui {

namespace {

const QString& presetLabel(IntervalPreset preset)
{
    switch (preset) {
    case IntervalPreset::fifteenMinutes:
        return text::every15Minutes;
    case IntervalPreset::thirtyMinutes:
        return text::every30Minutes;
    case IntervalPreset::oneHour:
        return text::everyHour;
    case IntervalPreset::sixHours:
        return text::every6Hours;
    case IntervalPreset::oneDay:
        return text::every24Hours;
    case IntervalPreset::custom:
        break;
    }
    return text::customInterval;
}

const QString& unitLabel(IntervalUnit unit)
{
    switch (unit) {
    case IntervalUnit::minutes:
        return text::minutes;
    case IntervalUnit::hours:
        return text::hours;
    case IntervalUnit::days:
        break;
    }
    return text::daysUnit;
}

// A value missing from the array gives N, one past the last index, so callers rely on the array
// listing each value they look up.
template <class T, std::size_t N> int indexOf(const std::array<T, N>& values, T value)
{
    return static_cast<int>(std::find(values.begin(), values.end(), value) - values.begin());
}

// The mode segments, the weekday toggles and the disclosure of the limits: the application's capsules.
constexpr TavlenButtonStyle toggleStyle{TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::compact};

// An input with the place of the validation line under it, 3 points below, as under every field of the
// application.
QVBoxLayout* issueSlot(QWidget* input, Qt::Alignment alignment = {})
{
    // Created without a parent: the slot belongs to the section's layout once that layout adds it,
    // so each slot made here has to be added to one.
    auto* slot = new QVBoxLayout;
    slot->setSpacing(3);
    slot->addWidget(input, 0, alignment);
    return slot;
}

// Lays the widgets out from left to right, with the stretch taking the spare width. The container
// becomes their parent, which lets callers pass widgets created without one and removes them all
// when the row is deleted.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* container = new QWidget(parent);
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets) {
        widget->setParent(container);
        layout->addWidget(widget);
    }
    layout->addStretch(1);
    return container;
}

} // namespace

// Members are initialized in the order the class declares them, not in the order of this list. The
// sections and the limits container must therefore be declared before the widgets that take them
// as parent. The two row pointers start null and are set in the body, once their contents exist.
ScheduleEditorFields::ScheduleEditorFields(ScheduleDraft draft, QWidget* parent, const TimeSource& time)
    : QWidget(parent)
    , m_draft(std::move(draft))
    , m_enabled(new QCheckBox(text::scheduleEnabled, this))
    , m_everyMode(new TavlenButton(QString(), toggleStyle, this))
    , m_atMode(new TavlenButton(QString(), toggleStyle, this))
    , m_everySection(new QWidget(this))
    , m_interval(new QComboBox(m_everySection))
    , m_customRow(nullptr)
    , m_customAmount(new QLineEdit(m_everySection))
    , m_customUnit(new QComboBox(m_everySection))
    , m_limitsToggle(new TavlenButton(text::limitDaysAndHours, toggleStyle, m_everySection))
    , m_limits(new QWidget(m_everySection))
    , m_everyDays(new ScheduleDaysPicker(QStringLiteral("schedule-every-day-"), m_limits))
    , m_windowEnabled(new QCheckBox(text::limitHours, m_limits))
    , m_windowRow(nullptr)
    , m_from(new MinutePicker(text::from, false))
    , m_until(new MinutePicker(text::until, true))
    , m_atSection(new QWidget(this))
    , m_atDays(new ScheduleDaysPicker(QStringLiteral("schedule-at-day-"), m_atSection))
    , m_timeRows(new QVBoxLayout)
    , m_addTime(new TavlenButton(
          text::addTime, {TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::compact}, m_atSection))
    , m_validationLine(new QWidget(this))
    , m_validationText(new QLabel(m_validationLine))
    , m_preview(new SchedulePreviewView(this, time))
{
    auto* layout = new QVBoxLayout(this);
    // The pane around the form gives the margins; its own would set the form apart from the notes under it.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    setAccessibility(m_enabled, text::scheduleEnabled, text::useSaveToApply);
    setIdentifier(m_enabled, QStringLiteral("schedule-enabled"));
    layout->addWidget(m_enabled);
    auto* note = new QLabel(text::scheduleNote, this);
    note->setFont(textStyleFont(TextStyle::callout));
    note->setWordWrap(true);
    setTextColor(note, &secondaryColor);
    layout->addWidget(note);

    // A button group is exclusive by default, so one mode stays checked and a click on the checked
    // button cannot clear it.
    auto* modes = new QButtonGroup(this);
    const QString modeLabels[] = {toQString(rawValueOf(ScheduleMode::every)), toQString(rawValueOf(ScheduleMode::at))};
    for (auto [button, label] : {std::pair{m_everyMode, modeLabels[0]}, std::pair{m_atMode, modeLabels[1]}}) {
        button->setText(label);
        button->setCheckable(true);
        modes->addButton(button);
    }
    setIdentifier(m_everyMode, QStringLiteral("schedule-mode-every"));
    setIdentifier(m_atMode, QStringLiteral("schedule-mode-at"));
    auto* modeRow = row(this, {new QLabel(text::check), m_everyMode, m_atMode});
    setIdentifier(modeRow, QStringLiteral("scheduleRule-picker"));
    layout->addWidget(modeRow);

    // Every…
    auto* every = new QVBoxLayout(m_everySection);
    every->setContentsMargins(0, 0, 0, 0);
    // The items follow the array's order because the combo's index is translated through the same
    // array in both directions: at() when the user picks, indexOf in refresh. The units below work
    // the same way.
    for (const IntervalPreset preset : allIntervalPresets) {
        m_interval->addItem(presetLabel(preset));
    }
    m_interval->setAccessibleName(text::interval);
    setIdentifier(m_interval, QStringLiteral("intervalPreset"));
    every->addWidget(row(m_everySection, {new QLabel(text::interval), m_interval}));
    m_customAmount->setAccessibleName(text::customIntervalAmount);
    setIdentifier(m_customAmount, QStringLiteral("schedule-custom-amount"));
    for (const IntervalUnit unit : allIntervalUnits) {
        m_customUnit->addItem(unitLabel(unit));
    }
    m_customUnit->setAccessibleName(text::customIntervalUnit);
    setFieldIdentity(m_customUnit, QStringLiteral("schedule-custom-unit"));
    m_customRow = row(m_everySection, {new QLabel(text::every), m_customAmount, m_customUnit});
    setIdentifier(m_customRow, QStringLiteral("customInterval"));
    m_issueSlots.interval = issueSlot(m_customRow);
    every->addLayout(m_issueSlots.interval);
    setIdentifier(m_limitsToggle, QStringLiteral("schedule-limits"));
    // This slot takes the messages about days and hours while the group under the toggle is
    // closed.
    m_issueSlots.limits = issueSlot(m_limitsToggle, Qt::AlignLeft);
    every->addLayout(m_issueSlots.limits);
    auto* limits = new QVBoxLayout(m_limits);
    limits->setContentsMargins(16, 0, 0, 0);
    m_issueSlots.everyDays = issueSlot(m_everyDays);
    limits->addLayout(m_issueSlots.everyDays);
    limits->addWidget(m_windowEnabled);
    setIdentifier(m_windowEnabled, QStringLiteral("schedule-limit-hours"));
    m_windowRow = row(m_limits, {m_from, m_until});
    setIdentifier(m_from->editor(), QStringLiteral("schedule-window-from"));
    setIdentifier(m_until->editor(), QStringLiteral("schedule-window-until"));
    m_issueSlots.window = issueSlot(m_windowRow);
    limits->addLayout(m_issueSlots.window);
    every->addWidget(m_limits);
    layout->addWidget(m_everySection);

    // At…
    auto* at = new QVBoxLayout(m_atSection);
    at->setContentsMargins(0, 0, 0, 0);
    m_issueSlots.atDays = issueSlot(m_atDays);
    at->addLayout(m_issueSlots.atDays);
    // Built by hand because it wraps the layout of the time rows, while issueSlot takes a widget.
    // The validation line is added after that layout and so appears under the last time.
    m_issueSlots.atTimes = new QVBoxLayout;
    m_issueSlots.atTimes->setSpacing(3);
    // The times keep the section's spacing between them rather than the slot's.
    m_timeRows->setSpacing(at->spacing());
    m_issueSlots.atTimes->addLayout(m_timeRows);
    at->addLayout(m_issueSlots.atTimes);
    m_addTime->setSymbolName(QStringLiteral("plus"));
    setIdentifier(m_addTime, QStringLiteral("schedule-add-time"));
    at->addWidget(m_addTime, 0, Qt::AlignLeft);
    layout->addWidget(m_atSection);

    // The validation line joins no layout here; placeValidationLine puts it into its first slot
    // during the refresh that ends this constructor.
    auto* validation = new QHBoxLayout(m_validationLine);
    validation->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(m_validationLine);
    setSymbol(icon, QStringLiteral("exclamationmark.circle.fill"), QSize(12, 12), kitColorRule(KitColor::red));
    m_validationText->setFont(textStyleFont(TextStyle::caption));
    setTextColor(m_validationText, kitColorRule(KitColor::red));
    // A sentence wider than the pane (large desktop fonts) wraps rather than being cut; the symbol stays centred on
    // its first line.
    m_validationText->setWordWrap(true);
    icon->setMinimumHeight(m_validationText->fontMetrics().height());
    validation->addWidget(icon, 0, Qt::AlignTop);
    validation->addWidget(m_validationText, 1);
    setIdentifier(m_validationLine, QStringLiteral("scheduleRule"));
    m_validationLine->hide();

    auto* previewHeader = new QLabel(text::previewHeader, this);
    previewHeader->setFont(textStyleFont(TextStyle::headline));
    layout->addSpacing(8);
    layout->addWidget(previewHeader);
    layout->addWidget(m_preview);
    layout->addStretch(1);

    // The check boxes report toggled, which setChecked fires as well, so refresh has to block
    // their signals. The buttons, combos and amount field use clicked, activated and textEdited,
    // which come from the user alone and need no blocking.
    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) { edit([on](auto& d) { d.scheduleEnabled = on; }); });
    connect(m_everyMode, &QAbstractButton::clicked, this, [this] {
        edit([](auto& d) { d.scheduleMode = ScheduleMode::every; });
    });
    connect(m_atMode, &QAbstractButton::clicked, this, [this] {
        edit([](auto& d) { d.scheduleMode = ScheduleMode::at; });
    });
    connect(m_interval, &QComboBox::activated, this, [this](int index) {
        edit([index](auto& d) { d.intervalPreset = allIntervalPresets.at(static_cast<std::size_t>(index)); });
    });
    connect(m_customAmount, &QLineEdit::textEdited, this, [this](const QString& amount) {
        edit([&amount](auto& d) { d.customInterval = fromQString(amount); });
    });
    connect(m_customUnit, &QComboBox::activated, this, [this](int index) {
        edit([index](auto& d) { d.customUnit = allIntervalUnits.at(static_cast<std::size_t>(index)); });
    });
    // Bypasses edit: opening the group changes nothing that is saved, so draftEdited must not
    // fire.
    connect(m_limitsToggle, &QAbstractButton::clicked, this, [this] { setLimitsExpanded(!m_limitsExpanded); });
    connect(m_everyDays, &ScheduleDaysPicker::daysEdited, this, [this](const WeekdaySet& days) {
        edit([&days](auto& d) { d.everyWeekdays = days; });
    });
    connect(m_atDays, &ScheduleDaysPicker::daysEdited, this, [this](const WeekdaySet& days) {
        edit([&days](auto& d) { d.atWeekdays = days; });
    });
    connect(
        m_windowEnabled, &QCheckBox::toggled, this, [this](bool on) { edit([on](auto& d) { d.windowEnabled = on; }); });
    connect(m_from, &MinutePicker::minuteEdited, this, [this](int minute) {
        edit([minute](auto& d) { d.windowStartMinuteOfDay = minute; });
    });
    connect(m_until, &MinutePicker::minuteEdited, this, [this](int minute) {
        edit([minute](auto& d) { d.windowEndMinuteOfDay = minute; });
    });
    connect(m_addTime, &QAbstractButton::clicked, this, &ScheduleEditorFields::addTime);
    // Comes last because refresh touches the widgets, rows and issue slots set up above; any
    // earlier it would meet null pointers.
    refresh();
}

ScheduleEditorFields::~ScheduleEditorFields()
{
    // The fields go after this body, and a focused one that commits its text as it loses its focus does so then: it
    // must reach nothing of this half-destroyed form.
    for (QObject* field : findChildren<QObject*>()) {
        // QWidget's destructor deletes the children before QObject's drops the remaining
        // connections, and by then the members of this class are gone. With null for signal and
        // method, this cuts whatever the child has connected to this form and leaves its other
        // connections alone.
        disconnect(field, nullptr, this, nullptr);
    }
}

// For the rule this returns the validation line itself, which changes its parent as it moves and
// is hidden while there is no message. Callers should ask again rather than assume a fixed place.
QWidget* ScheduleEditorFields::fieldWidget(ScheduleDraft::Field field) const
{
    switch (field) {
    case ScheduleDraft::Field::intervalPreset:
        return m_interval;
    case ScheduleDraft::Field::customInterval:
        return m_customRow;
    case ScheduleDraft::Field::scheduleRule:
        break;
    }
    return m_validationLine;
}

void ScheduleEditorFields::focusField(ScheduleDraft::Field field)
{
    switch (field) {
    case ScheduleDraft::Field::intervalPreset:
        m_interval->setFocus(Qt::OtherFocusReason);
        return;
    case ScheduleDraft::Field::customInterval:
        // The row that fieldWidget returns is a plain container, so the focus goes to the text
        // field inside it.
        m_customAmount->setFocus(Qt::OtherFocusReason);
        return;
    case ScheduleDraft::Field::scheduleRule:
        // A rule spans several inputs, so the focus goes to the button of the current mode, whose
        // section is the visible one.
        break;
    }
    (m_draft.scheduleMode == ScheduleMode::every ? m_everyMode : m_atMode)->setFocus(Qt::OtherFocusReason);
}

// Replaces the draft without emitting draftEdited, so an owner can pass a draft back without
// setting off another round. Time rows whose ids are the same in the new draft keep their widgets
// and get the new minutes.
void ScheduleEditorFields::setDraft(const ScheduleDraft& draft)
{
    m_draft = draft;
    refresh();
}

void ScheduleEditorFields::setShowsErrors(bool showsErrors)
{
    m_showsErrors = showsErrors;
    refresh();
}

void ScheduleEditorFields::setRuntimeState(std::optional<ScheduleState> state)
{
    m_runtimeState = std::move(state);
    refresh();
}

void ScheduleEditorFields::setLimitsExpanded(bool expanded)
{
    // A call before the form is first shown counts as the decision too, and showEvent then leaves
    // the group as it was set.
    m_limitsDecided = true;
    m_limitsExpanded = expanded;
    refresh();
}

void ScheduleEditorFields::addTime()
{
    if (const auto minute = nextFreeCheckMinute(m_draft.atTimes)) {
        // The new id makes the draft's ids differ from m_rowIDs, which is what leads
        // rebuildTimeRows to create the row. With times 540 and 600 the new row holds 660; when no
        // minute is free, nothing is added and no edit is reported.
        edit([minute](auto& d) { d.atTimes.push_back({Uuid::random(), *minute}); });
    }
}

void ScheduleEditorFields::refreshPreview()
{
    m_preview->refresh();
}

void ScheduleEditorFields::showEvent(QShowEvent* event)
{
    // Show events come again whenever the form is hidden and reshown, for instance on a change of
    // pane, so the flag keeps a group the user has closed from opening again.
    QWidget::showEvent(event);
    // Decided once, when the form first comes on screen; afterwards only the user opens and closes the group.
    if (!m_limitsDecided) {
        setLimitsExpanded(limitsInitiallyExpanded(m_draft));
    }
}

// The order matters: refresh runs before the signal, so a listener finds the widgets already in
// step with the draft it receives. The change runs synchronously, which is why the callers'
// lambdas may capture local variables by reference.
void ScheduleEditorFields::edit(const std::function<void(ScheduleDraft&)>& change)
{
    change(m_draft);
    refresh();
    Q_EMIT draftEdited(m_draft);
}

// Writes the whole draft into the widgets and can be called at any time, as it does not alter the
// draft. A new draft field needs its widget set here, or the form would go on showing the old
// value after setDraft.
void ScheduleEditorFields::refresh()
{
    // Holds until the function returns. Without it, setChecked would fire toggled, call edit from
    // inside refresh and report a draft loaded by the owner as a user's edit.
    const QSignalBlocker blockEnabled(m_enabled);
    m_enabled->setChecked(m_draft.scheduleEnabled);
    const bool every = m_draft.scheduleMode == ScheduleMode::every;
    // Both calls are needed: an exclusive group ignores setChecked(false) on its checked button.
    // Going from every to at, the first call has no effect and the second checks m_atMode, which
    // clears m_everyMode.
    m_everyMode->setChecked(every);
    m_atMode->setChecked(!every);
    m_everySection->setVisible(every);
    m_atSection->setVisible(!every);

    m_interval->setCurrentIndex(indexOf(allIntervalPresets, m_draft.intervalPreset));
    m_customRow->setVisible(m_draft.intervalPreset == IntervalPreset::custom);
    // While the user types, the field already holds the draft's text; setting it again would throw
    // the cursor to the end and clear the undo history.
    if (m_customAmount->text() != toQString(m_draft.customInterval)) {
        m_customAmount->setText(toQString(m_draft.customInterval));
    }
    m_customUnit->setCurrentIndex(indexOf(allIntervalUnits, m_draft.customUnit));
    m_limitsToggle->setSymbolName(m_limitsExpanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    m_limitsToggle->setAccessibleDescription(m_limitsExpanded ? text::expanded : text::collapsed);
    m_limits->setVisible(m_limitsExpanded);
    m_everyDays->setDays(m_draft.everyWeekdays);
    const QSignalBlocker blockWindow(m_windowEnabled);
    m_windowEnabled->setChecked(m_draft.windowEnabled);
    m_windowRow->setVisible(m_draft.windowEnabled);
    m_from->setMinute(m_draft.windowStartMinuteOfDay);
    m_until->setMinute(m_draft.windowEndMinuteOfDay);

    m_atDays->setDays(m_draft.atWeekdays);
    rebuildTimeRows();
    // A day has 1440 minutes, so with up to 1439 rows nextFreeCheckMinute is sure to find a free
    // one.
    m_addTime->setEnabled(m_draft.atTimes.size() < 1440);

    // Computed from the draft as it is now, so a message disappears with the edit that corrects
    // it. An empty result hides the line below, though it still gets a slot.
    m_validationMessage = scheduleValidationLine(m_draft, m_showsErrors);
    m_validationText->setText(m_validationMessage.value_or(QString()));
    placeValidationLine();
    m_validationLine->setVisible(m_validationMessage.has_value());
    // An invalid draft gives an empty rule here. The enabled flag goes along separately, so a
    // disabled schedule can still be previewed.
    m_preview->setSchedule(previewRule(m_draft), m_draft.scheduleEnabled, m_runtimeState);
}

void ScheduleEditorFields::placeValidationLine()
{
    // The default slot also takes the hidden line while the draft is valid, since
    // scheduleIssueSubject then answers interval.
    QVBoxLayout* slot = m_issueSlots.interval;
    switch (scheduleIssueSubject(m_draft)) {
    case ScheduleIssueSubject::interval:
        break;
    case ScheduleIssueSubject::everyDays:
        // With the group closed, a line inside m_limits would be invisible along with it, so it
        // goes under the toggle. As setLimitsExpanded calls refresh, the line moves when the group
        // opens or closes.
        slot = m_limitsExpanded ? m_issueSlots.everyDays : m_issueSlots.limits;
        break;
    case ScheduleIssueSubject::window:
        slot = m_limitsExpanded ? m_issueSlots.window : m_issueSlots.limits;
        break;
    case ScheduleIssueSubject::atDays:
        slot = m_issueSlots.atDays;
        break;
    case ScheduleIssueSubject::atTimes:
        slot = m_issueSlots.atTimes;
        break;
    }
    // Most edits leave the subject as it was; returning here spares the layouts a needless removal
    // and insertion.
    if (slot == m_validationSlot) {
        return;
    }
    // Moved into another section, the line takes that section as its parent, which hides it until refresh
    // shows it again.
    if (m_validationSlot) {
        m_validationSlot->removeWidget(m_validationLine);
    }
    m_validationSlot = slot;
    slot->addWidget(m_validationLine);
}

// Works in two steps: rows are recreated if the list of ids has changed, then each row, new or
// kept, is brought in line with its time. Afterwards row i of the layout belongs to entry i of
// atTimes, which the second step relies on.
void ScheduleEditorFields::rebuildTimeRows()
{
    std::vector<Uuid> ids;
    for (const ScheduleTimeDraft& time : m_draft.atTimes) {
        ids.push_back(time.id);
    }
    // Compares ids in order and leaves minutes out: going from 540 to 545 in one entry keeps the
    // rows, while adding, removing or reordering entries rebuilds them.
    if (ids != m_rowIDs) {
        // The rows change only when times are added or removed; an edited minute keeps its row and its focus.
        m_rowIDs = ids;
        // Later, not now: the remove button whose click brought us here is still inside its signal.
        while (QLayoutItem* item = m_timeRows->takeAt(0)) {
            // Deletion waits for the event loop, so the old row is hidden at once; otherwise it
            // would stay visible over the new ones until then.
            item->widget()->hide();
            item->widget()->deleteLater();
            // takeAt hands the layout item to the caller, and deleting it does not delete the
            // widget it held.
            delete item;
        }
        for (const ScheduleTimeDraft& time : m_draft.atTimes) {
            auto* picker = new MinutePicker(text::time, false);
            picker->setMinute(time.minute);
            setIdentifier(picker->editor(), itemIdentifier(QStringLiteral("schedule-time-"), time.id));
            auto* remove =
                new TavlenButton(TavlenButtonStyle{TavlenButtonStyle::Variant::icon, TavlenButtonStyle::Size::compact});
            remove->setSymbolName(QStringLiteral("minus.circle"));
            remove->setRole(ButtonRole::destructive);
            remove->setToolTip(text::removeTime);
            setIdentifier(remove, itemIdentifier(QStringLiteral("schedule-remove-time-"), time.id));
            // The handlers keep the id by value rather than an index or a reference into atTimes,
            // since both go stale when entries are added or erased.
            const Uuid id = time.id;
            connect(picker, &MinutePicker::minuteEdited, this, [this, id](int minute) {
                edit([&](auto& d) {
                    const auto entry =
                        std::find_if(d.atTimes.begin(), d.atTimes.end(), [&](auto& t) { return t.id == id; });
                    // An id that is no longer in the draft writes nothing, so a signal from a row
                    // already taken out cannot bring its time back.
                    if (entry != d.atTimes.end()) {
                        entry->minute = minute;
                    }
                });
            });
            connect(remove, &QAbstractButton::clicked, this, [this, id] {
                edit([&](auto& d) { std::erase_if(d.atTimes, [&](const auto& t) { return t.id == id; }); });
            });
            m_timeRows->addWidget(row(m_atSection, {picker, remove}));
        }
    }
    if (m_draft.atTimes.empty()) {
        return;
    }
    // Kept rows show the draft's times, which a discard or a reload may have changed under them; the rows' buttons
    // name their times as they are now, after an edit of the time too.
    const auto calculator = ScheduleCalculator::inCurrentZone();
    for (int index = 0; index < m_timeRows->count(); ++index) {
        QWidget* timeRow = m_timeRows->itemAt(index)->widget();
        // The ids matched or were rebuilt above, so the index is valid for both lists; at() would
        // throw if anything other than a time row were added to m_timeRows.
        const int minute = m_draft.atTimes.at(static_cast<std::size_t>(index)).minute;
        // The picker is found by its type, so each row has to keep exactly one. It is set only
        // when the minute differs, which leaves a picker the user is editing undisturbed.
        if (auto* picker = timeRow->findChild<MinutePicker*>(); picker->minute() != minute) {
            picker->setMinute(minute);
        }
        auto* remove = timeRow->findChild<TavlenButton*>();
        // The last remaining time cannot be removed. This is set on each pass because kept rows
        // change too: when a second time is added, the first row's button becomes usable again.
        remove->setEnabled(m_draft.atTimes.size() != 1);
        remove->setAccessibleName(text::removePrefix + toQString(calculator.timeOfDayLabel(minute)));
    }
}

} // namespace tavlen::ui
