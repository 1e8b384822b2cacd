#pragma once

#include "KeyedViewTask.h"
#include "SettingsPane.h"

#include <QWidget>

#include <vector>

class QSettings;
class QTabWidget;

namespace tavlen {
class AppUpdater;
class KeepAwakeSettings;
class LoginItemSettings;
class ModelSettings;
class ProviderKeySettings;
} // namespace tavlen

namespace tavlen::ui {

// The settings window: General, AI models and API keys in tabs, reopening on the pane last chosen and sized by
// it (taller where a pane's form needs more, but never taller than the screen's free area: there the pane
// scrolls). Choosing another pane resizes the window where it is, its tab bar staying under the pointer: a pane
// taller than the room below scrolls. Each time it comes on screen it reloads the configured models and
// rechecks the saved keys and the login item; when it goes away it drops typed keys, their errors and the model
// discovery's state.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    struct Parts
    {
        std::vector<ProviderKeySettings*> credentials; // OpenAI, Anthropic, Gemini
        ModelSettings& models;
        AppUpdater& updater;
        LoginItemSettings& loginItem;
        KeepAwakeSettings& keepAwake;
        QSettings& defaults; // where the chosen pane is kept
    };

    // Every part must outlive the view.
    explicit SettingsView(Parts parts, QWidget* parent = nullptr);
    ~SettingsView() override;

    SettingsPane selection() const { return m_selection; }

    void setSelection(SettingsPane pane);

    QTabWidget& tabs() const { return *m_tabs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeGeneralPane();
    QWidget* makeKeysPane();
    // The pane's fixed size, taller when its form needs more.
    QSize windowSize(SettingsPane pane);
    // Fixes the window at the chosen pane's size within the screen's free area; in place, within the room below and
    // right of where the window is, so that it does not move (a change of pane or of the pane's form).
    void applyWindowSize(bool inPlace);

    Parts m_parts;
    SettingsPane m_selection;
    QTabWidget* m_tabs;
    ViewTaskRunner m_load;
};

} // namespace tavlen::ui
