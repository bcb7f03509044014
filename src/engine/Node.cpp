/*
 * Keeps a scene tree in which each parent owns its children and changes of place or activity are
 * pushed down the subtree. Moves go through detach() and adopt(): ownership leaves the old
 * parent's list and enters the new one, the subtree joins the world if needed, and refreshActive()
 * then fires the lifecycle callbacks. Transforms are stored relative to the parent and world
 * matrices are computed on demand by walking up, so moving a node needs no update of its
 * descendants.
 */
#include "engine/Node.h"

#include <algorithm>

#include "engine/World.h"

namespace engine {

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
    // Children go first, so their callbacks still see a live parent.
    children_.clear();
    if (world_) {
        // Tweens and sequences are found by this node's address, so they must go before that
        // address becomes invalid.
        world_->tweens.kill(this);
        world_->scheduler.stopAll(this);
        world_->unregisterNode(this);
    }
}

void Node::adopt(std::unique_ptr<Node> child) {
    Node* c = child.get();
    c->parent_ = this;
    children_.push_back(std::move(child));
    // Must come before refreshActive(), which treats a node without a world as inactive. A move
    // within one world skips it, so nothing is registered twice.
    if (world_ && c->world_ != world_) c->enterWorld(world_);
    c->refreshActive(activeInHierarchy_);
}

std::unique_ptr<Node> Node::detach() {
    if (!parent_) return nullptr;
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [this](auto& p) { return p.get() == this; });
    // Take ownership out first: erasing a slot that still held the pointer would delete this node.
    std::unique_ptr<Node> self = std::move(*it);
    sib.erase(it);
    parent_ = nullptr;
    return self;
}

void Node::setParent(Node* newParent, bool worldPositionStays) {
    if (!newParent && world_) newParent = &world_->root();
    if (newParent == parent_) return;
    // Under itself or one of its descendants the node would own itself.
    for (const Node* p = newParent; p; p = p->parent_)
        if (p == this) return;
    // Read before detach(), which clears the parent link that worldMatrix() follows.
    Affine before = worldMatrix();
    float z = position_.z;
    std::unique_ptr<Node> self = detach();
    if (!self) return;  // a root cannot be moved
    if (!newParent) {
        self.release();  // nowhere to go: never happens inside a world
        return;
    }
    if (worldPositionStays && !isUI()) {
        // The new local transform is what maps to the old world one: split it back into
        // position, rotation and scale.
        Affine local = newParent->worldMatrix().inverse() * before;
        // The x axis length gives the x scale, and determinant / sx gives the y scale with its
        // sign, so mirroring survives. For a 90 degree turn with scale (2, 3), a=0, b=2, c=-3,
        // d=0: sx is 2, the angle 90, and 6 / 2 gives 3. Shear is lost.
        float sx = std::hypot(local.a, local.b);
        position_ = {local.tx, local.ty, z};
        if (sx > 1e-6f) {
            rotation_ = std::atan2(local.b, local.a) * 180.f / 3.14159265358979f;
            scale_ = {sx, (local.a * local.d - local.b * local.c) / sx};
        }
    }
    newParent->adopt(std::move(self));
}

void Node::destroy() {
    if (pendingDestroy_) return;
    if (!world_) {
        auto self = detach();
        // A node with no parent and no world deletes itself, so it must be heap-allocated.
        if (!self) delete this;
        return;
    }
    pendingDestroy_ = true;
    world_->queueDestroy(this);
}

Node* Node::child(const std::string& n) const {
    for (auto& c : children_)
        if (c->name_ == n) return c.get();
    return nullptr;
}

// Only the last name of a path is searched at any depth; the names before it must each be a direct
// child of the previous one. Direct children win over deeper matches.
Node* Node::find(const std::string& path) const {
    auto slash = path.find('/');
    if (slash != std::string::npos) {
        Node* first = child(path.substr(0, slash));
        return first ? first->find(path.substr(slash + 1)) : nullptr;
    }
    if (Node* c = child(path)) return c;
    for (auto& c : children_)
        if (Node* f = c->find(path)) return f;
    return nullptr;
}

int Node::siblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return static_cast<int>(i);
    return 0;
}

void Node::setAsLastSibling() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [this](auto& p) { return p.get() == this; });
    std::rotate(it, it + 1, sib.end());
}

void Node::setAsFirstSibling() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [this](auto& p) { return p.get() == this; });
    std::rotate(sib.begin(), it, it + 1);
}

void Node::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    refreshActive(parent_ ? parent_->activeInHierarchy_ : (world_ && this == &world_->root()));
}

void Node::refreshActive(bool parentActive) {
    bool now = parentActive && active_ && world_ && !pendingDestroy_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        if (world_) world_->setUpdating(this, now);
        if (now) {
            if (!created_) {
                created_ = true;
                onCreated();
            }
            // onCreated() may have deactivated this node, so the flag is read again.
            if (activeInHierarchy_) onEnable();
        } else {
            // Like a game engine's components, a deactivated node's sequences stop.
            if (world_) world_->scheduler.stopAll(this);
            onDisable();
        }
    }
    // Callbacks may add children, so this goes by index and rereads the size.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActive(activeInHierarchy_);
}

void Node::enterWorld(World* w) {
    world_ = w;
    w->registerNode(this);
    for (auto& c : children_) c->enterWorld(w);
}

Affine Node::localMatrix() const {
    return Affine::translate(position_.x, position_.y) * Affine::rotate(rotation_) *
           Affine::scale(scale_.x, scale_.y);
}

Affine Node::worldMatrix() const {
    Affine m = localMatrix();
    for (const Node* p = parent_; p; p = p->parent_) m = p->localMatrix() * m;
    return m;
}

Vec3 Node::position() const {
    Vec2 p = parent_ ? parent_->worldMatrix().apply(position_.xy()) : position_.xy();
    return {p.x, p.y, position_.z};
}

void Node::setPosition(Vec3 world) {
    if (!parent_) {
        position_ = world;
        return;
    }
    // position_ is in the parent's space: under a parent at (10, 0) with scale 2, world (14, 0) is
    // stored as (2, 0).
    Vec2 p = parent_->worldMatrix().inverse().apply(world.xy());
    position_ = {p.x, p.y, world.z};
}

uint64_t Node::StartCoroutine(Task task) {
    if (!world_ || !activeInHierarchy_) return 0;  // an inactive node cannot run sequences
    return world_->scheduler.start(this, std::move(task));
}

void Node::StopCoroutine(uint64_t id) {
    if (world_) world_->scheduler.stop(id);
}

void Node::StopAllCoroutines() {
    if (world_) world_->scheduler.stopAll(this);
}

}  // namespace engine
