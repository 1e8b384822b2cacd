/*
 * Turns text intervals into bars along the time axis, then answers what depends on their places:
 * which bar belongs to an interval or lies under a point, where separators go and which label
 * fits. Blocks hold pointers into the interval vector, which must therefore outlive them and stay
 * unchanged. They also keep its order, on which both block searches rely.
 */
#include "ChartTextLayout.h"

#include "ChartsText.h"
#include "Formatting.h"
#include "QtText.h"

#include <QList>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <functional>

namespace tavlen::ui {

namespace {

constexpr double blockHeight = 20;
constexpr double raise = 8;
constexpr double minimumSeparatedWidth = 6;

bool isLineBreakLike(char32_t scalar)
{
    return scalar == 0x09 || (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 ||
           scalar == 0x2029;
}

// The text cut into user-perceived characters.
QStringList charactersOf(const QString& text)
{
    QStringList characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // The finder starts at 0, so its first boundary ends the first character; empty text gives an
    // empty list.
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        characters.push_back(text.mid(start, end - start));
        start = end;
    }
    return characters;
}

} // namespace

std::vector<ChartTextBlock>
makeChartTextBlocks(const std::vector<ChartTextInterval>& intervals, const ChartTimeScale& scale, double plotMidY)
{
    std::vector<ChartTextBlock> blocks;
    blocks.reserve(intervals.size());
    for (const ChartTextInterval& interval : intervals) {
        const std::optional<double> start = scale.position(interval.startMilliseconds);
        const std::optional<double> end = scale.position(interval.endMilliseconds);
        // An interval that the scale cannot place gets no block, so later blocks have lower
        // indexes than their intervals.
        if (!start || !end) {
            continue;
        }
        blocks.push_back({&interval, QRectF(*start, plotMidY - blockHeight / 2, *end - *start, blockHeight)});
    }
    return blocks;
}

const ChartTextBlock* chartTextBlockOf(const std::vector<ChartTextBlock>& blocks,
                                       const std::vector<ChartTextInterval>& intervals,
                                       std::size_t index)
{
    if (index >= intervals.size()) {
        return nullptr;
    }
    const ChartTextInterval* interval = &intervals[index];
    // Holds as long as no earlier interval was skipped. With interval 2 skipped, interval 5 is
    // block 4 and is found by the search below.
    if (index < blocks.size() && blocks[index].interval == interval) {
        return &blocks[index];
    }
    // The blocks point into the intervals in their order.
    const auto found =
        std::lower_bound(blocks.begin(), blocks.end(), interval, [](const ChartTextBlock& block, const auto* wanted) {
            return std::less<>()(block.interval, wanted);
        });
    return found != blocks.end() && found->interval == interval ? &*found : nullptr;
}

// The bottom edge stays put: around a middle of 40 a bar spans 30 to 50 and its raised form 22 to
// 50. ChartTextChart paints the hovered bar at that same place from its own constants, so the two
// must change together.
QRectF raisedChartTextRect(const QRectF& rect)
{
    return {rect.x(), rect.y() - raise, rect.width(), rect.height() + raise};
}

std::vector<double> chartTextSeparatorPositions(const std::vector<ChartTextBlock>& blocks)
{
    std::vector<double> positions;
    for (std::size_t k = 0; k + 1 < blocks.size(); ++k) {
        const ChartTextBlock& first = blocks[k];
        const ChartTextBlock& next = blocks[k + 1];
        // Touching is judged by exact milliseconds, not by pixels, so bars with a short pause
        // between them get no separator.
        if (first.interval->endMilliseconds == next.interval->startMilliseconds &&
            first.rect.width() >= minimumSeparatedWidth && next.rect.width() >= minimumSeparatedWidth) {
            positions.push_back(next.rect.left());
        }
    }
    return positions;
}

std::optional<std::size_t>
chartTextBlockAt(const std::vector<ChartTextBlock>& blocks, QPointF point, const std::optional<Uuid>& selectedID)
{
    // Finds the first bar whose right edge lies beyond the point. Right edges are exclusive: with
    // bars at 0 to 50 and 50 to 80, x = 50 belongs to the second.
    std::size_t low = 0;
    std::size_t high = blocks.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (point.x() < blocks[middle].rect.right()) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    if (low == blocks.size()) {
        return std::nullopt;
    }
    const ChartTextBlock& block = blocks[low];
    // Raising changes only the vertical extent, so the search by x holds for the selected bar too.
    const QRectF rect = selectedID == block.interval->id ? raisedChartTextRect(block.rect) : block.rect;
    if (point.x() >= rect.left() && point.y() >= rect.top() && point.y() < rect.bottom()) {
        return low;
    }
    return std::nullopt;
}

QString chartTextLabelText(const std::string& text)
{
    if (text.empty()) {
        return toQString(chartsText::emptyText);
    }
    QString line;
    for (const QString& character : charactersOf(toQString(text))) {
        // CR LF is a single grapheme, so testing its first scalar turns the pair into one space,
        // not two.
        const char32_t first = character.toUcs4().value(0);
        line += isLineBreakLike(first) ? QStringLiteral(" ") : character;
    }
    return line;
}

std::optional<QString> fittedChartLabel(const QString& text, double maxWidth, const ChartTextMeasure& measure)
{
    if (measure(text) <= maxWidth) {
        return text;
    }
    const QStringList characters = charactersOf(text);
    if (characters.isEmpty()) {
        return std::nullopt;
    }
    const QString dots = QStringLiteral("...");
    QString best = characters.front() + dots;
    if (measure(best) > maxWidth) {
        return std::nullopt;
    }
    // With one or two characters, the first one and the dots is the only shortened form.
    if (characters.size() < 3) {
        return best;
    }
    const auto prefix = [&](qsizetype count) { return QStringList(characters.mid(0, count)).join(QString()) + dots; };
    // The prefix of low characters is known to fit and is held in best. The full text did not fit,
    // so high starts one character short of it. This relies on longer prefixes not measuring
    // narrower.
    qsizetype low = 1;
    qsizetype high = characters.size() - 1;
    while (low < high) {
        // Rounded up so that low = middle makes progress; rounding down would loop forever at low
        // 1, high 2. Six characters of 10 each, dots of 15 and a limit of 50: 3 characters measure
        // 45 and fit, 4 measure 55 and do not, so 3 remain.
        const qsizetype middle = low + (high - low + 1) / 2;
        QString candidate = prefix(middle);
        if (measure(candidate) <= maxWidth) {
            best = std::move(candidate);
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return best;
}

QString chartTextAccessibilityValue(const ChartTextInterval& interval)
{
    const QString start = toQString(chartsText::from) + formatMoment(interval.startMilliseconds);
    // Without a duration text, the end is reported as not observed and endMilliseconds is left
    // out.
    const std::optional<std::string> duration = interval.durationText();
    if (!duration) {
        return start + toQString(chartsText::endNotObserved);
    }
    return start + toQString(chartsText::to) + formatMoment(interval.endMilliseconds) +
           toQString(chartsText::durationPrefix) + toQString(*duration) + QLatin1Char('.');
}

} // namespace tavlen::ui
