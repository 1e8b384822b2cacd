#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>

#include <vector>

class QLabel;
class QWidget;

namespace tavlen::test {

// Whether the image holds an opaque pixel of the colour (text drawn in it, the inside of a filled symbol), each
// channel within `tolerance`.
bool holdsColour(const QImage& image, const QColor& colour, int tolerance = 0);

// The text colours and symbols of the labels shown in a view, to compare across an appearance switch: a label
// that keeps its colour or symbol through a light/dark switch was coloured once, from the palette it was made
// under.
class ShownLabels
{
public:
    explicit ShownLabels(QWidget* view);

    // Adds a failure for each label still shown whose text colour or symbol is (changed = false) not the recorded
    // one, or (changed = true) still the recorded one. Labels gone since are skipped.
    void expectColours(bool changed) const;

    std::size_t count() const { return m_labels.size(); }

private:
    struct Shown
    {
        QPointer<QLabel> label;
        QColor text;
        QImage symbol;
    };

    std::vector<Shown> m_labels;
};

} // namespace tavlen::test
