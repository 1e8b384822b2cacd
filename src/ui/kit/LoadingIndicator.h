#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace tavlen::ui {

class ProgressSpinner;

// What a view shows while its content loads: the small spinner followed by a text saying what loads, in one row.
// Every loading state of the application has this one look; the placing layout centres it or sets it at the
// leading edge.
class LoadingIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit LoadingIndicator(const QString& text, QWidget* parent = nullptr);

    QString text() const;

    ProgressSpinner* spinner() const { return m_spinner; }

private:
    ProgressSpinner* m_spinner;
    QLabel* m_text;
};

} // namespace tavlen::ui
