/*
 * Stores a widget's traits in a child object and answers Qt's accessibility queries from them.
 * setAccessibleTraits() installs the factory, attaches a TraitsHolder on the first call, then
 * stores the traits and announces what differs. When an interface is wanted, traitsFactory() makes
 * a TraitsAccessible for a widget that has a holder and returns null otherwise, which leaves the
 * widget to Qt's other factories. TraitsAccessible keeps no copy: it looks the holder up at each
 * query and so reads the latest traits.
 */
#include "AccessibleTraits.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QWidget>

#include <utility>

namespace tavlen::ui {

namespace {

const QString holderName = QStringLiteral("tavlen-accessible-traits");

// Keeps a widget's traits as its child; found by its name, since it has no meta-object of its own.
class TraitsHolder final : public QObject
{
public:
    explicit TraitsHolder(QWidget* widget)
        : QObject(widget)
    {
        setObjectName(holderName);
    }

    AccessibleTraits traits;
};

TraitsHolder* holderOf(const QObject* object)
{
    // The name is all that vouches for the static_cast, so no other direct child may carry it.
    // Deeper children are not searched, as a nested widget can have a holder of its own.
    return object ? static_cast<TraitsHolder*>(object->findChild<QObject*>(holderName, Qt::FindDirectChildrenOnly))
                  : nullptr;
}

class TraitsAccessible final : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit TraitsAccessible(QWidget* widget)
        : QAccessibleWidget(widget)
    {}

    QAccessible::Role role() const override { return traits().role; }

    QAccessible::State state() const override
    {
        // Starts from the widget's own state, such as focus or disabled, and only adds to it.
        QAccessible::State state = QAccessibleWidget::state();
        const AccessibleTraits& shown = traits();
        if (shown.hidden) {
            state.invisible = true;
        }
        if (shown.selected) {
            // Set for false as well, so a tool can tell an unselected element from one that cannot
            // be selected.
            state.selectable = true;
            state.selected = *shown.selected;
        }
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        const AccessibleTraits& shown = traits();
        // Empties every kind of text, not only the name.
        if (shown.hidden) {
            return {};
        }
        if (kind == QAccessible::Value && !shown.value.isEmpty()) {
            return shown.value;
        }
        return QAccessibleWidget::text(kind);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The value interface is offered only while there is progress. The cast matters: the
        // second base sits at another address than this, and the caller takes the void pointer for
        // exactly that base.
        if (type == QAccessible::ValueInterface && traits().progress) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return traits().progress.value_or(0.0); }

    // Progress is read-only to assistive tools, so a value they set is dropped.
    void setCurrentValue(const QVariant&) override {}

    QVariant maximumValue() const override { return 1.0; }

    QVariant minimumValue() const override { return 0.0; }

    QVariant minimumStepSize() const override { return 0.0; }

private:
    const AccessibleTraits& traits() const
    {
        // Lives as long as the process, so a reference to it can be returned when there is no
        // holder.
        static const AccessibleTraits none;
        const TraitsHolder* holder = holderOf(object());
        return holder ? holder->traits : none;
    }
};

QAccessibleInterface* traitsFactory(const QString&, QObject* object)
{
    if (object && object->isWidgetType() && holderOf(object)) {
        return new TraitsAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

void installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(traitsFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

AccessibleTraits AccessibleTraits::of(QAccessible::Role role)
{
    AccessibleTraits traits;
    traits.role = role;
    return traits;
}

AccessibleTraits AccessibleTraits::hiddenElement(QAccessible::Role role)
{
    AccessibleTraits traits = of(role);
    traits.hidden = true;
    return traits;
}

AccessibleTraits AccessibleTraits::selectable(QAccessible::Role role, bool selected, QString value)
{
    AccessibleTraits traits = of(role);
    traits.selected = selected;
    traits.value = std::move(value);
    return traits;
}

// The fraction is stored unclamped and read against the fixed limits of 0.0 and 1.0, so 0.4 means
// 40 percent.
AccessibleTraits AccessibleTraits::progressElement(double fraction, QString value)
{
    AccessibleTraits traits = of(QAccessible::ProgressBar);
    traits.progress = fraction;
    traits.value = std::move(value);
    return traits;
}

void setAccessibleTraits(QWidget* widget, const AccessibleTraits& traits)
{
    installFactory();
    TraitsHolder* holder = holderOf(widget);
    if (!holder) {
        holder = new TraitsHolder(widget);
        // An interface made before (setting the accessible name can make one) is the widget's plain one: it is
        // dropped, so the next one asked for reads the traits.
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget)));
    }
    // The new traits are stored before anything is announced, so a tool that queries during an
    // event reads them. With no tool active they are still stored, and only the events are
    // skipped.
    const AccessibleTraits before = std::exchange(holder->traits, traits);
    if (before == traits || !QAccessible::isActive()) {
        return;
    }
    // The flags mark which bits changed, not their new values: going from selected to unselected
    // sets changed.selected to true, and the tool then reads state(). Going from no selection
    // state to false counts as a change too.
    if (before.selected != traits.selected || before.hidden != traits.hidden) {
        QAccessible::State changed;
        changed.selected = before.selected != traits.selected;
        changed.invisible = before.hidden != traits.hidden;
        QAccessibleStateChangeEvent event(widget, changed);
        QAccessible::updateAccessibility(&event);
    }
    if (traits.progress && before.progress != traits.progress) {
        QAccessibleValueChangeEvent event(widget, *traits.progress);
        QAccessible::updateAccessibility(&event);
    }
    // A value change is told with its value: a bare ValueChanged event is refused (it ended Tavlen when a screen
    // reader listened).
    if (before.value != traits.value) {
        QAccessibleValueChangeEvent event(widget, traits.value);
        QAccessible::updateAccessibility(&event);
    }
}

AccessibleTraits accessibleTraits(const QWidget* widget)
{
    const TraitsHolder* holder = holderOf(widget);
    return holder ? holder->traits : AccessibleTraits{};
}

} // namespace tavlen::ui
