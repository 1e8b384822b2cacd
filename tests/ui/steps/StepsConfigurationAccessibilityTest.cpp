#include "Accessibility.h"
#include "AccessibleFields.h"
#include "KitPopup.h"
#include "StepsCardView.h"
#include "StepsConfigurationPopoverAnchor.h"
#include "StepsDiagramView.h"
#include "StepsEditorText.h"
#include "StepsEditorView.h"
#include "StepsStoreWorld.h"
#include "TavlenButton.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace tavlen::ui::test {
namespace {

// A screen reader walking the application's tree, with a step's configuration popover open: it finds every control
// of the popover, each with its role and a name that holds its visible label (a picker, which Qt names by its choice,
// leads to its label by the label relation).
class StepsConfigurationAccessibilityTest : public tavlen::test::StepsStoreWorld
{
protected:
    void SetUp() override
    {
        store(priceReads(1));
        m_session = load();
        m_view = std::make_unique<StepsEditorView>(m_monitor, m_store, nullptr, nullptr, [] {});
        m_view->resize(700, 1200);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        ASSERT_NE(m_view->diagram(), nullptr);
    }

    // The popover of the step at the position, opened with its configure button as a user opens it.
    KitPopup& openPopover(std::size_t position)
    {
        const Uuid step = m_session->draft()->steps().at(position)->id();
        QTest::mouseClick(m_view->findChild<TavlenButton*>(itemIdentifier(text::configureIdentifierPrefix(), step)),
                          Qt::LeftButton);
        KitPopup& popup = m_view->diagram()->card(step)->configuration().popup();
        EXPECT_TRUE(popup.isVisible());
        return popup;
    }

    std::shared_ptr<StepsSession> m_session;
    std::unique_ptr<StepsEditorView> m_view;
};

TEST_F(StepsConfigurationAccessibilityTest, everyControlOfEachStepsPopoverIsReachedWithItsLabelAsItsName)
{
    const struct
    {
        const char* name;
        std::size_t position;
        std::vector<QString> names;
    } rows[] = {
        {"Open page settings",
         0,
         {QStringLiteral("Screenshot delay in seconds"),
          QStringLiteral("Viewport width"),
          QStringLiteral("Viewport height"),
          QStringLiteral("Device scale factor"),
          QStringLiteral("Mobile")}},
        {"Read settings", 1, {QStringLiteral("Read timeout in seconds"), QStringLiteral("Manage AI models\u2026")}},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        KitPopup& popup = openPopover(row.position);
        const tavlen::test::AccessibleFields found = tavlen::test::accessibleFieldsOf(popup);
        for (const std::string& fault : found.faults) {
            ADD_FAILURE() << fault;
        }
        const std::vector<QString> names = found.names();
        for (const QString& name : row.names) {
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end())
                << "no control named \"" << name.toStdString() << "\" is reached";
        }
        popup.close();
    }
}

} // namespace
} // namespace tavlen::ui::test
