#pragma once
// One running game world: its scene tree, clock, sequences, value animations, services,
// random generator, pointer input, camera and UI canvases. Worlds are independent, so tests
// and the simulator can run several side by side.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/MainThreadQueue.h"
#include "engine/Node.h"
#include "engine/Random.h"
#include "engine/Scheduler.h"
#include "engine/Services.h"
#include "engine/Time.h"
#include "engine/Tween.h"

namespace engine {

class Canvas;
class UINode;
class AudioDevice;
struct DrawList;

/// The drawing of one UI tree alone (an offscreen card), in canvas space.
void buildUIDrawList(const UINode& root, DrawList& out);

class World {
  public:
    explicit World(uint64_t seed = 1);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// The world being stepped (or entered with a Scope) on this thread.
    static World* current();
    /// The current world; aborts with a clear message when this thread runs none.
    static World& require();
    /// Enter a world on this thread: services, scheduler and current world point at it.
    class Scope {
      public:
        explicit Scope(World& w);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        World* prevWorld_;
        Scheduler* prevScheduler_;
        Services::Scope services_;
    };

    Time time;
    Scheduler scheduler;
    TweenManager tweens;
    Services services;
    Random rng;
    /// The seed the world was made with: generators of the game's own seed from it.
    const uint64_t seed;
    Input input;
    Camera camera;
    /// Canvas pixels along the bottom edge taken by the window's own chrome (a banner ad);
    /// the game lays its board out above them.
    float reservedBottom = 0;
    /// Work posted by worker threads, drained at the start of every frame.
    std::shared_ptr<MainThreadQueue> mainQueue = std::make_shared<MainThreadQueue>();
    Viewport viewport = Viewport::fit(540, 960);
    AudioDevice* audio = nullptr;  ///< null in headless worlds that play nothing
    /// Sound names played since the last time they were taken (for automation).
    std::vector<std::string> soundsPlayed;
    bool headless = true;

    Node& root() { return *root_; }
    /// Scene objects that survive scene loads live here.
    Node& persistentRoot() { return *persistent_; }
    Canvas& canvas() { return *canvas_; }                ///< main UI, above the world
    Canvas& backgroundCanvas() { return *background_; }  ///< drawn below the world

    /// Run one frame of `realDelta` seconds (scaled by the time scale for game time).
    void step(float realDelta);
    /// Without frames: a frame of `dt` seconds with no input to take; the caller lands it on
    /// a timed end, so what ends there runs at its own time. With `fixedSteps` the fixed steps
    /// inside it run first, each at its own time; without, none (most nodes have none).
    void leap(float dt, bool fixedSteps);
    /// Deliver the queued pointer events now, without a frame.
    void deliverInput();
    /// Tell every node the application was sent to the background (true) or came back.
    void sendApplicationPause(bool paused);
    /// Build this frame's drawing in canvas space.
    void buildDrawList(DrawList& out) const;

    /// The topmost UI element under a canvas point that catches the pointer, or null.
    UINode* raycast(Vec2 canvasPoint) const;
    /// The element that received the current press, if any.
    UINode* pressedElement() const { return pressed_; }

    // registry (used by Node)
    void registerNode(Node* n);
    void unregisterNode(Node* n);
    /// A node with per-frame callbacks became active in the tree (or stopped being).
    void setUpdating(Node* n, bool on);
    void queueDestroy(Node* n);
    size_t nodeCount() const { return liveNodes_; }
    /// Counts the nodes that ever joined this world: a lookup that found nothing stays
    /// valid until it changes.
    uint64_t nodesJoined() const { return nodesJoined_; }

  private:
    /// Start what has not started and update every active node, in registration order.
    void updateNodes();
    void processInput();
    void flushDestroyed();
    /// Drop the empty slots of a registry once fewer than half are in use.
    static void compact(std::vector<Node*>& list, size_t live, int Node::*index, size_t minSize);
    std::unique_ptr<Node> root_;
    Node* persistent_ = nullptr;
    Canvas* canvas_ = nullptr;
    Canvas* background_ = nullptr;
    std::vector<Node*> nodes_;
    size_t liveNodes_ = 0;
    uint64_t nodesJoined_ = 0;
    std::vector<Node*> updatables_;  ///< active nodes with per-frame callbacks
    size_t liveUpdatables_ = 0;
    std::vector<Node*> destroyQueue_;
    UINode* pressed_ = nullptr;
    Vec2 lastPointer_;
    mutable std::vector<Canvas*> raycastOrder_;
};

}  // namespace engine
