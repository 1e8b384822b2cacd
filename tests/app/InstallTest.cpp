#include "AppIcon.h"
#include "MainAppLoginItemService.h"
#include "PixelDifference.h"
#include "TemporaryDirectory.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

namespace tavlen::test {
namespace {

// The name under which desktops look the icon up, in the hicolor theme's folder of each size.
const std::string iconName = "org.tavlen.Tavlen";
constexpr int pngSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// The applications menu's main categories, each a menu of its own.
const std::string mainCategoryNames =
    ";AudioVideo;Audio;Video;Development;Education;Game;Graphics;Network;Office;Science;Settings;System;Utility;";

std::string bytesOf(const std::filesystem::path& path)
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
    // Bounds a hang: the bundle copied is large in a sanitised build. Shorter than ctest's bound on the whole test,
    // so that a hang is told here, with what the install had done, before ctest ends the test without a word.
    constexpr auto installBound = std::chrono::seconds(TAVLEN_FOLDER_TEST_TIMEOUT_SECONDS) - std::chrono::seconds(60);
    static_assert(installBound >= std::chrono::seconds(60), "ctest's bound leaves the install too little time");
    ASSERT_TRUE(install.waitForFinished(static_cast<int>(std::chrono::milliseconds(installBound).count())))
        << "cmake --install did not end in " << installBound.count() << " s; its output so far:\n"
        << install.readAll().toStdString();
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    const auto hicolor = prefix / "share" / "icons" / "hicolor";
    for (const int size : pngSizes) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        SCOPED_TRACE(folder);
        const auto file = hicolor / folder / "apps" / (iconName + ".png");
        ASSERT_TRUE(std::filesystem::is_regular_file(file));
        EXPECT_TRUE(bytesOf(file).starts_with("\x89PNG\r\n\x1a\n")) << "not a PNG";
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
    EXPECT_EQ(entryValue(bytesOf(desktopFile), "Icon"), iconName);
    // Each main category is a menu of its own in the applications menu: with two, Tavlen is listed twice.
    const auto categories = entryValue(bytesOf(desktopFile), "Categories");
    ASSERT_TRUE(categories);
    std::vector<std::string> mainCategories;
    std::istringstream listed(*categories);
    for (std::string category; std::getline(listed, category, ';');) {
        if (!category.empty() && mainCategoryNames.find(";" + category + ";") != std::string::npos) {
            mainCategories.push_back(category);
        }
    }
    EXPECT_EQ(mainCategories.size(), 1u) << "Categories=" << *categories;
    // What desktops' menus would warn of or hint at in it (nothing is printed for an entry without fault).
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"), {QString::fromStdString(desktopFile.string())});
    ASSERT_TRUE(validate.waitForFinished(60000))
        << "desktop-file-validate did not run (scripts/setup installs desktop-file-utils)";
    EXPECT_EQ(validate.exitCode(), 0);
    EXPECT_EQ(validate.readAll().toStdString(), "");
    EXPECT_EQ(entryValue(MainAppLoginItemService::entryText(prefix / "bin" / "tavlen"), "Icon"), iconName);
}

} // namespace
} // namespace tavlen::test
