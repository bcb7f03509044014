// The tutorial: four scripted shots on an empty board with the pointing hand, the praise,
// and the switch to the remote default mode. Also the booster entries' prices.
#include <cmath>

#include "analytics/RemoteConfigManager.h"
#include "core/Hook.h"
#include "core/IGameBar.h"
#include "core/IGameEventLog.h"
#include "core/IGameScreen.h"
#include "data/GameData.h"
#include "engine/Sprite.h"
#include "engine/Tweens.h"
#include "engine/World.h"
#include "framework/AudioSystem.h"
#include "framework/GPoolManager.h"
#include "gameplay/BoardParts.h"
#include "gameplay/GameManager.h"
#include "gameplay/TutorialAnim.h"
#include "gameplay/TutorialHint.h"
#include "skins/SkinManager.h"

using namespace engine;

// The prefab is a function-local static, so every call returns the same address and the pointer
// stays valid until the program ends. Its maker function captures nothing and builds a fresh
// TutorialAnim each time it runs.
const Prefab* GameManager::tutorialTemplate() {
    static const Prefab p{"TutorialHand", [] { return std::make_unique<TutorialAnim>(); }};
    return &p;
}

int GameManager::TutorialColumn(State s) {
    switch (s) {
        case State::TutorialStep00:
        case State::TutorialStep01:
            return 2;
        case State::TutorialStep02:
            return 4;
        case State::TutorialStep03:
            return 3;
        default:
            // Not a column: a caller must test for -1 before using the result as an index.
            return -1;
    }
}

void GameManager::buildPraise() {
    // The praise over the board: two lines and a ring of stars.
    goodJobText = add<TextRenderer>("GoodJob");
    goodJobText->text = "GOOD JOB!";
    goodJobText->fontSize = 7.f;
    goodJobText->setPosition({0, 1.4f, 0});
    goodJobText->sortingOrder = 70;
    underGoodJobText = add<TextRenderer>("UnderGoodJob");
    underGoodJobText->text = "Merge equal numbers to score";
    underGoodJobText->fontSize = 2.8f;
    underGoodJobText->setPosition({0, 0.5f, 0});
    underGoodJobText->sortingOrder = 70;
    const Vec2 at[] = {{-2.3f, 2.1f}, {2.2f, 2.3f}, {-1.7f, 0.1f}, {1.9f, -0.1f}, {0, 2.6f}};
    const float size[] = {0.9f, 0.7f, 0.55f, 0.8f, 0.6f};
    for (int i = 0; i < 5; ++i) {
        auto* s = add<SpriteRenderer>("Star", shapes::star(5, 0.5f, 0.22f));
        s->setPosition({at[i].x, at[i].y, 0});
        s->setLocalScale(size[i]);
        s->color = Color::hex(0xffd23f);
        s->sortingOrder = 69;
        stars.push_back(s);
    }
    // Stars are hidden by alpha and the two lines by scale because C_Praise brings them in that
    // way: it fades the stars and scales the texts. Hiding either by the other means would leave
    // it invisible there.
    for (auto* s : stars) s->color.a = 0;
    goodJobText->setLocalScale(0.f);
    underGoodJobText->setLocalScale(0.f);
}

void GameManager::removePraise() {
    for (TextRenderer* t : {goodJobText, underGoodJobText})
        if (t) t->destroy();
    goodJobText = underGoodJobText = nullptr;
    if (tutorialHint) tutorialHint->destroy();
    tutorialHint = nullptr;
}

void GameManager::SetUpTutorial() {
    if (!goodJobText) buildPraise();
    for (auto* s : stars) s->color.a = 0;
    const Color text = SkinManager::instance().CurrentSkinProperty().gBScoreText;
    for (TextRenderer* t : {goodJobText, underGoodJobText}) {
        t->setLocalScale(0.f);
        t->color = text;
    }
    if (!tutorialHint) {
        // Where the praise comes later, over the empty middle of the board.
        tutorialHint = add<TutorialHint>();
        tutorialHint->setPosition({0, 1.1f, 0});
    }
    if (!tutorialAnim) {
        tutorialAnim = GPoolManager::Spawn<TutorialAnim>(tutorialTemplate());
        if (tutorialAnim) tutorialAnim->setParent(blockHolder, false);
    }
    if (tutorialAnim) tutorialAnim->Init();
}

// Runs the praise and then hands over to normal play. isDoingAnimShoot stays true across the wait
// and is dropped only after the state is Playing.
Task GameManager::C_Praise() {
    isStarted = true;
    isDoingAnimShoot = true;
    for (auto* s : stars) {
        tw::Fade(s, 1, 1.f);
        tw::Fade(s, 0, 0.1f).SetDelay(1.5f);
    }
    AudioSystem::playEffect("Notification Sound 12");
    for (int i = 0; i < 2; ++i) {
        TextRenderer* t = i ? underGoodJobText : goodJobText;
        // The second line starts 0.5 after the first. The first grows to 1.2 over 0–0.2 and
        // settles to 1 over 0.3–0.37; the second does so at 0.5–0.7 and 0.8–0.87.
        const float start = 0.5f * i;
        tw::Scale(t, 1.2f, 0.2f).SetDelay(start);
        tw::Scale(t, 1.f, 0.07f).SetDelay(start + 0.3f);
        tw::Fade(t, 0, 1.f).SetDelay(1.5f);
    }
    // Matches the end of the text fade, which starts at 1.5 and lasts 1, so removePraise does not
    // cut it short.
    co_await Wait{2.5f};
    core::hook<IGameScreen>().OnFinishTutorial();
    SetState(State::Playing);
    core::hook<IGameEventLog>().LogNewGame(SkinManager::instance().CurrentSkinID(),
                                           gameMode == Gamemode::Time);
    gameDuration = 0;
    isDoingAnimShoot = false;
    core::hook<IGameBar>().FinishTutorial();
    if (tutorialAnim) {
        // Tweens aimed at the hand are killed before it returns to the pool, and the pointer is
        // cleared so that the next SetUpTutorial spawns one again.
        world()->tweens.kill(tutorialAnim);
        GPoolManager::Despawn(tutorialAnim);
        tutorialAnim = nullptr;
    }
    removePraise();
}
