// The "Patterns" option as a player who tells colours apart poorly meets it: switched on in
// Pause, every block of every skin wears its colour's motif, so neighbours differ in shape and
// not in colour alone, also through a simulation of the three colour blindnesses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/World.h"
#include "engine/render/SdlRenderer.h"
#include "engine/ui/Controls.h"
#include "gameplay/Block.h"
#include "gameplay/BoardFixture.h"
#include "gameplay/BoardParts.h"
#include "screens/PopupLook.h"
#include "screens/StatePause.h"
#include "skins/SkinManager.h"
#include "support/ColourVision.h"
#include "support/TempWorld.h"

namespace {

using engine::Vec2;

// 2 to 32K: the table's thirteen colours in their order, then its first two once more, so
// each colour stands once before the next one, the last one before the first included.
constexpr int kNumbers = 15;

std::string fillBoard() {
    std::string s;
    for (int k = 0; k < kNumbers; ++k)
        s += "cell " + std::to_string(k % 5) + " " + std::to_string(k / 5) + " " + pow2(k + 1) +
             "\n";
    return s + "wait 0.2\n";
}

void switchPatternsOn(Board& b) {
    b.run(
        "tap GameBar/OnPauseClicked\nwait 0.5\ntap Pause/OnPatternsClicked\nwait 0.2\n"
        "tap Pause/OnResumeClicked\nwait 0.5");
}

std::vector<std::string> skinIds(Board& b) {
    return b.inWorld([] {
        std::vector<std::string> ids;
        for (const SkinProperty& s : SkinManager::instance().skinProperties) ids.push_back(s.ID);
        return ids;
    });
}

// Where on the canvas the block of number 2^(k+1) stands.
Vec2 centreOf(int k) {
    engine::World& w = engine::World::require();
    const Block* block = GameManager::instance().blocks[k % 5][k / 5];
    const engine::Vec3 p = block->position();
    return w.camera.worldToCanvas({p.x, p.y});
}

// The shapes drawn at a block's centre with every colour left out: what tells two blocks apart
// to an eye that sees no difference between their colours.
std::vector<int> shapesAt(const engine::DrawList& list, Vec2 centre) {
    std::vector<int> out;
    for (const engine::DrawCommand& c : list.commands) {
        if (c.kind != engine::DrawCommand::MeshKind || !c.mesh) continue;
        const Vec2 o = c.transform.apply({0, 0});
        if (std::fabs(o.x - centre.x) > 2 || std::fabs(o.y - centre.y) > 2) continue;
        for (Vec2 p : c.mesh->positions) {
            const Vec2 q = c.transform.apply(p);
            out.push_back(static_cast<int>(std::lround((q.x - centre.x) * 2)));
            out.push_back(static_cast<int>(std::lround((q.y - centre.y) * 2)));
        }
        out.push_back(-100000);
        out.insert(out.end(), c.mesh->indices.begin(), c.mesh->indices.end());
        out.push_back(-200000);
    }
    return out;
}

std::vector<std::vector<int>> boardShapes(Board& b) {
    return b.inWorld([] {
        engine::DrawList list;
        engine::World::require().buildDrawList(list);
        std::vector<std::vector<int>> shapes;
        for (int k = 0; k < kNumbers; ++k) shapes.push_back(shapesAt(list, centreOf(k)));
        return shapes;
    });
}

TEST(Patterns, NeighbouringColoursDifferInShapeInEverySkin) {
    Board b;
    b.run(fillBoard());
    // Without the option, a block's shapes are the same whatever its colour: only the digits
    // and the colour tell 2 from 4.
    auto plain = boardShapes(b);
    ASSERT_FALSE(plain[0].empty());
    EXPECT_EQ(plain[0], plain[1]);

    switchPatternsOn(b);
    for (const std::string& id : skinIds(b)) {
        b.run("skin " + id + "\n" + fillBoard());
        const auto shapes = boardShapes(b);
        for (int k = 0; k + 1 < kNumbers; ++k)
            EXPECT_NE(shapes[k], shapes[k + 1])
                << id << ": " << pow2(k + 1) << " and " << pow2(k + 2) << " differ only in colour";
        // The motif belongs to the colour: a number thirteen places on wears the same one.
        EXPECT_EQ(shapes[0], shapes[13]) << id;
    }
}

TEST(Patterns, TheWaitingBlockAndTheLandingHintWearTheMotif) {
    Board b;
    switchPatternsOn(b);
    b.run("preview 128\naim 2\nwait 0.3");
    b.inWorld([] {
        GameManager& gm = GameManager::instance();
        const auto motif = SkinManager::instance().GetPatternForBlock(6);
        ASSERT_NE(motif, nullptr);
        EXPECT_EQ(gm.previewBlock->pattern->mesh, motif);
        EXPECT_TRUE(gm.previewBlock->pattern->visible);
        EXPECT_EQ(gm.notBlock->pattern->mesh, motif);
        EXPECT_GT(gm.notBlock->pattern->color.a, 0);
    });
}

// Lightness of the block's face above and below its digits, as seen with deficiency `d`.
std::vector<float> faceAround(const colour_vision::Picture& pic, Vec2 canvas,
                              colour_vision::Deficiency d) {
    const float scale = static_cast<float>(pic.height()) / engine::Camera::kRefHeight;
    const float unit = engine::World::require().camera.pixelsPerUnit() * scale;
    const int cx = static_cast<int>(std::lround(canvas.x * scale));
    const int cy = static_cast<int>(std::lround((engine::Camera::kRefHeight - canvas.y) * scale));
    const int half = static_cast<int>(0.44f * unit), digits = static_cast<int>(0.22f * unit);
    std::vector<float> out;
    for (int y = -half; y <= half; ++y) {
        if (std::abs(y) < digits) continue;
        for (int x = -half; x <= half; ++x)
            out.push_back(
                colour_vision::lightness(colour_vision::simulate(pic.at(cx + x, cy + y), d)));
    }
    return out;
}

// How alike two faces are once their own lightness and contrast are taken out: 1 for the same
// picture in another colour, near 0 for unrelated textures.
float likeness(const std::vector<float>& a, const std::vector<float>& b) {
    const auto n = static_cast<float>(a.size());
    float ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
    ma /= n, mb /= n;
    float ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 1.f;
}

// Two faces are told apart when they are clearly less alike than two blocks of one colour
// group are (2 and 16K wear one motif, a colour apart by nothing but the digits, which the
// faces leave out); sub-pixel placement keeps even those from being exactly alike.
constexpr float kApart = 0.25f;

struct Faces {
    const colour_vision::Picture& pic;
    colour_vision::Deficiency d;
    float alike(int k, int j) const {
        return likeness(faceAround(pic, centreOf(k), d), faceAround(pic, centreOf(j), d));
    }
    // Not 4 and 32K: the highest block wears the crown.
    float sameGroup() const { return alike(0, 13); }
};

TEST(Patterns, ColourBlindEyesStillTellNeighboursApartInTheRenders) {
    using colour_vision::Deficiency;
    testing_support::ScratchFolder folder;
    Board b;
    b.run(fillBoard());
    auto render = [&](const std::string& name) {
        std::string file = (folder.path() / (name + ".png")).string();
        std::replace(file.begin(), file.end(), ' ', '_');
        b.inWorld([&] {
            engine::DrawList list;
            engine::World::require().buildDrawList(list);
            ASSERT_TRUE(engine::writeFramePng(list, 540, 960, file));
        });
        colour_vision::Picture pic(file);
        EXPECT_TRUE(pic.loaded()) << file;
        return pic;
    };
    const Deficiency kinds[] = {Deficiency::Protanopia, Deficiency::Deuteranopia,
                                Deficiency::Tritanopia};
    {
        // The yardstick itself: without motifs, 2 and 4 are no less alike than 2 and 16K.
        const auto pic = render("plain");
        b.inWorld([&] {
            for (Deficiency d : kinds) {
                const Faces faces{pic, d};
                EXPECT_GT(faces.alike(0, 1), faces.sameGroup() - kApart) << colour_vision::name(d);
            }
        });
    }
    switchPatternsOn(b);
    for (const std::string& id : skinIds(b)) {
        b.run("skin " + id + "\n" + fillBoard());
        const auto pic = render(id);
        b.inWorld([&] {
            for (Deficiency d : kinds) {
                const Faces faces{pic, d};
                const float same = faces.sameGroup();
                for (int k = 0; k + 1 < kNumbers; ++k)
                    EXPECT_LT(faces.alike(k, k + 1), same - kApart)
                        << id << ", " << colour_vision::name(d) << ": " << pow2(k + 1) << " and "
                        << pow2(k + 2);
            }
        });
    }
}

TEST(Patterns, TheOptionsSurviveARestart) {
    testing_support::ScratchFolder folder;
    {
        Board b(7, true, folder.string());
        switchPatternsOn(b);
        b.run(
            "tap GameBar/OnPauseClicked\nwait 0.5\ntap Pause/OnLargeTextClicked\nwait 0.2\n"
            "tap Pause/OnResumeClicked\nwait 0.5");
    }
    Board b(7, true, folder.string());
    b.run("cell 0 0 4\ntap GameBar/OnPauseClicked\nwait 0.5");
    b.inWorld([] {
        auto* pause = static_cast<StatePause*>(StateManager::instance()->FindPopup("Pause"));
        EXPECT_TRUE(pause->patternsToggle->isOn());
        EXPECT_TRUE(pause->largeTextToggle->isOn());
        EXPECT_FLOAT_EQ(pause->textScale, popup_look::LARGE_TEXT_SCALE);
        const Block* four = GameManager::instance().blocks[0][0];
        EXPECT_TRUE(four->pattern->visible);
        EXPECT_EQ(four->pattern->mesh, SkinManager::instance().GetPatternForBlock(1));
    });
    // And off again.
    b.run("tap Pause/OnPatternsClicked\nwait 0.2");
    b.inWorld([] { EXPECT_FALSE(GameManager::instance().blocks[0][0]->pattern->visible); });
}

}  // namespace
