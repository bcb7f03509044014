#pragma once
// The gameplay controller of the game scene: the grid, the waiting and flying blocks, the
// score, the highest number, the play state, shooting and merge resolution.
#include <deque>
#include <utility>
#include <vector>

#include "engine/Node.h"
#include "engine/Prefab.h"
#include "framework/MonoSingleton.h"
#include "gameplay/Constant.h"

class Block;
class NotBlock;
class VerticalLine;
namespace engine {
class SpriteRenderer;
}

class GameManager : public engine::Node, public MonoSingleton<GameManager> {
public:
    GameManager();
    ~GameManager() override;
    void onCreated() override;
    void onStart() override;

    // --- grid ---
    Block* blocks[Constant::MAX_COLLUMN][Constant::MAX_ROW] = {};
    engine::Node* blockHolder = nullptr;
    Block* previewBlock = nullptr;
    Block* shootingBlock = nullptr;
    NotBlock* notBlock = nullptr;
    VerticalLine* verticalLines[Constant::MAX_COLLUMN] = {};
    engine::SpriteRenderer* topLimitLine = nullptr;
    static const engine::Prefab* blockTemplate();

    // --- play ---
    double score = 0;
    double currentDisplayScore = 0;
    double highestNum = 2;
    Block* biggestBlock = nullptr;
    bool canShowAdbreak = false;
    bool hasInf = false;
    bool hasDiamondOnboard = false;
    int diamondSpawnCounter = 0;
    int currentPointerOn = -1;
    bool isDoingAnimShoot = false;
    bool isUpdatingPreviewBlock = false;
    int flagShootAndNoMerge = -1;
    bool isPause = false;
    bool isBoosterOverlayOpen = false;
    Gamemode gameMode = Gamemode::Classic;

    // merge resolution
    std::deque<Block*> blocksNeedCheckNext;
    std::deque<Block*> blocksNeedCheck;
    std::vector<Block*> blocksToMerge;
    int sameTimeMerges = 0;
    bool flagMergeDiamond = false;

    // requests served after a move
    bool isPrepareToShowRating = false;
    bool isPrepareToShowCompliment = false;
    bool isPrepareToShowDoubleCoinChance = false;
    bool isPrepareToShowAdBreak = false;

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
    void UpdateTheme();
    void InitBackground();

    // --- aiming and shooting ---
    void OnPointerDown();
    void OnPointerDrag();
    void OnPointerUp();
    int GetColByTouchPos() const;
    int GetHighestRowToShoot(int col) const;
    bool CheckShoot(int col, int row) const;
    void Shoot(int col, int row);
    void OnpanelExit(bool isShoot);
    void OnCancelShoot();

    // --- merging ---
    void CheckConditionAndEnqueueBlock(Block* b);
    /// One merge cycle; answers whether its last merge check merged.
    bool Merge();
    std::vector<std::pair<int, int>> SameNumOfBlock(Block* b) const;
    bool CheckSameNumberAndMerge(Block* b);
    bool IsNeedToShift() const;
    engine::Task PlayMergeAnim(Block* target, std::vector<std::pair<int, int>> cells);
    engine::Task CheckAndShiftBlock(std::function<void()> callback);
    void OnDiamondCollected(Block* b);

    // --- next block and range ---
    void UpdatePreviewBlock();
    void UpdatePreviewBlock_2(double value);
    void UpdatePreviewBlock01();
    void RemoveBlockAfterAchievement();
    engine::Task RemoveBlockWithValue();
    bool RemoveAllBlocksWithValue(double value);
    void SpawnDiamond();

    // --- hooks into the game's lifecycle, grown by later features ---
    void ResetGame();
    void StartNewGame();
    void IncreaseScore(bool immediately);
    void MoveBlocksUp();
    void MoveBlocksUpALittle();
    void PrepareToShowCompliment();
    void PrepareToShowDoubleCoinChance();
    void UpdateGameData(bool force);
    /// The board has settled after a move.
    void OnSettle();

    /// A shot or its resolution is under way, or the preview is still moving.
    bool IsBusy() const;

private:
    void bringInPreview(double value, bool withDiamondChance);
    void aim(bool isDrag);
    void placeInGrid(Block* b, int col, int row);
    State gameState_ = State::None;
};
