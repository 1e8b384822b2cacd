#include "PathLineBreaks.h"

namespace tavlen::ui {

namespace {

// No break on either side.
constexpr QChar wordJoiner(0x2060);
// A break here, and nothing drawn.
constexpr QChar zeroWidthSpace(0x200B);
// A space where lines never break (Qt breaks at a space whatever joins it).
constexpr QChar noBreakSpace(0x00A0);

QString markedWhere(const QString& text, const QString& word, const QString& marked)
{
    if (word.isEmpty()) {
        return text;
    }
    QString result = text;
    return result.replace(word, marked);
}

// The word with no break between its characters (after a hyphen, at a space, after a "/"), except before each
// "/" but a leading one where breaksBeforeSlashes. Nothing comes between the halves of a surrogate pair or before an
// accent, which would no longer be drawn on its letter.
QString joined(const QString& word, bool breaksBeforeSlashes)
{
    QString marked;
    for (qsizetype index = 0; index < word.size(); ++index) {
        if (index > 0 && !word[index].isLowSurrogate() && !word[index].isMark()) {
            marked += breaksBeforeSlashes && word[index] == u'/' ? zeroWidthSpace : wordJoiner;
        }
        marked += word[index] == u' ' ? noBreakSpace : word[index];
    }
    return marked;
}

} // namespace

QString withPathBreaks(const QString& text, const QString& path)
{
    return markedWhere(text, path, joined(path, true));
}

QString keptWhole(const QString& text, const QString& word)
{
    return markedWhere(text, word, joined(word, false));
}

QString withoutBreakMarks(QString text)
{
    return text.remove(wordJoiner).remove(zeroWidthSpace).replace(noBreakSpace, u' ');
}

} // namespace tavlen::ui
