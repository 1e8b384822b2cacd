/*
 * Lays out a symbol label and a wrapping text label in a row and redraws the symbol whenever its
 * name or this widget's font changes. One stored colour rule is handed to both, and an empty
 * symbol name hides the symbol.
 */
#include "SymbolLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace tavlen::ui {

SymbolLabel::SymbolLabel(const QString& symbolName, TextColorRule color, QWidget* parent)
    : QWidget(parent)
    , m_symbolName(symbolName)
    , m_color(std::move(color))
    , m_symbol(new QLabel(this))
    , m_text(new QLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    // The constructor's colour argument has already been moved from, so the member is used.
    setTextColor(m_text, m_color);
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    layout->addWidget(m_text, 1);
    // setSymbolName skips an unchanged name, so the first symbol has to be drawn here.
    drawSymbol();
}

QString SymbolLabel::text() const
{
    return m_text->text();
}

void SymbolLabel::setSymbolName(const QString& symbolName)
{
    if (symbolName != m_symbolName) {
        m_symbolName = symbolName;
        drawSymbol();
    }
}

void SymbolLabel::setText(const QString& text)
{
    m_text->setText(text);
    setAccessibleName(text);
}

void SymbolLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        drawSymbol();
    }
}

void SymbolLabel::drawSymbol()
{
    // The side follows this widget's own font, which is why a font change redraws.
    const int side = fontMetrics().height();
    m_symbol->setFixedSize(side, side);
    m_symbol->setVisible(!m_symbolName.isEmpty());
    if (!m_symbolName.isEmpty()) {
        setSymbol(m_symbol, m_symbolName, QSize(side, side), m_color);
    }
}

} // namespace tavlen::ui
