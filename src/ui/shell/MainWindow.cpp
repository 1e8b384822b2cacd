#include "MainWindow.h"

#include "Accessibility.h"
#include "AvailableAreaFollowing.h"
#include "Icons.h"
#include "ShellCommands.h"
#include "ShellText.h"
#include "WindowPlacement.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace tavlen::ui {

namespace {

QWidget* makePlaceholder()
{
    auto* placeholder = new QLabel(shell_text::placeholderText);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setEnabled(false);
    return placeholder;
}

} // namespace

MainWindow::MainWindow(ShellCommands& commands, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(shell_text::mainWindowIdentifier);
    setWindowTitle(shell_text::appName);
    resize(defaultSize);
    setAttribute(Qt::WA_DeleteOnClose, false);
    keepOnScreen(*this);
    followAvailableArea(*this, [this] { boundMinimumSize(); });

    QMenu* file = menuBar()->addMenu(shell_text::fileMenu);
    file->addAction(&commands.newMonitor());
    file->addAction(&commands.openSettings());
    file->addSeparator();
    file->addAction(&commands.quit());
    QMenu* help = menuBar()->addMenu(shell_text::helpMenu);
    help->addAction(&commands.checkForUpdates());

    m_toolbar = addToolBar(shell_text::appName);
    m_toolbar->setObjectName(shell_text::toolbarIdentifier);
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->addWidget(spacer);
    auto* settings = new QToolButton;
    setIdentifier(settings, shell_text::settingsButtonIdentifier);
    settings->setIcon(kitIcon(shell_text::settingsIcon));
    settings->setIconSize(QSize(18, 18));
    settings->setFixedSize(36, 36);
    settings->setAutoRaise(true);
    setHelp(settings, shell_text::settingsHelp, shell_text::settingsLabel);
    connect(settings, &QToolButton::clicked, &commands.openSettings(), &QAction::trigger);
    m_toolbar->addWidget(settings);
    m_connectionSlot = m_toolbar->addSeparator();
    m_connectionSlot->setVisible(false);

    setContent(makePlaceholder());
}

MainWindow::~MainWindow() = default;

void MainWindow::setContent(QWidget* content)
{
    content->setObjectName(content->objectName().isEmpty() ? shell_text::contentIdentifier : content->objectName());
    delete takeCentralWidget();
    setCentralWidget(content);
}

QWidget* MainWindow::content() const
{
    return centralWidget();
}

void MainWindow::setConnectionButton(QWidget* button)
{
    delete m_connectionButton.data();
    m_connectionButton = button;
    if (button) {
        m_toolbar->addWidget(button);
    }
}

void MainWindow::boundMinimumSize()
{
    // Large desktop fonts on a small screen can make the content's least size larger than the screen's free area:
    // the window may then be made smaller than its content wants rather than reach past the screen. Elsewhere the
    // layout keeps the window's least size its content's, also as the content changes (no explicit one is set).
    // A least size larger than the window grows it first, in one request with its place: set on its own, it would
    // make Qt ask for the size alone, at the place in its copy of the geometry.
    const QSize content = layout()->totalMinimumSize();
    m_boundContent = content;
    const QSize available = availableWindowSize(*this);
    if (content.width() > available.width() || content.height() > available.height()) {
        // Bounded by the area, it is a size the desktop gives as asked (the room is), so it is not made larger.
        const QSize least = windowSizeOnSteps(*this, content).boundedTo(available);
        growWindowTo(*this, least);
        setMinimumSize(least);
        return;
    }
    growWindowTo(*this, content);
    setMinimumSize(QSize(0, 0));
    layout()->invalidate();
    layout()->activate();
}

bool MainWindow::event(QEvent* event)
{
    // The content's least size changed while the window shows (a monitor's texts wrap at a width the user gave): the
    // window's is made from it again, as it would be at the next show, so that it is the one the user sizes the window
    // by. The layout has taken the new size before the window hears of it.
    if (event->type() == QEvent::LayoutRequest && isVisible() && layout()->totalMinimumSize() != m_boundContent) {
        boundMinimumSize();
    }
    return QMainWindow::event(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (shouldClose && !shouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace tavlen::ui
