/*
 * Breaks a text into lines with QTextLayout and hands QLabel the result with '\n' between the
 * lines, so the label paints it without wrapping of its own. The whole text stays in m_fullText,
 * and a change of text, font or size goes through fit(), which derives the shown text from it
 * anew. heightForWidth() counts the lines of that same derivation, so the height asked for matches
 * what is shown.
 */
#include "LineLimitedLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tavlen::ui {

QString lineLimitedText(const QString& text, const QFont& font, double width, int maxLines)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    int lastStart = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With maxLines 2 this holds at the second line, whose start is where the elided line
        // takes up the text; the lines laid out after it only tell that the text is too long.
        if (lines.size() == maxLines - 1) {
            lastStart = line.textStart();
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (lines.size() <= maxLines) {
        return lines.join(QLatin1Char('\n'));
    }
    lines.resize(maxLines - 1);
    // Elides all the text from there on: the wrapped line alone fits the width and would get no
    // "…".
    lines.append(QFontMetricsF(font).elidedText(text.mid(lastStart), Qt::ElideRight, width));
    return lines.join(QLatin1Char('\n'));
}

LineLimitedLabel::LineLimitedLabel(const QString& text, int maxLines, QWidget* parent)
    : QLabel(parent)
    , m_fullText(text)
    , m_maxLines(std::max(maxLines, 1))
{
    // Markup in the text shows as typed, and the '\n' from lineLimitedText stay line breaks.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    fit();
}

void LineLimitedLabel::setFullText(const QString& text)
{
    if (text == m_fullText) {
        return;
    }
    m_fullText = text;
    fit();
    updateGeometry();
}

QString LineLimitedLabel::shownText(int width) const
{
    const QMargins margins = contentsMargins();
    const int inner = std::max(width - margins.left() - margins.right(), 1);
    return lineLimitedText(m_fullText, font(), inner, m_maxLines);
}

int LineLimitedLabel::heightForWidth(int width) const
{
    const int lines = static_cast<int>(shownText(width).count(QLatin1Char('\n'))) + 1;
    const QFontMetricsF metrics(font());
    const QMargins margins = contentsMargins();
    // No leading is needed below the last line: 3 lines at a spacing of 16 with a leading of 2
    // take 46 pixels.
    return static_cast<int>(std::ceil(lines * metrics.lineSpacing() - metrics.leading())) + margins.top() +
           margins.bottom();
}

QSize LineLimitedLabel::sizeHint() const
{
    // The whole text on one line, or the lines it takes at the widest the label may be.
    const QMargins margins = contentsMargins();
    const int ideal = std::min(static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_fullText))) +
                                   margins.left() + margins.right(),
                               maximumWidth());
    return {ideal, heightForWidth(ideal)};
}

QSize LineLimitedLabel::minimumSizeHint() const
{
    // Any width; the layout asks heightForWidth for the lines a width needs.
    return {std::min(1, maximumWidth()), sizeHint().height()};
}

void LineLimitedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void LineLimitedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fit();
        updateGeometry();
    }
}

void LineLimitedLabel::fit()
{
    const QString shown = shownText(width());
    // QLabel::setText can ask for a new layout, so a resize that leaves the lines as they were
    // does not call it.
    if (shown != text()) {
        setText(shown);
    }
}

} // namespace tavlen::ui
