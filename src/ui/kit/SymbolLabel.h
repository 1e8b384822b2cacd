#pragma once

#include "KitTextColor.h"

#include <QWidget>

class QLabel;

namespace tavlen::ui {

// A kit symbol before a text that wraps, both drawn by one colour rule, the symbol one line of the text's font high
// beside its first line. Its font is set on the label itself. Assistive tools read its text; the symbol is
// decoration. Main thread only.
class SymbolLabel : public QWidget
{
    Q_OBJECT

public:
    SymbolLabel(const QString& symbolName, TextColorRule color, QWidget* parent = nullptr);

    QString symbolName() const { return m_symbolName; }

    QString text() const;

    // The text's label, for its identifier.
    QLabel* textLabel() const { return m_text; }

    // The symbol (drawn now, in the rule's colour) and the text.
    void setSymbolName(const QString& symbolName);
    void setText(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void drawSymbol();

    QString m_symbolName;
    TextColorRule m_color;
    QLabel* m_symbol;
    QLabel* m_text;
};

} // namespace tavlen::ui
