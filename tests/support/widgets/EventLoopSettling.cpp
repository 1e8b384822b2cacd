#include "EventLoopSettling.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>
#include <map>
#include <set>

namespace tavlen::test {

namespace {

// Far more events than any change of a window's size delivers until its layouts are done.
constexpr int runawayDeliveries = 50'000;

// Counts the events delivered, and the scroll bars shown or hidden, while it lives. A layout that feeds itself never
// lets one pass over the posted events end, each event posting the next (layout requests, or the queued calls with
// which a scroll area shows and hides its bars): past a bound the counter drops every event, which ends the pass,
// and says so.
class DeliveryCounter final : public QObject
{
public:
    DeliveryCounter() { QCoreApplication::instance()->installEventFilter(this); }

    ~DeliveryCounter() override { QCoreApplication::instance()->removeEventFilter(this); }

    int delivered = 0;
    int total = 0;
    bool runaway = false;
    int barChanges = 0;
    std::map<const QObject*, int> changesOfBar;
    std::set<QString> changedBars;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        ++delivered;
        if (++total > runawayDeliveries) {
            runaway = true;
            return true;
        }
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && qobject_cast<QScrollBar*>(watched)) {
            ++barChanges;
            ++changesOfBar[watched];
            QWidget* area = static_cast<QWidget*>(watched);
            while (area && !qobject_cast<QAbstractScrollArea*>(area)) {
                area = area->parentWidget();
            }
            if (area) {
                changedBars.insert(QString::fromUtf8(area->metaObject()->className()) + u' ' + area->objectName());
            }
        }
        return false;
    }
};

} // namespace

Settling settleApplication(int maximumRounds)
{
    Settling settling;
    DeliveryCounter counter;
    while (settling.rounds < maximumRounds) {
        ++settling.rounds;
        counter.delivered = 0;
        QCoreApplication::sendPostedEvents();
        if (counter.runaway) {
            break;
        }
        if (counter.delivered == 0) {
            settling.settled = true;
            break;
        }
    }
    settling.scrollBarChanges = counter.barChanges;
    for (const auto& [bar, changes] : counter.changesOfBar) {
        settling.mostChangesOfOneBar = std::max(settling.mostChangesOfOneBar, changes);
    }
    for (const QString& bar : counter.changedBars) {
        settling.changedBars += (settling.changedBars.isEmpty() ? QString() : QStringLiteral(", ")) + bar;
    }
    return settling;
}

} // namespace tavlen::test
