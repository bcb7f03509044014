// The scene tree: reparenting and the lifecycle callbacks.
#include <cmath>
#include <string>
#include <vector>

#include "engine/World.h"
#include "engine/WorldFixture.h"

namespace {

using engine::Affine;
using engine::Node;
using engine::Vec2;
using enginetest::WorldTest;

using Log = std::vector<std::string>;

// Checks how nodes behave when they are moved in the tree, switched on and off, and destroyed.
// Transform tests build small parent and child chains under the fixture's root and compare
// matrices or positions around a reparenting. Callback tests use a node that appends to a shared
// log, so one string list captures the order across parent and child. The log is compared right
// after a call or after a few steps, which separates callbacks that run inside the call from those
// that need a frame.
class SceneTreeTest : public WorldTest {};

struct Pose {
    Vec2 position;
    float rotation;
    float scale;
};

Node* posed(Node* parent, const char* name, Pose p) {
    Node* n = parent->add<Node>(name);
    n->setLocalPosition(p.position);
    n->setLocalRotation(p.rotation);
    n->setLocalScale(p.scale);
    return n;
}

// Compares the six elements within a tolerance, since the reparented matrix is rebuilt from a new
// local pose and rounds differently.
void expectSameMatrix(const Affine& a, const Affine& b) {
    const float got[] = {a.a, a.b, a.c, a.d, a.tx, a.ty};
    const float want[] = {b.a, b.b, b.c, b.d, b.tx, b.ty};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << "element " << i;
}

TEST_F(SceneTreeTest, SetParentKeepsTheWorldTransform) {
    struct Case {
        const char* name;
        Pose from, to;
    };
    // Scales are uniform, so the new local pose can be expressed by position, rotation and one
    // scale. With the scaled new parent, n sits at world (1, 0.5) with scale 1.5, so under a
    // parent at (2, 1) with scale 0.5 it needs local (-2, -1) and scale 3.
    const Case cases[] = {
        {"moved parents", {{1, 2}, 0, 1}, {{-3, 0.5f}, 0, 1}},
        {"scaled old parent", {{1, 2}, 0, 2}, {{0, 0}, 0, 1}},
        {"scaled new parent", {{0, 0}, 0, 1}, {{2, 1}, 0, 0.5f}},
        {"rotated old parent", {{1, 2}, 90, 1}, {{0, 0}, 0, 1}},
        {"rotated and scaled new parent", {{0, 0}, 0, 1}, {{1, -1}, 30, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* from = posed(&world.root(), "from", c.from);
        Node* to = posed(&world.root(), "to", c.to);
        Node* n = posed(from, "n", {{1, 0.5f}, 15, 1.5f});
        // Must be read before the move, as it is the reference for the comparison.
        Affine before = n->worldMatrix();
        n->setParent(to);
        EXPECT_EQ(n->parent(), to);
        expectSameMatrix(n->worldMatrix(), before);
        from->destroy();
        to->destroy();
        steps(1);
    }
}

TEST_F(SceneTreeTest, SetParentWithoutKeepingTheWorldPositionKeepsTheLocalOne) {
    Node* to = posed(&world.root(), "to", {{5, 5}, 0, 1});
    Node* n = posed(&world.root(), "n", {{1, 2}, 0, 1});
    // With false the local pose is carried over unchanged, so the node jumps in the world: (5, 5)
    // + (1, 2) gives (6, 7).
    n->setParent(to, false);
    EXPECT_EQ(n->localPosition().xy(), (Vec2{1, 2}));
    EXPECT_EQ(n->position().xy(), (Vec2{6, 7}));
}

TEST_F(SceneTreeTest, SetParentUnderItsOwnDescendantIsRefused) {
    Node* a = world.root().add<Node>("a");
    Node* b = a->add<Node>("b");
    Node* c = b->add<Node>("c");
    // Tries child, grandchild and the node itself; a refused call must leave the old parent in
    // place.
    for (Node* below : {b, c, a}) {
        a->setParent(below);  // a would own itself
        EXPECT_EQ(a->parent(), &world.root());
    }
    EXPECT_EQ(c->parent(), b);
    EXPECT_EQ(b->parent(), a);
}

class Recorder : public Node {
  public:
    Recorder(Log* log, std::string name) : Node(name), log_(log) {}
    void onCreated() override { log_->push_back(name() + " created"); }
    void onEnable() override { log_->push_back(name() + " enable"); }
    void onStart() override { log_->push_back(name() + " start"); }
    void onUpdate() override {
        // Logs the first update only, so the expected logs don't depend on how many steps a test
        // runs.
        if (updates_++ < 1) log_->push_back(name() + " update");
    }
    void onDisable() override { log_->push_back(name() + " disable"); }
    void onDestroy() override { log_->push_back(name() + " destroy"); }

  private:
    Log* log_;
    int updates_ = 0;
};

TEST_F(SceneTreeTest, LifecycleOrder) {
    Log log;
    auto* a = world.root().add<Recorder>(&log, "a");
    EXPECT_EQ(log, (Log{"a created", "a enable"}));
    // The second step adds no entry, which shows that start isn't repeated.
    steps(2);
    EXPECT_EQ(log, (Log{"a created", "a enable", "a start", "a update"}));

    log.clear();
    a->add<Recorder>(&log, "b");
    // The switch off and on happens before b has seen a step, so b's start comes after its second
    // enable.
    a->setActive(false);
    a->setActive(true);
    steps(1);
    EXPECT_EQ(log, (Log{"b created", "b enable", "a disable", "b disable", "a enable", "b enable",
                        "b start", "b update"}))
        << "created and start run once; disable and enable on every change";

    log.clear();
    a->destroy();
    steps(1);
    EXPECT_EQ(log, (Log{"a disable", "b disable", "a destroy"}));
}

TEST_F(SceneTreeTest, NodeUnderAnInactiveParentWaitsToBeCreated) {
    Log log;
    Node* parent = world.root().add<Node>();
    parent->setActive(false);
    parent->add<Recorder>(&log, "c");
    steps(1);
    // Neither adding the node nor a step may create it while its parent is inactive.
    EXPECT_TRUE(log.empty());
    parent->setActive(true);
    steps(1);
    EXPECT_EQ(log, (Log{"c created", "c enable", "c start", "c update"}));
}

}  // namespace
