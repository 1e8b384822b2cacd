#pragma once

#include <QAccessibleWidget>

namespace tavlen::ui {

class BrowserConnectionButton;

// What screen readers get of the Chrome connection button: a button named "Chrome connection" with its hint, the
// connection's status as its value ("Connected", "Select profile", …) and the popover's state as expanded. It is one
// element: the label inside ("Chrome: Connected") is left out, as it would read the status a second time.
class BrowserConnectionButtonAccessible : public QAccessibleWidget
{
public:
    explicit BrowserConnectionButtonAccessible(BrowserConnectionButton* button);

    // Makes every Chrome connection button's interface one of these; installed once, on the first call.
    static void install();

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    BrowserConnectionButton* button() const;
};

} // namespace tavlen::ui
