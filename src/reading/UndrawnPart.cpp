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
#include <cstring>
#include <functional>
#include <new>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace tavlen {
namespace {

using Colour = std::uint32_t;

// What is judged at all: pictures from 12 CSS px, lines of text from 6 CSS px high and twice as long, other boxes
// as large as their blank part must be (below).
constexpr double smallestPictureCss = 12;
constexpr double smallestLineCss = 6;
constexpr double lineLengthsPerHeight = 2;
// A band across a picture covers at least an eighth of it and 8 CSS px; one across a line of text half its height,
// or, down it, two of its heights along it.
constexpr std::uint32_t pictureShare = 8;
constexpr double smallestPartCss = 8;
// A blank part of another box is at least 48 CSS px each way: Chrome leaves tiles of 256 device px undrawn, and a
// box's narrower plain parts (a thick border, a label drawn by its style) would be looked at on every check.
constexpr double smallestBlankCss = 48;
constexpr std::uint32_t lineHeightShare = 2;
constexpr std::uint32_t lineHeightsAlong = 2;
// Past a straight edge at most a quarter of a line is the band's colour, on one of the three lines there.
constexpr std::uint64_t pastEdgeShare = 4;
constexpr std::uint32_t linesPastEdge = 3;
// A part whose colour fills half of the rest of its box or more is the box's own plain colour.
constexpr std::uint64_t restShare = 2;
// A box's blank part is of a colour that fills less than a quarter of the rest of the box: where Chrome left much
// of a box blank, its own colour is rare in it too.
constexpr std::uint64_t blockRestShare = 4;
// Two bands at opposite sides whose lengths differ by this many lines at most are a picture fitted into its box.
constexpr std::int64_t paddingTolerance = 2;

enum class Shown
{
    picture,
    text,
    block, // any other element's box: its background, where it has one
};

// Where the page tree says something must show: a visible picture, line of text or other box, as the whole image
// pixels inside its box, and the pixels around them that the image has.
struct Drawn
{
    PngRegion box;
    PngRegion around;
    Shown shown = Shown::picture;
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

std::optional<PngRegion> overlap(const PngRegion& a, const PngRegion& b)
{
    const std::uint32_t left = std::max(a.x, b.x);
    const std::uint32_t top = std::max(a.y, b.y);
    const std::uint64_t right = std::min(std::uint64_t{a.x} + a.width, std::uint64_t{b.x} + b.width);
    const std::uint64_t bottom = std::min(std::uint64_t{a.y} + a.height, std::uint64_t{b.y} + b.height);
    if (right <= left || bottom <= top) {
        return std::nullopt;
    }
    return PngRegion{left, top, static_cast<std::uint32_t>(right - left), static_cast<std::uint32_t>(bottom - top)};
}

PngRegion widened(const PngRegion& box, std::uint32_t imageWidth, std::uint32_t imageHeight)
{
    const std::uint32_t left = box.x > 0 ? box.x - 1 : 0;
    const std::uint32_t top = box.y > 0 ? box.y - 1 : 0;
    const std::uint32_t right = std::min(box.x + box.width + 1, imageWidth);
    const std::uint32_t bottom = std::min(box.y + box.height + 1, imageHeight);
    return {left, top, right - left, bottom - top};
}

// Whether an element draws what shows in its box itself, with no boxes of the page tree inside it: a canvas's chart,
// a frame's page. Its plain parts are its own, as a picture's are, and would be looked at again on every check; a
// tile left blank over one is seen in the boxes around it only where it reaches past it.
bool drawsItsOwn(const BrowserPageTree::Node& node)
{
    static const std::set<std::string> roles{"canvas", "svg", "video", "iframe"};
    return node.role && roles.contains(*node.role);
}

// The visible pictures and lines of text, and apart from them the other elements' boxes.
struct DrawnBoxes
{
    std::vector<Drawn> drawn;
    std::vector<Drawn> blocks;
    std::vector<PngRegion> ownDrawing; // pictures and the boxes that draw their own, each pixel they touch
};

DrawnBoxes
drawnBoxes(const BrowserPageTree& tree, const CaptureScale& scale, std::uint32_t imageWidth, std::uint32_t imageHeight)
{
    DrawnBoxes boxes;
    std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>> blockBoxes;
    const auto add = [&](const BrowserRect& rect, const BrowserPageTree::Node& node, Shown shown) {
        std::optional<BrowserRect> visible = rect;
        if (node.visibility.clip) {
            visible = intersection(rect, *node.visibility.clip);
        }
        if (!visible) {
            return;
        }
        const double minimumHeight = scale.toImage(shown == Shown::text    ? smallestLineCss
                                                   : shown == Shown::block ? smallestBlankCss
                                                                           : smallestPictureCss);
        const double minimumWidth = shown == Shown::text ? lineLengthsPerHeight * minimumHeight : minimumHeight;
        const auto box = scale.pixelsInside(*visible, imageWidth, imageHeight, minimumWidth, minimumHeight);
        if (!box) {
            return;
        }
        if (shown != Shown::block) {
            boxes.drawn.push_back({*box, widened(*box, imageWidth, imageHeight), shown, node.id});
        } else if (blockBoxes.insert({box->x, box->y, box->width, box->height}).second) {
            // A box that only wraps another of the same size is judged once.
            boxes.blocks.push_back({*box, *box, shown, node.id});
        }
    };
    for (const BrowserPageTree::Node& node : tree.nodes) {
        if (!node.visibility.rendered || !node.visibility.cssVisible) {
            continue;
        }
        const bool picture = node.kind == "element" && node.children.empty() && node.bounds &&
                             (node.role == "img" || node.role == "presentation");
        if ((picture || drawsItsOwn(node)) && node.bounds) {
            if (const auto box = scale.pixelsCovering(*node.bounds, imageWidth, imageHeight)) {
                boxes.ownDrawing.push_back(*box);
            }
        }
        if (picture) {
            add(*node.bounds, node, Shown::picture);
        } else if (node.kind == "text") {
            for (const BrowserPageTree::Fragment& fragment : node.fragments) {
                add(fragment.bounds, node, Shown::text);
            }
        } else if (node.kind == "element" && node.bounds && !drawsItsOwn(node)) {
            add(*node.bounds, node, Shown::block);
        }
    }
    return boxes;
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

    // Where a row's pixels start (rows only).
    const std::uint8_t* rowStart(std::uint32_t line) const
    {
        return &m_pixels
                    .pixels[(std::size_t{m_box.y + line - m_around.y} * m_around.width + (m_box.x - m_around.x)) * 4];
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

// The runs of one colour along each row of a plane at least `shortest` pixels long, in image pixels: found once for
// every box judged on the plane, since boxes nest and so cover most pixels several times.
class RowRuns
{
public:
    RowRuns(const CapturePixels::Plane& plane, std::uint32_t shortest)
        : m_top(plane.region.y)
    {
        const RgbaImage& pixels = plane.pixels;
        m_rowStarts.reserve(std::size_t{pixels.height} + 1);
        for (std::uint32_t y = 0; y < pixels.height; ++y) {
            m_rowStarts.push_back(m_runs.size());
            const std::uint8_t* row = &pixels.pixels[std::size_t{y} * pixels.width * 4];
            // Every pixel of the plane is read here: compared as raw words, not as colours.
            const auto word = [row](std::uint32_t k) {
                std::uint32_t value;
                std::memcpy(&value, row + std::size_t{k} * 4, 4);
                return value;
            };
            for (std::uint32_t k = 0; k < pixels.width;) {
                const std::uint32_t first = word(k);
                std::uint32_t end = k + 1;
                while (end < pixels.width && word(end) == first) {
                    ++end;
                }
                if (end - k >= shortest) {
                    const std::uint8_t* p = row + std::size_t{k} * 4;
                    const Colour colour = (Colour{p[0]} << 24) | (Colour{p[1]} << 16) | (Colour{p[2]} << 8) | p[3];
                    m_runs.push_back({plane.region.x + k, plane.region.x + end, colour});
                }
                k = end;
            }
        }
        m_rowStarts.push_back(m_runs.size());
    }

    // The runs of image row y, cut to the pixels from `left` to `right`, that are still `shortest` long, relative to
    // `left`.
    void
    cut(std::uint32_t y, std::uint32_t left, std::uint32_t right, std::uint32_t shortest, std::vector<Run>& runs) const
    {
        runs.clear();
        const std::size_t row = y - m_top;
        for (std::size_t i = m_rowStarts[row]; i < m_rowStarts[row + 1]; ++i) {
            const std::uint32_t from = std::max(m_runs[i].from, left);
            const std::uint32_t to = std::min(m_runs[i].to, right);
            if (to > from && to - from >= shortest) {
                runs.push_back({from - left, to - left, m_runs[i].colour});
            }
        }
    }

private:
    std::uint32_t m_top = 0;
    std::vector<Run> m_runs;
    std::vector<std::size_t> m_rowStarts;
};

// A rectangle of one colour inside a box that the page tree does not account for: its lines are all one run of that
// colour, from and to the same places, at least an eighth of the box and 48 CSS px each way; at least one of its sides
// lies inside the box along a straight line that is no box's edge, with other pixels past it; and the colour is
// otherwise rare in the box. Chrome leaves a block's background so where it has not drawn a tile: unlike a
// picture's, a box's background is plain, so no band need cross it whole, and a drawn box beside the tile (a child's)
// may hold it in. A box's own plain rectangle (a background image's, a pseudo-element's) looks the same; a look
// settles it.
std::optional<UndrawnPart> blankInBlock(const Drawn& block,
                                        const CapturePixels::Plane& plane,
                                        const RowRuns& rowRuns,
                                        const TreeEdges& edges,
                                        const std::vector<PngRegion>& ownDrawing,
                                        const CaptureScale& scale)
{
    const PngRegion& box = block.box;
    const Lines rows(plane.pixels, plane.region, box, true);
    const auto smallest = static_cast<std::uint32_t>(std::ceil(scale.toImage(smallestBlankCss)));
    const auto share = [](std::uint32_t length, std::uint32_t parts) { return (length + parts - 1) / parts; };
    const std::uint32_t minimumWidth = std::max(smallest, share(box.width, pictureShare));
    const std::uint32_t minimumHeight = std::max(smallest, share(box.height, pictureShare));

    struct Rectangle
    {
        Run run; // along the rows
        std::uint32_t from = 0;
        std::uint32_t to = 0;
    };

    // The rows past an edge across the rectangle hold mostly other pixels, on one of the three lines there.
    const auto otherPast = [&](const Rectangle& r, bool above) {
        for (std::uint32_t step = 0; step < linesPastEdge; ++step) {
            if (above ? r.from < step + 1 : r.to + step >= box.height) {
                break;
            }
            const std::uint32_t line = above ? r.from - step - 1 : r.to + step;
            std::uint32_t same = 0;
            for (std::uint32_t k = r.run.from; k < r.run.to; ++k) {
                same += rows.at(line, k) == r.run.colour ? 1 : 0;
            }
            if (std::uint64_t{same} * pastEdgeShare <= r.run.to - r.run.from) {
                return true;
            }
        }
        return false;
    };
    const auto unexplained = [&](const Rectangle& r) {
        const double tolerance = edges.tolerance;
        const bool top =
            r.from > 0 && otherPast(r, true) &&
            !TreeEdges::along(edges.horizontal, box.y + r.from, box.x + r.run.from, box.x + r.run.to, tolerance);
        const bool bottom =
            r.to < box.height && otherPast(r, false) &&
            !TreeEdges::along(edges.horizontal, box.y + r.to, box.x + r.run.from, box.x + r.run.to, tolerance);
        // A run ends where another colour starts, on every line.
        const bool left =
            r.run.from > 0 &&
            !TreeEdges::along(edges.vertical, box.x + r.run.from, box.y + r.from, box.y + r.to, tolerance);
        const bool right = r.run.to < box.width &&
                           !TreeEdges::along(edges.vertical, box.x + r.run.to, box.y + r.from, box.y + r.to, tolerance);
        return top || bottom || left || right;
    };
    // A plain part of a picture, a chart or a frame's page, wholly inside it, is its own: the picture's is judged as
    // a picture's.
    const auto drawnByItsOwn = [&](const Rectangle& r) {
        const std::uint32_t left = box.x + r.run.from;
        const std::uint32_t top = box.y + r.from;
        return std::any_of(ownDrawing.begin(), ownDrawing.end(), [&](const PngRegion& own) {
            return left >= own.x && top >= own.y &&
                   std::uint64_t{left} + (r.run.to - r.run.from) <= std::uint64_t{own.x} + own.width &&
                   std::uint64_t{top} + (r.to - r.from) <= std::uint64_t{own.y} + own.height;
        });
    };
    // Where a tile was left blank the box's own colour can turn rare too: of the rectangles that may be blank, the
    // one in the rarest colour is the suspect.
    std::vector<Rectangle> candidates;
    std::vector<Rectangle> open;
    std::vector<Run> runs;
    for (std::uint32_t line = 0; line <= box.height; ++line) {
        if (line < box.height) {
            rowRuns.cut(box.y + line, box.x, box.x + box.width, minimumWidth, runs);
        } else {
            runs.clear();
        }
        // A rectangle goes on while its run does, from and to the same places; one that ends is a candidate.
        std::vector<Rectangle> next;
        for (const Rectangle& r : open) {
            const auto same = std::find_if(runs.begin(), runs.end(), [&](const Run& run) {
                return run.from == r.run.from && run.to == r.run.to && run.colour == r.run.colour;
            });
            if (same != runs.end()) {
                next.push_back({r.run, r.from, line + 1});
                runs.erase(same);
                continue;
            }
            const bool wholeBox = r.from == 0 && r.to == box.height && r.run.from == 0 && r.run.to == box.width;
            if (r.to - r.from >= minimumHeight && !wholeBox && !drawnByItsOwn(r) && unexplained(r)) {
                candidates.push_back(r);
            }
        }
        for (const Run& run : runs) {
            next.push_back({run, line, line + 1});
        }
        open = std::move(next);
    }
    if (candidates.empty()) {
        return std::nullopt;
    }
    std::vector<std::pair<Colour, std::uint64_t>> counts;
    for (const Rectangle& r : candidates) {
        if (std::none_of(
                counts.begin(), counts.end(), [&](const auto& count) { return count.first == r.run.colour; })) {
            std::uint64_t same = 0;
            for (std::uint32_t line = 0; line < box.height; ++line) {
                same += rows.countOf(line, r.run.colour);
            }
            counts.emplace_back(r.run.colour, same);
        }
    }
    const auto countOf = [&](Colour colour) {
        return std::find_if(counts.begin(), counts.end(), [&](const auto& count) { return count.first == colour; })
            ->second;
    };
    const Rectangle& r = *std::min_element(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
        return countOf(a.run.colour) < countOf(b.run.colour);
    });
    // The colour is otherwise rare in the box.
    const std::uint64_t area = std::uint64_t{r.run.to - r.run.from} * (r.to - r.from);
    if ((countOf(r.run.colour) - area) * blockRestShare >= std::uint64_t{box.width} * box.height - area) {
        return std::nullopt;
    }
    return UndrawnPart{box.x + r.run.from,
                       box.y + r.from,
                       r.run.to - r.run.from,
                       r.to - r.from,
                       r.run.colour,
                       "the box " + block.id,
                       box};
}

std::optional<UndrawnPart>
undrawnPartIn(const Drawn& drawn, const CapturePixels::Plane& plane, const TreeEdges& edges, const CaptureScale& scale)
{
    const PngRegion& box = drawn.box;
    const RgbaImage& pixels = plane.pixels;
    const auto smallest = static_cast<std::uint32_t>(std::ceil(scale.toImage(smallestPartCss)));
    const auto share = [](std::uint32_t length, std::uint32_t parts) { return (length + parts - 1) / parts; };
    const bool text = drawn.shown == Shown::text;
    std::optional<UndrawnPart> part = [&]() -> std::optional<UndrawnPart> {
        const std::string covers = (text ? "the text " : "the picture ") + drawn.id;
        if (!text) {
            const Lines rows(pixels, plane.region, box, true);
            const Lines columns(pixels, plane.region, box, false);
            if (const std::optional<Colour> colour = blankPicture(rows, columns)) {
                return UndrawnPart{box.x, box.y, box.width, box.height, *colour, covers};
            }
        }
        {
            const Lines rows(pixels, plane.region, box, true);
            const std::uint32_t minimum =
                text ? share(box.height, lineHeightShare) : std::max(smallest, share(box.height, pictureShare));
            const auto edgeAt = [&](std::uint32_t line) {
                return TreeEdges::along(edges.horizontal, box.y + line, box.x, box.x + box.width, edges.tolerance);
            };
            if (const auto run = undrawnBand(rows, minimum, edgeAt)) {
                return UndrawnPart{box.x, box.y + run->from, box.width, run->to - run->from, run->colour, covers};
            }
        }
        const Lines columns(pixels, plane.region, box, false);
        const std::uint32_t minimum =
            text ? box.height * lineHeightsAlong : std::max(smallest, share(box.width, pictureShare));
        const auto edgeAt = [&](std::uint32_t line) {
            return TreeEdges::along(edges.vertical, box.x + line, box.y, box.y + box.height, edges.tolerance);
        };
        if (const auto run = undrawnBand(columns, minimum, edgeAt)) {
            return UndrawnPart{box.x + run->from, box.y, run->to - run->from, box.height, run->colour, covers};
        }
        // A line of text ends in its background after its last letter, and a letter's straight stroke would pass for
        // such a block's edge: only pictures are looked at so.
        if (text) {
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
    std::vector<Drawn> blocks;
    std::vector<PngRegion> ownDrawing;
    TreeEdges edges;
    CaptureScale scale{1};

    std::optional<UndrawnPart> judge(std::size_t index, const CapturePixels& pixels) const
    {
        const CapturePixels::Plane* plane = pixels.holding(drawn[index].around, index);
        return plane ? undrawnPartIn(drawn[index], *plane, edges, scale) : std::nullopt;
    }

    // Boxes are judged on the pixels decoded for their own sake, not on the pictures and lines decoded for judging:
    // the whole image, or where only some regions were, each box's part in each of them (the planes after those of
    // regions(), as StepsScreenshot::decode lays them out).
    void judgeBlocks(const CapturePixels& pixels, std::vector<UndrawnPart>& found, std::stop_token stop) const
    {
        const std::vector<CapturePixels::Plane>& planes = pixels.planes();
        const bool whole = planes.size() == 1 && planes.front().region.width == pixels.imageWidth() &&
                           planes.front().region.height == pixels.imageHeight();
        const auto smallest = static_cast<std::uint32_t>(std::ceil(scale.toImage(smallestBlankCss)));
        for (std::size_t p = whole ? 0 : drawn.size(); p < planes.size(); ++p) {
            const CapturePixels::Plane& plane = planes[p];
            if (blocks.empty() || plane.region.width < smallest || plane.region.height < smallest) {
                continue;
            }
            const RowRuns rowRuns(plane, smallest);
            for (const Drawn& block : blocks) {
                if (stop.stop_requested()) {
                    throw CancelledError();
                }
                const std::optional<PngRegion> box = overlap(block.box, plane.region);
                if (!box || box->width < smallest || box->height < smallest) {
                    continue;
                }
                Drawn part = block;
                part.box = *box;
                if (auto undrawn = blankInBlock(part, plane, rowRuns, edges, ownDrawing, scale)) {
                    found.push_back(std::move(*undrawn));
                }
            }
        }
    }
};

UndrawnJudge::UndrawnJudge(const BrowserPageTree& tree,
                           const CaptureScale& scale,
                           std::uint32_t imageWidth,
                           std::uint32_t imageHeight)
    : m_data(std::make_unique<Data>())
{
    DrawnBoxes boxes = drawnBoxes(tree, scale, imageWidth, imageHeight);
    m_data->drawn = std::move(boxes.drawn);
    m_data->blocks = std::move(boxes.blocks);
    m_data->ownDrawing = std::move(boxes.ownDrawing);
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
    m_data->judgeBlocks(pixels, found, stop);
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
