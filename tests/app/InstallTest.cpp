#include "AppIcon.h"
#include "MainAppLoginItemService.h"
#include "PixelDifference.h"
#include "TemporaryDirectory.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace tavlen::test {
namespace {

// The name under which desktops look the icon up, in the hicolor theme's folder of each size.
const std::string iconName = "org.tavlen.Tavlen";
constexpr int pngSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

std::string contentsOf(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(file), {}};
}

// A key's value in a desktop entry's [Desktop Entry] group.
std::optional<std::string> entryValue(const std::string& entry, const std::string& key)
{
    std::istringstream lines(entry);
    bool inEntry = false;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.front() == '[') {
            inEntry = line == "[Desktop Entry]";
        } else if (inEntry && line.starts_with(key + "=")) {
            return line.substr(key.size() + 1);
        }
    }
    return std::nullopt;
}

QImage renderedSvg(const std::filesystem::path& file, int size)
{
    QSvgRenderer renderer(QString::fromStdString(file.string()));
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    return image;
}

// TAVLEN_RENDER_APP_ICONS=<resources/hicolor> writes the theme's PNGs again from the icon the windows carry, after a
// change of its drawing.
void renderPngsWhenAsked()
{
    const char* folder = std::getenv("TAVLEN_RENDER_APP_ICONS");
    if (folder == nullptr) {
        return;
    }
    for (const int size : pngSizes) {
        const auto directory =
            std::filesystem::path(folder) / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::filesystem::create_directories(directory);
        ASSERT_TRUE(ui::appIconPixmap(size).save(QString::fromStdString((directory / (iconName + ".png")).string())));
    }
}

// `cmake --install` puts Tavlen's own icon (the one its windows and tray carry) into the hicolor theme, at the sizes
// launchers and panels ask for and as a scalable SVG, under the name the desktop file and the login item give.
TEST(InstallTest, installsTheIconThatTheDesktopFileAndTheLoginItemName)
{
    renderPngsWhenAsked();
    TemporaryDirectory prefix;
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(TAVLEN_CMAKE_COMMAND),
                  {QStringLiteral("--install"),
                   QStringLiteral(TAVLEN_BUILD_DIR),
                   QStringLiteral("--prefix"),
                   QString::fromStdString(prefix.path().string())});
    // Bounds a hang: the bundle copied is large in a sanitised build.
    ASSERT_TRUE(install.waitForFinished(300000)) << "cmake --install did not end";
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    const auto hicolor = prefix / "share" / "icons" / "hicolor";
    for (const int size : pngSizes) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        SCOPED_TRACE(folder);
        const auto file = hicolor / folder / "apps" / (iconName + ".png");
        ASSERT_TRUE(std::filesystem::is_regular_file(file));
        EXPECT_TRUE(contentsOf(file).starts_with("\x89PNG\r\n\x1a\n")) << "not a PNG";
        const QImage image(QString::fromStdString(file.string()));
        ASSERT_EQ(image.size(), QSize(size, size));
        EXPECT_LE(largestChannelDifference(image, ui::appIconPixmap(size).toImage()), 2)
            << "not the icon Tavlen's windows carry: TAVLEN_RENDER_APP_ICONS=resources/hicolor renders it again";
    }

    const auto svg = hicolor / "scalable" / "apps" / (iconName + ".svg");
    ASSERT_TRUE(std::filesystem::is_regular_file(svg));
    ASSERT_TRUE(QSvgRenderer(QString::fromStdString(svg.string())).isValid());
    // The windows' icon tints its symbol after drawing it, the SVG strokes it in white: edges round apart by up to
    // about 30 steps, a changed shape or colour by more.
    EXPECT_LE(largestChannelDifference(renderedSvg(svg, 128), ui::appIconPixmap(128).toImage()), 40)
        << "the scalable icon no longer draws what the windows carry";

    const auto desktopFile = prefix / "share" / "applications" / (iconName + ".desktop");
    ASSERT_TRUE(std::filesystem::is_regular_file(desktopFile));
    EXPECT_EQ(entryValue(contentsOf(desktopFile), "Icon"), iconName);
    EXPECT_EQ(entryValue(MainAppLoginItemService::entryText(prefix / "bin" / "tavlen"), "Icon"), iconName);
}

} // namespace
} // namespace tavlen::test
