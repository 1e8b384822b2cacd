#pragma once

#include <QLabel>
#include <QPointer>

#include <memory>
#include <vector>

class QLayout;

namespace tavlen::ui {

// The label of a form's row. Its text sits on the line of the text of its row's inputs (it is as tall as they are
// and centred, as they are), and it is as wide as the widest label of its column, so that every field of a form
// starts at the same x, rows built apart included.
class StepsFormLabel : public QLabel
{
    Q_OBJECT

public:
    // The labels that share one width.
    class Column
    {
    public:
        int width() const;

    private:
        friend class StepsFormLabel;
        std::vector<QPointer<StepsFormLabel>> m_labels;
    };

    // The inputs are the layout of the row's field and what follows it.
    StepsFormLabel(const QString& text, std::shared_ptr<Column> column, QLayout* inputs, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QSize fitted(QSize own) const;

    std::shared_ptr<Column> m_column;
    QPointer<QLayout> m_inputs;
};

} // namespace tavlen::ui
