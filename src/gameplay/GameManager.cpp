#include "gameplay/GameManager.h"

#include <algorithm>
#include <cmath>

#include "analytics/RemoteConfigManager.h"
#include "analytics/TrackingManager.h"
#include "core/Hook.h"
#include "core/IAds.h"
#include "core/IBoardEffects.h"
#include "core/IDailyQuests.h"
#include "core/IGameBar.h"
#include "core/IGameEventLog.h"
#include "core/IGameScreen.h"
#include "core/IPlayControl.h"
#include "core/IPopupRequests.h"
#include "data/GameData.h"
#include "engine/Tweens.h"
#include "engine/World.h"
#include "framework/AudioSystem.h"
#include "framework/GPoolManager.h"
#include "framework/PowerOfTwo.h"
#include "gameplay/AlertSignController.h"
#include "gameplay/Block.h"
#include "gameplay/BoardParts.h"
#include "gameplay/ShootManager.h"
#include "gameplay/TutorialAnim.h"
#include "gameplay/TutorialHint.h"
#include "platform/Haptics.h"
#include "platform/SettingsStore.h"
#include "skins/BoardTheme.h"

using namespace engine;
using AFramework::ExactExponent;
using AFramework::PowerOfTwo;

namespace {
constexpr int kCols = Constant::MAX_COLLUMN;
constexpr int kRows = Constant::MAX_ROW;
const Vec3 kPreviewPos{Constant::PREVIEW_POS_X, Constant::PREVIEW_POS_Y, 0};
const Vec3 kPreviewStart{0, -6.054f, 0};
/// The waiting block's way onto the launcher; no shot leaves before it is there.
constexpr float kPreviewIn = 0.17f;

/// The pause after a cycle that closed no gap, shorter as the chain grows.
constexpr float kChainWaits[] = {0.06f, 0.05f, 0.04f, 0.03f, 0.02f, 0.01f};

void haptic() {
    if (GameData::GetIsVibrate()) platform::Haptics::lightImpact();
}

/// The exponent of a regular number or of the infinite value's stand-in 2^309.
int exponentOf(double v) {
    return ExactExponent(v);
}
}  // namespace

const Prefab* GameManager::blockTemplate() {
    static const Prefab p{"Block", [] { return std::make_unique<Block>(); }};
    return &p;
}

namespace {
// The play controller as the screen manager reaches it.
class PlayControl : public IPlayControl {
  public:
    // Holds a plain reference, so the manager has to outlive its use; ~GameManager withdraws the
    // controller for that reason.
    explicit PlayControl(GameManager& gm) : gm_(gm) {}
    void SetPause(bool paused) override { gm_.isPause = paused; }
    void ResetPrepareToShow() override { gm_.ResetPrepareToShow(); }
    bool IsLongRest() override { return gm_.longRestHandler.IsLongRest(); }
    void UpdateTheme() override { gm_.UpdateTheme(); }
    bool IsTutorialFinished() override { return GameManager::IsTutorialFinished(); }

  private:
    GameManager& gm_;
};
}  // namespace

GameManager::GameManager() : Node("GameManager") {}

GameManager::~GameManager() {
    // A move still playing holds on to this manager; end it while the manager is whole.
    StopAllCoroutines();
    unregisterInstance(this);
    if (playControl_) core::withdraw<IPlayControl>(playControl_.get());
}

void GameManager::onCreated() {
    registerInstance(this);
    play.rng.seed(world()->seed);
    playControl_ = std::make_shared<PlayControl>(*this);
    core::provide<IPlayControl>(playControl_);
    blockHolder = add<Group>("BlockHolder");
    blockHolder->setPosition({0, Constant::BLOCKS_HOLDER_START_Y, 0});
    notBlock = blockHolder->add<NotBlock>();
    // The top limit marches slowly sideways, a hint that the board is alive.
    topLimitLine = add<MovingLine>(Constant::TOTAL_ROW_WIDTH + 0.2f, 0.05f);
    topLimitLine->sortingOrder = -18;
    topLimitLine->setPosition({0, Constant::BLOCKS_HOLDER_START_Y + 0.62f, 0});
    if (!ShootManager::TryInstance()) add<ShootManager>();
    alertSignController = add<AlertSignController>();
    alertSignController->setPosition({0, Constant::END_POS_Y, 0});
    effects_ = add<Group>("Effects");
    launcher = add<Launcher>();
    launcher->setPosition({Constant::PREVIEW_POS_X, Constant::PREVIEW_POS_Y, 0});
}

void GameManager::InitBackground() {
    for (int c = 0; c < kCols; ++c) {
        if (!verticalLines[c]) verticalLines[c] = add<VerticalLine>();
        verticalLines[c]->setPosition({GetBlockX(c), -0.286f, 0});
    }
}

// ---------------------------------------------------------------- board queries

float GameManager::GetBlockX(int col) {
    // Centre of a column, measured from a left edge at -2.8: column 0 lies at -2.8 + 0.56 = -2.24.
    return col * Constant::ROW_WIDTH - 2.8f + 0.56f;
}
float GameManager::GetBlockY(int row) {
    // A positive depth that grows with the row; GetBlockPos negates it, so row 0 is at the
    // holder's origin and higher rows hang lower.
    return Constant::ROW_WIDTH * row;
}
Vec3 GameManager::GetBlockPos(int col, int row) {
    return {GetBlockX(col), -GetBlockY(row), 0};
}

// Searches the nodes, not the rules. Without the test on b a null pointer would match the first
// empty cell; with it, null and a block that is not on the board both give {-1, -1}.
std::pair<float, float> GameManager::GetCoorByBlock(const Block* b) const {
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            if (blocks[c][r] == b && b) return {static_cast<float>(c), static_cast<float>(r)};
    return {-1.f, -1.f};
}

bool GameManager::IsBlockOnBoard() const {
    return BlocksOnBoard() > 0;
}

int GameManager::BlocksOnBoard() const {
    return play.board.count();
}

// The rules' board finds the cell, scanned column by column from the left, and the node at that
// cell is returned. While a move still plays, the node may not have arrived there, so the result
// can be null despite a match.
Block* GameManager::GetFirstHighestBlockOnBoard() const {
    for (int c = 0; c < kCols; ++c)
        for (int r = 0; r < kRows; ++r)
            if (play.board.at(c, r).numbered() && play.board.at(c, r).num == play.highestNum)
                return blocks[c][r];
    return nullptr;
}

void GameManager::CheckAndUpdateHighestAllBlocks() {
    for (int c = 0; c < kCols; ++c)
        for (int r = 0; r < kRows; ++r)
            if (blocks[c][r]) blocks[c][r]->CheckAndUpdateHighestBlock();
}

Block* GameManager::SetCell(int col, int row, double num, bool isCoin) {
    ClearCell(col, row);
    Block* b = showCell(col, row, num, isCoin);
    if (!b) return nullptr;
    if (isCoin) play.diamondAppeared();
    play.board.place(col, row, num, isCoin);
    return b;
}

Block* GameManager::showCell(int col, int row, double num, bool isCoin) {
    if (Block* old = std::exchange(blocks[col][row], nullptr)) GPoolManager::Despawn(old);
    auto* b = GPoolManager::Spawn<Block>(blockTemplate());
    if (!b) return nullptr;
    b->setParent(blockHolder, false);
    b->setLocalPosition(GetBlockPos(col, row));
    if (isCoin)
        b->SetDiamond();
    else
        b->SetNumber(num);
    blocks[col][row] = b;
    return b;
}

void GameManager::ClearCell(int col, int row) {
    play.board.take(col, row);
    if (Block* b = blocks[col][row]) {
        blocks[col][row] = nullptr;
        GPoolManager::Despawn(b);
    }
}

void GameManager::UpdateTheme() {
    world()->camera.background = board_theme::background();
    if (previewBlock) previewBlock->SetNumber(previewBlock->num);
    for (int c = 0; c < kCols; ++c)
        for (int r = 0; r < kRows; ++r)
            if (blocks[c][r] && !blocks[c][r]->isCoin) blocks[c][r]->SetNumber(blocks[c][r]->num);
    for (auto* l : verticalLines)
        if (l) l->UpdateTheme();
    if (launcher) launcher->UpdateTheme();
    if (tutorialHint) tutorialHint->UpdateTheme();
    topLimitLine->setActive(true);
    topLimitLine->color = board_theme::topLimit();
    if (previewBlock) notBlock->SetNumber(previewBlock->num);
}

bool GameManager::IsBusy() const {
    // Merges, gap closing, removal, restore and continue all run on this node; the score
    // count-up and celebrations run on a child, so they do not hold play up.
    return isUpdatingPreviewBlock || shootingBlock != nullptr ||
           world()->scheduler.countOf(this) > 0;
}

// ---------------------------------------------------------------- aiming and shooting

int GameManager::GetColByTouchPos() const {
    World* w = world();
    Vec2 p = w->camera.canvasToWorld(w->input.canvasPosition);
    // The ranges include their left edge and leave out the right one, so neighbouring columns do
    // not both claim a touch: column 0 runs from -2.8 up to, not including, -1.68.
    for (int c = 0; c < kCols; ++c) {
        float x = GetBlockX(c);
        if (p.x >= x - 0.56f && p.x < x + 0.56f) return c;
    }
    return -1;
}

int GameManager::GetHighestRowToShoot(int col) const {
    return play.board.landingRow(col);
}

bool GameManager::CheckShoot(int col, int row) const {
    // Only the row-7 shot compares numbers, and it needs a waiting block to compare.
    if (row > gameplay::Board::kLastRow && !previewBlock) return false;
    return play.board.acceptsShot(col, row, previewBlock ? previewBlock->num : 0);
}

// Redraws the aim when the pointer enters another column; the same column returns early, so a drag
// that stays there changes nothing. In the tutorial a single column is open per step: 2, 2, 4 and
// 3. The range tests rely on the tutorial states standing next to each other in State.
void GameManager::aim(bool isDrag) {
    int a = GetColByTouchPos();
    if (a == currentPointerOn || isDoingAnimShoot) return;
    State s = gameState_;
    bool allowed = s == State::None || s == State::Playing || s == State::PrepareToRemove ||
                   s == State::Remove || (s >= State::TutorialStep00 && s <= State::TutorialStep03);
    if (!allowed) return;
    if (s >= State::TutorialStep00 && s <= State::TutorialStep03) {
        int only = (s == State::TutorialStep02) ? 4 : (s == State::TutorialStep03) ? 3 : 2;
        if (a == only) {
            currentPointerOn = a;
        } else {
            currentPointerOn = -1;
            notBlock->Hide();
            a = -1;
        }
    } else {
        currentPointerOn = a;
        if (a == -1) notBlock->Hide();
    }
    for (int c = 0; c < kCols; ++c) {
        if (c != a) {
            verticalLines[c]->Hide();
            continue;
        }
        int row = GetHighestRowToShoot(a);
        if (row >= 0 && row <= 6) {
            Vec3 p = GetBlockPos(a, row);
            // The lines belong to the manager and need a world height, so the holder's y is added;
            // notBlock lives in the holder and takes the local position.
            verticalLines[c]->ShowUpTo(blockHolder->position().y + p.y - 0.52f);
            notBlock->Show(p.x, p.y, isDrag);
        }
    }
}

void GameManager::OnPointerDown() {
    aim(false);
}
void GameManager::OnPointerDrag() {
    aim(true);
}

void GameManager::OnPointerUp() {
    int a = GetColByTouchPos();
    int row = GetHighestRowToShoot(a);
    // ok tells OnpanelExit whether to leave the waiting block alone. After a shot previewBlock is
    // already the next block, gliding in, and a cancel would restart that glide.
    bool ok = a != -1 && CheckShoot(a, row);
    switch (gameState_) {
        case State::TouchToPlay:
            TapToPlay();
            break;
        case State::Playing:
            if (CheckShoot(a, row)) Shoot(a, row);
            break;
        case State::TutorialStep00:
        case State::TutorialStep01:
        case State::TutorialStep02:
        case State::TutorialStep03: {
            State s = gameState_;
            int only = (s == State::TutorialStep02) ? 4 : (s == State::TutorialStep03) ? 3 : 2;
            if (a != only) {
                OnpanelExit(false);
                return;
            }
            Shoot(a, row);
            break;
        }
        case State::UseBoosterRemove:
            CheckRowForRemoveBlockBooster(a);
            break;
        case State::UseBoosterSwap:
            ChooseFirstBlockToSwap(a);
            break;
        case State::UseBoosterSwap01:
            ChooseSecondBlockToSwap(a);
            break;
        case State::UseBoosterDouble:
            ChooseBlockToDouble(a);
            break;
        default:
            break;
    }
    OnpanelExit(ok);
}

void GameManager::TapToPlay() {
    core::hook<IGameScreen>().OnTapToPlay();
    // A restore holds shots back until this tap.
    isDoingAnimShoot = false;
}

void GameManager::OnpanelExit(bool isShoot) {
    for (auto* l : verticalLines) l->Hide();
    if (!isShoot) {
        notBlock->Hide();
        OnCancelShoot();
    }
    currentPointerOn = -1;
}

void GameManager::OnCancelShoot() {
    if (!previewBlock) return;
    Block* p = previewBlock;
    isUpdatingPreviewBlock = true;
    p->ResetBlockLocalPos();
    world()->tweens.kill(p);
    tw::Move(p, kPreviewPos, kPreviewIn).SetUpdate(true).OnComplete([this, p] {
        isUpdatingPreviewBlock = false;
        p->EnableDrag();
    });
}

void GameManager::Shoot(int col, int row) {
    if (col == -1 || isDoingAnimShoot || !previewBlock || isUpdatingPreviewBlock) return;
    if (row < 0) return;
    RecordAction("shot", col);
    isDoingAnimShoot = true;
    ++shotsFired_;
    flagShootAndNoMerge = 0;
    AudioSystem::playEffect("Shoot");
    Block* shot = previewBlock;
    shootingBlock = shot;
    previewBlock = nullptr;
    shot->beingDragged = false;
    shot->setPosition({GetBlockX(col), Constant::PREVIEW_POS_Y, 0});
    shot->setParent(blockHolder, true);

    switch (gameState_) {
        case State::TutorialStep00:
            if (tutorialAnim) tutorialAnim->Hide();
            UpdatePreviewBlock_2(2);
            break;
        case State::TutorialStep01:
        case State::TutorialStep02:
            if (tutorialAnim) tutorialAnim->Hide();
            UpdatePreviewBlock_2(4);
            break;
        case State::TutorialStep03:
            UpdatePreviewBlock();
            if (tutorialAnim) tutorialAnim->Hide();
            break;
        case State::Playing:
            UpdatePreviewBlock();
            break;
        default:
            break;
    }

    Vec3 p = shot->localPosition();
    Vec3 t = GetBlockPos(col, row);
    float flight = std::clamp(distance(p, t) / Constant::SPEED, 0.07f, 1.f);
    shot->OnStartShoot();
    notBlock->DoAnimShoot(flight);
    bool diamondCell = play.board.at(col, row).diamond;
    if (diamondCell) {
        float delay = std::max(0.f, std::min(flight - 0.1f, 10.f));
        tw::DelayedCall(this, delay, [] { AudioSystem::playEffect("Diamond2"); }).SetUpdate(true);
    }
    world()->tweens.kill(shot);
    if (frameless_) {
        StartCoroutine(LandAfter(shot, col, row, flight));
        return;
    }
    tw::LocalMove(shot, t, flight).OnComplete([this, shot, col, row] { landShot(shot, col, row); });
}

Task GameManager::LandAfter(Block* shot, int col, int row, float flight) {
    co_await Wait{flight};
    shot->setLocalPosition(GetBlockPos(col, row));
    landShot(shot, col, row);
}

Task GameManager::SettleAfter(float seconds) {
    co_await Wait{seconds};
    OnSettle();
}

Task GameManager::RiseAndSettle(gameplay::Move move, int chain) {
    // The waits of the merges as they play, cycle by cycle.
    const int cycles = static_cast<int>(move.cycles.size());
    for (int k = move.gapsFirst ? -1 : 0; k < cycles; ++k) {
        if (k >= 0) {
            ++chain;
            for (const gameplay::MergeOutcome& o : move.cycles[k].merges)
                if (o.merge.kind != gameplay::MergeKind::InfWithInf) MoveBlocksUp();
        }
        const bool shifts = !(k < 0 ? move.firstShifts : move.cycles[k].shifts).empty();
        co_await Wait{0.3f};
        co_await Wait{shifts ? 0.16f : kChainWaits[std::clamp(chain, 0, 5)]};
    }
    OnSettle();
}

void GameManager::landShot(Block* shot, int col, int row) {
    ShootManager::instance().UpdateNum();
    gameplay::Step step =
        play.shoot({col, row}, shot->num, shot->isHasCoin, mergeRules(), ShootManager::instance(),
                   chances(), gameMode == Gamemode::Classic);
    const bool landedOnDiamond =
        step.events.size() > 1 && step.events[1].kind == gameplay::EventKind::DiamondCollected;
    // The diamonds the shot collected reach the wallet in the commit of the saved game that no
    // longer holds them: a kill can neither lose them nor let the next start pay them again.
    payCollectedRiders(step.move, landedOnDiamond ? 1 : 0);
    if (landedOnDiamond) {
        if (Block* d = blocks[col][row]) {
            core::hook<IGameBar>().FlyCollectedDiamond(d->position());
            GPoolManager::Despawn(d);
        }
        haptic();
    }
    blocks[col][row] = shot;
    shootingBlock = nullptr;
    shot->OnFinishShoot();
    const bool merged = step.move.merged();
    bool raised = false;
    for (const gameplay::Event& e : step.events)
        raised |= !merged && e.kind == gameplay::EventKind::HighestReached;
    present(std::move(step), false);
    MoveBlocksUpALittle();
    // A block that landed alone and became the highest number takes the crown.
    if (raised) CheckAndUpdateHighestAllBlocks();
}

// ---------------------------------------------------------------- merge resolution

void GameManager::CheckConditionAndEnqueueBlock(Block* b) {
    auto [c, r] = GetCoorByBlock(b);
    if (c >= 0) play.board.enqueue(play.board.at(static_cast<int>(c), static_cast<int>(r)).id);
}

std::vector<std::pair<int, int>> GameManager::SameNumOfBlock(const Block* b) const {
    auto [c, r] = GetCoorByBlock(b);
    std::array<gameplay::Pos, 4> cells;
    int n = play.board.sameNumOf({static_cast<int>(c), static_cast<int>(r)}, cells);
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < n; ++i) out.push_back({cells[i].col, cells[i].row});
    return out;
}

gameplay::MergeRules GameManager::mergeRules() {
    auto& rc = RemoteConfigManager::instance();
    return {static_cast<double>(rc.numberToShowCompliment), rc.doubleMin, rc.doubleMax};
}

gameplay::Chances GameManager::chances() {
    gameplay::Chances c;
    c.canRate = [] { return core::hook<IPopupRequests>().CanShowRating(); };
    c.rewardedVideo = [] { return core::hook<IAds>().IsRewardedVideoAvailable(); };
    return c;
}

bool GameManager::Merge() {
    return resolveAndPlay(false);
}

void GameManager::CloseGapsAndMerge() {
    resolveAndPlay(true);
}

bool GameManager::resolveAndPlay(bool gapsFirst) {
    gameplay::Step step = play.settle(mergeRules(), ShootManager::instance(), chances(), gapsFirst,
                                      gameMode == Gamemode::Classic);
    payCollectedRiders(step.move);
    const bool merged = step.move.merged();
    present(std::move(step), gapsFirst);
    return merged;
}

float GameManager::PlayLength(const gameplay::Move& move, int chainBefore) {
    float t = 0;
    int chain = chainBefore;
    const int cycles = static_cast<int>(move.cycles.size());
    for (int k = move.gapsFirst ? -1 : 0; k < cycles; ++k) {
        if (k >= 0) ++chain;
        const bool shifts = !(k < 0 ? move.firstShifts : move.cycles[k].shifts).empty();
        t += 0.3f + (shifts ? 0.16f : kChainWaits[std::clamp(chain, 0, 5)]);
    }
    return t;
}

void GameManager::present(gameplay::Step step, bool gapsFirst) {
    // The step is applied; what it asked of the screens is theirs now.
    if (step.asks(gameplay::PopupAsk::RateUs)) {
        core::hook<IPopupRequests>().ResetRatingTime();
        ++popupsAsked_[0];
    }
    if (step.asks(gameplay::PopupAsk::Compliment)) ++popupsAsked_[1];
    if (step.asks(gameplay::PopupAsk::DoubleChance)) ++popupsAsked_[2];
    step.seconds = PlayLength(step.move, sameTimeMerges);
    lastStep_ = std::move(step);
    const gameplay::Move& move = lastStep_.move;
    if (!gapsFirst && move.cycles.empty()) {
        // Nothing to play: the board settles in this very frame.
        OnSettle();
        return;
    }
    if (frameless_ && gameMode == Gamemode::Time) {
        // Shown at once, but the sinking board rises with each merge at the moment it pops.
        const int chain = sameTimeMerges;
        playMoveNow(move);
        StartCoroutine(RiseAndSettle(move, chain));
    } else if (frameless_) {
        // Shown at once; the board rests when its animations would have ended.
        playMoveNow(move);
        StartCoroutine(SettleAfter(lastStep_.seconds));
    } else {
        StartCoroutine(PlayMove(move));
    }
}

int GameManager::mergeCycleSound() {
    // The chain climbs a scale one note a link, up to the octave.
    static const char* kChain[] = {"match_1", "match_2", "match_3", "match_4",
                                   "match_5", "match_6", "match_7", "match_8"};
    const int chain = sameTimeMerges++;
    if (flagMergeDiamond)
        AudioSystem::playEffect("Merge_Diamond");
    else
        AudioSystem::playEffect(kChain[std::min(chain, 7)]);
    flagMergeDiamond = false;
    return sameTimeMerges;
}

void GameManager::placeShifted(const std::vector<gameplay::Shift>& shifts) {
    for (const gameplay::Shift& m : shifts) {
        Block* b = blocks[m.from.col][m.from.row];
        // A block that moves several rows starts a move per row; the last one wins.
        if (b) {
            if (frameless_)
                b->setLocalPosition(GetBlockPos(m.to.col, m.to.row));
            else
                tw::LocalMove(b, GetBlockPos(m.to.col, m.to.row), 0.15f);
        }
        blocks[m.to.col][m.to.row] = b;
        blocks[m.from.col][m.from.row] = nullptr;
    }
}

void GameManager::leaveBoosterPick() {
    if (gameState_ == State::UseBoosterRemove01 || gameState_ == State::UseBoosterSwap02 ||
        gameState_ == State::UseBoosterDouble01)
        SetState(State::Playing);
}

void GameManager::playMoveNow(const gameplay::Move& move) {
    const int cycles = static_cast<int>(move.cycles.size());
    for (int k = move.gapsFirst ? -1 : 0; k < cycles; ++k) {
        if (k >= 0) {
            for (const gameplay::MergeOutcome& o : move.cycles[k].merges) {
                Block* target = blocks[o.merge.target.col][o.merge.target.row];
                showMerge(target, o);
                reportMerge(target, o);
            }
            mergeCycleSound();
        }
        placeShifted(k < 0 ? move.firstShifts : move.cycles[k].shifts);
        leaveBoosterPick();
    }
}

Task GameManager::PlayMove(gameplay::Move move) {
    // The rules have resolved the whole move; this plays it cycle by cycle. Crowns follow the
    // highest number only as the merges that raise it pop.
    struct ShownHighestHold {
        GameManager& gm;
        int generation;
        ~ShownHighestHold() {
            if (generation == gm.moveGeneration_ && gm.movesPlaying_ > 0) --gm.movesPlaying_;
        }
    } hold{*this, moveGeneration_};
    if (movesPlaying_++ == 0) shownHighest_ = move.highestBefore;
    const int cycles = static_cast<int>(move.cycles.size());
    for (int k = move.gapsFirst ? -1 : 0; k < cycles; ++k) {
        if (k >= 0) {
            const gameplay::Cycle& cycle = move.cycles[k];
            for (const gameplay::MergeOutcome& o : cycle.merges)
                StartCoroutine(PlayMergeAnim(blocks[o.merge.target.col][o.merge.target.row], o));
            const int depth = mergeCycleSound();
            // A restored board settling is no chain of the player's: no callout.
            if (!cycle.merges.empty() && gameState_ != State::None)
                if (Block* at =
                        blocks[cycle.merges[0].merge.target.col][cycle.merges[0].merge.target.row])
                    core::hook<IBoardEffects>().ShowChain(blockHolder, at->position(), depth,
                                                          cycle.merges[0].merge.number);
        }
        const std::vector<gameplay::Shift>& shifts =
            k < 0 ? move.firstShifts : move.cycles[k].shifts;
        co_await Wait{0.3f};
        placeShifted(shifts);
        co_await Wait{shifts.empty() ? kChainWaits[std::clamp(sameTimeMerges, 0, 5)] : 0.16f};
        leaveBoosterPick();
    }
    OnSettle();
}

int GameManager::collectedRiders(const gameplay::Move& move) {
    int riders = 0;
    for (const gameplay::Cycle& cycle : move.cycles)
        for (const gameplay::MergeOutcome& o : cycle.merges) {
            riders += o.merge.targetRider;
            for (int i = 0; i < o.merge.count; ++i) riders += o.merge.absorbedRider[i];
        }
    return riders;
}

void GameManager::payCollectedRiders(const gameplay::Move& move, int landed) {
    const int riders = landed + collectedRiders(move);
    if (riders == 0) return;
    // The move is settled on the board already: its saved game, which no longer holds the
    // diamond, and the wallet go in one commit, long before the diamond has flown.
    platform::settings().transaction([&] {
        GameData::IncreaseDiamond(riders);
        UpdateGameData(true);
    });
}

void GameManager::OnDiamondCollected(Block* b) {
    // Paid where the rules collected it; the game screen flies the diamond to the counter.
    core::hook<IGameScreen>().IncreaseSingleDiamond(b->diamondParent->position());
}

void GameManager::showMerge(Block* target, const gameplay::MergeOutcome& outcome) {
    using gameplay::MergeKind;
    const gameplay::MergeEvent& merge = outcome.merge;
    const int count = merge.count;
    const MergeKind kind = merge.kind;
    auto fly = [this](Block* b, bool rider) {
        if (!rider) return;
        b->FlyDiamond();
        flagMergeDiamond = true;
    };
    // The absorbed nodes leave in the order the board found them.
    auto absorb = [&](bool recolour) {
        for (int i = 0; i < count; ++i) {
            auto [c, r] = merge.absorbed[i];
            Block* b = blocks[c][r];
            if (!b) continue;
            fly(b, merge.absorbedRider[i]);
            if (!frameless_)
                core::hook<IBoardEffects>().PlayMergeStreak(blockHolder, b->position(), target,
                                                            count);
            if (recolour && !frameless_) target->OnStartMerge(target, count);
            blocks[c][r] = nullptr;
            GPoolManager::Despawn(b);
            notBlock->Hide();
        }
    };
    fly(target, merge.targetRider);
    flagShootAndNoMerge = 1;
    if (kind != MergeKind::InfWithInf) {
        absorb(true);
        if (outcome.firstInfinite) effects_->StartCoroutine(ConfettiEffect(0.1f));
        if (kind == MergeKind::NewInfinite) TrackingManager::TrackEvent("INFINITY");
        if (frameless_)
            target->SetNumber(merge.number);
        else
            target->DoAnimSetNumberWithoutActualySetNumber(merge.number);
        target->num = merge.number;
        IncreaseScore(false);
        // Without frames a Time board rises by the merges' own clock.
        if (!frameless_ || gameMode != Gamemode::Time) MoveBlocksUp();
    } else {
        IncreaseScore(false);
        absorb(false);
    }
}

Task GameManager::PlayMergeAnim(Block* target, gameplay::MergeOutcome outcome) {
    // The rules have decided everything already; this plays it, and reports it when the
    // merge pops.
    showMerge(target, outcome);
    co_await Wait{0.1f};
    tw::Scale(target, 1.2f, 0.1f);
    co_await Wait{0.1f};
    if (outcome.merge.kind == gameplay::MergeKind::InfWithInf)
        tw::Scale(target, 1.f, 0.1f).OnComplete([target] { target->AfterSwapAnim(30); });
    else
        tw::Scale(target, 1.f, 0.1f);
    reportMerge(target, outcome);
}

void GameManager::reportMerge(Block* target, const gameplay::MergeOutcome& outcome) {
    using gameplay::MergeKind;
    const gameplay::MergeEvent& merge = outcome.merge;
    const MergeKind kind = merge.kind;
    const double v = merge.value;
    if (kind == MergeKind::InfWithInf) {
        TrackingManager::TrackEvent("infXInf");
        CheckAndUpdateHighestAllBlocks();  // the absorbed block may have worn the crown
        GameData::OnHighScoreChange(play.score);
        core::hook<IDailyQuests>().OnMerge(1);
        haptic();
        return;
    }
    if (kind == MergeKind::NewInfinite) GameData::SaveBigBlock(-1);

    const bool infinite = kind == MergeKind::NewInfinite;
    int e = infinite ? Constant::MAX_INDEX + 1 : exponentOf(v);
    // A new infinite block was counted under -1 above; this is the value it came from.
    if (v >= 1024) GameData::SaveBigBlock(v);
    if (v == 1024) GameData::OnMerge1024();
    if (v == 2048) GameData::OnMerge2048();
    switch (e) {
        case 12:
            GameData::OnMatch4K();
            break;
        case 13:
            GameData::OnMatch8k();
            break;
        case 14:
            GameData::OnMatch16k();
            break;
        case 15:
            GameData::OnMatch32k();
            break;
        case 16:
            GameData::OnMatch64k();
            break;
        case 17:
            GameData::OnMatch128k();
            break;
        default:
            break;
    }
    const gameplay::HighestStep step = outcome.step;
    if (step.kind == gameplay::HighestStep::Above) {
        shownHighest_ = step.highest;
        if (outcome.praise) core::hook<IGameEventLog>().LogHighNum(v);
        if (outcome.rangeRose) SetState(infinite ? State::Remove : State::PrepareToRemove);
        if (infinite) core::hook<IDailyQuests>().OnReachNewNumber();
        CheckAndUpdateHighestAllBlocks();
    } else if (step.kind == gameplay::HighestStep::Equal) {
        if (outcome.doubleOffered) biggestBlock = target;
        target->RefreshUI();
    }
    GameData::OnHighScoreChange(play.score);
    core::hook<IDailyQuests>().OnMerge(1);
    haptic();
}

bool GameManager::IsNeedToShift() const {
    return play.board.needsShift();
}

// ---------------------------------------------------------------- next block and range

void GameManager::bringInPreview(double value, bool withDiamondChance) {
    isUpdatingPreviewBlock = true;
    auto* b = GPoolManager::Spawn<Block>(blockTemplate());
    if (!b) return;
    previewBlock = b;
    b->SetNumber(value);
    // Without frames too: no shot leaves before the block has come in.
    b->setPosition(kPreviewStart);
    tw::Move(b, kPreviewPos, kPreviewIn).SetUpdate(true).OnComplete([this, b] {
        isUpdatingPreviewBlock = false;
        b->EnableDrag();
    });
    if (!withDiamondChance) return;
    if (play.countWaitingBlock(core::hook<IGameScreen>().PiggyOfferOpen()) &&
        play.rng.value() > 0.7f)
        SpawnDiamond();
}

void GameManager::UpdatePreviewBlock() {
    bringInPreview(ShootManager::instance().nextNum, true);
}
void GameManager::UpdatePreviewBlock_2(double value) {
    bringInPreview(value, false);
}
void GameManager::UpdatePreviewBlock01() {
    bringInPreview(ShootManager::instance().currentNum, false);
}

void GameManager::RemoveBlockAfterAchievement() {
    StartCoroutine(RemoveBlockWithValue());
}

Task GameManager::RemoveBlockWithValue() {
    // The range rise is one step of the rules, decided now: the levels under the new bottom
    // go, the waiting numbers rise to it, and the gaps close and merge. The board shows it
    // after a moment.
    ShootManager& sm = ShootManager::instance();
    gameplay::Step step = play.riseRange(sm.botLimit);
    const bool removed = step.has(gameplay::EventKind::Removed);
    UpdateGameData(false);
    const double bottom = PowerOfTwo(sm.botLimit);
    const bool raisePreview = previewBlock && bottom > previewBlock->num;
    if (raisePreview) sm.currentNum = bottom;
    if (bottom > sm.nextNum) sm.nextNum = bottom;
    gameplay::Step after =
        play.settle(mergeRules(), sm, chances(), removed, gameMode == Gamemode::Classic);
    after.events.insert(after.events.begin(), step.events.begin(), step.events.end());
    co_await Wait{0.5f};

    for (const gameplay::Event& e : step.events) {
        if (e.kind != gameplay::EventKind::Removed) continue;
        Block*& b = blocks[e.at.col][e.at.row];
        if (b && frameless_)
            GPoolManager::Despawn(b);
        else if (b)
            b->DoAnimDestroy();
        b = nullptr;
    }
    if (raisePreview && previewBlock) previewBlock->SetNumberWithOutAnimation(bottom);
    SetState(State::Playing);
    if (removed) AudioSystem::playEffect("Disappear");
    present(std::move(after), removed);
}
