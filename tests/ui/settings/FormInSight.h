#pragma once

#include <QCoreApplication>
#include <QLabel>
#include <QTextLayout>
#include <QTextOption>

#include <string>

namespace tavlen::test {

// A label's text as it is drawn at the label's width: how many lines and how tall, each line as tall as its ascent
// and descent, unrounded.
struct DrawnText
{
    int lines = 0;
    qreal height = 0;
};

inline DrawnText drawnText(const QLabel& label)
{
    QTextLayout layout(label.text(), label.font(), &label);
    QTextOption option;
    option.setWrapMode(label.wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    DrawnText drawn;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label.contentsRect().width());
        ++drawn.lines;
        drawn.height += line.height();
    }
    layout.endLayout();
    return drawn;
}

// The widgets shown in a form that are shorter than they need, named with the height each has and needs: a label
// than its text, another widget than its least height. Empty when none is.
inline std::string squeezedIn(const QWidget& form)
{
    std::string squeezed;
    for (const QWidget* widget : form.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&form)) {
            continue;
        }
        const auto* label = qobject_cast<const QLabel*>(widget);
        const qreal needed = label ? drawnText(*label).height : qreal(widget->minimumSizeHint().height());
        const int has = label ? label->contentsRect().height() : widget->height();
        if (has < needed) {
            const QString name =
                widget->objectName().isEmpty() ? (label ? label->text() : QString()) : widget->objectName();
            squeezed += "'" + name.toStdString() + "' " + std::to_string(has) + " of " +
                        QString::number(needed).toStdString() + "; ";
        }
    }
    return squeezed;
}

// Whether the widget lies wholly in what the scroll area's viewport shows.
inline bool isWhollyInSight(const QWidget& widget, const QWidget& viewport)
{
    return viewport.rect().contains(QRect(widget.mapTo(&viewport, QPoint(0, 0)), widget.size()));
}

// Where the widget lies in the viewport, top to bottom, with the viewport's height: for a failure's message.
inline std::string placeInSight(const QWidget& widget, const QWidget& viewport)
{
    const int top = widget.mapTo(&viewport, QPoint(0, 0)).y();
    return widget.objectName().toStdString() + " from " + std::to_string(top) + " to " +
           std::to_string(top + widget.height()) + " in " + std::to_string(viewport.height());
}

// Lets what was posted run: a box that changes lays itself out on a posted request and then asks the box around it,
// up to the scroll area, which sizes its form and scrolls.
inline void settleLayouts()
{
    for (int pass = 0; pass < 8; ++pass) {
        QCoreApplication::processEvents();
    }
}

} // namespace tavlen::test
