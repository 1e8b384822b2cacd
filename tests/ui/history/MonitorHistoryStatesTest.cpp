// The History tab's loading, empty, error and footer states, and a row's readings column, over the real history
// model with a source whose every answer the test gives.
#include "BoundedWait.h"
#include "CheckReadingsColumn.h"
#include "CheckRow.h"
#include "HistoryCheckList.h"
#include "InkBaseline.h"
#include "MonitorHistory.h"
#include "MonitorHistoryView.h"
#include "MonitorStoreError.h"
#include "ScriptedSources.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace tavlen::ui {
namespace {

using tavlen::test::waitUntil;

// Milliseconds since the Unix epoch: 14 November 2023, 22:13:20 UTC. The tests date further checks
// back from it, so their pages run from the newest to the oldest.
constexpr std::int64_t start = 1'700'000'000'000;

// Makes a check that ended 1.2 seconds after it started; without a failure it counts as
// successful. Each call draws a new id, so a test keeps the returned check to find its row later.
MonitorCheck checkAt(std::int64_t startedAt, std::optional<MonitorCheckFailure> failure = std::nullopt)
{
    return MonitorCheck{Uuid::random(), Uuid::random(), startedAt, startedAt + 1200, std::move(failure), 0, {}};
}

// Runs the real model and view over a source that holds each request in a queue until the test
// answers it, so a state such as loading lasts as long as the test needs.
class MonitorHistoryStatesTest : public testing::Test
{
protected:
    // Showing the view starts the first refresh. Its request stays unanswered, so the tab is still
    // loading when this returns.
    MonitorHistoryView& show()
    {
        m_view = std::make_unique<MonitorHistoryView>(0, m_model);
        m_view->resize(800, 600);
        m_view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        return *m_view;
    }

    // Answers the oldest waiting page request.
    void answerPage(std::vector<MonitorCheck> page)
    {
        // The request may reach the source only once events have run. A failed ASSERT leaves just
        // this helper, and the test goes on after it.
        ASSERT_TRUE(waitUntil([&] { return !m_source.pages.empty(); }));
        // Copied and taken off the queue before it is answered, so that whatever the model asks
        // for in response joins a queue without the old request.
        auto request = m_source.pages.front();
        m_source.pages.pop_front();
        request.answer.resume(std::move(page));
        // A refresh and a load of older checks wait in the same queue, so both flags are awaited.
        // The caller can then check the result at once.
        ASSERT_TRUE(waitUntil([&] { return !m_model.isRefreshing() && !m_model.isLoadingOlder(); }));
    }

    // Like answerPage, but the oldest request ends in the given error, handed over as an
    // exception.
    void failPage(MonitorStoreError error)
    {
        ASSERT_TRUE(waitUntil([&] { return !m_source.pages.empty(); }));
        auto request = m_source.pages.front();
        m_source.pages.pop_front();
        request.answer.fail(std::make_exception_ptr(error));
        ASSERT_TRUE(waitUntil([&] { return !m_model.isRefreshing() && !m_model.isLoadingOlder(); }));
    }

    // Gives null when the view has no such button, which is how the footer test sees that one has
    // gone. Footer buttons come and go, so look them up again after each change.
    QAbstractButton* button(const char* name) const
    {
        return m_view->findChild<QAbstractButton*>(QString::fromUtf8(name));
    }

    // The banner is in the view even while hidden, so its visibility is what counts, not whether
    // it is found.
    bool bannerShown() const { return m_view->findChild<QWidget*>(QStringLiteral("history-error"))->isVisible(); }

    // Declared in the order of use: the view is destroyed first, then the model it shows, then the
    // source the model asks.
    tavlen::test::ScriptedHistorySource m_source;
    MonitorHistory m_model{Uuid::random(), m_source};
    std::unique_ptr<MonitorHistoryView> m_view;
};

TEST_F(MonitorHistoryStatesTest, aFailedFirstLoadShowsTheBannerAloneUntilARetryFindsNothing)
{
    MonitorHistoryView& view = show();
    EXPECT_EQ(view.content(), HistoryContent::loading);
    EXPECT_FALSE(bannerShown());

    failPage(MonitorStoreError::storage());
    // Blank, not empty: a failed load does not tell whether the monitor has checks.
    EXPECT_EQ(view.content(), HistoryContent::blank);
    ASSERT_TRUE(bannerShown());
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("history-error-text"))->text(),
              QStringLiteral("Could not load checks. Retry to read them again."));

    QAbstractButton* retry = button("history-retry");
    ASSERT_TRUE(retry->isEnabled());
    QTest::mouseClick(retry, Qt::LeftButton);
    // Read right after the click, without a wait: the refresh has to start within the click
    // itself, and the disabled button keeps a second one from starting meanwhile.
    EXPECT_FALSE(retry->isEnabled());
    EXPECT_EQ(view.content(), HistoryContent::loading);
    EXPECT_TRUE(bannerShown()); // the error stays until a refresh succeeds

    answerPage({});
    EXPECT_EQ(view.content(), HistoryContent::empty);
    EXPECT_FALSE(bannerShown());

    // A later refresh of the empty history shows the loading state again while it runs.
    view.setRevision(1);
    EXPECT_EQ(view.content(), HistoryContent::loading);
    answerPage({});
    EXPECT_EQ(view.content(), HistoryContent::empty);
}

TEST_F(MonitorHistoryStatesTest, theFooterPagesOlderChecksAndOffersRetryWhenThatFails)
{
    MonitorHistoryView& view = show();
    std::vector<MonitorCheck> page;
    // One check more than a page. The extra one tells the model that older checks exist and is not
    // kept itself, so 50 checks are loaded below.
    for (int i = 0; i < MonitorHistory::pageSize + 1; ++i) {
        page.push_back(checkAt(start - i * 60'000));
    }
    answerPage(page);
    ASSERT_EQ(view.content(), HistoryContent::list);
    EXPECT_EQ(view.list()->footerKind(), HistoryFooter::loadOlder);
    ASSERT_TRUE(button("history-load-older"));

    QTest::mouseClick(button("history-load-older"), Qt::LeftButton);
    EXPECT_EQ(view.list()->footerKind(), HistoryFooter::loadingOlder);
    EXPECT_FALSE(button("history-load-older"));
    failPage(MonitorStoreError::storage());
    EXPECT_EQ(view.list()->footerKind(), HistoryFooter::olderError);
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("history-older-error"))->text(),
              QStringLiteral("Could not load older checks. Your loaded checks are still available."));
    // The failure leaves the loaded page as it was.
    EXPECT_EQ(m_model.checks().size(), 50u);

    QTest::mouseClick(button("history-older-retry"), Qt::LeftButton);
    EXPECT_EQ(view.list()->footerKind(), HistoryFooter::loadingOlder);
    // Older than the last loaded check, which lies 49 minutes before the start. A single check is
    // less than a page, so nothing older is left to offer: the footer goes and the count becomes
    // 50 + 1.
    answerPage({checkAt(start - 100 * 60'000)});
    EXPECT_EQ(view.list()->footerKind(), HistoryFooter::none);
    EXPECT_EQ(m_model.checks().size(), 51u);
}

TEST_F(MonitorHistoryStatesTest, aRowLoadsItsReadingsWhileShownAndOffersRetryAfterAFailure)
{
    MonitorHistoryView& view = show();
    const MonitorCheck succeeded = checkAt(start);
    const MonitorCheck failed = checkAt(start - 60'000, MonitorCheckFailure("execution_failed", "The page\nbroke"));
    answerPage({succeeded, failed});
    ASSERT_EQ(view.list()->rows().size(), 2u);

    CheckReadingsColumn* readings = view.list()->rowFor(succeeded.id)->findChild<CheckReadingsColumn*>();
    EXPECT_EQ(readings->content().kind, ReadingsColumn::Kind::loading);
    // Only the successful check asks for readings.
    ASSERT_TRUE(waitUntil([&] { return !m_source.readings.empty(); }));
    ASSERT_EQ(m_source.readings.size(), 1u);
    EXPECT_EQ(m_source.readings.front().checkID, succeeded.id);
    // The line break in the message has become a space.
    EXPECT_EQ(view.list()->rowFor(failed.id)->findChild<QLabel*>(QStringLiteral("check-failure-preview"))->text(),
              QStringLiteral("The page broke"));

    auto request = m_source.readings.front();
    m_source.readings.pop_front();
    request.answer.fail(std::make_exception_ptr(MonitorStoreError::storage()));
    ASSERT_TRUE(waitUntil([&] { return readings->content().kind == ReadingsColumn::Kind::loadFailed; }));
    EXPECT_EQ(readings->content().text, QStringLiteral("Could not load readings."));

    QTest::mouseClick(readings->findChild<QAbstractButton*>(QStringLiteral("check-readings-retry")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !m_source.readings.empty(); }));
    // One more than the five that a collapsed column shows, so the toggle offers exactly one.
    std::vector<Reading> six;
    for (int i = 0; i < 6; ++i) {
        six.push_back(Reading{Uuid::random(), "Field " + std::to_string(i), ReadingValue::ofNumber(i)});
    }
    m_source.readings.front().answer.resume(six);
    ASSERT_TRUE(waitUntil([&] { return readings->content().kind == ReadingsColumn::Kind::readings; }));
    EXPECT_EQ(readings->content().list.shown.size(), 5u);

    // The name ends in the check's id in upper case, so the toggles of different rows stay apart.
    const QString toggleName =
        QStringLiteral("expand-readings-") + QString::fromStdString(succeeded.id.uppercaseString());
    auto* toggle = readings->findChild<QAbstractButton*>(toggleName);
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text(), QStringLiteral("Show 1 more"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(readings->content().list.shown.size(), 6u);
    // Looked up again rather than read through the old pointer, as the column may have made a new
    // toggle when it expanded.
    EXPECT_EQ(readings->findChild<QAbstractButton*>(toggleName)->text(), QStringLiteral("Show fewer"));
}

TEST_F(MonitorHistoryStatesTest, leavingTheScreenCancelsTheModelsRequests)
{
    MonitorHistoryView& view = show();
    ASSERT_TRUE(waitUntil([&] { return !m_source.pages.empty(); }));
    EXPECT_TRUE(m_model.isRefreshing());
    // Hiding the view cancels the refresh before hide() returns, so no wait is needed.
    view.hide();
    EXPECT_FALSE(m_model.isRefreshing());
    // Answered but left in the queue, which is why the new refresh below brings the count to two.
    m_source.pages.front().answer.resume(std::vector<MonitorCheck>{checkAt(start)});
    // Lets pending events run, so that a late answer would have had its chance to arrive. Without
    // this the next check could pass too early.
    QTest::qWait(0);
    EXPECT_TRUE(m_model.checks().empty()); // the answer of a cancelled request is dropped

    view.show(); // shown again: a new refresh
    ASSERT_TRUE(waitUntil([&] { return m_source.pages.size() == 2; }));
}

TEST_F(MonitorHistoryStatesTest, aFailureMessageLongerThanTwoLinesEndsTheSecondInAnEllipsis)
{
    MonitorHistoryView& view = show();
    // Too long for two lines at this view's width, with the error code near the front so that it
    // survives the cut.
    const std::string message = "The page could not be opened: net::ERR_CONNECTION_TIMED_OUT while loading "
                                "https://example.com/prices/today, and the check stopped before its first Read "
                                "step could run.";
    const MonitorCheck failed = checkAt(start, MonitorCheckFailure("execution_failed", message));
    answerPage({failed});
    auto* preview = view.list()->rowFor(failed.id)->findChild<QLabel*>(QStringLiteral("check-failure-preview"));
    ASSERT_TRUE(preview);
    // The text is broken to the label's width, so it is read only once the label has been laid
    // out.
    ASSERT_TRUE(waitUntil([&] { return preview->isVisible() && preview->width() > 100; }));
    // The preview puts its own line break into the text, so splitting there gives the lines as
    // shown.
    const QStringList lines = preview->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << preview->text().toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\u2026")));
    EXPECT_TRUE(preview->text().contains(QStringLiteral("net::ERR_CONNECTION_TIMED_OUT")));
    const QFontMetrics metrics(preview->font());
    for (const QString& line : lines) {
        // Measured in the label's own font with the ellipsis included: a wider line would not fit
        // the label.
        EXPECT_LE(metrics.horizontalAdvance(line), preview->contentsRect().width());
    }
    // Both lines are shown whole: the label is as tall as they are.
    EXPECT_GE(preview->contentsRect().height(), metrics.lineSpacing() + metrics.height() - 1);
}

TEST_F(MonitorHistoryStatesTest, theFirstTextsOfARowShareOneBaseline)
{
    MonitorHistoryView& view = show();
    const MonitorCheck failed = checkAt(start, MonitorCheckFailure("execution_failed", "The page broke"));
    answerPage({failed});
    QWidget* row = view.list()->rowFor(failed.id);
    auto* date = row->findChild<QLabel*>(QStringLiteral("check-start-date"));
    auto* outcome = row->findChild<QLabel*>(QStringLiteral("check-outcome-text"));
    auto* preview = row->findChild<QLabel*>(QStringLiteral("check-failure-preview"));
    ASSERT_TRUE(date && outcome && preview);
    // An image taken before the layout has settled would show the texts in the wrong places.
    ASSERT_TRUE(waitUntil([&] { return preview->isVisible() && preview->width() > 100; }));
    EXPECT_EQ(outcome->text(), QStringLiteral("Failed"));
    // The image starts at the row's top left corner, so the row is the ancestor against which the
    // helper places each label.
    const QImage image = row->grab().toImage();
    // "Nov 14, 2023", "Failed" and "The page broke" all begin with a glyph that sits on the baseline.
    const std::optional<int> dateBaseline = tavlen::test::firstGlyphInkBottom(image, date, row);
    ASSERT_TRUE(dateBaseline);
    // Compares optionals: if no ink is found in this label, the empty result differs from the
    // date's value and the check fails.
    EXPECT_EQ(tavlen::test::firstGlyphInkBottom(image, outcome, row), dateBaseline);
    EXPECT_EQ(tavlen::test::firstGlyphInkBottom(image, preview, row), dateBaseline);
}

TEST_F(MonitorHistoryStatesTest, aSuccessfulChecksDateSitsOnItsReadingsLineWhateverTheyShow)
{
    MonitorHistoryView& view = show();
    const MonitorCheck withPills = checkAt(start);
    const MonitorCheck withoutReadings = checkAt(start - 60'000);
    const MonitorCheck stillLoading = checkAt(start - 120'000);
    answerPage({withPills, withoutReadings, stillLoading});
    // All three requests have to be waiting before any is answered, since the helper below looks
    // through the queue only once.
    ASSERT_TRUE(waitUntil([&] { return m_source.readings.size() == 3; }));
    // Finds the request by its check, so the order in which the rows asked does not matter. The
    // request is copied before the erase, which invalidates the iterator, and the return ends the
    // loop before that iterator is used again.
    const auto answer = [&](const MonitorCheck& check, std::vector<Reading> readings) {
        for (auto request = m_source.readings.begin(); request != m_source.readings.end(); ++request) {
            if (request->checkID == check.id) {
                auto answered = *request;
                m_source.readings.erase(request);
                answered.answer.resume(std::move(readings));
                return;
            }
        }
        ADD_FAILURE() << "no readings request for the check";
    };
    answer(withPills, {Reading{Uuid::random(), "Price", ReadingValue::ofNumber(12)}});
    // An empty list is an answer too and gives "No readings". The third check gets no answer, so
    // its column goes on loading.
    answer(withoutReadings, {});

    // Each first text begins with a glyph on the baseline: "Price:" in its pill, "No readings", "Loading readings…".
    const struct
    {
        // Refers to the checks above, which outlive this table.
        const MonitorCheck& check;
        ReadingsColumn::Kind kind;
    } cases[] = {{withPills, ReadingsColumn::Kind::readings},
                 {withoutReadings, ReadingsColumn::Kind::noReadings},
                 {stillLoading, ReadingsColumn::Kind::loading}};

    for (const auto& example : cases) {
        QWidget* row = view.list()->rowFor(example.check.id);
        auto* readings = row->findChild<CheckReadingsColumn*>();
        ASSERT_TRUE(waitUntil([&] { return readings->content().kind == example.kind; }));
        // The first label shown, past any the column has retired.
        QLabel* first = nullptr;
        // Searches anew at each poll, because the column may replace its labels when its content
        // changes. The width test passes over labels that have not been laid out yet.
        ASSERT_TRUE(waitUntil([&] {
            const QList<QLabel*> labels = readings->findChildren<QLabel*>();
            const auto shown = std::find_if(
                labels.begin(), labels.end(), [](QLabel* label) { return label->isVisible() && label->width() > 20; });
            first = shown == labels.end() ? nullptr : *shown;
            return first != nullptr;
        }));
        auto* date = row->findChild<QLabel*>(QStringLiteral("check-start-date"));
        ASSERT_TRUE(date);
        const QImage image = row->grab().toImage();
        const std::optional<int> dateBaseline = tavlen::test::firstGlyphInkBottom(image, date, row);
        ASSERT_TRUE(dateBaseline);
        // The date is measured in the same image as the reading, so each row is compared only with
        // itself.
        EXPECT_EQ(tavlen::test::firstGlyphInkBottom(image, first, row), dateBaseline) << first->text().toStdString();
    }
}

TEST_F(MonitorHistoryStatesTest, aRowScrolledOutAndBackIsTheSameWidgetAndLoadsTheReadingsItMissed)
{
    MonitorHistoryView& view = show();
    std::vector<MonitorCheck> page;
    // Thirty rows are too many for a view 600 high, so the first can be scrolled out of sight.
    for (int i = 0; i < 30; ++i) {
        page.push_back(checkAt(start - i * 60'000));
    }
    answerPage(page);
    HistoryCheckList& list = *view.list();
    // Turns null if the row is deleted, so the checks below can tell a row that was kept from one
    // made anew.
    const QPointer<CheckRow> first = list.rowFor(page[0].id);
    ASSERT_TRUE(first);
    ASSERT_TRUE(waitUntil([&] { return !m_source.readings.empty(); }));

    // Once scrolled out, the row is no longer found through the list, though its widget lives on.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    ASSERT_EQ(list.rowFor(page[0].id), nullptr);
    // The first check's readings arrive while its row is out of view: the model drops what a hidden row asked for.
    const Reading price{Uuid::random(), "Price", ReadingValue::ofNumber(12)};
    // Gives each waiting request the same reading, including any that joins the queue meanwhile,
    // so the test need not know which rows asked.
    const auto answerAll = [&] {
        while (!m_source.readings.empty()) {
            auto request = m_source.readings.front();
            m_source.readings.pop_front();
            request.answer.resume(std::vector<Reading>{price});
        }
    };
    answerAll();
    // Delivers what the answers have posted, so the model has had its chance to store the readings
    // before the check that it did not.
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_model.readings().contains(page[0].id));

    list.verticalScrollBar()->setValue(0);
    // The same address as before, and the pointer is still set: the list brought back the old
    // widget.
    EXPECT_EQ(list.rowFor(page[0].id), first.data());
    ASSERT_TRUE(first);
    auto* readings = first->findChild<CheckReadingsColumn*>();
    ASSERT_TRUE(waitUntil([&] {
        // Answers again at each poll, because the row's new request may reach the source only
        // after some events have run.
        answerAll();
        return readings->content().kind == ReadingsColumn::Kind::readings;
    }));
    ASSERT_EQ(readings->content().list.shown.size(), 1u);
    EXPECT_EQ(readings->content().list.shown[0], price);
}

} // namespace
} // namespace tavlen::ui
