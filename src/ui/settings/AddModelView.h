#pragma once

#include <QDialog>

#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QWidget;

namespace tavlen {
class ModelSettings;
}

namespace tavlen::ui {

class ProgressSpinner;
class TavlenButton;

// The Add model sheet: a provider, its models as discovered (with the saved key, or from the Ollama server typed
// here), one picked and added. Window-modal; it cannot be dismissed while the model is being saved. The
// discovery starts afresh each time the sheet shows and is reset when it goes away.
class AddModelView : public QDialog
{
    Q_OBJECT

public:
    // The size it takes where the screen's free area holds it (on the desktop's size steps, the step above); where
    // the area does not, the sheet takes the room there is and its form scrolls between the header and the footer,
    // which stay in sight.
    static constexpr QSize preferredSize{580, 420};

    // The settings must outlive the sheet.
    explicit AddModelView(ModelSettings& settings, QWidget* parent = nullptr);

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyWindowSize();
    void refresh();
    // Scrolls the form the least that shows these widgets wholly: as many of them as fit, in this order.
    void bringIntoSight(const std::vector<QWidget*>& widgets);
    void layOutFormNow();
    void rebuildModels();
    void add();

    ModelSettings& m_settings;
    QScrollArea* m_scroll;
    QWidget* m_form;
    QComboBox* m_provider;
    QGroupBox* m_modelsSection;
    QWidget* m_hostRow;
    QLineEdit* m_host;
    ProgressSpinner* m_connecting;
    QLabel* m_missingKey;
    QLabel* m_status;
    TavlenButton* m_connect;
    QLabel* m_discoveryError;
    QWidget* m_modelRow;
    QComboBox* m_model;
    QLabel* m_settingsError;
    ProgressSpinner* m_saving;
    TavlenButton* m_cancel;
    TavlenButton* m_add;
    bool m_focusAfterConnecting = false; // the sheet holds the focus Connect had until connecting ends
};

} // namespace tavlen::ui
