#pragma once

#include "StepsCardView.h"
#include "StepsDiagramView.h"
#include "StepsEditorView.h"
#include "StepsSession.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tavlen::test {

// A monitor's Steps tab shown in a window as the user sees it, and the card of its first step.
struct StepsTabWindow
{
    StepsTabWindow(const Uuid& monitor, StepsStore& store)
        : view(monitor, store, nullptr)
    {}

    // Shows the tab at a usual size and finds the first step's card; a fatal failure when either is missing.
    void show(const StepsSession& session)
    {
        view.resize(760, 900);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_NE(view.diagram(), nullptr);
        firstCard = view.diagram()->card(session.draft()->steps().front()->id());
        ASSERT_NE(firstCard, nullptr);
    }

    ui::StepsEditorView view;
    ui::StepsCardView* firstCard = nullptr;
};

} // namespace tavlen::test
