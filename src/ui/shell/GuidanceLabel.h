#pragma once

#include <QLabel>

namespace tavlen::ui {

// A word-wrapped, selectable sentence that names a folder to load and an address to paste: its lines break only
// where the user cannot mistake either (see PathLineBreaks.h), and a copy of a selection, by Ctrl+C, the menu or
// the selection that the middle button pastes, is the text as written.
class GuidanceLabel : public QLabel
{
    Q_OBJECT

public:
    explicit GuidanceLabel(QWidget* parent = nullptr);

    // The sentence as written.
    QString guidance() const { return m_guidance; }

    // Shows text, in which path may break only before its inner "/" and address not at all.
    void setGuidance(const QString& text, const QString& path, const QString& address);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void copySelection() const;

    QString m_guidance;
};

} // namespace tavlen::ui
