#include "PopoversInAccessibleTree.h"

#include "KitPopup.h"

#include <QAccessibleObject>
#include <QApplication>
#include <QWindow>

namespace tavlen::ui {

namespace {

// The application's element: its windows as Qt gives them, with the shown popovers among them.
class ApplicationAccessible final : public QAccessibleApplication
{
public:
    int childCount() const override { return static_cast<int>(windows().size()); }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? static_cast<int>(windows().indexOf(child->object())) : -1;
    }

    QAccessibleInterface* child(int index) const override
    {
        const QObjectList shown = windows();
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(index)) : nullptr;
    }

private:
    // Every top-level window but the desktop, and of the popups only the kit's shown ones, in the application's
    // order.
    static QObjectList windows()
    {
        QObjectList list;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->type() == Qt::Desktop) {
                continue;
            }
            QAccessibleInterface* root = window->accessibleRoot();
            QObject* object = root ? root->object() : nullptr;
            if (!object) {
                continue;
            }
            if (window->type() == Qt::Popup && !(qobject_cast<KitPopup*>(object) && window->isVisible())) {
                continue;
            }
            list.append(object);
        }
        return list;
    }
};

QAccessibleInterface* applicationFactory(const QString&, QObject* object)
{
    return object && object == qApp ? new ApplicationAccessible : nullptr;
}

} // namespace

void includePopoversInAccessibleTree()
{
    static const bool included = [] {
        QAccessible::installFactory(applicationFactory);
        // An element of Qt's own made before is dropped: the next one asked for is this one. A tool holds none of it:
        // the bridge asks for the application's element each time it is addressed.
        QAccessibleInterface* before = QAccessible::queryAccessibleInterface(qApp);
        if (before && !dynamic_cast<ApplicationAccessible*>(before)) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(before));
        }
        return true;
    }();
    (void)included;
}

} // namespace tavlen::ui
