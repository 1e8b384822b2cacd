/*
 * Lets the user edit one field of a Read step and passes each change on as a whole field. An
 * input's handler writes its value into the row's own copy, m_field, and emits edited with that
 * copy; the row changes no list itself. The current field comes back through setField, which
 * replaces the copy and refreshes the inputs. setFirst and setRemovable carry what depends on the
 * row's place among the others.
 */
#include "StepsReadFieldRow.h"

#include "FieldIdentity.h"
#include "KitDivider.h"
#include "QtText.h"
#include "StepsEditorText.h"
#include "StepsFieldIdentity.h"
#include "StepsFieldWrapper.h"
#include "StepsInstructionField.h"
#include "TavlenButton.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tavlen::ui {

StepsReadFieldRow::StepsReadFieldRow(const ReadingField& field,
                                     const StepsFieldEnvironment& environment,
                                     QWidget* parent)
    : QWidget(parent)
    , m_field(field)
    , m_divider(new KitDivider(this))
    , m_name(new QLineEdit)
    , m_type(new QComboBox(this))
    , m_instruction(new StepsInstructionField(
          text::readingInstructionsTitle(), false, StepsField::Kind::fieldInstruction(field.id), environment, this))
    , m_remove(
          new TavlenButton(TavlenButtonStyle{TavlenButtonStyle::Variant::icon, TavlenButtonStyle::Size::compact}, this))
{
    m_name->setObjectName(QStringLiteral("readFieldName"));
    m_name->setPlaceholderText(text::fieldNamePlaceholder());
    m_name->setAccessibleName(text::fieldNamePlaceholder());
    auto* name = new StepsFieldWrapper(m_name, StepsField::Kind::fieldName(field.id), environment, this);
    m_type->setObjectName(QStringLiteral("readFieldType"));
    m_type->setAccessibleName(text::fieldTypeLabel());
    // Without a step there is no step id to build an identity from, so the picker gets none.
    if (environment.step) {
        setFieldIdentity(m_type, stepsFieldIdentity(environment.step->id(), QStringLiteral("fieldType"), field.id));
    }
    // An item's index is also its index in allReadingFieldTypes; the activated handler below
    // relies on that to turn a choice back into a type.
    for (ReadingFieldType type : allReadingFieldTypes) {
        m_type->addItem(toQString(displayText(type)));
    }
    m_instruction->setObjectName(QStringLiteral("readFieldInstruction"));
    m_remove->setObjectName(QStringLiteral("removeReadField"));
    m_remove->setSymbolName(QStringLiteral("minus.circle"));
    m_remove->setRole(ButtonRole::destructive);
    m_remove->setToolTip(text::removeField());
    m_remove->setAccessibleName(text::removeField());

    auto* nameLine = new QHBoxLayout;
    nameLine->addWidget(name, 1, Qt::AlignTop);
    nameLine->addWidget(m_type, 0, Qt::AlignTop);
    // The name's message under the name and the type, as wide as both.
    auto* nameRow = new QVBoxLayout;
    nameRow->setSpacing(3);
    nameRow->addLayout(nameLine);
    nameRow->addWidget(name->releaseMessageLabel(this));
    auto* inputs = new QVBoxLayout;
    inputs->setSpacing(8);
    inputs->addLayout(nameRow);
    inputs->addWidget(m_instruction);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addLayout(inputs, 1);
    line->addWidget(m_remove, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // setFirst finds the two spacers around the divider as items 0 and 2 of this column, so an
    // item added before or between them would break it.
    column->addSpacing(4);
    column->addWidget(m_divider);
    column->addSpacing(4);
    column->addLayout(line);
    // Reads the spacers by index, so it has to come after the column is filled.
    setFirst(false);
    // Fills the inputs before the signals are connected, so building a row reports no edit.
    setField(field);

    // textEdited comes from typing and not from setText, so setField can refresh the name without
    // reporting an edit.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_field.name = fromQString(text);
        Q_EMIT edited(m_field);
    });
    // activated comes from the user's choice and not from setCurrentIndex. Choosing the current
    // type again also emits edited, with the field unchanged.
    connect(m_type, &QComboBox::activated, this, [this](int index) {
        m_field.type = allReadingFieldTypes[std::size_t(index)];
        Q_EMIT edited(m_field);
    });
    connect(m_instruction, &StepsInstructionField::textEdited, this, [this](const QString& text) {
        m_field.instruction = fromQString(text);
        Q_EMIT edited(m_field);
    });
    connect(m_remove, &TavlenButton::clicked, this, [this] { Q_EMIT removeRequested(m_field.id); });
}

std::vector<QWidget*> StepsReadFieldRow::tabStops() const
{
    return {m_name, m_type, m_remove, m_instruction->editor()};
}

void StepsReadFieldRow::setField(const ReadingField& field)
{
    m_field = field;
    const QString name = toQString(field.name);
    // setText would move the cursor to the end and clear the undo history. Typing b inside "ac"
    // gives "abc"; when the same "abc" comes back here, the cursor stays after the b.
    if (m_name->text() != name) {
        m_name->setText(name);
    }
    // The counterpart of the index lookup in the activated handler: text has to be the first entry
    // of allReadingFieldTypes, and another type selects the second.
    m_type->setCurrentIndex(field.type == ReadingFieldType::text ? 0 : 1);
    m_instruction->setText(toQString(field.instruction));
}

void StepsReadFieldRow::setFirst(bool isFirst)
{
    // The divider with 4 points above and below it, only between rows.
    m_divider->setVisible(!isFirst);
    auto* column = static_cast<QVBoxLayout*>(layout());
    for (int index : {0, 2}) {
        column->itemAt(index)->spacerItem()->changeSize(0, isFirst ? 0 : 4, QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    // The layout caches its sizes, and changeSize on a spacer already in it takes effect only
    // after it is invalidated.
    column->invalidate();
}

void StepsReadFieldRow::setRemovable(bool isRemovable)
{
    m_remove->setEnabled(isRemovable);
}

} // namespace tavlen::ui
