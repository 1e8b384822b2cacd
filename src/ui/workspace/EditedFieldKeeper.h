#pragma once

// moc cannot parse the C++20 standard headers these pull in; it needs none of them.
#ifndef Q_MOC_RUN
#include "FieldCaret.h"
#include "Uuid.h"
#endif

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <optional>

class QTabWidget;
class QWidget;

namespace tavlen {
class MonitorWorkspace;
}

namespace tavlen::ui {

// Keeps the field the user was last in, on the tab in front, at its place on the screen and with its focus, its caret
// and selection and its wheel while Discard changes or Save runs. The workspace is busy meanwhile and the tabs disable
// their fields: Qt would hand the focus of a disabled field on to the next one, a pane scrolling to show it, and leave
// it there; and a discard builds the Steps column anew, at its top. The field is found again by what it edits (its
// FieldIdentity), never by its name, which the inputs of every Read field share. Where it is gone or hidden, the
// nearest field along the Tab order that is still there takes the focus. A save that fails names a field of its own,
// which then takes the focus instead.
class EditedFieldKeeper final : public QObject
{
public:
    // `tabs` holds the fields followed, `controls` the buttons that save and discard; `top` is the outermost of what
    // scrolls them. The focus rests on `parent`, which is never disabled, while the work runs.
    EditedFieldKeeper(QTabWidget* tabs, QWidget* controls, QWidget* top, MonitorWorkspace& workspace, QWidget* parent);

    // A save or a discard is about to start: the field's place is taken, and the focus, where the user had it in the
    // field or on the buttons, is set aside before the field is disabled.
    void hold();
    // The save or the discard has ended.
    void release();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // How the user left a field: its caret, and whether they had chosen it for its wheel.
    struct Left
    {
        std::optional<FieldCaret> caret;
        bool chosen = false;
    };

    struct Held
    {
        QPointer<QWidget> page;
        QPointer<QWidget> field;
        QString identity;
        // The identities of the other fields of the page, nearest along the Tab order first.
        QStringList neighbours;
        QPoint global;
        // Where the tabs were on the screen.
        QPoint tabs;
        bool focused = false;
        std::optional<Uuid> focusRequest;
        Left left;
    };

    // A field the focus was given back to while its window was inactive, and its caret, until the focus-in.
    struct GivenBack
    {
        QPointer<QWidget> field;
        FieldCaret caret;
    };

    static Left leftAs(const QWidget* field);

    void handleFocusChanged(QWidget* now);
    // The held field, else the nearest of its neighbours that takes keys, else the page's first field; null where the
    // page holds nothing that takes keys. `isHeld` tells whether it is the held field.
    QWidget* heldField(QWidget* page, bool& isHeld) const;
    void restore();

    QTabWidget* m_tabs;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_controls;
    QPointer<QWidget> m_top;
    QWidget* m_rest;
    MonitorWorkspace& m_workspace;
    QPointer<QWidget> m_field;
    // As the user left the field, once the focus has left it.
    std::optional<Left> m_left;
    std::optional<Held> m_held;
    std::optional<GivenBack> m_givenBack;
};

} // namespace tavlen::ui
