/*
 * Holds an ordered list of steps and keeps revision, execution state and selection in line with
 * edits to it. A step reports its own edits through the relay that installRelay() gives it, while
 * adding, moving and removing go through the draft's methods. Both paths end in markChanged(),
 * which sets a new revision, resets execution from the changed position on and calls the edit
 * callback. A step may name another as its source, and moves that would put it before that source
 * are refused. Creation asserts the main thread.
 */
#include "StepsDraft.h"

#include "BrowserCaptureSettings.h"
#include "MainThread.h"
#include "StepsConversion.h"
#include "StepsScreenshot.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tavlen {

StepsDraft::StepsDraft(StepList steps)
    : m_steps(std::move(steps))
    , m_revision(Uuid::random())
{}

std::shared_ptr<StepsDraft> StepsDraft::create(StepList steps)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    // A shared_ptr must own the draft before installRelay() runs: in the constructor
    // weak_from_this() would still be empty, and every relayed edit would be dropped.
    std::shared_ptr<StepsDraft> draft(new StepsDraft(std::move(steps)));
    for (const std::shared_ptr<Step>& step : draft->m_steps) {
        draft->installRelay(step);
        draft->m_regionScaling.remember(*step);
    }
    return draft;
}

std::shared_ptr<StepsDraft> StepsDraft::makeNew(std::string url, const BrowserCaptureSettings& capture)
{
    auto settings = std::make_shared<StepsOpenPageSettings>(
        std::move(url), capture.width, capture.height, capture.mobile, capture.deviceScaleFactor);
    // The two empty arguments are source id and region: the opening step depends on no other step.
    // As the first in the list it can be neither moved nor removed.
    return create(
        {Step::create(Uuid::random(), StepContent::openPage(std::move(settings)), std::nullopt, std::nullopt)});
}

std::shared_ptr<StepsDraft> StepsDraft::makeFromDocument(const std::vector<StepsDocument::Entry>& entries,
                                                         std::shared_ptr<const StepsCapture> screenshot,
                                                         const BrowserCaptureSettings& defaultCapture)
{
    StepList steps;
    steps.reserve(entries.size());
    for (const StepsDocument::Entry& entry : entries) {
        steps.push_back(makeStep(entry, screenshot, defaultCapture));
    }
    return create(std::move(steps));
}

void StepsDraft::installRelay(const std::shared_ptr<Step>& step)
{
    // The step keeps this callback and the draft keeps the step, so a strong pointer to either
    // would form a cycle and neither would be freed. Locking both keeps them alive while the edit
    // is handled.
    std::weak_ptr<StepsDraft> weakDraft = weak_from_this();
    std::weak_ptr<Step> weakStep = step;
    step->setOnEdit([weakDraft, weakStep] {
        std::shared_ptr<StepsDraft> draft = weakDraft.lock();
        std::shared_ptr<Step> edited = weakStep.lock();
        if (draft && edited) {
            draft->handleStepEdit(edited.get());
        }
    });
}

void StepsDraft::handleStepEdit(const Step* step)
{
    auto it = std::find_if(m_steps.begin(), m_steps.end(), [step](const auto& s) { return s.get() == step; });
    if (it == m_steps.end() || m_followingScale) {
        return; // a step that has left the draft changes nothing; a region following the scale is that edit's
    }
    if (step->content().openPageSettings()) {
        // Following the scale may edit the dependent steps, whose relays lead back into this
        // method. The flag makes those nested calls return early, so one page edit yields one
        // markChanged(). It is cleared before that call, so edits made by the callback count
        // again.
        m_followingScale = true;
        m_regionScaling.follow(*step, stepsWithSourceID(step->id()));
        m_followingScale = false;
    }
    markChanged(static_cast<std::size_t>(it - m_steps.begin()));
}

void StepsDraft::markChanged(std::size_t position)
{
    // Revision and execution state are updated before the callback runs, so the callback finds
    // both current. A random revision can only be tested for equality; it does not tell which
    // state is newer.
    setRevision(Uuid::random());
    resetExecution(position);
    // Calling a copy keeps the function alive even if the callback replaces m_onEdit while it
    // runs.
    if (std::function<void()> onEdit = m_onEdit) {
        onEdit();
    }
}

void StepsDraft::setRevision(const Uuid& revision)
{
    if (m_revision != revision) {
        m_revision = revision;
        Q_EMIT revisionChanged();
    }
}

void StepsDraft::setSelectedID(std::optional<Uuid> selectedID)
{
    if (m_selectedID != selectedID) {
        m_selectedID = selectedID;
        Q_EMIT selectedIDChanged();
    }
}

std::shared_ptr<Step> StepsDraft::step(const Uuid& id) const
{
    for (const std::shared_ptr<Step>& step : m_steps) {
        if (step->id() == id) {
            return step;
        }
    }
    return nullptr;
}

StepsDraft::StepList StepsDraft::stepsWithSourceID(const Uuid& sourceID) const
{
    StepList result;
    for (const std::shared_ptr<Step>& step : m_steps) {
        // A step without a source never matches, because an empty optional is unequal to any id.
        if (step->sourceID() == sourceID) {
            result.push_back(step);
        }
    }
    return result;
}

std::optional<StepsDraft::StepList> StepsDraft::reorderedSteps(const Uuid& id, std::int64_t destination) const
{
    auto it = std::find_if(m_steps.begin(), m_steps.end(), [&id](const auto& s) { return s->id() == id; });
    if (it == m_steps.end() || it == m_steps.begin()) {
        return std::nullopt;
    }
    const auto count = static_cast<std::int64_t>(m_steps.size());
    // The destination is an insertion point counted before the step is taken out: count means the
    // end, and 0 is refused because the first step keeps its place.
    if (destination < 1 || destination > count) {
        return std::nullopt;
    }
    const std::int64_t position = it - m_steps.begin();
    StepList order = m_steps;
    std::shared_ptr<Step> moved = order[static_cast<std::size_t>(position)];
    order.erase(order.begin() + position);
    // Taking the step out shifts later ones down by one. In A, B, C, D, moving B from 1 to 3
    // inserts at 2 and gives A, C, B, D; moving D from 3 to 1 needs no correction and gives A, D,
    // B, C.
    order.insert(order.begin() + (position < destination ? destination - 1 : destination), std::move(moved));

    std::unordered_map<Uuid, std::size_t> positions;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (!positions.emplace(order[i]->id(), i).second) {
            return std::nullopt; // two steps share an id: no order can be checked
        }
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (const std::optional<Uuid>& source = order[i]->sourceID()) {
            auto found = positions.find(*source);
            // A source must exist and stand strictly earlier, which also refuses a step that names
            // itself.
            if (found == positions.end() || found->second >= i) {
                return std::nullopt;
            }
        }
    }
    return order;
}

bool StepsDraft::moveStep(const Uuid& id, std::int64_t destination)
{
    std::optional<StepList> order = reorderedSteps(id, destination);
    if (!order) {
        return false;
    }
    // The first place where old and new order differ is where results stop being valid; steps
    // before it keep theirs. If no place differs, as when a step is dropped where it already was,
    // nothing is signalled and the result is false.
    for (std::size_t i = 0; i < order->size(); ++i) {
        if ((*order)[i]->id() != m_steps[i]->id()) {
            m_steps = std::move(*order);
            Q_EMIT stepsChanged();
            markChanged(i);
            return true;
        }
    }
    return false;
}

void StepsDraft::removeStep(const Uuid& id)
{
    auto it = std::find_if(m_steps.begin(), m_steps.end(), [&id](const auto& s) { return s->id() == id; });
    if (it == m_steps.end() || it == m_steps.begin()) {
        return;
    }
    // The position is taken before erase() invalidates the iterator. After removing the last step
    // it equals the new size, and resetExecution() then has nothing to reset.
    const auto position = static_cast<std::size_t>(it - m_steps.begin());
    m_steps.erase(it);
    Q_EMIT stepsChanged();
    markChanged(position);
    if (m_selectedID == id) {
        setSelectedID(std::nullopt);
    }
}

std::optional<Uuid>
StepsDraft::addReadStep(const Uuid& sourceID, std::optional<Uuid> modelID, const BrowserRect& region)
{
    std::shared_ptr<Step> source = step(sourceID);
    StepsOpenPageSettings* page = source ? source->content().openPageSettings() : nullptr;
    // Without a screenshot there is no image size to fit the region to, so no step is added.
    if (!page || !page->screenshot()) {
        return std::nullopt;
    }
    const RgbaImage& image = page->screenshot()->image();
    std::optional<BrowserRect> clamped = clampRegionToImage(region, image.width, image.height);
    if (!clamped) {
        return std::nullopt;
    }
    auto settings = std::make_shared<StepsReadSettings>(modelID);
    std::shared_ptr<Step> added =
        Step::create(Uuid::random(), StepContent::read(std::move(settings)), source->id(), clamped);
    // Appending puts the step behind its source, as reorderedSteps() demands of every order.
    m_steps.push_back(added);
    Q_EMIT stepsChanged();
    // create() installs relays for the initial steps only; without this call, edits to the added
    // step would not reach the draft.
    installRelay(added);
    markChanged(m_steps.size() - 1);
    // Selecting comes after the insertion, so an observer of the selection can already find the
    // step by its id.
    setSelectedID(added->id());
    return added->id();
}

void StepsDraft::toggleReadStepSelection(const Uuid& id)
{
    std::shared_ptr<Step> selected = step(id);
    if (!selected || !selected->sourceID()) {
        return;
    }
    std::shared_ptr<Step> source = step(*selected->sourceID());
    StepsOpenPageSettings* page = source ? source->content().openPageSettings() : nullptr;
    if (!page) {
        return;
    }
    // Toggling the selected step clears the selection; toggling another one moves it there. The
    // page's own selection is dropped in both cases.
    setSelectedID(m_selectedID == id ? std::nullopt : std::optional<Uuid>(id));
    page->setSelection(std::nullopt);
    if (m_selectedID) {
        // A fresh random token differs from the previous one, so choosing the same step again
        // still gives the page a new value.
        page->setFocusRegionToken(Uuid::random());
    }
}

void StepsDraft::resetExecution(std::size_t position)
{
    // A copy: a step's observers may change the list while it is reset.
    const StepList steps = m_steps;
    // With five steps and position 2, steps 2, 3 and 4 are reset while 0 and 1 keep their state.
    for (std::size_t i = position; i < steps.size(); ++i) {
        steps[i]->setExecution(StepsExecutionState::unexecuted());
    }
}

std::vector<StepsDocument::Entry> StepsDraft::documentEntries() const
{
    std::vector<StepsDocument::Entry> entries;
    entries.reserve(m_steps.size());
    for (const std::shared_ptr<Step>& step : m_steps) {
        entries.push_back(documentEntry(*step));
    }
    return entries;
}

std::vector<std::string> StepsDraft::numericInputs() const
{
    std::vector<std::string> texts;
    for (const std::shared_ptr<Step>& step : m_steps) {
        appendNumericInputs(*step, texts);
    }
    return texts;
}

std::vector<StepsValidationIssue> StepsDraft::validationIssues() const
{
    std::vector<StepsValidationIssue> issues;
    for (const std::shared_ptr<Step>& step : m_steps) {
        std::vector<StepsValidationIssue> stepIssues = step->validationIssues();
        // Issues stay grouped by step in list order; an empty result means that no step reported
        // one.
        issues.insert(issues.end(), stepIssues.begin(), stepIssues.end());
    }
    return issues;
}

} // namespace tavlen
