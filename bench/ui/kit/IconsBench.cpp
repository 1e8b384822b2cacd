#include "Icons.h"
#include "TavlenButton.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// Symbols are painted on every repaint of a symbol button, and a Steps column repaints a row of them per card on
// each drag move: 20 cards × 5 buttons is 100 symbols a frame. A symbol already drawn in that colour, size and
// pixel ratio must cost a pixmap lookup, not an SVG parse and render.
namespace tavlen::ui {
namespace {

// One symbol in one colour, size and ratio, as a button's paint asks for it again and again.
void BM_SymbolPixmapRepeated(benchmark::State& state)
{
    const QString name = QStringLiteral("exclamationmark.triangle");
    const QColor color(0x33, 0x66, 0x99);
    for (auto _ : state) {
        benchmark::DoNotOptimize(kitIconPixmap(name, color, QSize(28, 28), 2.0));
    }
}

BENCHMARK(BM_SymbolPixmapRepeated)->Unit(benchmark::kMicrosecond);

// A row of 100 icon buttons with symbols painted into an image at device scale 2: one repaint of a Steps column of
// 20 cards.
void BM_HundredSymbolButtonsPaint(benchmark::State& state)
{
    const QStringList names{QStringLiteral("trash"),
                            QStringLiteral("play.fill"),
                            QStringLiteral("chevron.up"),
                            QStringLiteral("chevron.down"),
                            QStringLiteral("gearshape")};
    std::vector<std::unique_ptr<TavlenButton>> buttons;
    for (int i = 0; i < 100; ++i) {
        auto button = std::make_unique<TavlenButton>(
            TavlenButtonStyle{TavlenButtonStyle::Variant::icon, TavlenButtonStyle::Size::regular});
        button->setSymbolName(names[i % names.size()]);
        button->resize(button->sizeHint());
        buttons.push_back(std::move(button));
    }
    const QSize size = buttons.front()->size();
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        for (const auto& button : buttons) {
            button->render(&image);
        }
    }
}

BENCHMARK(BM_HundredSymbolButtonsPaint)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavlen::ui
