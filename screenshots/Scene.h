#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tavlen::screenshots {

// The moment the pictures show as now (in milliseconds since 1970): scenes that show times count from it, so every
// run gives the same pictures.
inline constexpr std::int64_t sceneNowMilliseconds = 1'765'000'000'000;

// A minute in the milliseconds scene times count in.
inline constexpr std::int64_t minute = 60'000;

// One picture for reviewers: a top-level widget built with fixture data. The program shows it at its size
// (or its size hint), waits until it is ready (SceneSettling.h) and saves it as <name>-<light|dark>@<scale>x.png.
struct Scene
{
    QString name;
    std::function<std::unique_ptr<QWidget>()> make;
    QSize size; // empty: the widget's size hint
};

// A scene whose picture waits for loads of its own (through a model, from a workspace file) says when they are in;
// the program waits for that as long as it takes, besides what it waits for in every scene (SceneSettling.h).
class ReadyScene
{
public:
    virtual ~ReadyScene() = default;
    virtual bool isReady() const = 0;
};

// Adds a scene when the program starts. Each view folder keeps its scenes in screenshots/<folder>/*.cpp, one
// file-level registrar per scene:
//     const SceneRegistrar registrar{u"kit-buttons"_qs, [] { return std::make_unique<…>(); }};
class SceneRegistrar
{
public:
    SceneRegistrar(QString name, std::function<std::unique_ptr<QWidget>()> make, QSize size = {});
};

// Every registered scene, in name order.
std::vector<Scene> registeredScenes();

} // namespace tavlen::screenshots
