#include "KitTextColor.h"

#include "Icons.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <initializer_list>

namespace tavlen::ui {

namespace {

const QString textFollowerName = QStringLiteral("tavlen-text-color");
const QString iconFollowerName = QStringLiteral("tavlen-icon-color");
const QString tintFollowerName = QStringLiteral("tavlen-tint");
const QString selectionFollowerName = QStringLiteral("tavlen-selection");

// Colours a widget by the palette it would have without its own colours: its parent's.
using PaletteFollowing = std::function<void(QWidget*, const QPalette&)>;

class PaletteFollower final : public QObject
{
public:
    PaletteFollower(QWidget* widget, const QString& name, PaletteFollowing follow)
        : QObject(widget)
        , m_widget(widget)
        , m_follow(std::move(follow))
    {
        setObjectName(name);
        widget->installEventFilter(this);
        watchParent();
    }

    void setFollowing(PaletteFollowing follow)
    {
        m_follow = std::move(follow);
        apply();
    }

    void apply()
    {
        // The parent's palette, not the widget's own: that one already holds the colour set here.
        const QWidget* parent = m_widget->parentWidget();
        m_follow(m_widget, parent ? parent->palette() : QApplication::palette(m_widget));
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
    PaletteFollowing m_follow;
};

void follow(QWidget* widget, const QString& name, PaletteFollowing following)
{
    // The follower has no meta-object of its own, so it is found by its name.
    if (QObject* found = widget->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) {
        static_cast<PaletteFollower*>(found)->setFollowing(std::move(following));
        return;
    }
    (new PaletteFollower(widget, name, std::move(following)))->apply();
}

// Sets the roles of every group to those of the wanted palette; nothing when they already are, so the palette change
// this causes does not start another.
void setRoles(QWidget* target, const QPalette& wanted, std::initializer_list<QPalette::ColorRole> roles)
{
    QPalette palette = target->palette();
    bool same = true;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const QPalette::ColorRole role : roles) {
            same = same && palette.isBrushSet(group, role) && palette.color(group, role) == wanted.color(group, role);
            palette.setColor(group, role, wanted.color(group, role));
        }
    }
    if (!same) {
        target->setPalette(palette);
    }
}

} // namespace

void setTextColor(QWidget* widget, TextColorRule rule)
{
    follow(widget, textFollowerName, [rule = std::move(rule)](QWidget* target, const QPalette& parentPalette) {
        const QColor color = rule(parentPalette);
        QPalette palette = target->palette();
        if (palette.isBrushSet(QPalette::Active, QPalette::WindowText) &&
            palette.color(QPalette::WindowText) == color && palette.color(QPalette::Text) == color) {
            return;
        }
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::Text, color);
        target->setPalette(palette);
    });
}

void setSymbol(QLabel* label, const QString& symbolName, QSize logicalSize, TextColorRule rule)
{
    follow(label,
           iconFollowerName,
           [symbolName, logicalSize, rule = std::move(rule)](QWidget* target, const QPalette& parentPalette) {
               // Drawn for at least a doubled display, as the icon may be shown before its screen is known.
               const qreal ratio = std::max(target->devicePixelRatioF(), 2.0);
               static_cast<QLabel*>(target)->setPixmap(
                   kitIconPixmap(symbolName, rule(parentPalette), logicalSize, ratio));
           });
}

void setTint(QWidget* widget, TintRule rule)
{
    follow(widget, tintFollowerName, [rule = std::move(rule)](QWidget* target, const QPalette& parentPalette) {
        setRoles(target, tintedPalette(parentPalette, rule(parentPalette)), {QPalette::Window, QPalette::Base});
    });
}

void setOnSelection(QWidget* widget, bool selected)
{
    follow(widget, selectionFollowerName, [selected](QWidget* target, const QPalette& parentPalette) {
        setRoles(target,
                 selected ? selectionPalette(parentPalette) : parentPalette,
                 {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::Window, QPalette::Base});
    });
}

TextColorRule kitColorRule(KitColor color)
{
    return [color](const QPalette& palette) { return readableKitColor(color, palette); };
}

} // namespace tavlen::ui
