/*
 * Builds the row for one profile: name and shortened id on the left, then either a mark for the
 * selected profile or a button that runs the caller's callback. Everything is decided in the
 * constructor and nothing updates it later, so a changed profile or a changed right to select
 * needs a new row.
 */
#include "BrowserProfileRow.h"

#include "BrowserConnectionStatus.h"
#include "Icons.h"
#include "KitColors.h"
#include "KitTextColor.h"
#include "QtText.h"
#include "ShellText.h"
#include "TavlenButton.h"
#include "TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavlen::ui {

BrowserProfileRow::BrowserProfileRow(const BrowserProfile& profile,
                                     bool canSelect,
                                     std::function<void()> choose,
                                     QWidget* parent)
    : QWidget(parent)
{
    // Carries the whole id, while the row displays only its start.
    setObjectName(QStringLiteral("chrome-profile-") + toQString(profile.id));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(toQString(profile.profileName));
    name->setWordWrap(true);
    auto* id = new QLabel(shortProfileID(profile.id));
    id->setFont(textStyleFont(TextStyle::caption));
    setTextColor(id, &secondaryColor);
    texts->addWidget(name);
    texts->addWidget(id);
    // The stretch of 1 gives the texts all the spare width, keeping the mark or button at the
    // right edge.
    row->addLayout(texts, 1);
    if (profile.selected) {
        auto* selected = new QWidget;
        selected->setObjectName(QStringLiteral("chrome-profile-selected"));
        auto* mark = new QHBoxLayout(selected);
        mark->setContentsMargins(0, 0, 0, 0);
        mark->setSpacing(4);
        auto* symbol = new QLabel;
        symbol->setPixmap(kitIcon(shell_text::selectedSymbol).pixmap(QSize(12, 12), devicePixelRatioF()));
        mark->addWidget(symbol);
        mark->addWidget(new QLabel(shell_text::selectedProfile));
        row->addWidget(selected, 0, Qt::AlignTop);
        // Leaves m_use null, which is how useButton tells that this row is the selected one.
        return;
    }
    m_use = new TavlenButton(shell_text::useThisProfile,
                             {TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::compact});
    m_use->setObjectName(QStringLiteral("chrome-profile-use"));
    m_use->setEnabled(canSelect);
    // The button keeps the callback for as long as the row lives. It must not be empty, since
    // calling an empty std::function throws.
    connect(m_use, &TavlenButton::clicked, this, [choose = std::move(choose)] { choose(); });
    row->addWidget(m_use, 0, Qt::AlignTop);
}

} // namespace tavlen::ui
