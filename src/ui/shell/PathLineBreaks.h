#pragma once

#include <QString>

namespace tavlen::ui {

// Text shaping may break a line after any "/", the one that begins a path included, which leaves "/" at a line's
// end and the path's next line reading like a path without its leading "/". These mark, with invisible characters,
// where a word-wrapped label may break what the user types or pastes; the marks never reach what is copied.

// The path in text may break only before one of its inner "/": every line of it but the first starts with "/", and
// the first keeps the leading "/" with the first name.
QString withPathBreaks(const QString& text, const QString& path);
// The word in text is never broken (an address such as chrome://extensions).
QString keptWhole(const QString& text, const QString& word);
// The text as written, for the clipboard and the screen reader (Tavlen's sentences hold no no-break space of their
// own: the only ones are the marks').
QString withoutBreakMarks(QString text);

} // namespace tavlen::ui
