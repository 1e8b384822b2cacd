#include "AlertPresenter.h"

#include "TextStyles.h"
#include "WindowPlacement.h"

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace tavlen::ui {

namespace {

QMessageBox::ButtonRole messageBoxRole(AlertButtonRole role)
{
    switch (role) {
    case AlertButtonRole::normal:
        return QMessageBox::AcceptRole;
    case AlertButtonRole::cancel:
        return QMessageBox::RejectRole;
    case AlertButtonRole::destructive:
        return QMessageBox::DestructiveRole;
    }
    return QMessageBox::AcceptRole;
}

bool sameTexts(const AlertContent& a, const AlertContent& b)
{
    if (a.title != b.title || a.message != b.message || a.buttons.size() != b.buttons.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.buttons.size(); ++i) {
        if (a.buttons[i].title != b.buttons[i].title || a.buttons[i].role != b.buttons[i].role) {
            return false;
        }
    }
    return true;
}

constexpr const char* buttonIndexProperty = "tavlenAlertButton";

// The width of an alert's text column. A message box is otherwise as wide as its title, which wraps a two-sentence
// message onto five lines and leaves the window manager too little room for the title in the window's frame.
constexpr int alertTextWidth = 460;

QString okTitle()
{
    return QStringLiteral("OK");
}

// Without an icon the box still keeps a column for it (a fixed spacer and the grid's spacing beside it) and indents
// its texts by that much. The alert lays the same items out again without that column, so its title and message
// start at the content margin.
void removeIconColumn(QMessageBox* box)
{
    auto* old = qobject_cast<QGridLayout*>(box->layout());
    if (!old) {
        return;
    }

    struct Cell
    {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };

    std::vector<Cell> cells;
    while (old->count() > 0) {
        Cell cell{nullptr, 0, 0, 0, 0};
        old->getItemPosition(0, &cell.row, &cell.column, &cell.rowSpan, &cell.columnSpan);
        cell.item = old->takeAt(0);
        if (cell.column == 0 && cell.columnSpan == 1 && cell.item->spacerItem()) {
            delete cell.item; // the icon's indent
            continue;
        }
        cells.push_back(cell);
    }
    const int spacing = old->spacing();
    const QLayout::SizeConstraint constraint = old->sizeConstraint();
    delete old;
    auto* grid = new QGridLayout(box);
    grid->setSpacing(spacing);
    grid->setSizeConstraint(constraint);
    for (const Cell& cell : cells) {
        const int column = std::max(0, cell.column - 1);
        const int span = cell.column == 0 ? std::max(1, cell.columnSpan - 1) : cell.columnSpan;
        grid->addItem(cell.item, cell.row, column, cell.rowSpan, span, cell.item->alignment());
    }
}

} // namespace

QMessageBox* makeAlertBox(const AlertContent& content, QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::NoIcon);
    box->setWindowTitle(content.title);
    box->setText(content.title);
    box->setInformativeText(content.message);
    std::vector<AlertButton> buttons = content.buttons;
    if (buttons.empty()) {
        buttons.push_back({okTitle(), AlertButtonRole::cancel, {}});
    }
    QPushButton* cancel = nullptr;
    QPushButton* firstNormal = nullptr;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const AlertButton& button = buttons[i];
        QPushButton* added = box->addButton(button.title, messageBoxRole(button.role));
        // The box lays its buttons out in the desktop's order; the index ties each back to its content.
        added->setProperty(buttonIndexProperty, QVariant::fromValue(i));
        if (button.role == AlertButtonRole::cancel) {
            cancel = added;
        } else if (button.role == AlertButtonRole::normal && !firstNormal) {
            firstNormal = added;
        }
        // Only the default takes Return; a destructive button never does.
        added->setAutoDefault(false);
    }
    // The safe answer is the default and has the focus: Return never discards or deletes.
    if (QPushButton* safe = firstNormal ? firstNormal : cancel) {
        box->setDefaultButton(safe);
        safe->setFocus();
    }
    box->setEscapeButton(cancel);
    // The title reads as the alert's heading above its message.
    if (auto* title = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        title->setFont(textStyleFont(TextStyle::headline));
        // A minimum the box keeps while it sizes itself by its title; longer titles still widen it.
        title->setMinimumWidth(alertTextWidth);
    }
    removeIconColumn(box);
    return box;
}

AlertPresenter::AlertPresenter(QWidget* parent)
    : QObject(parent)
    , m_parent(parent)
{}

AlertPresenter::~AlertPresenter()
{
    closeSilently();
}

bool AlertPresenter::isShowing() const
{
    return m_box && m_box->isVisible();
}

void AlertPresenter::present(const std::optional<AlertContent>& content)
{
    if (!content) {
        closeSilently();
        return;
    }
    if (m_box && m_content && sameTexts(*m_content, *content)) {
        m_content = content; // the same alert; keep it up, with the latest actions
        return;
    }
    closeSilently();
    open(*content);
}

void AlertPresenter::open(const AlertContent& content)
{
    m_content = content;
    if (m_content->buttons.empty()) {
        m_content->buttons.push_back({okTitle(), AlertButtonRole::cancel, {}});
    }
    QMessageBox* box = makeAlertBox(*m_content, m_parent->window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    keepOnScreen(*box);
    connect(box, &QDialog::finished, this, [this, box] { handleAnswer(box->clickedButton()); });
    m_box = box;
    box->open();
}

void AlertPresenter::closeSilently()
{
    if (QMessageBox* box = m_box) {
        m_box = nullptr;
        box->disconnect(this);
        box->close();
    }
    m_content.reset();
}

void AlertPresenter::handleAnswer(QAbstractButton* clicked)
{
    std::function<void()> action;
    if (m_content && clicked) {
        const QVariant index = clicked->property(buttonIndexProperty);
        if (index.isValid() && index.value<std::size_t>() < m_content->buttons.size()) {
            action = m_content->buttons[index.value<std::size_t>()].action;
        }
    } else if (m_content) {
        // Closing the window finishes the box before it names its escape button: that is the cancel button.
        for (const AlertButton& button : m_content->buttons) {
            if (button.role == AlertButtonRole::cancel) {
                action = button.action;
            }
        }
    }
    m_box = nullptr;
    m_content.reset();
    if (action) {
        action();
    }
    Q_EMIT dismissed();
}

} // namespace tavlen::ui
