// The UI canvas: layout by anchors, pointer delivery through shields and groups, and the
// camera and viewport conversions.
#include <functional>

#include "engine/Camera.h"
#include "engine/World.h"
#include "engine/WorldFixture.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/UINode.h"
#include "engine/ui/Widgets.h"

namespace {

using engine::Button;
using engine::Camera;
using engine::Image;
using engine::PointerEventType;
using engine::Rect;
using engine::UINode;
using engine::Vec2;
using engine::Viewport;
using enginetest::WorldTest;

// Checks where UI elements end up on the canvas, which of them a pointer reaches, and how window,
// canvas and world coordinates map to each other. Layout tests set anchors and offsets and read
// the resulting rectangle; pointer tests queue events and let a step deliver them. The canvas is
// 1080 x 1920 with y pointing up, while window coordinates point down, so the conversions flip y.
// The conversion tests need no world, and the safe area test at the end builds and enters its own.
class UiTest : public WorldTest {
  protected:
    // Press and release go into separate steps, so the press is handled in a frame of its own. The
    // move precedes the release so that the pointer is already at its new place when it goes up.
    void tapAt(Vec2 down, Vec2 up) {
        world.input.push(PointerEventType::Down, down);
        steps(1);
        world.input.push(PointerEventType::Move, up);
        world.input.push(PointerEventType::Up, up);
        steps(1);
    }
};

void expectRect(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.w, want.w, 1e-3f);
    EXPECT_NEAR(got.h, want.h, 1e-3f);
}

TEST_F(UiTest, AnchorsAndSizes) {
    // A panel inset from the canvas: 100 left, 80 right, 200 bottom, 120 top -> 900 x 1600.
    auto* panel = world.canvas().add<UINode>("Panel");
    panel->stretch(100, 80, 200, 120);
    expectRect(panel->canvasRect(), {100, 200, 900, 1600});

    struct Case {
        const char* name;
        // The size is the anchor span times the parent's size plus sizeDelta. The pivot point lies
        // at the matching fraction between the anchors, shifted by the position, and the rectangle
        // extends around it.
        Vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
        Rect expected;  // canvas pixels, y-up
    };
    // Expected values build on the panel at (100, 200) of 900 x 1600. For the bottom strip the
    // width is 900 - 40 = 860 and the pivot is at x = 100 + 450 = 550, so the left edge is 550 -
    // 430 = 120 and the bottom edge is 200 + 30 = 230.
    const Case cases[] = {
        {"centred, fixed size",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {200, 100},
         {450, 950, 200, 100}},
        {"top-right corner, pivot on the corner",
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -20},
         {300, 50},
         {690, 1730, 300, 50}},
        {"bottom strip stretched across",
         {0, 0},
         {1, 0},
         {0.5f, 0},
         {0, 30},
         {-40, 150},
         {120, 230, 860, 150}},
        {"left half, moved up",
         {0, 0},
         {0.5f, 1},
         {0.5f, 0.5f},
         {0, 25},
         {0, 0},
         {100, 225, 450, 1600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* e = panel->add<UINode>();
        e->anchorMin = c.anchorMin;
        e->anchorMax = c.anchorMax;
        e->pivot = c.pivot;
        e->anchoredPosition = c.position;
        e->sizeDelta = c.sizeDelta;
        // Read without a step in between, so the rectangle has to follow the fields at once.
        expectRect(e->canvasRect(), c.expected);
    }
}

TEST_F(UiTest, PointerReachesButtonsOnlyThroughOpenGroups) {
    struct Case {
        const char* name;
        // Runs after the button has been added, so an element it adds to the screen lies above the
        // button.
        std::function<void(UINode& screen, Button& button)> setup;
        Vec2 release;  // relative to the button's centre
        int clicks;
    };
    const Case cases[] = {
        {"plain button", [](UINode&, Button&) {}, {0, 0}, 1},
        {"released outside", [](UINode&, Button&) {}, {0, 400}, 0},
        {"input shield on top",
         [](UINode& screen, Button&) { screen.add<Image>("Shield")->stretch(); },
         {0, 0},
         0},
        {"shield that lets the pointer through",
         [](UINode& screen, Button&) {
             // An image blocks the pointer unless told otherwise, as the previous case relies on.
             auto* shield = screen.add<Image>("Shield");
             shield->stretch();
             shield->blocksRaycasts = false;
         },
         {0, 0},
         1},
        {"non-interactable group",
         [](UINode& screen, Button&) { screen.interactable = false; },
         {0, 0},
         0},
        {"icon on the button",
         [](UINode&, Button& b) {
             // The icon also covers the centre, but it is a child of the button, so the click
             // still counts for the button.
             b.add<Image>("Icon")->place({0.5f, 0.5f}, {0, 0}, {80, 80});
         },
         {0, 0},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* screen = world.canvas().add<UINode>("Screen");
        screen->stretch();
        auto* button = screen->add<Button>("Play");
        // 160 high, so a release 400 above the centre is well outside.
        button->place({0.5f, 0.5f}, {0, -300}, {400, 160});
        int clicks = 0;
        button->addListener([&clicks] { ++clicks; });
        c.setup(*screen, *button);
        Vec2 at = button->canvasRect().center();
        tapAt(at, at + c.release);
        EXPECT_EQ(clicks, c.clicks);
        // Holds for the cases without a click too: a release elsewhere must not leave the button
        // held down.
        EXPECT_FALSE(button->pressed());
        // The listener refers to this pass's counter, so the button must be gone before the next
        // tap.
        screen->destroy();
        steps(1);
    }
}

TEST(Viewport, LetterboxesAWideWindow) {
    Viewport vp = Viewport::fit(1920, 1080);
    // The height is the limiting side: the scale is 0.5625, the canvas is 607.5 wide in the
    // window, and each side bar takes 656.25.
    EXPECT_FLOAT_EQ(vp.scale, 1080 / 1920.f);
    EXPECT_FLOAT_EQ(vp.offsetX, (1920 - 1080 * vp.scale) / 2);
    EXPECT_FLOAT_EQ(vp.offsetY, 0);
    struct Case {
        Vec2 window, canvas;
    };
    // The top-left window corner of the picture is the canvas point (0, 1920), because y runs the
    // other way.
    const Case corners[] = {
        {{vp.offsetX, 0}, {0, 1920}},
        {{1920 - vp.offsetX, 1080}, {1080, 0}},
        {{960, 540}, {540, 960}},
    };
    for (const Case& c : corners) {
        Vec2 canvas = vp.windowToCanvas(c.window.x, c.window.y);
        EXPECT_NEAR(canvas.x, c.canvas.x, 1e-2f);
        EXPECT_NEAR(canvas.y, c.canvas.y, 1e-2f);
        // Goes back through the matrix, so the two directions are checked against each other.
        Vec2 back = vp.canvasToWindowMatrix().apply(canvas);
        EXPECT_NEAR(back.x, c.window.x, 1e-2f);
        EXPECT_NEAR(back.y, c.window.y, 1e-2f);
    }
    Viewport tall = Viewport::fit(1080, 2400);  // a tall phone: bars above and below
    EXPECT_FLOAT_EQ(tall.scale, 1);
    EXPECT_FLOAT_EQ(tall.offsetX, 0);
    // The canvas fits the width at full size, leaving (2400 - 1920) / 2 above and below.
    EXPECT_FLOAT_EQ(tall.offsetY, 240);
}

TEST(Camera, MapsWorldUnitsToTheCanvas) {
    Camera cam;
    EXPECT_EQ(cam.worldToCanvas({0, 0}), (Vec2{540, 960}));
    EXPECT_EQ(cam.worldToCanvas({0, 6}), (Vec2{540, 1920})) << "half-height of 6 units";
    cam.center = {1, -2};
    Vec2 w{-2.5f, 3.25f};
    // Six units span 960 pixels, so one unit is 160. The point is (-3.5, 5.25) from the centre,
    // which gives (540 - 560, 960 + 840) = (-20, 1800); points off the canvas are not clamped.
    Vec2 c = cam.worldToCanvas(w);
    Vec2 viaMatrix = cam.worldToCanvasMatrix().apply(w);
    EXPECT_NEAR(viaMatrix.x, c.x, 1e-3f);
    EXPECT_NEAR(viaMatrix.y, c.y, 1e-3f);
    Vec2 back = cam.canvasToWorld(c);
    EXPECT_NEAR(back.x, w.x, 1e-5f);
    EXPECT_NEAR(back.y, w.y, 1e-5f);
}

}  // namespace

TEST(SafeAreaTest, InsetsFollowTheCanvas) {
    engine::World world;
    // Declared after the world, so it is left before the world is destroyed.
    engine::World::Scope scope(world);
    auto& canvas = world.canvas();
    auto* area = canvas.add<engine::SafeArea>();
    // Set after the area was added, so the step below has to pick up the change.
    canvas.safeTop = 120;
    canvas.safeBottom = 60;
    world.step(1.f / 60);
    engine::Rect r = area->canvasRect();
    // With y pointing up, the bottom inset moves the origin, and both insets, 120 + 60, come off
    // the height.
    EXPECT_FLOAT_EQ(r.y, 60);
    EXPECT_FLOAT_EQ(r.h, engine::Camera::kRefHeight - 180);
    EXPECT_FLOAT_EQ(r.w, engine::Camera::kRefWidth);
}
