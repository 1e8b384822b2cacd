#include "WholeTexts.h"

#include "ElidedLabel.h"
#include "GeometryText.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QLabel>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

namespace tavlen::ui::test {

namespace {

using tavlen::test::describe;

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
    return {};
}

std::string nameOf(const QWidget* widget)
{
    return std::string(widget->metaObject()->className()) + " '" + widget->objectName().toStdString() + "' \"" +
           textOf(widget).left(40).toStdString() + "\"";
}

QRect inWindow(const QWidget* widget)
{
    return {widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()};
}

bool isViewport(const QWidget* widget)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
    return area && area->viewport() == widget;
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
    const auto arrows = bar.findChildren<QToolButton*>();
    if (std::any_of(arrows.begin(), arrows.end(), [](const QToolButton* arrow) { return arrow->isVisible(); })) {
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
        // A wrapped text takes as many lines as its width gives it; one that does not wrap, its whole length.
        needed = label->wordWrap() ? QSize(0, label->heightForWidth(label->width())) : label->sizeHint();
    } else if (qobject_cast<const ElidedLabel*>(widget)) {
        // Cut with "…" to its width by design; its line's height is the text's, not rounded down.
        needed = QSize(0, static_cast<int>(std::ceil(QFontMetricsF(widget->font(), widget).height())));
    } else if (const auto* bar = qobject_cast<const QTabBar*>(widget)) {
        return neededByTabs(*bar);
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
    return !textOf(widget).isEmpty();
}

// The first widget around the text that cuts it, up to the view of a scroll area, which scrolls to it.
const QWidget* clipperOf(const QWidget* widget)
{
    QRect extent = inWindow(widget);
    for (const QWidget* around = widget->parentWidget(); around; around = around->parentWidget()) {
        const QRect aroundExtent = inWindow(around);
        if (isViewport(around)) {
            extent = aroundExtent;
        } else if (!aroundExtent.contains(extent)) {
            return around;
        }
    }
    return nullptr;
}

} // namespace

std::vector<TextFault> textFaults(const QWidget& window)
{
    std::vector<const QWidget*> texts;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        // A window of its own (an alert over this one) is judged on its own.
        if (widget->window() == &window && isText(widget)) {
            texts.push_back(widget);
        }
    }
    std::vector<TextFault> faults;
    for (const QWidget* text : texts) {
        if (const std::optional<QSize> needed = neededBeyond(text)) {
            faults.push_back({text,
                              TextFault::Kind::cut,
                              nameOf(text) + " is " + describe(text->size()) + " for a text of " + describe(*needed)});
        }
        if (const QWidget* clipper = clipperOf(text)) {
            faults.push_back({text,
                              TextFault::Kind::clipped,
                              nameOf(text) + " at " + describe(inWindow(text)) + " reaches past " + nameOf(clipper) +
                                  " at " + describe(inWindow(clipper))});
        }
    }
    for (std::size_t first = 0; first < texts.size(); ++first) {
        for (std::size_t second = first + 1; second < texts.size(); ++second) {
            const QWidget* a = texts[first];
            const QWidget* b = texts[second];
            if (a->isAncestorOf(b) || b->isAncestorOf(a)) {
                continue;
            }
            const QRect common = shownPart(a) & shownPart(b);
            if (!common.isEmpty()) {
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
