/*
 * Checks the fields of the Open page and Read configuration forms, and the rules beneath them. The
 * first two tests call the rules for delay, viewport and model tooltip directly. The others build
 * a form on the shared fixture, type or click in it, and compare the settings, the hints and the
 * messages. The session's validation switch runs through them: while it is off a field explains
 * itself by a hint, and once it is on the message of the field's wrapper replaces the hint for a
 * wrong value.
 */
#include "KitLinkButton.h"
#include "ModelSettings.h"
#include "StepInputsFixture.h"
#include "StepsConfigurationRules.h"
#include "StepsDelayStepper.h"
#include "StepsFieldWrapper.h"
#include "StepsOpenPageConfiguration.h"
#include "StepsReadConfiguration.h"
#include "StepsViewportFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tavlen::ui::test {
namespace {

// The last member of a row tells whether a step up and a step down are possible. At 0 only up is,
// at 60 only down. Spaces around the number and leading zeros are accepted: "007" counts as 7 and
// steps to 8 or 6. The number of twenty digits does not fit in 64 bits and must come out as
// invalid, not as some wrapped value.
TEST(StepsConfigurationRulesTest, theDelayIsAWholeNumberFromZeroToSixty)
{
    const struct
    {
        const char* text;
        bool valid;
        std::int64_t up;
        std::int64_t down;
        DelayStepping stepping;
    } cases[]{
        {"0", true, 1, 0, {true, false}},
        {"1", true, 2, 0, {true, true}},
        {" 60 ", true, 60, 59, {false, true}},
        {"007", true, 8, 6, {true, true}},
        // Not a delay: the stepper has no value, so up starts at 0 and down at 60.
        {"61", false, 0, 60, {true, true}},
        {"75", false, 0, 60, {true, true}},
        {"", false, 0, 60, {true, true}},
        {"5s", false, 0, 60, {true, true}},
        {"-1", false, 0, 60, {true, true}},
        {"99999999999999999999", false, 0, 60, {true, true}},
    };

    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(isDelayValid(row.text), row.valid);
        EXPECT_EQ(steppedDelay(row.text, 1), row.up);
        EXPECT_EQ(steppedDelay(row.text, -1), row.down);
        EXPECT_EQ(delayStepping(row.text), row.stepping);
        // The second argument says whether validation is shown. A wrong delay then gets no hint,
        // because the field's own message says it; a valid one keeps its explanation either way.
        EXPECT_EQ(delayHint(row.text, false), row.valid ? DelayHint::explanation : DelayHint::invalid);
        EXPECT_EQ(delayHint(row.text, true), row.valid ? DelayHint::explanation : DelayHint::none);
    }
    // Larger steps stop at the ends: 58 + 10 gives 60 and 3 - 10 gives 0.
    EXPECT_EQ(steppedDelay("58", 10), 60);
    EXPECT_EQ(steppedDelay("3", -10), 0);
}

TEST(StepsConfigurationRulesTest, viewportHintsAndTheModelTooltip)
{
    StepsOpenPageSettings page("https://example.com/", 1280, 800, false, 2);

    const struct
    {
        const char* width;
        const char* height;
        const char* scale;
        bool dimensions;
        bool scaleIssue;
    } cases[]{
        {"1280", "800", "2", false, false},
        {"1", "8000000", "1.5", false, false},
        {"0", "800", "1", true, false},
        {"8000001", "abc", "1", true, false},
        {"1280", "800", "0", false, true},
        {"1280", "800", "-1", false, true},
        {"1280", "800", "abc", false, true},
    };

    // One settings object serves all rows, so each row sets all three texts and nothing carries
    // over. Both ends of the range, 1 and 8000000, are valid, and 8000001 is the first value
    // beyond it. The scale may have a fraction but must be above 0.
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.width) + " " + row.height + " " + row.scale);
        page.setViewportWidthText(row.width);
        page.setViewportHeightText(row.height);
        page.setDeviceScaleFactorText(row.scale);
        EXPECT_EQ(hasViewportDimensionsIssue(page), row.dimensions);
        EXPECT_EQ(hasScaleFactorIssue(page), row.scaleIssue);
    }

    const ConfiguredModel model{Uuid::random(), {ModelSelection::Provider::openAI, "gpt-4.1-mini", std::nullopt}};
    const ModelRegistry registry{{model}, model.id};
    const QString none = u"Select a configured AI model"_qs;
    // Only an id found in a registry gives the model's name; an unknown id, no id and no registry
    // all fall back to the same prompt.
    EXPECT_EQ(modelPickerTooltip(&registry, model.id), QString::fromStdString(model.selection.displayName()));
    EXPECT_EQ(modelPickerTooltip(&registry, Uuid::random()), none);
    EXPECT_EQ(modelPickerTooltip(&registry, std::nullopt), none);
    EXPECT_EQ(modelPickerTooltip(nullptr, model.id), none);
}

class StepsConfigurationFieldsTest : public testing::Test
{
protected:
    void show(QWidget* form)
    {
        // The form joins the window before the window is shown, so the two appear together; Qt
        // leaves a child added to a visible window hidden. From here on the window owns the form.
        form->setParent(&window);
        form->move(0, 0);
        window.resize(480, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    static QString messageUnder(QWidget* control)
    {
        auto* wrapper = qobject_cast<StepsFieldWrapper*>(control->parentWidget());
        // The odd text keeps a control without a wrapper from passing as one with an empty
        // message.
        return wrapper ? wrapper->message() : u"(not wrapped)"_qs;
    }

    // Declared before the window, so the window and the form in it go first and the form never
    // outlives the settings it refers to.
    StepInputsFixture editing;
    QWidget window;
};

TEST_F(StepsConfigurationFieldsTest, theDelayFieldItsStepperAndItsHint)
{
    auto* form = new StepsOpenPageConfiguration(editing.page(), editing.environment(editing.openPage));
    show(form);
    EXPECT_EQ(form->delayEdit()->text(), u"1"_qs);
    EXPECT_TRUE(form->delayHintLabel()->text().startsWith(u"Wait after the page opens"_qs));

    form->delayEdit()->selectAll();
    QTest::keyClicks(form->delayEdit(), u"5s"_qs);
    EXPECT_EQ(editing.page().screenshotDelayText(), "5s");
    // The exact count is left open, since each typed character may be reported as an edit of its
    // own.
    EXPECT_GT(editing.edits, 0);
    EXPECT_TRUE(form->delayHintLabel()->isVisible());
    EXPECT_EQ(form->delayHintLabel()->text(), u"Enter a delay from 0 to 60 seconds."_qs);
    EXPECT_EQ(messageUnder(form->delayEdit()), QString());

    // From here the same wrong text "5s" is reported by the wrapper instead of the hint.
    editing.session->setShowsValidation(true);
    EXPECT_FALSE(form->delayHintLabel()->isVisible()) << "the field's own message takes its place";
    EXPECT_EQ(messageUnder(form->delayEdit()), u"Enter a whole number from 0 to 60 seconds."_qs);

    // From a delay that is not one, a step up starts at 0 and a step down at 60.
    form->stepper()->stepUp();
    EXPECT_EQ(form->delayEdit()->text(), u"0"_qs);
    EXPECT_EQ(messageUnder(form->delayEdit()), QString());
    form->stepper()->stepDown();
    EXPECT_EQ(editing.page().screenshotDelayText(), "0") << "not below 0";
    // Set on the settings and not typed: the stepper has to work from the current value. As 75 is
    // not a delay, a step down goes to 60 and not to 74.
    editing.page().setScreenshotDelayText("75");
    form->stepper()->stepDown();
    EXPECT_EQ(editing.page().screenshotDelayText(), "60");
    form->stepper()->stepUp();
    EXPECT_EQ(editing.page().screenshotDelayText(), "60") << "not above 60";
    form->stepper()->stepDown();
    EXPECT_EQ(form->delayEdit()->text(), u"59"_qs);
}

TEST_F(StepsConfigurationFieldsTest, viewportFieldsEditTheSettingsAndHintOnce)
{
    auto* form = new StepsOpenPageConfiguration(editing.page(), editing.environment(editing.openPage));
    show(form);
    StepsViewportFields* viewport = form->viewport();
    EXPECT_EQ(viewport->widthEdit()->text(), u"1280"_qs);
    EXPECT_FALSE(viewport->dimensionsHint()->isVisible());

    viewport->widthEdit()->selectAll();
    QTest::keyClicks(viewport->widthEdit(), u"0"_qs);
    viewport->heightEdit()->selectAll();
    // Width and height are both wrong now, yet they share a single hint; the scale has its own,
    // which stays hidden until its text is wrong too.
    QTest::keyClicks(viewport->heightEdit(), u"abc"_qs);
    EXPECT_EQ(editing.page().viewportWidthText(), "0");
    EXPECT_EQ(editing.page().viewportHeightText(), "abc");
    EXPECT_TRUE(viewport->dimensionsHint()->isVisible());
    EXPECT_EQ(viewport->findChildren<QLabel*>().count(viewport->dimensionsHint()), 1);
    EXPECT_FALSE(viewport->scaleHint()->isVisible());

    viewport->scaleEdit()->selectAll();
    QTest::keyClicks(viewport->scaleEdit(), u"-1"_qs);
    EXPECT_TRUE(viewport->scaleHint()->isVisible());
    // The click lands near the left edge, where a check box draws its box; the middle of a wide
    // toggle might be empty space.
    QTest::mouseClick(viewport->mobileToggle(), Qt::LeftButton, {}, QPoint(6, viewport->mobileToggle()->height() / 2));
    EXPECT_TRUE(editing.page().mobile());

    editing.session->setShowsValidation(true);
    EXPECT_FALSE(viewport->dimensionsHint()->isVisible());
    EXPECT_FALSE(viewport->scaleHint()->isVisible());
    EXPECT_EQ(messageUnder(viewport->widthEdit()), u"Enter a whole number from 1 to 8,000,000 CSS pixels."_qs);
    EXPECT_EQ(messageUnder(viewport->scaleEdit()), u"Enter a positive device scale factor, such as 1 or 1.5."_qs);
}

TEST_F(StepsConfigurationFieldsTest, theModelPickerTimeoutAndManageModels)
{
    const ConfiguredModel first{Uuid::random(), {ModelSelection::Provider::openAI, "gpt-4.1-mini", std::nullopt}};
    const ConfiguredModel second{Uuid::random(),
                                 {ModelSelection::Provider::ollama, "llama3.2", std::string("http://127.0.0.1:11434")}};
    ModelSettings models(nullptr, nullptr, ModelRegistry{{first, second}, first.id});
    int managed = 0;
    auto* form = new StepsReadConfiguration(
        editing.reading(), &models, [&] { ++managed; }, editing.environment(editing.read));
    show(form);
    QComboBox* picker = form->modelPicker();
    // Two models and, at index 0, the entry for no model, so the second model is at index 2.
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(0), u"Select a model"_qs);
    EXPECT_EQ(picker->itemText(2), QString::fromStdString(second.selection.displayName()));
    EXPECT_EQ(picker->toolTip(), u"Select a configured AI model"_qs);

    // The signal is emitted directly, as if the user had chosen the entry; Qt does not emit it
    // when code sets the current index.
    picker->activated(2);
    EXPECT_EQ(editing.reading().modelID(), second.id);
    EXPECT_EQ(picker->toolTip(), QString::fromStdString(second.selection.displayName()));

    editing.session->setShowsValidation(true);
    EXPECT_EQ(messageUnder(picker), QString());
    // Choosing the first entry clears the id, and with validation shown the message appears at
    // once.
    picker->activated(0);
    EXPECT_EQ(editing.reading().modelID(), std::nullopt);
    EXPECT_EQ(messageUnder(picker), u"Select a configured AI model."_qs);

    // A model that was removed from the configured ones: no entry, the plain tooltip, no message.
    editing.reading().setModelID(Uuid::random());
    // An index of -1 differs from entry 0: the step still holds an id, so the picker must not look
    // as if no model had been chosen.
    EXPECT_EQ(picker->currentIndex(), -1);
    EXPECT_EQ(picker->placeholderText(), u"Model no longer configured"_qs) << "said, not a blank picker";
    EXPECT_EQ(picker->toolTip(), u"Select a configured AI model"_qs);
    EXPECT_EQ(messageUnder(picker), QString());

    form->timeoutEdit()->selectAll();
    QTest::keyClicks(form->timeoutEdit(), u"0"_qs);
    EXPECT_EQ(editing.reading().timeoutText(), "0");
    EXPECT_EQ(messageUnder(form->timeoutEdit()), u"Enter a positive whole-number timeout in seconds."_qs);

    QTest::mouseClick(form->manageModelsButton(), Qt::LeftButton);
    EXPECT_EQ(managed, 1);
}

TEST_F(StepsConfigurationFieldsTest, withoutModelSettingsOnlyNoModelIsOffered)
{
    // Neither model settings nor a callback is given, so the picker has only its entry for no
    // model.
    auto* form = new StepsReadConfiguration(editing.reading(), nullptr, {}, editing.environment(editing.read));
    show(form);
    ASSERT_EQ(form->modelPicker()->count(), 1);
    EXPECT_EQ(form->modelPicker()->itemText(0), u"Select a model"_qs);
    // There is no callback to count here; the click only has to come back without failing.
    QTest::mouseClick(form->manageModelsButton(), Qt::LeftButton);
}

} // namespace
} // namespace tavlen::ui::test
