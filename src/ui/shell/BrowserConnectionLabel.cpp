/*
 * Shows a connection status as a text beside either a spinner or a coloured symbol. Each status
 * goes through setStatus, which keeps it, writes the text and has updateSymbol choose between the
 * two. A palette change repeats only that last step, because the text does not depend on colours.
 */
#include "BrowserConnectionLabel.h"

#include "Icons.h"
#include "KitColors.h"
#include "ProgressSpinner.h"
#include "ShellText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace tavlen::ui {

namespace {

constexpr int symbolSize = 14;

} // namespace

BrowserConnectionLabel::BrowserConnectionLabel(QWidget* parent)
    : QWidget(parent)
    , m_spinner(new ProgressSpinner(ProgressSpinner::Size::mini))
    , m_symbol(new QLabel)
    , m_text(new QLabel)
{
    // The children are made without a parent; adding them to layouts that belong to a widget gives
    // them their owner.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The mini spinner is narrower than a symbol: it sits centred in a symbol's room, so the text stays put
    // whichever of the two shows.
    auto* spinnerSlot = new QHBoxLayout;
    spinnerSlot->setContentsMargins(0, 0, 0, 0);
    spinnerSlot->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_spinnerSlot = new QWidget;
    m_spinnerSlot->setLayout(spinnerSlot);
    m_spinnerSlot->setFixedSize(symbolSize, symbolSize);
    m_spinnerSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_spinnerSlot, 0, Qt::AlignVCenter);
    layout->addWidget(m_symbol, 0, Qt::AlignVCenter);
    layout->addWidget(m_text, 0, Qt::AlignVCenter);
    m_symbol->setFixedSize(symbolSize, symbolSize);
    m_spinner->setObjectName(QStringLiteral("chrome-connection-spinner"));
    m_symbol->setObjectName(QStringLiteral("chrome-connection-symbol"));
    m_text->setObjectName(QStringLiteral("chrome-connection-text"));
    // Mouse events pass the label and its children by and reach the widget underneath, so a button
    // holding the label still gets its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Comes last because it writes to the text, the symbol and the spinner's slot, which must all
    // exist by then.
    setStatus(BrowserConnectionStatus::disconnected);
}

void BrowserConnectionLabel::setStatus(BrowserConnectionStatus status)
{
    // Stored before updateSymbol runs, which takes the status from this field and not from an
    // argument.
    m_status = status;
    m_text->setText(connectionLabelText(status));
    updateSymbol();
}

QString BrowserConnectionLabel::text() const
{
    return m_text->text();
}

void BrowserConnectionLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The symbol is a pixmap painted in a colour resolved from the palette, so it would keep the
    // old colour until the next status change.
    if (event->type() == QEvent::PaletteChange) {
        updateSymbol();
    }
}

void BrowserConnectionLabel::updateSymbol()
{
    const bool connecting = m_status == BrowserConnectionStatus::connecting;
    m_spinnerSlot->setVisible(connecting);
    m_symbol->setVisible(!connecting);
    if (connecting) {
        // The hidden symbol keeps its old pixmap; leaving the connecting status paints a new one
        // below.
        m_symbolName.clear();
        return;
    }
    const bool connected = m_status == BrowserConnectionStatus::connected;
    const QString symbol = connected                                            ? shell_text::connectedSymbol
                           : m_status == BrowserConnectionStatus::profileNeeded ? shell_text::profileNeededSymbol
                                                                                : shell_text::disconnectedSymbol;
    m_symbolName = symbol;
    // Only connected is green: profileNeeded and disconnected share orange and differ by their
    // symbol alone.
    const QColor color = kitColor(connected ? KitColor::green : KitColor::orange, palette());
    m_symbol->setPixmap(kitIconPixmap(symbol, color, QSize(symbolSize, symbolSize), devicePixelRatioF()));
}

} // namespace tavlen::ui
