// The life of a game: scene start, states, restart and modes, the Time board's sinking, the
// end of a game and the continue, the score display.
#include <algorithm>
#include <cmath>

#include "analytics/RemoteConfigManager.h"
#include "core/Hook.h"
#include "core/IAds.h"
#include "core/IBoosterOverlay.h"
#include "core/IDailyQuests.h"
#include "core/IGameBar.h"
#include "core/IGameEventLog.h"
#include "core/IGameScreen.h"
#include "core/ILeaderboard.h"
#include "core/IPopupRequests.h"
#include "data/GameData.h"
#include "engine/Effects.h"
#include "engine/Log.h"
#include "engine/Tweens.h"
#include "engine/World.h"
#include "framework/AudioSystem.h"
#include "framework/ExtensionMethods.h"
#include "framework/GPoolManager.h"
#include "framework/JsonRead.h"
#include "framework/PowerOfTwo.h"
#include "gameplay/AlertSignController.h"
#include "gameplay/Block.h"
#include "gameplay/BoardParts.h"
#include "gameplay/GameManager.h"
#include "gameplay/ShootManager.h"
#include "gameplay/TutorialAnim.h"
#include "gameplay/TutorialHint.h"
#include "platform/SettingsStore.h"
#include "skins/SkinManager.h"

using namespace engine;

namespace {
constexpr int kCols = Constant::MAX_COLLUMN;
constexpr int kRows = Constant::MAX_ROW;
constexpr float kAlertY = -1.8533332f;

IPopupRequests& screens() {
    return core::hook<IPopupRequests>();
}

const Prefab* confettiTemplate() {
    static const Prefab p{"exploseConfeti", [] {
                              auto e = std::make_unique<ParticleEmitter>("exploseConfeti");
                              e->shape = shapes::rect(1, 0.6f);
                              e->palette = {Color::hex(0xff5a6e), Color::hex(0xffd23f),
                                            Color::hex(0x3fd0ff), Color::hex(0x7cff6b),
                                            Color::hex(0xc77dff), Color::white()};
                              e->lifetime = 3.5f;
                              e->speedMin = 4;
                              e->speedMax = 11;
                              e->sizeMin = 0.1f;
                              e->sizeMax = 0.2f;
                              e->gravity = -5;
                              e->directionDegrees = -90;
                              e->spreadDegrees = 160;
                              e->sortingOrder = 60;
                              return e;
                          }};
    return &p;
}
}  // namespace

// Two clocks take turns. Outside a rest lastTimeMerge grows, and past afkDuration the long rest
// begins and clears justTouched. Once the player has touched during a rest, timeFromLongRest grows
// instead, and past activeFromAFKDuration the rest ends. A rest without a touch stays in the else
// branch, which holds timeFromLongRest at zero.
void GameManager::LongRestHandler::Update(float dt) {
    auto& rc = RemoteConfigManager::instance();
    if (isLongRest && justTouched) {
        timeFromLongRest += dt;
        if (timeFromLongRest > rc.activeFromAFKDuration) isLongRest = false;
    } else {
        lastTimeMerge += dt;
        if (lastTimeMerge > rc.afkDuration) {
            timeFromLongRest = 0;
            isLongRest = true;
            justTouched = false;
        }
    }
}

// ---------------------------------------------------------------- scene start

nlohmann::ordered_json GameManager::readSavedGame(bool quiet) {
    const std::string text = GameData::GetGameData();
    // No save and a damaged save both come back as an empty object, so callers need to test just
    // empty().
    if (text.empty()) return nlohmann::ordered_json::object();
    std::string why = "not a JSON object";
    AFramework::JsonLimits limits;
    limits.mendTokens = true;  // one unreadable member costs that member, not the game
    auto parsed = AFramework::ReadOrderedJson(text, &why, limits);
    if (parsed && parsed->is_object()) return std::move(*parsed);
    if (!quiet)
        engine::logLine("saved game: the stored text is damaged (" + why +
                        "); starting a new game");
    return nlohmann::ordered_json::object();
}

bool GameManager::IsTutorialFinished() {
    return GameData::IsFinishTutorial();
}

void GameManager::onStart() {
    RemoteConfigManager::UpdatePara();
    core::hook<IDailyQuests>().Init();
    InitBackground();
    ResetGame(0);
    UpdateTheme();
    if (IsTutorialFinished()) {
        removePraise();
        currentGameData = readSavedGame();
        gameMode = GameData::GetMode() != 0 ? Gamemode::Time : Gamemode::Classic;
        if (currentGameData.empty()) {
            beginGame();
            if (gameMode == Gamemode::Classic) GameData::InfUpdate();
        } else {
            gameState_ = State::None;
            StartCoroutine(RestoreGame());
        }
    } else {
        // A new player: the four scripted shots of the tutorial on an empty board.
        auto& screen = core::hook<IGameScreen>();
        screen.OnTutorial();
        screen.HideTapToPlay();
        SetState(State::TutorialStep00);
        notBlock->Hide();
        if (previewBlock) notBlock->SetNumber(previewBlock->num);
        if (gameMode == Gamemode::Classic) GameData::InfUpdate();
    }
    // With a best of 0 the test 0 > 0 is false, so a first game gets no celebration for its
    // opening points.
    waitToBeatHighScore = GameData::GetHighScore() > play.score;
}

void GameManager::RecordAction(const char* kind, int col, int row, int col2, int row2,
                               const char* to) {
    if (!replay.recording()) return;  // the simulator's games mostly are not
    nlohmann::json fields = nlohmann::json::object();
    if (col >= 0) fields["col"] = col;
    if (row >= 0) fields["row"] = row;
    if (col2 >= 0) fields["col2"] = col2;
    if (row2 >= 0) fields["row2"] = row2;
    if (to) fields["to"] = to;
    replay.action(play, kind, std::move(fields), world()->time.time);
}

void GameManager::RecordStartFrom(double number) {
    if (replay.recording()) replay.action(play, "startFrom", {{"n", number}}, world()->time.time);
}

void GameManager::beginReplay(double startHighest, double startScore, bool restored) {
    nlohmann::json start = {{"mode", gameMode == Gamemode::Time ? "time" : "classic"},
                            {"startHighest", startHighest},
                            {"startScore", startScore}};
    if (restored) start["saved"] = currentGameData;
    replay.begin(play, std::move(start), world()->time.time);
}

void GameManager::beginGame() {
    beginReplay(0, 0, false);
    isStarted = true;
    SetState(State::TouchToPlay);
    core::hook<IGameEventLog>().LogNewGame(SkinManager::instance().CurrentSkinID(),
                                           gameMode == Gamemode::Time);
    gameDuration = 0;
    UpdatePreviewBlock();
    notBlock->Hide();
    if (previewBlock) notBlock->SetNumber(previewBlock->num);
}

// ---------------------------------------------------------------- states

void GameManager::SetState(State s) {
    if (s == gameState_) return;
    gameState_ = s;
    switch (s) {
        case State::TouchToPlay:
            // A player who reached 2048 in this mode may begin a new game from a bigger block.
            if (!readSavedGame(true).empty() || GameData::GetHighNum() < 2048 ||
                RestartWithCustomData) {
                core::hook<IGameScreen>().ShowTapToPlay();
                RestartWithCustomData = false;
            } else {
                core::hook<IGameScreen>().ShowStartFrom();
            }
            break;
        case State::Playing:
            if (previewBlock) notBlock->SetNumber(previewBlock->num);
            break;
        case State::UseBoosterSwap02:
            SwapBlock();
            break;
        case State::PrepareToEnd:
            OnpanelExit(false);
            StartCoroutine(PrepareToEndAnim());
            break;
        case State::TutorialStep00:
            SetUpTutorial();
            if (tutorialAnim) tutorialAnim->Show(0, -6.72f);
            if (tutorialHint) tutorialHint->Show(0);
            UpdatePreviewBlock_2(2);
            break;
        case State::TutorialStep01:
        case State::TutorialStep02:
        case State::TutorialStep03:
            if (tutorialAnim) tutorialAnim->Show(GetBlockX(TutorialColumn(s)), -6.72f);
            if (tutorialHint)
                tutorialHint->Show(static_cast<int>(s) - static_cast<int>(State::TutorialStep00));
            break;
        case State::TutorialStep04:
            if (tutorialHint) tutorialHint->Hide();
            StartCoroutine(C_Praise());
            break;
        default:
            break;
    }
}

// Empties the board and puts counts, flags and nodes back to their start, leaving the state at
// None. It neither clears the stored save nor brings in a new waiting block; that is left to the
// callers.
void GameManager::ResetGame(double startScore) {
    longRestHandler.Reset();
    screens().ResetAdBreakTime();
    if (isBoosterOverlayOpen) {
        isBoosterOverlayOpen = false;
        core::hook<IBoosterOverlay>().AfterUseBoosterHammer();
        core::hook<IBoosterOverlay>().AfterUseBoosterSpanner();
    }
    swapBlock01 = swapBlock02 = nullptr;
    core::hook<IGameScreen>().UpdateBoosterButtons(0, 0);
    StopAllCoroutines();
    effects_->StopAllCoroutines();
    movesPlaying_ = 0;
    // A PlayMove whose frame is destroyed after this point sees a changed generation and leaves
    // the zeroed count alone.
    ++moveGeneration_;
    gameState_ = State::None;
    core::hook<IGameBar>().CheckVisibleHighScore();
    core::hook<IGameBar>().SetBestText(
        ExtensionMethods::ConvertToSmallText(GameData::GetHighScore(), 4));

    for (int c = 0; c < kCols; ++c)
        for (int r = 0; r < kRows; ++r)
            if (Block* b = blocks[c][r]) {
                blocks[c][r] = nullptr;
                GPoolManager::Despawn(b);
            }
    // The old waiting block is detached and its pointer cleared at once, so a new one can come in
    // while this one lingers for 0.1 s. Its running tweens are killed before the new one starts,
    // since the glide's callback would clear isUpdatingPreviewBlock for the new game.
    if (previewBlock) {
        Block* p = previewBlock;
        previewBlock = nullptr;
        p->setParent(nullptr);
        p->UpdateSortingOrder(-10);
        world()->tweens.kill(p);
        tw::Scale(p, 1, 0.1f).OnComplete([p] { GPoolManager::Despawn(p); });
    }
    // The flight tween has to die with the block: its callback would otherwise land a despawned
    // block on the new board.
    if (shootingBlock) {
        world()->tweens.kill(shootingBlock);
        GPoolManager::Despawn(shootingBlock);
        shootingBlock = nullptr;
    }
    ShootManager::instance().OnReset();

    // Every rule count of the last game starts over here, in one place.
    play.newGame(startScore);
    currentDisplayScore = startScore;
    UpdateScoreText(false, false);
    core::hook<IGameBar>().HideCrownScore();
    biggestBlock = nullptr;
    sameTimeMerges = 0;
    // -1 means no shot yet; Shoot sets 0 and PlayMergeAnim sets 1.
    flagShootAndNoMerge = -1;
    world()->tweens.kill(blockHolder);
    // The killed rise would have cleared this on completion; left true, it would keep a Time board
    // from sinking.
    isMovingUp = false;
    blockHolder->setPosition({0, Constant::BLOCKS_HOLDER_START_Y, 0});
    gameDuration = 0;
    flagMergeDiamond = false;
    isDoingAnimShoot = isUpdatingPreviewBlock = false;
    currentPointerOn = -1;
    ResetPrepareToShow();
    notBlock->Hide();
}

void GameManager::Restart(double startHighest, double startScore) {
    // The game's last line, with the board it left.
    if (replay.actions() > 0) {
        RecordAction("restart");
        replay.flush(play);
    }
    core::hook<IGameBar>().OnReplay();
    ResetGame(startScore);
    ClearGameData();
    beginReplay(startHighest, startScore, false);
    blockHolder->setPosition({0, Constant::BLOCKS_HOLDER_START_Y, 0});
    waitToBeatHighScore = GameData::GetHighScore() > play.score;
    alertSignController->UpdateState(CheckAlert());
    SetState(State::TouchToPlay);
    core::hook<IGameEventLog>().LogNewGame(SkinManager::instance().CurrentSkinID(),
                                           gameMode == Gamemode::Time);
    gameDuration = 0;
    if (startHighest != 0) {
        play.startFrom(startHighest);
        ShootManager::instance().OnHighestNumberChange();
    }
    UpdatePreviewBlock();
    notBlock->Hide();
    if (previewBlock) notBlock->SetNumber(previewBlock->num);
}

void GameManager::StartNewGame() {
    Restart(0, 0);
    SetState(State::Playing);
}

void GameManager::SetMode(Gamemode mode) {
    if (mode != gameMode && replay.actions() > 0) {
        RecordAction("mode", -1, -1, -1, -1, mode == Gamemode::Time ? "time" : "classic");
        replay.flush(play);
    }
    ChangeLeaderBoardOnEnd();
    UpdateGameData(false);
    gameMode = mode;
    GameData::SetMode(static_cast<int>(mode));
}

void GameManager::SwitchMode() {
    currentGameData = readSavedGame();
    SetState(State::TouchToPlay);
    if (currentGameData.empty()) {
        Restart(0, 0);
        return;
    }
    ResetGame(0);
    StartCoroutine(RestoreGame());
}

void GameManager::ChangeLeaderBoardOnEnd() {
    GameData::SetHighScore(play.score);
    GameData::SetHighNum(play.highestNum);
    if (GameData::IsLoginedLB())
        core::hook<ILeaderboard>().PostLeaderboard(static_cast<int>(gameMode), play.score,
                                                   play.highestNum);
}

void GameManager::OnPause() {
    if (!IsTutorialFinished() || play.score <= 0) return;
    ChangeLeaderBoardOnEnd();
    core::hook<IGameBar>().SetBestText(
        ExtensionMethods::ConvertToSmallText(GameData::GetHighScore(), 4));
    if (play.score >= GameData::GetHighScore()) core::hook<IGameBar>().OnPause();
}

void GameManager::onApplicationPause(bool paused) {
    if (paused) {
        replay.flush(play);
        if (!isStarted) return;
        OnPause();
        UpdateGameData(false);
        OnpanelExit(false);
        return;
    }
    longRestHandler.OnResume();
    auto& log = core::hook<IGameEventLog>();
    if (!log.sessionFlag) {
        log.sessionFlag = true;
        return;
    }
    GameData::IncreaseSession();
    // The splash ad: a returning player may see an interstitial.
    IAds& ads = core::hook<IAds>();
    if (RemoteConfigManager::instance().canShowSplashAd && screens().CanShowInter()) {
        ads.ShowMessageOverlay("LOADING SPONSOR MESSAGE...");
        ads.DelayShowInters([this](bool) { AfterShowSplashAd(); }, "splashAd");
    }
}

void GameManager::AfterShowSplashAd() {
    // If something lies over the game screen, the time scale is left as it is, so the game does
    // not start running beneath it.
    if (screens().IsInGame()) world()->time.timeScale = 1;
}

void GameManager::onUpdate() {
    FitBoard(world()->camera, world()->reservedBottom);
    if (isPause) return;
    longRestHandler.Update(world()->time.unscaledDeltaTime);
    if (gameState_ != State::End) gameDuration += world()->time.deltaTime;
}

void GameManager::FitBoard(engine::Camera& camera, float reservedBottom) {
    // The board shrinks towards the bar so its lowest text clears the reserved strip: the
    // danger line stays under the bar and board coordinates stay as they are.
    constexpr float top = engine::Camera::kRefHeight - 170, bottom = 90;
    const float s = std::clamp((top - bottom - reservedBottom) / (top - bottom), 0.5f, 1.f);
    camera.orthographicSize = Constant::CAMERA_SIZE / s;
    camera.center.y = (engine::Camera::kRefHeight / 2 - top) * (1 - s) / (camera.pixelsPerUnit());
    camera.center.x = 0;
}

void GameManager::onFixedUpdate() {
    if (isPause || gameState_ != State::Playing || gameMode != Gamemode::Time || isMovingUp ||
        !IsBlockOnBoard())
        return;
    // A replay played again sinks no further than the player's game had when the next
    // action came.
    if (sinkLimit >= 0 && play.sinkSteps >= sinkLimit) return;
    MoveBlocksDown();
}

// ---------------------------------------------------------------- board advance, game over

void GameManager::MoveBlocksDown() {
    world()->tweens.kill(blockHolder);
    bool alert = CheckAlert();
    play.sink(Constant::BLOCKS_DOWN_SPEED * Time::kFixedStep * (alert ? 0.5f : 1.f));
    showRowOffset(0);
    alertSignController->UpdateState(alert);
    if (CheckEndGame()) SetState(State::PrepareToEnd);
}

void GameManager::showRowOffset(float seconds) {
    const Vec3 p = blockHolder->position();
    const Vec3 to{p.x, Constant::BLOCKS_HOLDER_START_Y - play.rowOffset, p.z};
    // A Classic board never sinks, and nothing reads how it moves there.
    if (seconds <= 0 || (frameless_ && gameMode == Gamemode::Classic)) {
        blockHolder->setPosition(to);
        isMovingUp = false;
        return;
    }
    isMovingUp = true;
    tw::Move(blockHolder, to, seconds).OnComplete([this] { isMovingUp = false; });
}

void GameManager::MoveBlocksUp() {
    world()->tweens.kill(blockHolder);
    play.rise(0.2f);
    showRowOffset(0.15f);
}

void GameManager::MoveBlocksUpALittle() {
    world()->tweens.kill(blockHolder);
    play.rise(0.05f);
    showRowOffset(0.07f);
}

bool GameManager::CheckAlert() const {
    return gameMode == Gamemode::Time && play.anyBlockBelow(kAlertY);
}

bool GameManager::CheckEndGame() const {
    // The rules' board and its sink, not where the nodes are drawn on their way.
    if (gameMode == Gamemode::Time) return play.anyBlockBelow(Constant::END_POS_Y);
    return play.board.classicFull();
}

Task GameManager::PrepareToEndAnim() {
    screens().EnableShield();
    alertSignController->DoAnimPrepareToEnd();
    co_await Wait{0.8f};
    Die();
}

// False means no popup opened. The callers then have to lower the shield that PrepareToEndAnim
// raised, or it would stay over the board.
bool GameManager::openPopup(const std::string& name) {
    bool opened = screens().LoadPopup(name);
    if (!opened) core::hook<IPopupFallback>().OnPopupMissing(name);
    return opened;
}

void GameManager::Die() {
    gameState_ = State::End;
    replay.mark(play, "lost", world()->time.time);
    replay.flush(play);
    ClearGameData();
    // The bests are kept the moment the game is lost, whatever the screens do next (a kill
    // under the continue offer must not lose a new best).
    GameData::SetHighScore(play.score);
    GameData::SetHighNum(play.highestNum);
    if (screens().CanShowContinue()) {
        IPopupRequests& sm = screens();
        if (sm.CanShowInter() &&
            sm.DurationFromAdBreak() > RemoteConfigManager::instance().interCooldownTime) {
            IAds& ads = core::hook<IAds>();
            ads.ShowMessageOverlay("LOADING SPONSOR MESSAGE...");
            ads.DelayShowInters(
                [this](bool) {
                    if (!openPopup("Continue")) screens().DisableShield();
                },
                "gameOver");
        } else if (!openPopup("Continue")) {
            screens().DisableShield();
        }
        return;
    }
    AudioSystem::playEffect("ClockEnd");
    // The end animation raised the shield; a popup that cannot open must not leave it up.
    if (!openPopup("End")) screens().DisableShield();
    screens().ResetAdBreakTime();
}

void GameManager::Continue(const char* paidWith) {
    if (replay.recording())
        replay.action(play, "continue",
                      paidWith ? nlohmann::json{{"paid", paidWith}} : nlohmann::json::object(),
                      world()->time.time);
    // The continue is one step of the rules, decided at once in the commit of whatever paid
    // for it: the revive, the cleared board, its gaps closing and the merges after them, with
    // the diamonds they collected and the saved game the loss had cleared. The sequence only
    // shows it, so a kill after paying still finds the game going on.
    ShootManager& range = ShootManager::instance();
    gameplay::Step step = play.continueGame(range.botLimit, mergeRules(), range, chances(),
                                            gameMode == Gamemode::Classic);
    int riders = collectedRiders(step.move);
    for (const gameplay::Event& e : step.events)
        riders += e.kind == gameplay::EventKind::Removed && e.cell.rider;
    platform::settings().transaction([&] {
        if (riders > 0) GameData::IncreaseDiamond(riders);
        // The board shows the lost game until the sequence plays again; the store keeps the
        // game in play.
        gameState_ = State::Playing;
        UpdateGameData(true);
        gameState_ = State::End;
    });
    StartCoroutine(ContinueCorutine(std::move(step)));
}

Task GameManager::ContinueCorutine(gameplay::Step step) {
    isDoingAnimShoot = true;
    world()->tweens.kill(blockHolder);
    Vec3 p = blockHolder->position();
    tw::Move(blockHolder, {p.x, Constant::BLOCKS_HOLDER_START_Y, p.z}, 0.3f);
    co_await Wait{0.5f};
    // The cells the continue cleared still show their blocks.
    for (const gameplay::Event& e : step.events) {
        if (e.kind != gameplay::EventKind::Removed) continue;
        Block*& b = blocks[e.at.col][e.at.row];
        if (!b) continue;
        b->FlyDiamond();
        b->DoAnimDestroy();
        b = nullptr;
    }
    AudioSystem::playEffect("areablaster");
    SetState(State::Playing);
    present(std::move(step), true);
    alertSignController->UpdateState(CheckAlert());
}

// ---------------------------------------------------------------- score display

void GameManager::IncreaseScore(bool isRestore) {
    if (frameless_) {
        currentDisplayScore = play.score;
        UpdateScoreText(isRestore, true);
        return;
    }
    effects_->StartCoroutine(IncreaseScoreSeq(isRestore));
}

// Counts the shown score up over 0.3 s of scaled time, starting from whatever is on display.
// play.score is read afresh in each step, so points won during the count are included: from 100 to
// 200 the display reads 150 at 0.15 s. The exact value is set after the loop, which can stop short
// of it.
Task GameManager::IncreaseScoreSeq(bool isRestore) {
    double start = currentDisplayScore;
    float t = 0;
    while (t < 0.3f) {
        currentDisplayScore = start + (play.score - start) * t / 0.3;
        UpdateScoreText(isRestore, false);
        co_await NextFrame{};
        t += world()->time.deltaTime;
    }
    currentDisplayScore = play.score;
    UpdateScoreText(isRestore, true);
}

void GameManager::UpdateScoreText(bool isRestore, bool isFinishIncresea) {
    core::hook<IGameBar>().SetScoreText(
        ExtensionMethods::ConvertToSmallText(currentDisplayScore, Constant::SMALL_SCORE_OFFSET));
    // In play the celebration waits for the end of the count-up and needs waitToBeatHighScore,
    // which BestScoreAnim clears before its own wait so that it is not started twice.
    if (currentDisplayScore >= GameData::GetHighScore() &&
        (isRestore || (waitToBeatHighScore && isFinishIncresea)))
        effects_->StartCoroutine(BestScoreAnim(isRestore));
}

Task GameManager::BestScoreAnim(bool isRestore) {
    waitToBeatHighScore = false;
    co_await Wait{0.3f};
    core::hook<IGameBar>().OnBeatTheBest(isRestore);
    if (!isRestore && GameData::GetHighScore() != 0) effects_->StartCoroutine(ConfettiEffect(0.5f));
}

Task GameManager::ConfettiEffect(float firstWait) {
    AudioSystem::playEffect("Big Bonus");
    co_await Wait{firstWait};
    AudioSystem::playEffect("ConfettiCannons");
    auto* fx = GPoolManager::Spawn<ParticleEmitter>(confettiTemplate());
    if (!fx) co_return;
    fx->setPosition({0, 5, 0});
    fx->Emit(140);
    // Five seconds outlast the 3.5 s particle lifetime, so the emitter goes back to the pool with
    // no confetti in the air.
    co_await Wait{5.f};
    GPoolManager::Despawn(fx);
}

void GameManager::UpdateFlagWaitToBeatHighScore() {
    waitToBeatHighScore = GameData::GetHighScore() > play.score;
}
