#include "MainBundle.h"
#include "Scene.h"
#include "SceneSettling.h"
#include "WidgetTestEnvironment.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPixmap>
#include <QTemporaryFile>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>

// Renders the registered scenes into PNGs, in the light and the dark look, at one scale and one font DPI per run:
//     tavlen_screenshots --output build-screenshots --scale 2 [--font-dpi 144] [name-filter …]
// --font-dpi is the desktop's font setting (120 for 125 %, 144 for 150 %), which Qt takes as a further device scale
// of dpi / 96: a scene keeps its size in logical pixels, and its picture grows with the text. The names of the
// pictures do not say the DPI: give each its own --output folder.
int main(int argc, char** argv)
{
    using namespace tavlen;
    QByteArray scale = "1";
    QByteArray fontDpi = "96";
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--scale") == 0) {
            scale = argv[i + 1];
        } else if (qstrcmp(argv[i], "--font-dpi") == 0) {
            fontDpi = argv[i + 1];
        }
    }
    // The scale is fixed before the application exists, so every widget sees it as a real display's.
    ::setenv("QT_SCALE_FACTOR", scale.constData(), 1);
    // The offscreen platform's own screen is 800x600 device pixels: smaller than several scenes, and at scale 2 only
    // 400x300 logical pixels. Popups keep themselves on the screen, so they were pushed away from their anchors.
    // One screen of the same logical size at every scale, larger than any scene, places them as a display would.
    QTemporaryFile screenConfig(QDir::tempPath() + QStringLiteral("/tavlen-screenshots-XXXXXX.json"));
    if (!std::getenv("QT_QPA_PLATFORM") && screenConfig.open()) {
        constexpr int logicalSide = 2400;
        const int side = int(logicalSide * scale.toDouble() * fontDpi.toDouble() / 96);
        screenConfig.write(QStringLiteral(R"({"screens": [{"name": "screenshots", "x": 0, "y": 0, "width": %1, )"
                                          R"("height": %1, "logicalDpi": %2, "logicalBaseDpi": 96, "dpr": 1}]})")
                               .arg(side)
                               .arg(fontDpi.toInt())
                               .toUtf8());
        screenConfig.flush();
        ::setenv("QT_QPA_PLATFORM",
                 (QStringLiteral("offscreen:configfile=") + screenConfig.fileName()).toUtf8().constData(),
                 1);
    }
    test::pinWidgetTestLocaleAndZone();
    QApplication app(argc, argv);
    // A steady text cursor: a blinking one was in some pictures and not in others, by when they were taken.
    QApplication::setCursorFlashTime(0);
    // Views over the real capture service read the browser resources of the built bundle, as the tests do.
    overrideMainBundleDirectory(std::filesystem::path(TAVLEN_BUNDLE_DIR));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("output"),
                      QStringLiteral("Folder of the PNGs."),
                      QStringLiteral("dir"),
                      QStringLiteral("build-screenshots")});
    parser.addOption({QStringLiteral("scale"),
                      QStringLiteral("Device pixels per logical pixel."),
                      QStringLiteral("factor"),
                      QStringLiteral("1")});
    parser.addOption({QStringLiteral("font-dpi"),
                      QStringLiteral("The desktop's font DPI: 96 is 100 %, 120 is 125 %, 144 is 150 %."),
                      QStringLiteral("dpi"),
                      QStringLiteral("96")});
    parser.addPositionalArgument(QStringLiteral("filter"), QStringLiteral("Only scenes whose name contains it."));
    parser.process(app);
    const QDir output(parser.value(QStringLiteral("output")));
    if (!QDir().mkpath(output.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(output.path()));
        return 1;
    }
    const QStringList filters = parser.positionalArguments();

    int written = 0;

    const struct
    {
        test::WidgetTestAppearance appearance;
        QString name;
    } looks[] = {{test::WidgetTestAppearance::light, QStringLiteral("light")},
                 {test::WidgetTestAppearance::dark, QStringLiteral("dark")}};

    for (const auto& look : looks) {
        test::applyWidgetTestLook(look.appearance);
        for (const screenshots::Scene& scene : screenshots::registeredScenes()) {
            const bool wanted = filters.isEmpty() || std::any_of(filters.begin(), filters.end(), [&](const QString& f) {
                                    return scene.name.contains(f);
                                });
            if (!wanted) {
                continue;
            }
            std::unique_ptr<QWidget> widget = scene.make();
            widget->resize(scene.size.isEmpty() ? widget->sizeHint() : scene.size);
            widget->show();
            widget->activateWindow();
            if (!QTest::qWaitForWindowExposed(widget.get()) || !QTest::qWaitForWindowActive(widget.get())) {
                std::fprintf(stderr, "%s: window not shown\n", qPrintable(scene.name));
            }
            // However long a busy machine takes for the loads and drawings; a scene that never gets there is a
            // fault of the scene, not a picture.
            const auto* own = dynamic_cast<const screenshots::ReadyScene*>(widget.get());
            const auto ready = [&] { return own == nullptr || own->isReady(); };
            if (!screenshots::settleScene(*widget, ready, std::chrono::minutes(2))) {
                std::fprintf(stderr, "%s: not ready within two minutes\n", qPrintable(scene.name));
                return 1;
            }
            screenshots::freezeEndlessAnimations(*widget);
            const QString file =
                output.filePath(QStringLiteral("%1-%2@%3x.png").arg(scene.name, look.name, QString::fromLatin1(scale)));
            if (!widget->grab().save(file)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                return 1;
            }
            ++written;
        }
    }
    std::printf("%d screenshots in %s\n", written, qPrintable(output.path()));
    return written > 0 || !filters.isEmpty() ? 0 : 1;
}
