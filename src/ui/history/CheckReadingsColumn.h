#pragma once

#ifndef Q_MOC_RUN
#include "CheckRowPresentation.h"
#endif

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace tavlen {
class MonitorHistory;
}

namespace tavlen::ui {

// The last column of a check's row: the failure preview, the readings with their show-more toggle, "No readings",
// the load's error with Retry, or the loading note; rebuilt only when what it shows changes.
class CheckReadingsColumn : public QWidget
{
    Q_OBJECT

public:
    // model must outlive the column.
    CheckReadingsColumn(MonitorCheck check, MonitorHistory& model, QWidget* parent = nullptr);

    const ReadingsColumn& content() const { return m_content; }

    // Whether what it shows was made anew.
    bool refresh();

    // The first text baseline from the column's top, whatever it comes to show: a check that may show readings
    // keeps its first line where a reading pill's text sits, so its row need not move when they arrive.
    int firstBaseline() const;

    // At least as wide as its widest reading: the pills' own layout would cut one wider than the room, and the list
    // scrolls sideways instead.
    QSize minimumSizeHint() const override;

private:
    // The model's entries for the check that the content was made from.
    struct Inputs
    {
        std::optional<std::vector<Reading>> readings;
        std::optional<std::string> error;
        bool showAll = false;

        static Inputs of(const std::vector<Reading>* readings, const std::string* error, bool showAll);
        bool matches(const std::vector<Reading>* readings, const std::string* error, bool showAll) const;
    };

    void rebuild();
    QWidget* makeReadings();

    MonitorCheck m_check;
    MonitorHistory& m_model;
    Inputs m_shownInputs;
    ReadingsColumn m_content;
    QVBoxLayout* m_layout;
    QWidget* m_shown = nullptr;
};

} // namespace tavlen::ui
