#pragma once

#include <QObject>

namespace tavlen::ui {

// Whether a step's configuration popover is on screen: true from the moment it has been shown until it has
// closed. Shared by the popover's anchor, which sets it, and its content, which moves the keyboard when it turns
// true. Setting the value it already has notifies nobody. Main thread only.
class StepsConfigurationPresentation : public QObject
{
    Q_OBJECT

public:
    explicit StepsConfigurationPresentation(QObject* parent = nullptr);

    bool isShown() const { return m_isShown; }

    void setShown(bool shown);

Q_SIGNALS:
    void isShownChanged();

private:
    bool m_isShown = false;
};

} // namespace tavlen::ui
