#pragma once

#include <QLabel>

namespace tavlen::ui {

// The text wrapped to the width into at most maxLines lines: between words where it can, inside a word too long for
// a line. When more lines are needed, the last one shown ends in "…" at the width. Lines are joined by '\n'.
QString lineLimitedText(const QString& text, const QFont& font, double width, int maxLines);

// A plain text label of at most a number of lines: a longer text wraps and ends in "…" on its last line, never cut
// through a line. It asks for the height of the lines its width leaves; any width is allowed.
class LineLimitedLabel : public QLabel
{
    Q_OBJECT

public:
    LineLimitedLabel(const QString& text, int maxLines, QWidget* parent = nullptr);

    const QString& fullText() const { return m_fullText; }

    void setFullText(const QString& text);

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString shownText(int width) const;
    void fit();

    QString m_fullText;
    int m_maxLines;
};

} // namespace tavlen::ui
