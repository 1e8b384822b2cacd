#include "EditedFieldKeeper.h"

#include "FieldIdentity.h"
#include "FieldWheelGuard.h"
#include "LayoutsAround.h"
#include "MonitorWorkspace.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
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

// A widget of the page that Tab stops at.
bool isTabStop(const QWidget* widget, const QWidget* page)
{
    return widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() &&
           page->isAncestorOf(widget);
}

// The identities of the page's other fields that Tab stops at, in the order of their distance from the field along the
// Tab order: the next, the one before, the one after the next, and so on.
QStringList neighboursOf(QWidget* field, const QWidget* page)
{
    QStringList after;
    QStringList before;
    for (auto [list, step] :
         {std::pair{&after, &QWidget::nextInFocusChain}, std::pair{&before, &QWidget::previousInFocusChain}}) {
        for (QWidget* widget = (field->*step)(); widget && widget != field; widget = (widget->*step)()) {
            if (isTabStop(widget, page) && isInput(widget)) {
                if (QString identity = fieldIdentity(widget, page); !identity.isEmpty()) {
                    list->append(identity);
                }
            }
        }
    }
    QStringList nearestFirst;
    for (qsizetype index = 0; index < std::max(after.size(), before.size()); ++index) {
        for (const QStringList* list : {&after, &before}) {
            if (index < list->size() && !nearestFirst.contains(list->at(index))) {
                nearestFirst.append(list->at(index));
            }
        }
    }
    return nearestFirst;
}

// The page's first field that Tab stops at and that takes keys now, else its first such widget of any kind.
QWidget* firstTabStop(QWidget* page)
{
    QWidget* first = nullptr;
    for (QWidget* widget = page->nextInFocusChain(); widget && widget != page; widget = widget->nextInFocusChain()) {
        if (isTabStop(widget, page) && widget->isEnabled()) {
            if (isInput(widget)) {
                return widget;
            }
            first = first ? first : widget;
        }
    }
    return first;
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
    if (now && m_page && m_page->isAncestorOf(now) && now != m_field) {
        if (m_field) {
            m_field->removeEventFilter(this);
        }
        m_field = now;
        m_left.reset();
        now->installEventFilter(this);
    }
    // A window activated only after the focus was given back (as a desktop may do once a confirmation has closed)
    // brings the focus-in now; a time field then selects none of its parts, or its first.
    if (m_givenBack && now == m_givenBack->field) {
        std::exchange(m_givenBack, std::nullopt)->caret.restoreOn(now);
    } else if (now) {
        m_givenBack.reset();
    }
}

bool EditedFieldKeeper::eventFilter(QObject* watched, QEvent* event)
{
    // Before the field answers: a line clears its selection as the focus leaves it for a button.
    if (event->type() == QEvent::FocusOut && watched == m_field) {
        m_left = leftAs(m_field);
    }
    return QObject::eventFilter(watched, event);
}

EditedFieldKeeper::Left EditedFieldKeeper::leftAs(const QWidget* field)
{
    return Left{FieldCaret::of(field), isChosenForWheel(field)};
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
    Held held{page,
              field,
              fieldIdentity(field, page),
              neighboursOf(field, page),
              field->mapToGlobal(QPoint(0, 0)),
              m_tabs->mapToGlobal(QPoint(0, 0)),
              false,
              focusRequestOf(m_workspace),
              m_left.value_or(Left{})};
    // The window's focus, also while the confirmation of a discard has the keyboard.
    QWidget* focused = page->window()->focusWidget();
    if (focused == field) {
        held.left = leftAs(field);
    }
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

QWidget* EditedFieldKeeper::heldField(QWidget* page, bool& isHeld) const
{
    const auto takesKeys = [](const QWidget* widget) { return widget && widget->isVisible() && widget->isEnabled(); };
    // The field itself where it was kept, else the one built anew for it (the one it replaces may wait, hidden, to
    // be deleted).
    QWidget* field = m_held->field;
    if (!field || !field->isVisible() || !page->isAncestorOf(field)) {
        field = findFieldByIdentity(page, m_held->identity);
    }
    isHeld = takesKeys(field);
    if (isHeld) {
        return field;
    }
    for (const QString& identity : m_held->neighbours) {
        if (QWidget* neighbour = findFieldByIdentity(page, identity); takesKeys(neighbour)) {
            return neighbour;
        }
    }
    return firstTabStop(page);
}

void EditedFieldKeeper::restore()
{
    if (!m_held) {
        return;
    }
    // Where the tab's page itself was replaced meanwhile, the field is looked for on the page in front.
    QWidget* page = m_held->page ? m_held->page.data() : m_tabs->currentWidget();
    bool isHeld = false;
    QWidget* field = page ? heldField(page, isHeld) : nullptr;
    const Held held = *std::exchange(m_held, std::nullopt);
    // A save that failed named a field, which its tab focuses and brings into sight.
    if (!m_top || focusRequestOf(m_workspace) != held.focusRequest) {
        return;
    }
    // Unless the user has put the focus somewhere else meanwhile, it goes back from where it waited to a widget that
    // takes keys: the field, the nearest one left, or the tab bar where the page holds none.
    const bool focuses = held.focused && m_rest->window()->focusWidget() == m_rest;
    if (!field || !m_top->isAncestorOf(field)) {
        if (focuses) {
            m_tabs->tabBar()->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    // The header first: Discard changes and Save have gone from it, and the page keeps the tabs in place as it
    // shrinks.
    if (m_controls) {
        layOutAround(m_controls, m_top);
    }
    layOutAround(field, m_top);
    if (focuses) {
        // As the user left it: a field standing in for one that is gone was never chosen, nor has it a caret of its
        // own.
        giveFocusBack(field, isHeld && held.left.chosen);
        if (isHeld && held.left.caret) {
            held.left.caret->restoreOn(field);
            if (!field->hasFocus()) {
                m_givenBack = GivenBack{field, *held.left.caret};
            }
        }
    }
    // The page first, so that the tabs are where they were: it may have given up part of its scroll while the work
    // ran (its body shorter for a moment as the tab's page was replaced).
    if (auto* whole = qobject_cast<QAbstractScrollArea*>(m_top.data())) {
        moveContentBy(whole->verticalScrollBar(), (held.tabs - m_tabs->mapToGlobal(QPoint(0, 0))).y());
    }
    // The panes holding the field scroll it back, the innermost first, as far as each can. A field standing in for
    // one that is gone takes its place, and is then brought wholly into sight.
    QPoint off = held.global - field->mapToGlobal(QPoint(0, 0));
    for (QWidget* level = field->parentWidget(); level; level = level->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(level); area && !off.isNull()) {
            off.ry() -= moveContentBy(area->verticalScrollBar(), off.y());
            off.rx() -= moveContentBy(area->horizontalScrollBar(), off.x());
        }
        if (auto* area = qobject_cast<QScrollArea*>(level); area && !isHeld) {
            area->ensureWidgetVisible(field, 0, 0);
        }
        if (level == m_top) {
            break;
        }
    }
}

} // namespace tavlen::ui
