#pragma once

#include <QString>

namespace tavlen::test {

// What the application did after a change until its posted events ran out: a layout that feeds itself (a fit that
// brings in a scroll bar that undoes the fit) posts events for ever, and each of its turns shows or hides a bar.
struct Settling
{
    bool settled = false;
    // Rounds of posted events delivered until one found none left.
    int rounds = 0;
    // Scroll bars shown or hidden in those rounds.
    int scrollBarChanges = 0;
    // The most times one scroll bar was shown or hidden in those rounds.
    int mostChangesOfOneBar = 0;
    // The class and name of the widgets whose bars came and went, for a failure message.
    QString changedBars;
};

// Delivers the posted events round after round, at most maximumRounds, and reports whether a round found none
// left. A pass over the queue that does not end, each event posting another, is cut short after a bound and is no
// settling either.
Settling settleApplication(int maximumRounds = 200);

} // namespace tavlen::test
