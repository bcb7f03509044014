#pragma once
// The scene tree. A node has a name, an active flag, a parent, owned children, a local
// transform and the lifecycle callbacks of a game component. Game objects derive from Node.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Coroutine.h"
#include "engine/Math.h"

namespace engine {

class World;
class WorldDrawable;

class Node {
  public:
    explicit Node(std::string name = "Node");
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // --- identity and tree ---
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    Node* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    World* world() const { return world_; }

    /// Add a child node and return it (typed).
    template <class T>
    T* addChild(std::unique_ptr<T> child) {
        T* raw = child.get();
        adopt(std::unique_ptr<Node>(std::move(child)));
        return raw;
    }
    /// Create and add a child of type T.
    template <class T, class... Args>
    T* add(Args&&... args) {
        return addChild(std::make_unique<T>(std::forward<Args>(args)...));
    }
    /// Move this node under `newParent`; keep its world position if `worldPositionStays`.
    void setParent(Node* newParent, bool worldPositionStays = true);
    /// Remove and destroy this node at the end of the frame (immediately when outside a world).
    void destroy();
    /// The first descendant with this name, or a path "a/b/c" below this node.
    Node* find(const std::string& path) const;
    /// The first child (not deeper) with this name.
    Node* child(const std::string& name) const;
    int siblingIndex() const;
    void setAsLastSibling();
    void setAsFirstSibling();

    // --- activity ---
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    // --- transform ---
    Vec3 localPosition() const { return position_; }
    void setLocalPosition(Vec3 p) { position_ = p; }
    Vec2 localScale() const { return scale_; }
    void setLocalScale(Vec2 s) { scale_ = s; }
    void setLocalScale(float s) { scale_ = {s, s}; }
    float localRotation() const { return rotation_; }  ///< degrees, counter-clockwise
    void setLocalRotation(float deg) { rotation_ = deg; }
    /// Transform from this node's local space to its parent's space.
    virtual Affine localMatrix() const;
    /// Transform from this node's local space to world (or canvas) space.
    Affine worldMatrix() const;
    Vec3 position() const;  ///< world position
    void setPosition(Vec3 world);
    /// True for nodes laid out on a UI canvas (their space is canvas pixels, not world units).
    virtual bool isUI() const { return false; }
    /// This node as a world-space drawable, or null (asked of every node every frame, where a
    /// cast would cost more).
    virtual const WorldDrawable* asWorldDrawable() const { return nullptr; }

    // --- timed sequences ---
    /// Start a sequence owned by this node; its first step runs at once.
    uint64_t StartCoroutine(Task task);
    void StopCoroutine(uint64_t id);
    void StopAllCoroutines();

    // --- lifecycle callbacks ---
    virtual void onCreated() {}  ///< once, when the node joins a world
    virtual void onStart() {}    ///< once, before its first per-frame call
    virtual void onUpdate() {}   ///< every frame while active
    virtual void onFixedUpdate() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onDestroy() {}

    /// Whether this node's class has start, per-frame or fixed-step callbacks. Asked once, when
    /// the node joins a world; nodes that answer false are never visited per frame.
    virtual bool wantsUpdate() const { return true; }

  protected:
    /// Called when the node joins a world (it is attached under the world's root).
    void enterWorld(World* w);

  private:
    friend class World;
    void adopt(std::unique_ptr<Node> child);
    std::unique_ptr<Node> detach();
    void refreshActive(bool parentActive);
    void leaveWorld();

    std::string name_;
    Node* parent_ = nullptr;
    World* world_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    bool active_ = true;
    bool activeInHierarchy_ = false;
    bool created_ = false;
    bool started_ = false;
    bool pendingDestroy_ = false;
    int registryIndex_ = -1;
    int updateIndex_ = -1;  ///< slot in the world's list of active nodes with per-frame callbacks
    bool updatable_ = false;
    Vec3 position_;
    Vec2 scale_{1, 1};
    float rotation_ = 0;
};

/// A plain container: holds and moves its children, runs sequences, has no per-frame work.
class Group : public Node {
  public:
    explicit Group(std::string name = "Group") : Node(std::move(name)) {}
    bool wantsUpdate() const override { return false; }
};

}  // namespace engine
