#include "KitTextColor.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>

namespace tavlen::ui {

namespace {

const QString followerName = QStringLiteral("tavlen-text-color");

class TextColorFollower final : public QObject
{
public:
    TextColorFollower(QWidget* widget, TextColorRule rule)
        : QObject(widget)
        , m_widget(widget)
        , m_rule(std::move(rule))
    {
        setObjectName(followerName);
        widget->installEventFilter(this);
        watchParent();
    }

    void setRule(TextColorRule rule)
    {
        m_rule = std::move(rule);
        apply();
    }

    void apply()
    {
        // The parent's palette, not the widget's own: that one already holds the colour set here.
        const QWidget* parent = m_widget->parentWidget();
        const QColor color = m_rule(parent ? parent->palette() : QApplication::palette(m_widget));
        QPalette palette = m_widget->palette();
        if (palette.isBrushSet(QPalette::Active, QPalette::WindowText) &&
            palette.color(QPalette::WindowText) == color && palette.color(QPalette::Text) == color) {
            return;
        }
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::Text, color);
        m_widget->setPalette(palette);
    }

protected:
    // The widget's own palette changes with the appearance; a parent's change of only the roles set here reaches
    // the widget as no change at all, so the parent is watched too.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ParentChange:
            if (watched == m_widget) {
                watchParent();
                apply();
            }
            break;
        case QEvent::PaletteChange:
        case QEvent::ApplicationPaletteChange:
            apply();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void watchParent()
    {
        if (m_parent) {
            m_parent->removeEventFilter(this);
        }
        m_parent = m_widget->parentWidget();
        if (m_parent) {
            m_parent->installEventFilter(this);
        }
    }

    QWidget* m_widget;
    QPointer<QWidget> m_parent;
    TextColorRule m_rule;
};

} // namespace

void setTextColor(QWidget* widget, TextColorRule rule)
{
    // The follower has no meta-object of its own, so it is found by its name.
    if (QObject* found = widget->findChild<QObject*>(followerName, Qt::FindDirectChildrenOnly)) {
        static_cast<TextColorFollower*>(found)->setRule(std::move(rule));
        return;
    }
    (new TextColorFollower(widget, std::move(rule)))->apply();
}

TextColorRule kitColorRule(KitColor color)
{
    return [color](const QPalette& palette) { return kitColor(color, palette); };
}

} // namespace tavlen::ui
