#include "WholeTexts.h"

#include "ChartIssueStrip.h"
#include "ChartNumberChart.h"
#include "ChartTextChart.h"
#include "ElidedLabel.h"
#include "FieldTexts.h"
#include "GeometryText.h"
#include "MonitorSaveErrorView.h"
#include "PaintedTexts.h"
#include "StepsWarningBanner.h"
#include "TabBarArrows.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QLabel>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionTab>
#include <QTabBar>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

namespace tavlen::ui::test {

namespace {

using tavlen::test::describe;
using tavlen::test::showsScrollArrows;

QString textOf(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text().isEmpty() && !label->pixmap().isNull() ? QStringLiteral("(symbol)") : label->text();
    }
    if (const auto* line = qobject_cast<const ElidedLabel*>(widget)) {
        return line->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (const auto* bar = qobject_cast<const QTabBar*>(widget)) {
        QStringList tabs;
        for (int tab = 0; tab < bar->count(); ++tab) {
            tabs << bar->tabText(tab);
        }
        return tabs.join(QStringLiteral(" | "));
    }
    return isField(widget) ? fieldText(widget) : QString();
}

std::string nameOf(const QWidget* widget)
{
    return std::string(widget->metaObject()->className()) + " '" + widget->objectName().toStdString() + "' \"" +
           textOf(widget).left(40).toStdString() + "\"";
}

// The scroll area whose view the widget is, or null.
const QAbstractScrollArea* areaOfView(const QWidget* widget)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
    return area && area->viewport() == widget ? area : nullptr;
}

// What of the widget can be seen, cut by every widget around it.
QRect shownPart(const QWidget* widget)
{
    QRect part = inWindow(widget);
    for (const QWidget* around = widget->parentWidget(); around; around = around->parentWidget()) {
        part &= inWindow(around);
    }
    return part;
}

// A tab bar's tabs whole: none scrolled out of sight behind the bar's arrows, each title as wide as the room the style
// draws it in (which clips it).
std::optional<QSize> neededByTabs(const QTabBar& bar)
{
    if (showsScrollArrows(bar)) {
        return bar.sizeHint();
    }
    for (int tab = 0; tab < bar.count(); ++tab) {
        QStyleOptionTab option;
        option.initFrom(&bar);
        option.rect = bar.tabRect(tab);
        option.text = bar.tabText(tab);
        option.shape = bar.shape();
        option.documentMode = bar.documentMode();
        const QRect room = bar.style()->subElementRect(QStyle::SE_TabBarTabText, &option, &bar);
        const int title = QFontMetrics(bar.font()).horizontalAdvance(option.text);
        if (room.width() < title || !bar.rect().contains(option.rect)) {
            return QSize(title, room.height());
        }
    }
    return std::nullopt;
}

// The size the text needs, where the widget is smaller in either direction.
std::optional<QSize> neededBeyond(const QWidget* widget)
{
    QSize needed;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        // A wrapped text (or one that limits its lines) takes as many lines as its width gives it; one that does
        // not wrap, its whole length.
        needed = label->hasHeightForWidth() ? QSize(0, label->heightForWidth(label->width())) : label->sizeHint();
    } else if (qobject_cast<const ElidedLabel*>(widget)) {
        // Cut with "…" to its width by design; its line's height is the text's, not rounded down.
        needed = QSize(0, static_cast<int>(std::ceil(QFontMetricsF(widget->font(), widget).height())));
    } else if (const auto* bar = qobject_cast<const QTabBar*>(widget)) {
        return neededByTabs(*bar);
    } else if (isField(widget)) {
        // A field's text scrolls sideways in it: only its height is the text's.
        if (const std::optional<int> height = fieldHeightBeyond(widget)) {
            return QSize(widget->width(), *height);
        }
        return std::nullopt;
    } else {
        needed = widget->sizeHint();
    }
    if (widget->width() < needed.width() || widget->height() < needed.height()) {
        return needed;
    }
    return std::nullopt;
}

bool isText(const QWidget* widget)
{
    if (!widget->isVisible()) {
        return false;
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return !label->text().isEmpty() || !label->pixmap().isNull();
    }
    // An empty field is where the user's text goes.
    return isField(widget) || !textOf(widget).isEmpty();
}

// A widget that hides what lies under it: a chart's lane and a banner (a field is a text itself).
bool isCover(const QWidget* widget)
{
    return widget->isVisible() &&
           (qobject_cast<const ChartNumberChart*>(widget) || qobject_cast<const ChartTextChart*>(widget) ||
            qobject_cast<const ChartIssueStrip*>(widget) || qobject_cast<const StepsWarningBanner*>(widget) ||
            qobject_cast<const MonitorSaveErrorView*>(widget));
}

// A scroll area scrolls along an axis whose bar it may show and which has room to scroll.
bool scrolls(Qt::ScrollBarPolicy policy, const QScrollBar& bar)
{
    return policy != Qt::ScrollBarAlwaysOff && bar.maximum() > bar.minimum();
}

// The first widget from `around` outwards that cuts an extent of the window. The view of a scroll area scrolls to it
// along each axis the area scrolls: only what cuts the view cuts it there.
const QWidget* clipperOf(const QWidget* around, QRect extent)
{
    for (; around; around = around->parentWidget()) {
        const QRect aroundExtent = inWindow(around);
        if (const QAbstractScrollArea* area = areaOfView(around)) {
            if (scrolls(area->horizontalScrollBarPolicy(), *area->horizontalScrollBar())) {
                extent.setLeft(aroundExtent.left());
                extent.setRight(aroundExtent.right());
            }
            if (scrolls(area->verticalScrollBarPolicy(), *area->verticalScrollBar())) {
                extent.setTop(aroundExtent.top());
                extent.setBottom(aroundExtent.bottom());
            }
        }
        if (!aroundExtent.contains(extent)) {
            return around;
        }
    }
    return nullptr;
}

bool areNested(const QWidget* a, const QWidget* b)
{
    return a == b || a->isAncestorOf(b) || b->isAncestorOf(a);
}

std::string describe(const QRectF& rect)
{
    return describe(rect.toAlignedRect());
}

} // namespace

QRect inWindow(const QWidget* widget)
{
    return {widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()};
}

std::vector<TextFault> textFaults(const QWidget& window)
{
    std::vector<const QWidget*> texts;
    std::vector<const QWidget*> covers;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        // A window of its own (an alert over this one) is judged on its own.
        if (widget->window() != &window) {
            continue;
        }
        if (isText(widget)) {
            texts.push_back(widget);
        } else if (isCover(widget)) {
            covers.push_back(widget);
        }
    }
    std::vector<TextFault> faults;
    for (const QWidget* text : texts) {
        if (const std::optional<QSize> needed = neededBeyond(text)) {
            faults.push_back({text,
                              TextFault::Kind::cut,
                              nameOf(text) + " is " + describe(text->size()) + " for a text of " + describe(*needed)});
        }
        if (const QWidget* clipper = clipperOf(text->parentWidget(), inWindow(text))) {
            faults.push_back({text,
                              TextFault::Kind::clipped,
                              nameOf(text) + " at " + describe(inWindow(text)) + " reaches past " + nameOf(clipper) +
                                  " at " + describe(inWindow(clipper))});
        }
    }
    for (const PaintedText& painted : paintedTexts(window)) {
        const QRect line = painted.line.toAlignedRect();
        if (painted.clip && !painted.clip->contains(painted.line)) {
            faults.push_back({painted.widget,
                              TextFault::Kind::cut,
                              nameOf(painted.widget) + " paints \"" + painted.text.toStdString() + "\" at " +
                                  describe(painted.line) + ", past the part it is clipped to at " +
                                  describe(*painted.clip)});
            continue;
        }
        const QWidget* clipper =
            painted.widget->rect().contains(line)
                ? clipperOf(painted.widget->parentWidget(), line.translated(inWindow(painted.widget).topLeft()))
                : painted.widget;
        if (clipper) {
            faults.push_back({painted.widget,
                              clipper == painted.widget ? TextFault::Kind::cut : TextFault::Kind::clipped,
                              nameOf(painted.widget) + " of " + describe(painted.widget->size()) + " paints \"" +
                                  painted.text.toStdString() + "\" at " + describe(painted.line) + ", past " +
                                  nameOf(clipper) + " at " + describe(inWindow(clipper))});
        }
    }
    std::vector<QRect> shown;
    for (const QWidget* text : texts) {
        shown.push_back(shownPart(text));
    }
    for (std::size_t index = 0; index < texts.size(); ++index) {
        for (const QWidget* cover : covers) {
            if (!areNested(texts[index], cover) && shown[index].intersects(shownPart(cover))) {
                faults.push_back({texts[index],
                                  TextFault::Kind::overlapped,
                                  nameOf(texts[index]) + " at " + describe(inWindow(texts[index])) + " lies under " +
                                      nameOf(cover) + " at " + describe(inWindow(cover))});
            }
        }
    }
    for (std::size_t first = 0; first < texts.size(); ++first) {
        for (std::size_t second = first + 1; second < texts.size(); ++second) {
            const QWidget* a = texts[first];
            const QWidget* b = texts[second];
            if (!areNested(a, b) && shown[first].intersects(shown[second])) {
                faults.push_back({a,
                                  TextFault::Kind::overlapped,
                                  nameOf(a) + " at " + describe(inWindow(a)) + " lies over " + nameOf(b) + " at " +
                                      describe(inWindow(b))});
            }
        }
    }
    return faults;
}

} // namespace tavlen::ui::test
