/*
 * Loads one monitor's chart series for a preset range and publishes them, with the window, loading
 * state and error, through change signals. A load awaits the snapshot from the data source, builds
 * the series in the background and applies them back in the model. Each load takes a fresh request
 * id and stops the one before, so a late result or failure of an older load is dropped. Changing
 * the preset or the filter starts no load here; the filter is applied when the series are asked
 * for.
 */
#include "MonitorCharts.h"

#include "Background.h"
#include "ChartSeriesBuilder.h"
#include "ChartsDataSource.h"
#include "HistoryText.h"
#include "LinkedStopSource.h"
#include "MainThread.h"
#include "MonitorStoreError.h"
#include "Observable.h"
#include "TextCase.h"
#include "Utf8.h"

#include <QPointer>

#include <cstdint>
#include <limits>

namespace tavlen {

namespace {

// The kind can only be read by throwing the failure again; anything other than a MonitorStoreError
// counts as not missing.
bool isMissingMonitor(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const MonitorStoreError& error) {
        return error.kind() == MonitorStoreError::Kind::missingMonitor;
    } catch (...) {
        return false;
    }
}

} // namespace

// The source is held by reference and must outlive this object. An empty builder falls back to
// buildChartSeries, and the initial preset is not reported to onPresetChanged.
MonitorCharts::MonitorCharts(Uuid monitorID,
                             ChartsDataSource& source,
                             ChartPreset preset,
                             PresetChanged onPresetChanged,
                             QObject* parent,
                             SeriesBuilder builder)
    : QObject(parent)
    , m_monitorID(monitorID)
    , m_preset(preset)
    , m_source(source)
    , m_onPresetChanged(std::move(onPresetChanged))
    , m_builder(builder ? std::move(builder) : SeriesBuilder(&buildChartSeries))
{}

// Ends a read or build still under way; its coroutine may resume after this and then finds its
// guard pointer null.
MonitorCharts::~MonitorCharts()
{
    if (m_loadStop) {
        m_loadStop->requestStop();
    }
}

// Copies every matching series; filteredSeriesInPlace gives the same ones without copying.
std::vector<ChartSeries> MonitorCharts::filteredSeries() const
{
    std::vector<ChartSeries> matching;
    for (const std::shared_ptr<const ChartSeries>& series : filteredSeriesInPlace()) {
        matching.push_back(*series);
    }
    return matching;
}

// A filter of nothing but whitespace matches every series. The pointers keep their list alive, so
// they stay valid after a later load has replaced it.
std::vector<std::shared_ptr<const ChartSeries>> MonitorCharts::filteredSeriesInPlace() const
{
    const std::string_view wanted = trimWhitespaceAndNewlines(m_filter);
    std::vector<std::shared_ptr<const ChartSeries>> matching;
    for (const ChartSeries& series : *m_series) {
        if (wanted.empty() || containsIgnoringCase(series.field.name, wanted)) {
            // Shares the ownership of the whole list, so the series stays where it is.
            matching.emplace_back(m_series, &series);
        }
    }
    return matching;
}

// The new preset is stored before the signal and the callback, so both see it; setting the same
// one again tells nobody.
void MonitorCharts::setPreset(ChartPreset preset)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    if (preset == m_preset) {
        return;
    }
    m_preset = preset;
    Q_EMIT presetChanged();
    if (m_onPresetChanged) {
        m_onPresetChanged(preset);
    }
}

// The text is stored as given, surrounding whitespace included; only the matching trims it.
void MonitorCharts::setFilter(std::string filter)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    if (assignIfChanged(m_filter, filter, utf8Equal)) {
        Q_EMIT filterChanged();
    }
}

QCoro::Task<void> MonitorCharts::load(Date now, std::stop_token token)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    // The object may be destroyed while the coroutine is suspended, so this is tested after each
    // wait before a member is touched.
    const QPointer<MonitorCharts> alive(this);
    const Uuid request = Uuid::random();
    m_requestID = request;
    if (m_loadStop) {
        m_loadStop->requestStop();
    }
    // Linked to the caller's token, so the read and the build end when the caller stops, and also
    // when a newer load, cancel or the destructor does.
    m_loadStop = std::make_unique<LinkedStopSource>(token);
    const std::stop_token stop = m_loadStop->token();
    const ChartRange range = rangeEndingAt(now);
    // Series of another range are cleared before the wait, so they are never shown as this
    // range's. Reloading the loaded range keeps them until the new ones arrive.
    if (range != m_loadedRange) {
        setSeries({});
        setWindow(std::nullopt);
        setHasLoaded(false);
    }
    setIsLoading(true);
    setError(std::nullopt);

    std::exception_ptr failure;
    try {
        // The same stop ends the read: a superseded load neither finishes its query nor builds.
        auto reading = m_source.loadSnapshot(m_monitorID, range, stop);
        ChartSnapshot snapshot = co_await std::move(reading);
        if (alive && isCurrent(request, token)) {
            // Taken before the snapshot is moved into the job below.
            const ChartWindow window = snapshot.window;
            // Stopping the load (the view, a newer load, cancel) stops the build, which tests for it as it goes.
            auto job = [snapshot = std::move(snapshot), stop, build = m_builder] { return build(snapshot, stop); };
            auto task = runInBackground(std::move(job), stop);
            std::vector<ChartSeries> series = co_await std::move(task);
            // Tested again, since a newer load or cancel may have come during the build.
            if (alive && isCurrent(request, token)) {
                apply(range, std::move(series), window);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        co_return;
    }
    // A stopped or superseded load often ends in an exception of its own, which must not appear as
    // an error.
    if (failure && isCurrent(request, token)) {
        fail(failure);
    }
    // The token is left out of this test: a load its caller stopped still has to end the loading
    // state, while a superseded one must leave it to its successor.
    if (m_requestID == request) {
        setIsLoading(false);
    }
}

// The new id matches no load, so the one under way can no longer apply, fail or end the loading
// state; that is why it is ended here. Series already shown stay.
void MonitorCharts::cancel()
{
    TAVLEN_ASSERT_MAIN_THREAD();
    m_requestID = Uuid::random();
    if (m_loadStop) {
        m_loadStop->requestStop();
    }
    setIsLoading(false);
}

// A duration of 1000 ending at 5000 starts at 4000. A preset without a duration keeps the default
// start of ChartRange.
ChartRange MonitorCharts::rangeEndingAt(Date now) const
{
    ChartRange range;
    range.endMilliseconds = now.milliseconds();
    if (const auto duration = durationMillisecondsOf(m_preset)) {
        // Saturated for a date no clock gives, so the subtraction cannot overflow.
        const std::int64_t earliest = std::numeric_limits<std::int64_t>::min() + *duration;
        range.startMilliseconds = range.endMilliseconds < earliest ? std::numeric_limits<std::int64_t>::min()
                                                                   : range.endMilliseconds - *duration;
    }
    return range;
}

bool MonitorCharts::isCurrent(const Uuid& request, const std::stop_token& token) const
{
    return m_requestID == request && !token.stop_requested();
}

void MonitorCharts::apply(const ChartRange& range, std::vector<ChartSeries> series, const ChartWindow& window)
{
    setSeries(std::move(series));
    setWindow(window);
    m_loadedRange = range;
    setHasLoaded(true);
}

// With the monitor gone nothing shown holds any more, so all is cleared and the loaded range
// forgotten. Other failures only set the error.
void MonitorCharts::fail(const std::exception_ptr& failure)
{
    if (isMissingMonitor(failure)) {
        setSeries({});
        setWindow(std::nullopt);
        m_loadedRange.reset();
        setHasLoaded(false);
        setError(std::string(history_text::chartsMonitorGone));
    } else {
        setError(std::string(history_text::chartsLoadFailed));
    }
}

// Puts a new list in place instead of changing the old one, which pointers handed out earlier may
// still share. Signals even when the contents are equal.
void MonitorCharts::setSeries(std::vector<ChartSeries> series)
{
    m_series = std::make_shared<const std::vector<ChartSeries>>(std::move(series));
    Q_EMIT seriesChanged();
}

void MonitorCharts::setWindow(std::optional<ChartWindow> window)
{
    if (assignIfChanged(m_window, window)) {
        Q_EMIT windowChanged();
    }
}

void MonitorCharts::setIsLoading(bool isLoading)
{
    if (assignIfChanged(m_isLoading, isLoading)) {
        Q_EMIT isLoadingChanged();
    }
}

void MonitorCharts::setHasLoaded(bool hasLoaded)
{
    if (assignIfChanged(m_hasLoaded, hasLoaded)) {
        Q_EMIT hasLoadedChanged();
    }
}

void MonitorCharts::setError(std::optional<std::string> error)
{
    // Equal texts by their bytes: the sentences are our own.
    if (assignIfChanged(m_error, error)) {
        Q_EMIT errorChanged();
    }
}

} // namespace tavlen
