// The window presents a frame only when the scene looks different from the frame on screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "WorldFixture.h"
#include "engine/App.h"
#include "engine/NodeTweens.h"
#include "engine/Sprite.h"
#include "engine/render/DrawList.h"
#include "engine/ui/Widgets.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZORBLY_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORBLY_LEAK_CHECKS 1
#endif
#endif
#ifdef ZORBLY_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using namespace engine;

class FrameChangeTest : public enginetest::WorldTest {
  protected:
    Image* card = nullptr;
    Label* label = nullptr;
    SpriteRenderer* sprite = nullptr;

    void SetUp() override {
        card = world.canvas().add<Image>("Card", Color(0.2f, 0.3f, 0.4f));
        card->place({0.5f, 0.5f}, {0, 0}, {600, 400});
        card->cornerRadius = 30;
        card->shadow = 12;
        label = card->add<Label>("Title", "BEST 12", 60);
        sprite = world.root().add<SpriteRenderer>("Block", shapes::roundedRect(1, 1, 0.2f));
        steps(1);
    }
    DrawList frame() const {
        DrawList l;
        world.buildDrawList(l);
        return l;
    }
};

TEST_F(FrameChangeTest, AStillSceneLooksTheSameFrameAfterFrame) {
    const DrawList a = frame();
    steps(30);
    EXPECT_TRUE(sameDrawing(a, frame()));
}

TEST_F(FrameChangeTest, EveryVisibleChangeIsSeen) {
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"node moved",
         [&] {
             sprite->setLocalPosition({0.5f, 0, 0});
         }},
        {"node scaled", [&] { card->setLocalScale(1.01f); }},
        {"anchor moved", [&] { card->anchoredPosition.y += 1; }},
        {"text", [&] { label->text = "BEST 13"; }},
        {"text colour", [&] { label->color = Color(1, 0, 0); }},
        {"colour", [&] { card->color.a = 0.5f; }},
        {"group faded", [&] { card->groupAlpha = 0.9f; }},
        {"hidden", [&] { card->setActive(false); }},
        {"mesh", [&] { sprite->mesh = shapes::circle(0.5f); }},
        {"background", [&] { world.camera.background = Color(0.1f, 0.1f, 0.1f); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        const DrawList before = frame();
        change();
        EXPECT_FALSE(sameDrawing(before, frame()));
        steps(1);
    }
}

TEST_F(FrameChangeTest, AFreshMeshOfTheSameShapeIsNoChange) {
    const DrawList a = frame();
    sprite->mesh = shapes::roundedRect(1, 1, 0.2f);
    EXPECT_TRUE(sameDrawing(a, frame()));
}

TEST_F(FrameChangeTest, ARunningTweenChangesEveryFrameAndStopsWithIt) {
    DOFade(*card, 0.f, 0.25f);
    DrawList last = frame();
    for (int i = 0; i < 15; ++i) {
        steps(1);
        DrawList now = frame();
        EXPECT_FALSE(sameDrawing(last, now)) << "frame " << i;
        last = std::move(now);
    }
    steps(1);
    last = frame();
    steps(10);
    EXPECT_TRUE(sameDrawing(last, frame()));
}

// Counts the window's frames and acts on some of them.
class FrameScript : public Node {
  public:
    std::function<void(int)> onFrame;
    int frames = 0;
    void onUpdate() override { onFrame(++frames); }
};

// The real window loop on SDL's offscreen video driver: a still scene is presented once, a
// fade is presented frame by frame, and the loop goes still again after it.
TEST(WindowLoopTest, PresentsOnlyFramesThatChanged) {
    const char* was = std::getenv("SDL_VIDEODRIVER");
    const std::string saved = was ? was : "";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    {
#ifdef ZORBLY_LEAK_CHECKS
        // The video driver keeps what it allocates for the process; none of it is ours.
        __lsan::ScopedDisabler driverAllocations;
#endif
        AppOptions o;
        o.windowW = 270;
        o.windowH = 480;
        App app(o);
        if (!app.openWindow()) GTEST_SKIP() << "no offscreen video driver";
        World::Scope scope(app.world());
        auto* card = app.world().canvas().add<Image>("Card", Color(0.5f, 0.5f, 0.5f));
        card->place({0.5f, 0.5f}, {0, 0}, {400, 400});
        auto* script = app.world().root().add<FrameScript>();
        uint64_t stillFrames = 0, afterFade = 0;
        script->onFrame = [&](int n) {
            if (n == 20) {
                stillFrames = app.presentedFrames();
                DOFade(*card, 0.f, 10.f / 60).SetUpdate(true);
            }
            if (n == 40) afterFade = app.presentedFrames();
            if (n == 60) app.quit();
        };
        EXPECT_EQ(app.runWindow(), 0);
        EXPECT_EQ(stillFrames, 1u);
        // The fade runs on real time: a loaded machine may show it in fewer frames.
        EXPECT_GE(afterFade - stillFrames, 1u);
        EXPECT_LE(afterFade - stillFrames, 20u);
        EXPECT_EQ(app.presentedFrames(), afterFade);
    }
    if (was)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
