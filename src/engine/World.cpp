#include "engine/World.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/render/DrawList.h"
#include "engine/ui/UINode.h"

namespace engine {

namespace {
thread_local World* tWorld = nullptr;

// A plain container, used for the root and the persistent branch. It declines updates, so
// setUpdating() never lists it.
class RootNode : public Node {
  public:
    RootNode() : Node("Scene") {}
    bool wantsUpdate() const override { return false; }
};
}  // namespace

World* World::current() {
    return tWorld;
}

World& World::require() {
    if (!tWorld) fatal("no game world runs on this thread (enter one with World::Scope)");
    return *tWorld;
}

// The previous world and scheduler are kept, so scopes nest: stepping one world inside another's
// scope puts the outer one back afterwards.
World::Scope::Scope(World& w)
    : prevWorld_(tWorld), prevScheduler_(Scheduler::current()), services_(w.services) {
    tWorld = &w;
    Scheduler::current() = &w.scheduler;
}

World::Scope::~Scope() {
    tWorld = prevWorld_;
    Scheduler::current() = prevScheduler_;
}

World::World(uint64_t seed) : scheduler(time), tweens(time), rng(seed), seed(seed) {
    Scope scope(*this);
    root_ = std::make_unique<RootNode>();
    root_->enterWorld(this);
    root_->refreshActive(true);
    persistent_ = root_->add<RootNode>();
    persistent_->setName("DontDestroyOnLoad");
    background_ = root_->add<Canvas>("BackgroundCanvas");
    background_->sortingOrder = -100;
    canvas_ = root_->add<Canvas>("Canvas");
    canvas_->sortingOrder = 100;
}

World::~World() {
    // Teardown runs as the current world, so onDestroy hooks can still look it up.
    Scope scope(*this);
    mainQueue->close();
    flushDestroyed();
    // root_ is declared before the registries, so plain member destruction would free those first.
    // Resetting it here keeps them alive while the nodes go.
    root_.reset();
    services.clear();
}

void World::registerNode(Node* n) {
    if (n->registryIndex_ >= 0) return;
    n->registryIndex_ = static_cast<int>(nodes_.size());
    nodes_.push_back(n);
    ++liveNodes_;
    ++nodesJoined_;
    // The answer is stored once per registration, and setUpdating() ignores the node until it is
    // set.
    n->updatable_ = n->wantsUpdate();
}

void World::setUpdating(Node* n, bool on) {
    if (!n->updatable_) return;
    if (on && n->updateIndex_ < 0) {
        n->updateIndex_ = static_cast<int>(updatables_.size());
        updatables_.push_back(n);
        ++liveUpdatables_;
    } else if (!on && n->updateIndex_ >= 0) {
        // Nulled and not erased, because an update loop may be walking this list by index right
        // now.
        updatables_[n->updateIndex_] = nullptr;
        n->updateIndex_ = -1;
        --liveUpdatables_;
    }
}

void World::unregisterNode(Node* n) {
    if (n->registryIndex_ < 0) return;
    nodes_[n->registryIndex_] = nullptr;
    n->registryIndex_ = -1;
    --liveNodes_;
    setUpdating(n, false);
    // Forget a pressed element that leaves, or the next move or release would reach it.
    if (pressed_ == n) pressed_ = nullptr;
}

void World::queueDestroy(Node* n) {
    destroyQueue_.push_back(n);
    // The node goes inactive at once and so gets no more updates this frame, but it stays
    // allocated until flushDestroyed().
    n->refreshActive(false);
}

void World::flushDestroyed() {
    while (!destroyQueue_.empty()) {
        // The batch is moved out because onDestroy may queue more nodes; those land in the emptied
        // queue and the outer loop takes them next.
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (Node* n : queue) {
            // A node whose ancestor was destroyed in the same frame is already gone.
            bool alive = n->registryIndex_ >= 0 && nodes_[n->registryIndex_] == n;
            if (!alive) continue;
            // The hook runs while the node is still attached, so it can still reach its parent and
            // children.
            n->onDestroy();
            auto owned = n->detach();
            owned.reset();
        }
    }
}

void World::step(float realDelta) {
    Scope scope(*this);
    float dt = std::clamp(realDelta, 0.f, Time::kMaxDeltaTime);
    time.unscaledDeltaTime = dt;
    time.deltaTime = dt * time.timeScale;
    time.unscaledTime += dt;
    time.time += time.deltaTime;
    scheduler.beginFrame();

    tweens.backdate(time.deltaTime);
    mainQueue->drainAt(time.unscaledTime, headless);
    processInput();
    tweens.backdate(0);

    time.fixedAccumulator += time.deltaTime;
    while (time.fixedAccumulator >= Time::kFixedStep - 1e-7) {
        time.fixedAccumulator -= Time::kFixedStep;
        for (size_t i = 0; i < updatables_.size(); ++i) {
            Node* n = updatables_[i];
            if (n && n->activeInHierarchy_) n->onFixedUpdate();
        }
    }

    updateNodes();

    scheduler.tick();
    tweens.tick();
    flushDestroyed();
    input.pressedThisFrame = input.releasedThisFrame = false;
    input.keys.clear();
    ++time.frameCount;

    // Keep the registries dense once holes pile up.
    compact(nodes_, liveNodes_, &Node::registryIndex_, 64);
    compact(updatables_, liveUpdatables_, &Node::updateIndex_, 32);
}

void World::leap(float dt, bool fixedSteps) {
    Scope scope(*this);
    dt = std::clamp(dt, 0.f, Time::kMaxDeltaTime);
    const double scaled = static_cast<double>(dt) * time.timeScale;
    double left = scaled;
    if (fixedSteps && time.timeScale > 0) {
        // The fixed steps inside the frame run at their own times, one after another: nothing
        // timed ends between them, so only the fixed-step callbacks have anything to do there.
        while (time.fixedAccumulator + left >= Time::kFixedStep - 1e-7) {
            const double to = std::max(0.0, Time::kFixedStep - time.fixedAccumulator);
            time.time += to;
            time.unscaledTime += to / time.timeScale;
            left -= to;
            time.fixedAccumulator += to - Time::kFixedStep;
            for (size_t i = 0; i < updatables_.size(); ++i) {
                Node* n = updatables_[i];
                if (n && n->activeInHierarchy_) n->onFixedUpdate();
            }
        }
        time.fixedAccumulator += left;
    }
    time.time += left;
    time.unscaledTime += time.timeScale > 0 ? left / time.timeScale : dt;
    time.unscaledDeltaTime = dt;
    time.deltaTime = static_cast<float>(scaled);
    scheduler.beginFrame();
    mainQueue->drainAt(time.unscaledTime, headless);
    updateNodes();
    scheduler.tick();
    tweens.tick();
    flushDestroyed();
    ++time.frameCount;
    compact(nodes_, liveNodes_, &Node::registryIndex_, 64);
    compact(updatables_, liveUpdatables_, &Node::updateIndex_, 32);
}

void World::updateNodes() {
    for (size_t i = 0; i < updatables_.size(); ++i) {
        Node* n = updatables_[i];
        if (!n || !n->activeInHierarchy_) continue;
        if (!n->started_) {
            n->started_ = true;
            n->onStart();
            if (!n->activeInHierarchy_) continue;
        }
        n->onUpdate();
    }
}

void World::deliverInput() {
    Scope scope(*this);
    processInput();
    input.pressedThisFrame = input.releasedThisFrame = false;
}

void World::compact(std::vector<Node*>& list, size_t live, int Node::*index, size_t minSize) {
    // With a minimum of 64, a list of 100 slots is packed at 49 live nodes but not at 50. Packing
    // keeps the order, so nodes still update in the same sequence, but it moves slots and must not
    // run inside a loop over the list.
    if (list.size() <= minSize || live >= list.size() / 2) return;
    std::vector<Node*> dense;
    dense.reserve(live);
    for (Node* n : list)
        if (n) {
            n->*index = static_cast<int>(dense.size());
            dense.push_back(n);
        }
    list.swap(dense);
}

void World::sendApplicationPause(bool paused) {
    Scope scope(*this);
    // Walks the full registry, since nodes without per-frame callbacks must hear of the pause too.
    for (size_t i = 0; i < nodes_.size(); ++i) {
        Node* n = nodes_[i];
        if (n && n->activeInHierarchy_) n->onApplicationPause(paused);
    }
}

// --- UI events ---

namespace {
bool clippedOut(const UINode* n, Vec2 p) {
    // Starts at the parent: an element's own clipping applies to its children, not to itself.
    for (const UINode* a = n->parentUI(); a; a = a->parentUI())
        if (a->clipChildren && !a->canvasRect().contains(p)) return true;
    return false;
}

// `world` and `size` are n's own: carried down the walk, since asking each element for them
// would climb its ancestors again, and a press walks the whole UI.
UINode* raycastIn(UINode* n, Vec2 p, const Affine& world, Vec2 size) {
    if (!n->activeInHierarchy() || !n->blocksRaycasts) return nullptr;
    const Rect r = n->rectOfSize(size);
    const auto& kids = n->children();
    for (size_t i = kids.size(); i-- > 0;) {
        Node* c = kids[i].get();
        if (!c->isUI()) continue;
        auto* u = static_cast<UINode*>(c);
        if (!u->activeInHierarchy() || !u->blocksRaycasts) continue;
        // A leaf that takes no hits cannot answer: skip placing it.
        if (!u->raycastTarget && u->children().empty()) continue;
        if (UINode* hit = raycastIn(u, p, world * u->localMatrixIn(r), u->sizeIn(size))) return hit;
    }
    if (!n->raycastTarget) return nullptr;
    Vec2 local = world.inverse().apply(p);
    if (!r.contains(local) || clippedOut(n, p)) return nullptr;
    return n;
}
}  // namespace

UINode* World::raycast(Vec2 p) const {
    // Reused between presses; an inactive canvas takes no hits, so it is not sorted in.
    auto& canvases = raycastOrder_;
    canvases.clear();
    for (auto& c : root_->children())
        if (c->activeInHierarchy() && c->isUI())
            if (auto* cv = dynamic_cast<Canvas*>(c.get())) canvases.push_back(cv);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder > b->sortingOrder; });
    for (Canvas* cv : canvases)
        if (UINode* hit = raycastIn(cv, p, cv->worldMatrix(), cv->size())) return hit;
    return nullptr;
}

void World::processInput() {
    input.keys = std::move(input.queuedKeys);
    input.queuedKeys.clear();
    auto events = std::move(input.queued);
    input.queued.clear();
    for (const PointerEvent& e : events) {
        switch (e.type) {
            case PointerEventType::Down: {
                input.held = true;
                input.pressedThisFrame = true;
                input.canvasPosition = lastPointer_ = e.canvas;
                UINode* hit = raycast(e.canvas);
                UINode* target = hit;
                for (UINode* n = hit; n; n = n->parentUI())
                    if (n->handlesPointer()) {
                        target = n;
                        break;
                    }
                pressed_ = (target && target->effectivelyInteractable()) ? target : nullptr;
                if (pressed_) pressed_->pointerDown();
                break;
            }
            case PointerEventType::Move: {
                Vec2 delta = e.canvas - lastPointer_;
                input.canvasPosition = lastPointer_ = e.canvas;
                if (input.held && pressed_ && pressed_->activeInHierarchy()) pressed_->drag(delta);
                break;
            }
            case PointerEventType::Up: {
                input.held = false;
                input.releasedThisFrame = true;
                input.canvasPosition = lastPointer_ = e.canvas;
                UINode* p = pressed_;
                pressed_ = nullptr;
                if (p && p->activeInHierarchy()) {
                    UINode* hit = raycast(e.canvas);
                    bool inside = false;
                    for (Node* n = hit; n; n = n->parent())
                        if (n == p) inside = true;
                    p->pointerUp(inside && p->effectivelyInteractable());
                }
                break;
            }
        }
    }
}

// --- drawing ---

namespace {
void collectWorld(const Node* n, std::vector<const WorldDrawable*>& out) {
    if (!n->activeInHierarchy()) return;
    if (n->isUI()) return;
    if (const WorldDrawable* d = n->asWorldDrawable())
        if (d->visible) out.push_back(d);
    for (auto& c : n->children()) collectWorld(c.get(), out);
}

// `world` and `size` are n's own, carried down the walk as in raycastIn: every frame walks the
// whole UI, and asking each element would climb its ancestors again.
void drawUI(const UINode* n, DrawList& out, float alpha, const Affine& world, Vec2 size) {
    if (!n->activeInHierarchy()) return;
    alpha *= n->groupAlpha;
    if (alpha <= 0.001f) return;
    n->drawUI(out, world, alpha);
    const Rect r = n->rectOfSize(size);
    if (n->clipChildren) {
        DrawCommand c;
        c.kind = DrawCommand::ClipPush;
        c.clip = transformedBounds(world, r);
        out.commands.push_back(c);
    }
    for (auto& c : n->children())
        if (c->isUI()) {
            auto* u = static_cast<const UINode*>(c.get());
            drawUI(u, out, alpha, world * u->localMatrixIn(r), u->sizeIn(size));
        }
    if (n->clipChildren) {
        DrawCommand c;
        c.kind = DrawCommand::ClipPop;
        out.commands.push_back(c);
    }
}
}  // namespace

void buildUIDrawList(const UINode& root, DrawList& out) {
    drawUI(&root, out, 1.f, root.worldMatrix(), root.size());
}

void World::buildDrawList(DrawList& out) const {
    out.clearColor = camera.background;
    // Reused between presses; an inactive canvas takes no hits, so it is not sorted in.
    auto& canvases = raycastOrder_;
    canvases.clear();
    for (auto& c : root_->children())
        if (c->activeInHierarchy() && c->isUI())
            if (auto* cv = dynamic_cast<Canvas*>(c.get())) canvases.push_back(cv);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    std::vector<const WorldDrawable*> sprites;
    collectWorld(root_.get(), sprites);
    std::stable_sort(sprites.begin(), sprites.end(),
                     [](auto* a, auto* b) { return a->sortingOrder < b->sortingOrder; });
    Affine toCanvas = camera.worldToCanvasMatrix();
    bool worldDrawn = false;
    for (Canvas* cv : canvases) {
        if (!worldDrawn && cv->sortingOrder >= 0) {
            for (auto* s : sprites) s->draw(out, toCanvas);
            worldDrawn = true;
        }
        drawUI(cv, out, 1.f, cv->worldMatrix(), cv->size());
    }
    if (!worldDrawn)
        for (auto* s : sprites) s->draw(out, toCanvas);
}

}  // namespace engine
