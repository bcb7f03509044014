#pragma once
// The gameplay controller of the game scene: the waiting and flying blocks, the play state,
// shooting and merge resolution. The rules and the per-game counts live in `play`; the block
// nodes in `blocks` show its board, cell for cell.
#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/Constant.h"
#include "engine/Node.h"
#include "engine/Prefab.h"
#include "framework/MonoSingleton.h"
#include "gameplay/PlayModel.h"
#include "gameplay/ReplayRecorder.h"

class Block;
class NotBlock;
class TutorialAnim;
class TutorialHint;
class AlertSignController;
class VerticalLine;
class Launcher;
namespace engine {
struct Camera;
class SpriteRenderer;
class TextRenderer;
}  // namespace engine

class GameManager : public engine::Node, public MonoSingleton<GameManager> {
  public:
    GameManager();
    ~GameManager() override;
    void onCreated() override;
    void onStart() override;

    /// The game's rules as plain data. Screens read it and change it only through its
    /// operations.
    gameplay::PlayModel play;
    /// The replay of the game in progress: each operation below that a player calls tells it.
    gameplay::ReplayRecorder replay;
    /// Tell the replay about an action now: `kind`, the column and row it took (-1: none),
    /// a second block's, or the mode it switched to.
    void RecordAction(const char* kind, int col = -1, int row = -1, int col2 = -1, int row2 = -1,
                      const char* to = nullptr);
    /// The game begins from a bigger block, `number`, that the player chose.
    void RecordStartFrom(double number);

    // --- grid ---
    /// The node of each occupied cell of `board`, and nothing else.
    Block* blocks[Constant::MAX_COLLUMN][Constant::MAX_ROW] = {};
    engine::Node* blockHolder = nullptr;
    Block* previewBlock = nullptr;
    Block* shootingBlock = nullptr;
    NotBlock* notBlock = nullptr;
    VerticalLine* verticalLines[Constant::MAX_COLLUMN] = {};
    engine::SpriteRenderer* topLimitLine = nullptr;
    Launcher* launcher = nullptr;
    static const engine::Prefab* blockTemplate();

    // --- play ---
    double currentDisplayScore = 0;
    Block* biggestBlock = nullptr;
    int currentPointerOn = -1;
    bool isDoingAnimShoot = false;
    bool isUpdatingPreviewBlock = false;
    int flagShootAndNoMerge = -1;
    bool isPause = false;
    bool isBoosterOverlayOpen = false;
    Gamemode gameMode = Gamemode::Classic;
    bool isMovingUp = false;
    AlertSignController* alertSignController = nullptr;
    bool waitToBeatHighScore = false;
    float gameDuration = 0;
    bool isStarted = false;
    bool RestartWithCustomData = false;
    nlohmann::ordered_json currentGameData;
    /// Idle detection: the screen manager holds ad breaks back while the player rests.
    struct LongRestHandler {
        bool isLongRest = false;
        float timeFromLongRest = 0;
        float lastTimeMerge = 0;
        bool justTouched = false;
        bool IsLongRest() const { return isLongRest; }
        void Update(float dt);
        void OnMerge() {
            justTouched = true;
            lastTimeMerge = 0;
        }
        void Reset() { *this = LongRestHandler{}; }
        void OnResume() {
            justTouched = false;
            timeFromLongRest = lastTimeMerge = 0;
            isLongRest = true;
        }
    } longRestHandler;

    // merge resolution
    int sameTimeMerges = 0;
    bool flagMergeDiamond = false;

    State GameState() const { return gameState_; }
    void SetState(State s);

    // --- board queries ---
    static engine::Vec3 GetBlockPos(int col, int row);
    static float GetBlockX(int col);
    static float GetBlockY(int row);
    std::pair<float, float> GetCoorByBlock(const Block* b) const;
    bool IsBlockOnBoard() const;
    int BlocksOnBoard() const;
    Block* GetFirstHighestBlockOnBoard() const;
    void CheckAndUpdateHighestAllBlocks();
    /// Put a new block in a cell, replacing what was there, and queue it for checking; a
    /// diamond block when `isCoin`. Answers its node.
    Block* SetCell(int col, int row, double num, bool isCoin);
    /// Draw a cell's block: a new node in it, replacing the one there; the board is untouched.
    Block* showCell(int col, int row, double num, bool isCoin);
    /// Empty a cell; its node goes back to the pool.
    void ClearCell(int col, int row);
    void UpdateTheme();
    void InitBackground();

    // --- aiming and shooting ---
    void OnPointerDown();
    void OnPointerDrag();
    void OnPointerUp();
    /// What a tap does while the board waits for the first one: the game screen plays its
    /// prompt away and starts play.
    void TapToPlay();
    int GetColByTouchPos() const;
    int GetHighestRowToShoot(int col) const;
    bool CheckShoot(int col, int row) const;
    void Shoot(int col, int row);
    /// The popups the rules asked for in this world, by kind (rating, compliment, double
    /// chance, ad break): each step that asks for one counts once.
    const std::array<int, 4>& PopupsAsked() const { return popupsAsked_; }
    /// Shots fired in this world, so a caller can tell that a release fired one.
    int ShotsFired() const { return shotsFired_; }
    void OnpanelExit(bool isShoot);
    void OnCancelShoot();

    // --- merging ---
    void CheckConditionAndEnqueueBlock(Block* b);
    /// Resolve the queued checks into a move and play it; answers whether its first cycle
    /// merged anything.
    bool Merge();
    std::vector<std::pair<int, int>> SameNumOfBlock(const Block* b) const;
    bool IsNeedToShift() const;
    engine::Task PlayMergeAnim(Block* target, gameplay::MergeOutcome outcome);
    /// The board's time to play `move`, in game seconds, when `chainBefore` merge cycles of
    /// this chain have played already.
    static float PlayLength(const gameplay::Move& move, int chainBefore);
    /// The last step the rules made and the board applied.
    const gameplay::Step& LastStep() const { return lastStep_; }
    /// Without frames (the simulator): every step is applied and shown at once; the shot
    /// lands and the board rests when their animations would have ended.
    void SetFrameless(bool on) { frameless_ = on; }
    bool Frameless() const { return frameless_; }
    /// The Time board sinks on no fixed step once `play.sinkSteps` reaches this; -1: no limit.
    int sinkLimit = -1;
    /// The board's row offset as the rules hold it, drawn there at once.
    void PlaceBoardAt(float rowOffset) {
        play.rowOffset = rowOffset;
        showRowOffset(0);
    }
    /// Close the gaps a removal left, then resolve and play the merges that follow.
    void CloseGapsAndMerge();
    /// Play a move the rules resolved.
    engine::Task PlayMove(gameplay::Move move);
    void OnDiamondCollected(Block* b);

    // --- next block and range ---
    void UpdatePreviewBlock();
    void UpdatePreviewBlock_2(double value);
    void UpdatePreviewBlock01();
    void RemoveBlockAfterAchievement();
    engine::Task RemoveBlockWithValue();
    /// Put a riding diamond on the waiting block; false while one is on the board already or
    /// the piggy-bank offer is open.
    bool SpawnDiamond();

    // --- board advance and game over ---
    void MoveBlocksDown();
    void MoveBlocksUp();
    void MoveBlocksUpALittle();
    /// Draw the board at the rules' sink, moving there over `seconds` (at once for 0).
    void showRowOffset(float seconds);
    bool CheckAlert() const;
    bool CheckEndGame() const;
    void Die();
    /// The revive once paid for: `paidWith` ("video", "diamonds") goes into the replay.
    void Continue(const char* paidWith = nullptr);
    /// Play a continue's step: the board rises, the cleared blocks go, the rest settles.
    engine::Task ContinueCorutine(gameplay::Step step);
    engine::Task PrepareToEndAnim();

    // --- play states and lifecycle ---
    void ResetGame(double score = 0);
    void Restart(double highestNum, double score);
    /// A fresh game in play at once (tools and benchmarks).
    void StartNewGame();
    void SetMode(Gamemode mode);
    void SwitchMode();
    void ChangeLeaderBoardOnEnd();
    void OnPause();
    static bool IsTutorialFinished();
    double Score() const { return play.score; }
    double HighestNum() const { return play.highestNum; }
    /// The highest number as the board shows it (crowns and stars): the rules' number, held
    /// back while the merges that raised it have not popped yet.
    double ShownHighest() const { return movesPlaying_ > 0 ? shownHighest_ : play.highestNum; }
    bool IsStarted() const { return isStarted; }
    int ReviveCount() const { return play.reviveCount; }
    bool HasInf() const { return play.hasInf; }
    int DiamondSpawnCounter() const { return play.diamondSpawnCounter; }
    void IncreaseScore(bool isRestore);
    void UpdateScoreText(bool isRestore, bool isFinishIncresea);
    void UpdateFlagWaitToBeatHighScore();
    void onUpdate() override;
    /// Where the board is drawn: above `reservedBottom` canvas pixels at the bottom.
    static void FitBoard(engine::Camera& camera, float reservedBottom);
    void onFixedUpdate() override;
    /// The splash ad has ended: the game runs again unless a popup is open.
    void AfterShowSplashAd();
    void onApplicationPause(bool paused) override;

    // --- saved game ---
    void UpdateGameData(bool force);
    void SaveGameData();
    void ClearGameData();
    engine::Task RestoreGame();
    void RestoreBlock(int col, int row, double num, bool isCoin);
    double GetHighNumberMax() const;
    /// The stored game of the current mode; an empty object when there is none (or it is
    /// damaged, which is logged).
    static nlohmann::ordered_json readSavedGame(bool quiet = false);

    // --- settle step and popups after a move ---
    void OnSettle();
    void PrepareToShowAdBreak();
    void ResetPrepareToShow();
    void ShowComplimentPopup();
    void PrepareOnReturnToGame(bool isFromRateUs);
    /// The double-chance reward: the highest block doubles, the range may rise, and the
    /// compliment follows.
    void DoubleHighestBlock();

    /// A shot or its resolution is under way, or the preview is still moving.
    bool IsBusy() const;

    // --- boosters ---
    /// The price of the next hammer or spanner after `uses` paid uses in this game.
    static int HammerPrice(int uses);
    static int SpannerPrice(int uses);
    /// The booster modes: "" when the mode opened or closed, "Please try later" when refused.
    std::string UseBoosterRemove();
    std::string UseBoosterSwap();
    /// The block-picking double mode, for a control: free, and without a cover.
    void UseBoosterDouble();
    /// Leave the hammer or spanner mode (the cover's close button).
    void CancelBooster();
    /// The pickers, with the column the pointer was released over.
    void CheckRowForRemoveBlockBooster(int col);
    void ChooseFirstBlockToSwap(int col);
    void ChooseSecondBlockToSwap(int col);
    void ChooseBlockToDouble(int col);
    void RemoveBlock(Block* b);
    void DoubleBlock(Block* b);
    void SwapBlock();
    /// Both booster buttons show their free uses or prices again (free uses were granted).
    void UpdateBoosterQuantity();
    Block* swapBlock01 = nullptr;
    Block* swapBlock02 = nullptr;

    // --- tutorial ---
    TutorialAnim* tutorialAnim = nullptr;
    TutorialHint* tutorialHint = nullptr;
    std::vector<engine::SpriteRenderer*> stars;
    engine::TextRenderer* goodJobText = nullptr;
    engine::TextRenderer* underGoodJobText = nullptr;
    static const engine::Prefab* tutorialTemplate();
    void SetUpTutorial();
    /// The column a tutorial state accepts, or -1 outside the tutorial.
    static int TutorialColumn(State s);

  private:
    /// The block of `col` under the pointer, from row 0 down; null when there is none.
    Block* pickBlock(int col) const;
    void unchooseSwapBlocks();
    void closeBoosterCover(bool hammer);
    /// Charge a finished use: a free one first, else diamonds at the game's price.
    void payBooster(bool hammer);
    engine::Task C_RemoveBlock(Block* b);
    engine::Task C_SwapBlock();
    void bringInPreview(double value, bool withDiamondChance);
    void buildPraise();
    void removePraise();
    engine::Task C_Praise();
    void aim(bool isDrag);
    void beginGame();
    /// A game begins from `startHighest` and `startScore`: its replay starts.
    void beginReplay(double startHighest, double startScore, bool restored);
    engine::Task IncreaseScoreSeq(bool isRestore);
    engine::Task BestScoreAnim(bool isRestore);
    engine::Task ConfettiEffect(float firstWait);
    /// Open a popup; a popup the game does not have yet is reported to the fallback hook.
    bool openPopup(const std::string& name);
    engine::Node* effects_ = nullptr;  ///< runs the score and confetti sequences
    std::shared_ptr<class IPlayControl> playControl_;
    std::string savedText_;  ///< the text last written by UpdateGameData
    std::string savedScratch_;
    State gameState_ = State::None;
    static gameplay::MergeRules mergeRules();
    /// What the screens and the ad network allow, asked only when a step needs it.
    static gameplay::Chances chances();
    bool resolveAndPlay(bool gapsFirst);
    /// Pay the riding diamonds a resolved move collected (and `landed` more the shot collected
    /// as it landed), with the saved game after it.
    void payCollectedRiders(const gameplay::Move& move, int landed = 0);
    /// The riding diamonds the merges of `move` collected.
    static int collectedRiders(const gameplay::Move& move);
    /// The flight has ended: the rules take the shot and the board plays their step.
    void landShot(Block* shot, int col, int row);
    /// Show a step the rules made: at once without frames, else as a sequence.
    void present(gameplay::Step step, bool gapsFirst);
    void playMoveNow(const gameplay::Move& move);
    engine::Task LandAfter(Block* shot, int col, int row, float flight);
    engine::Task SettleAfter(float seconds);
    /// Without frames in Time mode: the rises of a move shown at once, each at its merge's
    /// moment, then the settle.
    engine::Task RiseAndSettle(gameplay::Move move, int chain);
    void showMerge(Block* target, const gameplay::MergeOutcome& outcome);
    /// What a merge reports once it has popped: records, quests, the crowns, the state.
    void reportMerge(Block* target, const gameplay::MergeOutcome& outcome);
    /// The cycle's merge sound; answers the chain depth it played (1 for the first cycle).
    int mergeCycleSound();
    void placeShifted(const std::vector<gameplay::Shift>& shifts);
    void leaveBoosterPick();
    bool frameless_ = false;
    int shotsFired_ = 0;
    std::array<int, 4> popupsAsked_{};
    gameplay::Step lastStep_;
    int movesPlaying_ = 0;    ///< moves resolved and still being played
    int moveGeneration_ = 0;  ///< a new game forgets the moves of the last one
    double shownHighest_ = 0;
};
