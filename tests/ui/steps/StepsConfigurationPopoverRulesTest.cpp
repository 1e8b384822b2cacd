/*
 * Pins down two rules of a step's configuration popover with plain function calls and no widgets:
 * how high it is, and which input takes the focus when it opens. configurationPopoverHeight is run
 * over a table of measured heights. initialFocusField has two overloads. One takes a flag, an
 * ordered issue list and a step, and is checked against a table; the other takes the editor's
 * optional validation context, and is checked as the parts it depends on come into place one after
 * another.
 */
#include "StepsConfigurationPopoverRules.h"

#include "StepInputsFixture.h"

#include <gtest/gtest.h>

namespace tavlen::ui::test {
namespace {

using Kind = StepsField::Kind;

// The height is the measurement rounded up, then held between 0 and 520. So 212.01 gives 213, as
// rounding down would cut the content off, while 520.4 would round to 521 and is capped at 520. A
// negative measurement gives 0.
TEST(StepsConfigurationPopoverRulesTest, heightIsTheMeasuredContentRoundedUpAndCappedAt520)
{
    const struct
    {
        double measured;
        int height;
    } rows[] = {
        {0, 0},
        {-3, 0},
        {212, 212},
        {212.01, 213},
        {212.5, 213},
        {519.2, 520},
        {520, 520},
        {520.4, 520},
        {2000, 520},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.measured);
        EXPECT_EQ(configurationPopoverHeight(row.measured), row.height);
    }
}

// Just the first issue of the list decides. It gives the focus if it names this step and an input
// that sits in the popover; otherwise nothing is focused, even if a later issue would qualify.
// With {url, delay} the result is empty although the delay is in the popover.
TEST(StepsConfigurationPopoverRulesTest, initialFocusIsTheWorkflowsFirstIssueWhenThisPopoverHoldsIt)
{
    const Uuid step = Uuid::random();
    const Uuid other = Uuid::random();
    const Uuid fieldID = Uuid::random();
    const StepsField model{step, Kind::model()};
    const StepsField timeout{step, Kind::timeout()};
    const StepsField delay{step, Kind::delay()};
    const StepsField width{step, Kind::viewportWidth()};
    const StepsField height{step, Kind::viewportHeight()};
    const StepsField scale{step, Kind::deviceScaleFactor()};
    const StepsField url{step, Kind::url()};
    const StepsField name{step, Kind::fieldName(fieldID)};
    const StepsField instructions{step, Kind::fieldInstruction(fieldID)};
    const StepsField otherModel{other, Kind::model()};
    const StepsField otherURL{other, Kind::url()};

    struct Row
    {
        const char* name;
        bool showsValidation;
        std::vector<StepsField> issues; // in workflow order
        // Empty when the popover must open without moving the focus to an input.
        std::optional<StepsField> focus;
    };

    const Row rows[] = {
        {"validation not shown", false, {model}, std::nullopt},
        {"no issue", true, {}, std::nullopt},
        {"the model", true, {model}, model},
        {"the time-out", true, {timeout, model}, timeout},
        {"the delay", true, {delay}, delay},
        {"the viewport width", true, {width}, width},
        {"the viewport height", true, {height}, height},
        {"the scale factor", true, {scale}, scale},
        {"the address lives on the card", true, {url, delay}, std::nullopt},
        {"a field name lives on the card", true, {name, model}, std::nullopt},
        {"instructions live on the card", true, {instructions}, std::nullopt},
        {"another step's popover input comes first", true, {otherModel, model}, std::nullopt},
        {"another step's address comes first", true, {otherURL, delay}, std::nullopt},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<StepsValidationIssue> issues;
        for (const StepsField& field : row.issues) {
            // The message is the same for each issue, so a row's outcome can depend only on the
            // flag and on the fields and their order.
            issues.push_back({field, "a sentence"});
        }
        EXPECT_EQ(initialFocusField(row.showsValidation, issues, step), row.focus);
    }
}

TEST(StepsConfigurationPopoverRulesTest, initialFocusOverTheEditorsContextNeedsASessionThatShowsADraft)
{
    StepInputsFixture fixture;
    std::vector<ReadingField> fields = fixture.reading().fields();
    // An issue about a field's name belongs to the card and, coming first, would leave the popover
    // without focus. Naming the field rules that out, so the model is what remains to be found.
    fields.front().name = "Price";
    fixture.reading().setFields(fields);
    const StepsField model{fixture.read->id(), Kind::model()};

    EXPECT_EQ(initialFocusField(std::nullopt, fixture.read->id()), std::nullopt) << "no context";
    EXPECT_EQ(initialFocusField(StepsValidationContext{}, fixture.read->id()), std::nullopt) << "no session";
    const auto loading = std::make_shared<StepsSession>();
    // The flag is on, so it can't be the reason for the empty result below.
    loading->setShowsValidation(true);
    EXPECT_EQ(initialFocusField(StepsValidationContext{loading, nullptr, {}}, fixture.read->id()), std::nullopt)
        << "no draft yet";

    // The context is taken once, before the flag and the address change. The later calls must see
    // both changes through it, so the issues have to be worked out at the time of the call.
    const std::optional<StepsValidationContext> context = fixture.environment(fixture.read).validation;
    EXPECT_EQ(initialFocusField(context, fixture.read->id()), std::nullopt) << "validation not shown yet";
    fixture.session->setShowsValidation(true);
    EXPECT_EQ(initialFocusField(context, fixture.read->id()), model);
    EXPECT_EQ(initialFocusField(context, fixture.openPage->id()), std::nullopt) << "the Open page step's popover";

    // An empty address is an issue of the Open page step, which precedes the Read step, so it
    // takes the first place from the model.
    fixture.page().setUrl("");
    EXPECT_EQ(initialFocusField(context, fixture.read->id()), std::nullopt) << "the address comes first";
}

} // namespace
} // namespace tavlen::ui::test
