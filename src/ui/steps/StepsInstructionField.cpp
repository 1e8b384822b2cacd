/*
 * Provides a multi-line text input that sets its own height from the number of wrapped lines. A
 * change of the document or a resize of the viewport leads to fitHeight, which picks the line
 * count, the scroll bar policy and the fixed height. The editor sits in a StepsFieldWrapper for
 * validation, and a transparent child widget paints its frame. Text set from code changes the
 * height as typing does, but m_settingText keeps it from being reported as an edit.
 */
#include "StepsInstructionField.h"

#include "KitColors.h"
#include "KitTextColor.h"
#include "StepsFieldWrapper.h"
#include "TextStyles.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavlen::ui {
namespace {

constexpr int fewestLines = 2;
constexpr int mostLines = 6;

// Where Qt scales windows by a fraction (125 %, 150 %), a widget's device rectangle is rounded: the viewport covered
// the frame's last pixel on one side, and the widget's own edge cut its first on another, so the box lost a border. The
// editor draws no frame of its own; its viewport sits 2 points in, and the frame is painted 1 point in, on top of
// the viewport, where neither rounding reaches it.
constexpr int frameInset = 1;
constexpr int viewportInset = 2;

// A subclass is needed because setViewportMargins is protected in QAbstractScrollArea.
class InstructionEditor : public QPlainTextEdit
{
public:
    InstructionEditor()
    {
        setFrameShape(QFrame::NoFrame);
        setViewportMargins(viewportInset, viewportInset, viewportInset, viewportInset);
    }
};

// Paints the editor's frame from a child widget that covers the whole editor. It learns of the
// editor's size, focus and enabled state by filtering its events, and the editor owns it as its
// parent.
class FrameOverlay : public QWidget
{
public:
    explicit FrameOverlay(QPlainTextEdit* editor)
        : QWidget(editor)
        , m_editor(editor)
    {
        // The overlay lies over the text, so clicks and selection must pass through it to the
        // editor.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        editor->installEventFilter(this);
        raise();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            setGeometry(m_editor->rect());
            raise();
        } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut ||
                   event->type() == QEvent::EnabledChange) {
            // The frame looks different in these states, and a repaint of the editor would not
            // have to include this widget, so it asks for its own.
            update();
        }
        // The event is only observed; returning true would keep it from the editor.
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        QStyleOptionFrame option;
        option.initFrom(m_editor);
        // initFrom has filled in the editor's full rectangle, which is replaced here: an editor of
        // 200 by 50 gets a frame of 198 by 48 starting at 1, 1.
        option.rect = rect().adjusted(frameInset, frameInset, -frameInset, -frameInset);
        option.frameShape = QFrame::StyledPanel;
        option.lineWidth = 1;
        option.state |= QStyle::State_Sunken;
        if (m_editor->hasFocus()) {
            option.state |= QStyle::State_HasFocus;
        }
        QPainter painter(this);
        m_editor->style()->drawControl(QStyle::CE_ShapedFrame, &option, &painter, m_editor);
    }

private:
    QPlainTextEdit* m_editor;
};

} // namespace

StepsInstructionField::StepsInstructionField(const QString& title,
                                             bool showsLabel,
                                             std::optional<StepsField::Kind> kind,
                                             const StepsFieldEnvironment& environment,
                                             QWidget* parent)
    : QWidget(parent)
    , m_editor(new InstructionEditor)
    , m_wrapper(new StepsFieldWrapper(m_editor, kind, environment, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    if (showsLabel) {
        auto* label = new QLabel(title, this);
        label->setTextFormat(Qt::PlainText);
        label->setFont(textStyleFont(TextStyle::caption));
        setTextColor(label, &secondaryColor);
        layout->addWidget(label);
    }
    layout->addWidget(m_wrapper);
    m_editor->setPlaceholderText(title);
    m_editor->setAccessibleName(title);
    // Tab goes on to the next input of the form instead of entering a tab character.
    m_editor->setTabChangesFocus(true);
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The viewport is watched and not the editor, since its width is what the text wraps to; a
    // scroll bar that appears narrows it while the editor keeps its size.
    m_editor->viewport()->installEventFilter(this);
    new FrameOverlay(m_editor);
    connect(m_editor->document(), &QTextDocument::contentsChanged, this, [this] {
        fitHeight();
        if (!m_settingText) {
            Q_EMIT textEdited(m_editor->toPlainText());
        }
    });
    // The document has not changed since the connection was made, so the first height is set by
    // hand.
    fitHeight();
}

QString StepsInstructionField::text() const
{
    return m_editor->toPlainText();
}

void StepsInstructionField::setText(const QString& text)
{
    if (m_editor->toPlainText() == text) {
        return;
    }
    // setPlainText emits contentsChanged before it returns, so the flag needs to cover just this
    // call.
    m_settingText = true;
    m_editor->setPlainText(text);
    m_settingText = false;
}

bool StepsInstructionField::eventFilter(QObject* watched, QEvent* event)
{
    // A new width wraps the text into a different number of lines.
    if (watched == m_editor->viewport() && event->type() == QEvent::Resize) {
        fitHeight();
    }
    return QWidget::eventFilter(watched, event);
}

void StepsInstructionField::fitHeight()
{
    // The plain-text layout measures its document in lines, wrapped lines included.
    const double lines = m_editor->document()->documentLayout()->documentSize().height();
    // One line gives 2, four give 4 and nine give 6.
    const int visible = std::clamp(int(std::ceil(lines)), fewestLines, mostLines);
    // This stands before the early return because going from six lines to seven leaves the visible
    // count at 6 but has to allow the scroll bar.
    m_editor->setVerticalScrollBarPolicy(lines > mostLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (visible == m_visibleLines) {
        return;
    }
    m_visibleLines = visible;
    const QMargins margins =
        m_editor->contentsMargins() + QMargins(viewportInset, viewportInset, viewportInset, viewportInset);
    // Three lines with a line spacing of 16, a document margin of 4 and no contents margins give
    // 48 + 8 + 2 + 2 = 60.
    const int height = visible * m_editor->fontMetrics().lineSpacing() +
                       int(std::ceil(2 * m_editor->document()->documentMargin())) + margins.top() + margins.bottom();
    m_editor->setFixedHeight(height);
}

} // namespace tavlen::ui
