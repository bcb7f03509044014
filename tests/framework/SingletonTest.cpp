/*
 * Checks that both singleton helpers look their object up in the world made current by a Scope, so
 * the tests set one up before the first lookup. When nothing is found, instance() makes the object
 * under the persistent root, while TryInstance() answers null.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/World.h"
#include "framework/MonoSingleton.h"
#include "framework/SingletonMono.h"

namespace {

class Desk : public engine::Node, public AFramework::SingletonMono<Desk> {
  public:
    Desk() : Node("Desk") {}
    // Desk has to call forget itself as it dies; Board needs no such call.
    ~Desk() override { forget(this); }
};

class Board : public engine::Node, public MonoSingleton<Board> {
  public:
    Board() : Node("Board") {}
};

TEST(SingletonMono, FindsTheOneInTheSceneElseMakesOneThatSurvivesSceneLoads) {
    engine::World world;
    engine::World::Scope scope(world);
    EXPECT_EQ(Desk::existing(), nullptr);
    Desk& made = Desk::instance();
    EXPECT_EQ(made.parent(), &world.persistentRoot());
    EXPECT_EQ(made.name(), "Desk");
    EXPECT_EQ(&Desk::instance(), &made);

    engine::World other;
    engine::World::Scope s2(other);
    // Placed before the first instance() call in this world, so the lookup has to find it instead
    // of making one.
    auto* placed = other.root().add<Desk>();
    EXPECT_EQ(&Desk::instance(), placed);  // each world has its own
}

TEST(MonoSingleton, LooksTheLiveComponentUpOnce) {
    engine::World world;
    engine::World::Scope scope(world);
    EXPECT_EQ(Board::TryInstance(), nullptr);
    auto* b = world.root().add<engine::Group>("Holder")->add<Board>();
    // A miss is not cached: the component is found once it exists.
    EXPECT_EQ(Board::TryInstance(), b);
}

TEST(MonoSingleton, AMissLastsOnlyUntilNodesJoin) {
    engine::World world;
    engine::World::Scope scope(world);
    world.root().add<engine::Group>("Other");
    EXPECT_EQ(Board::TryInstance(), nullptr);
    EXPECT_EQ(Board::TryInstance(), nullptr);
    // Built apart, then brought into the world as a whole.
    auto holder = std::make_unique<engine::Group>("Holder");
    // The holder is still outside the world here, so the Board joins two levels down, through
    // addChild on its ancestor.
    auto* b = holder->add<engine::Group>("Inner")->add<Board>();
    world.root().addChild(std::move(holder));
    EXPECT_EQ(Board::TryInstance(), b);
}

}  // namespace
