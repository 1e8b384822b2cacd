#include "EditedFieldKeeper.h"

#include "LayoutsAround.h"
#include "MonitorWorkspace.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QTabWidget>

#include <algorithm>
#include <utility>

namespace tavlen::ui {

namespace {

std::optional<Uuid> focusRequestOf(const MonitorWorkspace& workspace)
{
    const auto& focus = workspace.editFocus();
    return focus ? std::optional(focus->id) : std::nullopt;
}

QList<QWidget*> shownNamesakes(const QWidget* page, const QString& name)
{
    QList<QWidget*> shown = page->findChildren<QWidget*>(name);
    shown.removeIf([](const QWidget* widget) { return !widget->isVisible(); });
    return shown;
}

// Scrolls the bar so that what it scrolls moves by `wanted` (down or right where positive), as far as it can; how far
// it moved.
int moveContentBy(QScrollBar* bar, int wanted)
{
    const int before = bar->value();
    bar->setValue(std::clamp(before - wanted, bar->minimum(), bar->maximum()));
    return before - bar->value();
}

} // namespace

EditedFieldKeeper::EditedFieldKeeper(
    QTabWidget* tabs, QWidget* controls, QWidget* top, MonitorWorkspace& workspace, QWidget* parent)
    : QObject(parent)
    , m_tabs(tabs)
    , m_controls(controls)
    , m_top(top)
    , m_rest(parent)
    , m_workspace(workspace)
{
    // The page in front is kept as a widget: focus moves while the tabs are being destroyed, no longer tabs.
    connect(tabs, &QTabWidget::currentChanged, this, [this] { m_page = m_tabs->currentWidget(); });
    m_page = tabs->currentWidget();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { handleFocusChanged(now); });
}

void EditedFieldKeeper::handleFocusChanged(QWidget* now)
{
    if (now && m_page && m_page->isAncestorOf(now)) {
        m_field = now;
    }
}

void EditedFieldKeeper::hold()
{
    QWidget* page = m_page;
    QWidget* field = m_field;
    if (m_held) {
        return;
    }
    if (!page || !field || !field->isVisible() || !page->isAncestorOf(field)) {
        return;
    }
    Held held{
        page, field, field->objectName(), 0, field->mapToGlobal(QPoint(0, 0)), false, focusRequestOf(m_workspace)};
    if (!held.name.isEmpty()) {
        held.ordinal = static_cast<int>(shownNamesakes(page, held.name).indexOf(field));
    }
    // The window's focus, also while the confirmation of a discard has the keyboard.
    QWidget* focused = page->window()->focusWidget();
    if (focused && (focused == field || (m_controls && m_controls->isAncestorOf(focused)))) {
        // On a widget no tab disables, where no pane scrolls to show it; cleared instead, it would go to the window's
        // first field when the window is activated again (as the confirmation of a discard closes).
        held.focused = true;
        m_rest->setFocus(Qt::OtherFocusReason);
    }
    m_held = std::move(held);
}

void EditedFieldKeeper::release()
{
    if (m_held) {
        // Once the tabs have answered the end of the work (the Steps column built anew, the old one gone).
        QMetaObject::invokeMethod(this, &EditedFieldKeeper::restore, Qt::QueuedConnection);
    }
}

QWidget* EditedFieldKeeper::heldField() const
{
    if (m_held->field && m_held->field->isVisible()) {
        return m_held->field;
    }
    if (!m_held->page || m_held->name.isEmpty()) {
        return nullptr;
    }
    // Built anew (the field it replaces may wait to be deleted): the shown widget of that name at the same place
    // among its namesakes.
    const QList<QWidget*> namesakes = shownNamesakes(m_held->page, m_held->name);
    return m_held->ordinal >= 0 && m_held->ordinal < namesakes.size() ? namesakes.at(m_held->ordinal) : nullptr;
}

void EditedFieldKeeper::restore()
{
    if (!m_held) {
        return;
    }
    const Held held = *m_held;
    QWidget* field = heldField();
    m_held.reset();
    // A save that failed named a field, which its tab focuses and brings into sight.
    if (!field || !field->isVisible() || !m_top || !m_top->isAncestorOf(field) ||
        focusRequestOf(m_workspace) != held.focusRequest) {
        return;
    }
    // The header first: Discard changes and Save have gone from it, and the page keeps the tabs in place as it
    // shrinks.
    if (m_controls) {
        layOutAround(m_controls, m_top);
    }
    layOutAround(field, m_top);
    // Unless the user has put the focus somewhere else meanwhile.
    if (held.focused && field->isEnabled() && field->window()->focusWidget() == m_rest) {
        field->setFocus(Qt::OtherFocusReason);
    }
    // The panes holding the field scroll it back, the innermost first, as far as each can.
    QPoint off = held.global - field->mapToGlobal(QPoint(0, 0));
    for (QWidget* level = field->parentWidget(); level && !off.isNull(); level = level->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(level)) {
            off.ry() -= moveContentBy(area->verticalScrollBar(), off.y());
            off.rx() -= moveContentBy(area->horizontalScrollBar(), off.x());
        }
        if (level == m_top) {
            break;
        }
    }
}

} // namespace tavlen::ui
