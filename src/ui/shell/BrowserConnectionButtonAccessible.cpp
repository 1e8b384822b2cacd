/*
 * Gives assistive technology its view of the connection button, through a factory that Qt consults
 * when it needs an interface. Value and state are read from the live button at each query, and a
 * press is turned into an ordinary click.
 */
#include "BrowserConnectionButtonAccessible.h"

#include "BrowserConnectionButton.h"
#include "BrowserConnectionLabel.h"

namespace tavlen::ui {

namespace {

// The name check is what makes the static_cast valid. Null for other classes leaves them to Qt's
// remaining factories.
QAccessibleInterface* connectionButtonFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(BrowserConnectionButton::staticMetaObject.className()) && object &&
        object->isWidgetType()) {
        return new BrowserConnectionButtonAccessible(static_cast<BrowserConnectionButton*>(object));
    }
    return nullptr;
}

} // namespace

BrowserConnectionButtonAccessible::BrowserConnectionButtonAccessible(BrowserConnectionButton* button)
    : QAccessibleWidget(button, QAccessible::Button)
{}

void BrowserConnectionButtonAccessible::install()
{
    // The initializer of a local static runs once, so every button's constructor may call this.
    static const bool installed = [] {
        QAccessible::installFactory(connectionButtonFactory);
        return true;
    }();
    (void)installed;
}

QString BrowserConnectionButtonAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value) {
        // Uses the same text as the change event sent by the button's refresh(), which updates the
        // label first, so event and query agree.
        return statusShortText(button()->label().status());
    }
    return QAccessibleWidget::text(t);
}

QAccessible::State BrowserConnectionButtonAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    state.expanded = button()->showsConnection();
    state.collapsed = !button()->showsConnection();
    state.pressed = button()->isDown();
    return state;
}

QStringList BrowserConnectionButtonAccessible::actionNames() const
{
    // QAccessibleWidget offers no press action itself, so it is added here and handled in
    // doAction().
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void BrowserConnectionButtonAccessible::doAction(const QString& actionName)
{
    if (actionName == pressAction()) {
        button()->click();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

// This and the three methods below must agree that there are no children, or the label could still
// be reached by index or position.
int BrowserConnectionButtonAccessible::childCount() const
{
    return 0;
}

QAccessibleInterface* BrowserConnectionButtonAccessible::child(int) const
{
    return nullptr;
}

int BrowserConnectionButtonAccessible::indexOfChild(const QAccessibleInterface*) const
{
    return -1;
}

QAccessibleInterface* BrowserConnectionButtonAccessible::childAt(int, int) const
{
    return nullptr;
}

BrowserConnectionButton* BrowserConnectionButtonAccessible::button() const
{
    return static_cast<BrowserConnectionButton*>(widget());
}

} // namespace tavlen::ui
