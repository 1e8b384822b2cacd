/*
 * Lays out a check's failure message, if it has one, above its model usage. The usage part is
 * either a single note that it is unavailable, or a note about missing requests, a grid of
 * entries, or both.
 */
#include "CheckDetails.h"

#include "CheckRowPresentation.h"
#include "CheckUsageGrid.h"
#include "HistoryViewText.h"
#include "KitColors.h"
#include "KitTextColor.h"
#include "QtText.h"
#include "TextStyles.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavlen::ui {

namespace {

// Plain text keeps markup in a message from being rendered, and wrapping keeps a long one within
// the column.
QLabel* selectableText(const QString& value, QWidget* parent)
{
    auto* label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    return label;
}

QLabel* secondaryNote(const QString& value, QWidget* parent)
{
    QLabel* label = selectableText(value, parent);
    setTextColor(label, &secondaryColor);
    return label;
}

} // namespace

CheckDetails::CheckDetails(MonitorCheck check, QWidget* parent)
    : QWidget(parent)
    , m_check(std::move(check))
{
    // Set on the widget itself, so that the child labels inherit it.
    setFont(textStyleFont(TextStyle::callout));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    if (m_check.failure) {
        QLabel* message = selectableText(toQString(m_check.failure->message()), this);
        message->setObjectName(QStringLiteral("check-failure-message"));
        column->addWidget(message);
    }

    auto* usage = new QVBoxLayout;
    usage->setSpacing(10);
    // Not const, because its entries are moved into the grid below and must not be read after
    // that.
    UsageSection section = usageSectionOf(m_check.usage);
    if (section.unavailable) {
        usage->addWidget(secondaryNote(text::usageUnavailable, this));
    } else {
        if (section.noModelRequests) {
            usage->addWidget(secondaryNote(text::noModelRequests, this));
        }
        if (!section.entries.empty()) {
            usage->addWidget(new CheckUsageGrid(std::move(section.entries), this));
        }
    }
    column->addLayout(usage);
}

} // namespace tavlen::ui
