#include "UndrawnPart.h"

#include "Base64.h"
#include "CancelledError.h"
#include "CaptureScale.h"
#include "Png.h"
#include "PngRegionDecoder.h"
#include "StepsScreenshot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <new>
#include <utility>
#include <vector>

namespace tavlen {
namespace {

using Colour = std::uint32_t;

// What is judged at all: pictures from 12 CSS px, lines of text from 6 CSS px high and twice as long.
constexpr double smallestPictureCss = 12;
constexpr double smallestLineCss = 6;
constexpr double lineLengthsPerHeight = 2;
// A band across a picture covers at least an eighth of it and 8 CSS px; one across a line of text half its height,
// or, down it, two of its heights along it.
constexpr std::uint32_t pictureShare = 8;
constexpr double smallestPartCss = 8;
constexpr std::uint32_t lineHeightShare = 2;
constexpr std::uint32_t lineHeightsAlong = 2;
// Past a straight edge at most a quarter of a line is the band's colour, on one of the three lines there.
constexpr std::uint64_t pastEdgeShare = 4;
constexpr std::uint32_t linesPastEdge = 3;
// A part whose colour fills half of the rest of its box or more is the box's own plain colour.
constexpr std::uint64_t restShare = 2;
// Two bands at opposite sides whose lengths differ by this many lines at most are a picture fitted into its box.
constexpr std::int64_t paddingTolerance = 2;

// Where the page tree says something must show: a visible picture or line of text, as the whole image pixels
// inside its box, and the pixels around them that the image has.
struct Drawn
{
    PngRegion box;
    PngRegion around;
    bool text = false;
    std::string id;
};

// A box edge of the page tree, in image pixels: at `at` along one axis, from `from` to `to` along the other.
struct Edge
{
    double at = 0;
    double from = 0;
    double to = 0;
};

struct TreeEdges
{
    std::vector<Edge> horizontal; // tops and bottoms
    std::vector<Edge> vertical;   // lefts and rights
    double tolerance = 1;

    // Whether a box's edge runs along this line of image pixels somewhere between from and to.
    static bool along(const std::vector<Edge>& edges, double at, double from, double to, double tolerance)
    {
        return std::any_of(edges.begin(), edges.end(), [&](const Edge& edge) {
            return std::abs(edge.at - at) <= tolerance && edge.from < to && edge.to > from;
        });
    }
};

std::optional<BrowserRect> intersection(const BrowserRect& a, const BrowserRect& b)
{
    const double left = std::max(a.x, b.x);
    const double top = std::max(a.y, b.y);
    const double right = std::min(a.x + a.width, b.x + b.width);
    const double bottom = std::min(a.y + a.height, b.y + b.height);
    if (!(right > left && bottom > top)) {
        return std::nullopt;
    }
    return BrowserRect{left, top, right - left, bottom - top};
}

PngRegion widened(const PngRegion& box, std::uint32_t imageWidth, std::uint32_t imageHeight)
{
    const std::uint32_t left = box.x > 0 ? box.x - 1 : 0;
    const std::uint32_t top = box.y > 0 ? box.y - 1 : 0;
    const std::uint32_t right = std::min(box.x + box.width + 1, imageWidth);
    const std::uint32_t bottom = std::min(box.y + box.height + 1, imageHeight);
    return {left, top, right - left, bottom - top};
}

std::vector<Drawn>
drawnBoxes(const BrowserPageTree& tree, const CaptureScale& scale, std::uint32_t imageWidth, std::uint32_t imageHeight)
{
    std::vector<Drawn> drawn;
    const auto add = [&](const BrowserRect& rect, const BrowserPageTree::Node& node, bool text) {
        std::optional<BrowserRect> shown = rect;
        if (node.visibility.clip) {
            shown = intersection(rect, *node.visibility.clip);
        }
        if (!shown) {
            return;
        }
        const double minimumHeight = scale.toImage(text ? smallestLineCss : smallestPictureCss);
        const double minimumWidth = text ? lineLengthsPerHeight * minimumHeight : minimumHeight;
        if (const auto box = scale.pixelsInside(*shown, imageWidth, imageHeight, minimumWidth, minimumHeight)) {
            drawn.push_back({*box, widened(*box, imageWidth, imageHeight), text, node.id});
        }
    };
    for (const BrowserPageTree::Node& node : tree.nodes) {
        if (!node.visibility.rendered || !node.visibility.cssVisible) {
            continue;
        }
        const bool picture = node.kind == "element" && node.children.empty() && node.bounds &&
                             (node.role == "img" || node.role == "presentation");
        if (picture) {
            add(*node.bounds, node, false);
        } else if (node.kind == "text") {
            for (const BrowserPageTree::Fragment& fragment : node.fragments) {
                add(fragment.bounds, node, true);
            }
        }
    }
    return drawn;
}

TreeEdges edgesOf(const BrowserPageTree& tree, const CaptureScale& scale)
{
    TreeEdges edges;
    // A box's edge at a fraction of a device pixel is drawn across the pixels on both sides of it.
    edges.tolerance = scale.factor() + 1;
    const auto add = [&](const BrowserRect& rect) {
        const double left = scale.toImage(rect.x);
        const double top = scale.toImage(rect.y);
        const double right = scale.toImage(rect.x + rect.width);
        const double bottom = scale.toImage(rect.y + rect.height);
        edges.horizontal.push_back({top, left, right});
        edges.horizontal.push_back({bottom, left, right});
        edges.vertical.push_back({left, top, bottom});
        edges.vertical.push_back({right, top, bottom});
    };
    for (const BrowserPageTree::Node& node : tree.nodes) {
        if (!node.visibility.rendered) {
            continue;
        }
        if (node.bounds) {
            add(*node.bounds);
        }
        for (const BrowserPageTree::Fragment& fragment : node.fragments) {
            add(fragment.bounds);
        }
    }
    return edges;
}

// A drawn box's pixels seen as lines across it: its rows, or its columns.
class Lines
{
public:
    Lines(const RgbaImage& pixels, const PngRegion& around, const PngRegion& box, bool rows)
        : m_pixels(pixels)
        , m_around(around)
        , m_box(box)
        , m_rows(rows)
    {}

    std::uint32_t count() const { return m_rows ? m_box.height : m_box.width; }

    std::uint32_t length() const { return m_rows ? m_box.width : m_box.height; }

    Colour at(std::uint32_t line, std::uint32_t k) const
    {
        return m_rows ? pixel(m_box.x + k, m_box.y + line) : pixel(m_box.x + line, m_box.y + k);
    }

    // The line's pixels just outside the box, before its start (side 0) or past its end (side 1); none where the
    // image ends there.
    std::optional<Colour> outside(std::uint32_t line, int side) const
    {
        if (m_rows) {
            const std::int64_t x = side == 0 ? std::int64_t{m_box.x} - 1 : std::int64_t{m_box.x} + m_box.width;
            return has(x, m_box.y + line) ? std::optional(pixel(static_cast<std::uint32_t>(x), m_box.y + line))
                                          : std::nullopt;
        }
        const std::int64_t y = side == 0 ? std::int64_t{m_box.y} - 1 : std::int64_t{m_box.y} + m_box.height;
        return has(m_box.x + line, y) ? std::optional(pixel(m_box.x + line, static_cast<std::uint32_t>(y)))
                                      : std::nullopt;
    }

    std::optional<Colour> plainColour(std::uint32_t line) const
    {
        const Colour first = at(line, 0);
        for (std::uint32_t k = 1; k < length(); ++k) {
            if (at(line, k) != first) {
                return std::nullopt;
            }
        }
        return first;
    }

    std::uint32_t countOf(std::uint32_t line, Colour colour) const
    {
        std::uint32_t count = 0;
        for (std::uint32_t k = 0; k < length(); ++k) {
            count += at(line, k) == colour ? 1 : 0;
        }
        return count;
    }

private:
    bool has(std::int64_t x, std::int64_t y) const
    {
        return x >= m_around.x && y >= m_around.y && x < std::int64_t{m_around.x} + m_around.width &&
               y < std::int64_t{m_around.y} + m_around.height;
    }

    Colour pixel(std::uint32_t x, std::uint32_t y) const
    {
        const std::uint8_t* p = &m_pixels.pixels[(std::size_t{y - m_around.y} * m_around.width + (x - m_around.x)) * 4];
        return (Colour{p[0]} << 24) | (Colour{p[1]} << 16) | (Colour{p[2]} << 8) | Colour{p[3]};
    }

    const RgbaImage& m_pixels;
    PngRegion m_around;
    PngRegion m_box;
    bool m_rows;
};

struct Run
{
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    Colour colour = 0;
};

// The undrawn band of lines in one box, judged in one direction (rows or columns); treeEdgeAt(line) says whether
// a box of the page tree has an edge between that line and the one before it.
std::optional<Run>
undrawnBand(const Lines& lines, std::uint32_t minimumLength, const std::function<bool(std::uint32_t)>& treeEdgeAt)
{
    const std::uint32_t count = lines.count();
    std::vector<Run> runs;
    for (std::uint32_t line = 0; line < count; ++line) {
        const std::optional<Colour> colour = lines.plainColour(line);
        if (!colour) {
            continue;
        }
        if (!runs.empty() && runs.back().to == line && runs.back().colour == *colour) {
            runs.back().to = line + 1;
        } else {
            runs.push_back({line, line + 1, *colour});
        }
    }
    // Past a straight edge the pixels are mostly other colours: on one of the three lines there, since a line of
    // text may have a glyph's stroke, in the band's colour, right at the edge.
    const auto mostlyOtherPast = [&](std::uint32_t edge, bool backwards, Colour colour) {
        for (std::uint32_t step = 0; step < linesPastEdge; ++step) {
            if (backwards ? edge < step + 1 : edge + step >= count) {
                break;
            }
            const std::uint32_t line = backwards ? edge - step - 1 : edge + step;
            if (std::uint64_t{lines.countOf(line, colour)} * pastEdgeShare <= lines.length()) {
                return true;
            }
        }
        return false;
    };
    const auto padding = [&](const Run& run) {
        // A picture fitted into its box is padded alike at both sides.
        return std::any_of(runs.begin(), runs.end(), [&](const Run& other) {
            const bool opposite = (run.from == 0 && other.to == count) || (run.to == count && other.from == 0);
            const auto difference = static_cast<std::int64_t>(other.to - other.from) - (run.to - run.from);
            return &other != &run && opposite && other.colour == run.colour && std::abs(difference) <= paddingTolerance;
        });
    };
    for (const Run& run : runs) {
        const std::uint32_t length = run.to - run.from;
        if (length == count || length < minimumLength || padding(run)) {
            continue;
        }
        std::uint64_t same = 0;
        for (std::uint32_t line = 0; line < count; ++line) {
            if (line < run.from || line >= run.to) {
                same += lines.countOf(line, run.colour);
            }
        }
        if (same * restShare >= std::uint64_t{count - length} * lines.length()) {
            continue;
        }
        const bool startsStraight =
            run.from == 0 || (mostlyOtherPast(run.from, true, run.colour) && !treeEdgeAt(run.from));
        const bool endsStraight =
            run.to == count || (mostlyOtherPast(run.to, false, run.colour) && !treeEdgeAt(run.to));
        if (!startsStraight || !endsStraight) {
            continue;
        }
        for (int side = 0; side < 2; ++side) {
            bool reaches = true;
            for (std::uint32_t line = run.from; line < run.to && reaches; ++line) {
                const std::optional<Colour> beyond = lines.outside(line, side);
                reaches = !beyond || *beyond == run.colour;
            }
            if (reaches) {
                return run;
            }
        }
    }
    return std::nullopt;
}

// A part of a picture left undrawn at one of its sides, where no whole line across the picture is: a block of lines
// whose pixels from the side inwards are one colour, as far on each line, which goes on past the picture and is
// otherwise rare in it, and ends inside it along a straight line that is no box's edge. Chrome leaves such blocks
// where it drew the tiles of a large picture's corner before it had decoded the picture. treeEdgeAcross(position,
// from, to) says whether a box of the page tree has an edge across the lines from..to at that position along them.
struct SideBlock
{
    std::uint32_t from = 0;   // the first line
    std::uint32_t to = 0;     // past the last line
    std::uint32_t start = 0;  // where the block starts along the lines
    std::uint32_t length = 0; // how far along them it reaches
};

std::optional<SideBlock>
undrawnSide(const Lines& lines,
            std::uint32_t minimum,
            const std::function<bool(std::uint32_t, std::uint32_t, std::uint32_t)>& treeEdgeAcross)
{
    const std::uint32_t count = lines.count();
    const std::uint32_t length = lines.length();
    for (int side = 0; side < 2; ++side) {
        // How far each line is one colour from the side, where that colour goes on past the picture.
        const auto reach = [&](std::uint32_t line) -> std::pair<std::uint32_t, Colour> {
            const auto nth = [&](std::uint32_t k) { return lines.at(line, side == 0 ? k : length - 1 - k); };
            const Colour colour = nth(0);
            const std::optional<Colour> beyond = lines.outside(line, side);
            if (beyond && *beyond != colour) {
                return {0, colour};
            }
            std::uint32_t k = 1;
            while (k < length && nth(k) == colour) {
                ++k;
            }
            return {k, colour};
        };
        for (std::uint32_t line = 0; line < count;) {
            const auto [far, colour] = reach(line);
            std::uint32_t end = line + 1;
            while (end < count && reach(end) == std::pair(far, colour)) {
                ++end;
            }
            const SideBlock block{line, end, side == 0 ? 0 : length - far, far};
            line = end;
            // A block across every line is a band across the picture, judged as one.
            if (far < minimum || far >= length || block.to - block.from < minimum || block.to - block.from == count) {
                continue;
            }
            const std::uint32_t inner = side == 0 ? far : length - far;
            if (treeEdgeAcross(inner, block.from, block.to)) {
                continue;
            }
            std::uint64_t same = 0;
            for (std::uint32_t each = 0; each < count; ++each) {
                same += lines.countOf(each, colour);
            }
            const std::uint64_t blockArea = std::uint64_t{far} * (block.to - block.from);
            if ((same - blockArea) * restShare >= std::uint64_t{count} * length - blockArea) {
                continue;
            }
            return block;
        }
    }
    return std::nullopt;
}

// A picture drawn nowhere: its whole box one colour that goes on past it on every side the image has there, so that
// nothing at all shows where the page tree has a picture. Chrome leaves a picture so when it paints only the part of
// the page its window shows; a picture of the page's own plain colour looks the same, which a look settles.
std::optional<Colour> blankPicture(const Lines& rows, const Lines& columns)
{
    const std::optional<Colour> colour = rows.plainColour(0);
    if (!colour) {
        return std::nullopt;
    }
    for (std::uint32_t line = 1; line < rows.count(); ++line) {
        if (rows.plainColour(line) != colour) {
            return std::nullopt;
        }
    }
    bool surrounded = false;
    for (const Lines* lines : {&rows, &columns}) {
        for (std::uint32_t line = 0; line < lines->count(); ++line) {
            for (int side = 0; side < 2; ++side) {
                if (const std::optional<Colour> beyond = lines->outside(line, side)) {
                    if (*beyond != *colour) {
                        return std::nullopt;
                    }
                    surrounded = true;
                }
            }
        }
    }
    return surrounded ? colour : std::nullopt;
}

std::optional<UndrawnPart>
undrawnPartIn(const Drawn& drawn, const CapturePixels::Plane& plane, const TreeEdges& edges, const CaptureScale& scale)
{
    const PngRegion& box = drawn.box;
    const RgbaImage& pixels = plane.pixels;
    const auto smallest = static_cast<std::uint32_t>(std::ceil(scale.toImage(smallestPartCss)));
    const auto share = [](std::uint32_t length, std::uint32_t parts) { return (length + parts - 1) / parts; };
    std::optional<UndrawnPart> part = [&]() -> std::optional<UndrawnPart> {
        const std::string covers = (drawn.text ? "the text " : "the picture ") + drawn.id;
        if (!drawn.text) {
            const Lines rows(pixels, plane.region, box, true);
            const Lines columns(pixels, plane.region, box, false);
            if (const std::optional<Colour> colour = blankPicture(rows, columns)) {
                return UndrawnPart{box.x, box.y, box.width, box.height, *colour, covers};
            }
        }
        {
            const Lines rows(pixels, plane.region, box, true);
            const std::uint32_t minimum =
                drawn.text ? share(box.height, lineHeightShare) : std::max(smallest, share(box.height, pictureShare));
            const auto edgeAt = [&](std::uint32_t line) {
                return TreeEdges::along(edges.horizontal, box.y + line, box.x, box.x + box.width, edges.tolerance);
            };
            if (const auto run = undrawnBand(rows, minimum, edgeAt)) {
                return UndrawnPart{box.x, box.y + run->from, box.width, run->to - run->from, run->colour, covers};
            }
        }
        const Lines columns(pixels, plane.region, box, false);
        const std::uint32_t minimum =
            drawn.text ? box.height * lineHeightsAlong : std::max(smallest, share(box.width, pictureShare));
        const auto edgeAt = [&](std::uint32_t line) {
            return TreeEdges::along(edges.vertical, box.x + line, box.y, box.y + box.height, edges.tolerance);
        };
        if (const auto run = undrawnBand(columns, minimum, edgeAt)) {
            return UndrawnPart{box.x + run->from, box.y, run->to - run->from, box.height, run->colour, covers};
        }
        // A line of text ends in its background after its last letter, and a letter's straight stroke would pass for
        // such a block's edge: only pictures are looked at so.
        if (drawn.text) {
            return std::nullopt;
        }
        const Lines rows(pixels, plane.region, box, true);
        const auto verticalEdge = [&](std::uint32_t at, std::uint32_t from, std::uint32_t to) {
            return TreeEdges::along(edges.vertical, box.x + at, box.y + from, box.y + to, edges.tolerance);
        };
        if (const auto block = undrawnSide(rows, smallest, verticalEdge)) {
            return UndrawnPart{box.x + block->start,
                               box.y + block->from,
                               block->length,
                               block->to - block->from,
                               rows.at(block->from, block->start),
                               covers};
        }
        const auto horizontalEdge = [&](std::uint32_t at, std::uint32_t from, std::uint32_t to) {
            return TreeEdges::along(edges.horizontal, box.y + at, box.x + from, box.x + to, edges.tolerance);
        };
        if (const auto block = undrawnSide(columns, smallest, horizontalEdge)) {
            return UndrawnPart{box.x + block->from,
                               box.y + block->start,
                               block->to - block->from,
                               block->length,
                               columns.at(block->from, block->start),
                               covers};
        }
        return std::nullopt;
    }();
    if (part) {
        part->box = box;
    }
    return part;
}

} // namespace

std::string UndrawnPart::describe() const
{
    char colourText[16];
    if ((colour & 0xFF) == 0xFF) {
        std::snprintf(colourText, sizeof colourText, "#%06X", colour >> 8);
    } else {
        std::snprintf(colourText, sizeof colourText, "#%08X", colour);
    }
    return std::string(colourText) + " " + std::to_string(width) + "x" + std::to_string(height) + " at " +
           std::to_string(x) + "," + std::to_string(y) + " over " + covers;
}

struct UndrawnJudge::Data
{
    std::vector<Drawn> drawn;
    TreeEdges edges;
    CaptureScale scale{1};

    std::optional<UndrawnPart> judge(std::size_t index, const CapturePixels& pixels) const
    {
        const CapturePixels::Plane* plane = pixels.holding(drawn[index].around, index);
        return plane ? undrawnPartIn(drawn[index], *plane, edges, scale) : std::nullopt;
    }
};

UndrawnJudge::UndrawnJudge(const BrowserPageTree& tree,
                           const CaptureScale& scale,
                           std::uint32_t imageWidth,
                           std::uint32_t imageHeight)
    : m_data(std::make_unique<Data>())
{
    m_data->drawn = drawnBoxes(tree, scale, imageWidth, imageHeight);
    m_data->edges = edgesOf(tree, scale);
    m_data->scale = scale;
}

UndrawnJudge::~UndrawnJudge() = default;
UndrawnJudge::UndrawnJudge(UndrawnJudge&&) noexcept = default;
UndrawnJudge& UndrawnJudge::operator=(UndrawnJudge&&) noexcept = default;

std::vector<PngRegion> UndrawnJudge::regions() const
{
    std::vector<PngRegion> regions;
    regions.reserve(m_data->drawn.size());
    for (const Drawn& box : m_data->drawn) {
        regions.push_back(box.around);
    }
    return regions;
}

std::vector<UndrawnPart> UndrawnJudge::suspects(const CapturePixels& pixels, std::stop_token stop) const
{
    std::vector<UndrawnPart> found;
    for (std::size_t i = 0; i < m_data->drawn.size(); ++i) {
        if (stop.stop_requested()) {
            throw CancelledError();
        }
        if (auto part = m_data->judge(i, pixels)) {
            found.push_back(std::move(*part));
        }
    }
    return found;
}

std::optional<UndrawnPart> findUndrawnPart(const BrowserSnapshot& snapshot, const CaptureScale& scale)
{
    const std::optional<std::string> png = base64Decode(snapshot.imageBase64);
    const std::optional<PngSize> size = png ? readPngSize(*png) : std::nullopt;
    if (!size) {
        return std::nullopt;
    }
    const UndrawnJudge judge(snapshot.pageTree, scale, size->width, size->height);
    try {
        RgbaImage image = decodePng(*png, StepsScreenshot::maximumPixels);
        const CapturePixels pixels(
            size->width, size->height, {{PngRegion{0, 0, image.width, image.height}, std::move(image)}});
        std::vector<UndrawnPart> found = judge.suspects(pixels);
        return found.empty() ? std::nullopt : std::optional(std::move(found.front()));
    } catch (const PngError&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace tavlen
