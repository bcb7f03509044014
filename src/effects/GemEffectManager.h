#pragma once
// Diamond flights: every diamond gain sends diamond pictures to the counter, where each
// arrival bounces the counter's icon, bursts into sparkles and chimes. A reward bursts a set
// of pictures around the middle of the screen; a diamond collected on the board flies alone.
#include <vector>

#include "core/IGemEffects.h"
#include "engine/Prefab.h"
#include "engine/ui/UINode.h"
#include "engine/ui/Widgets.h"

/// One flying diamond picture.
class GemEffect : public engine::Icon {
  public:
    explicit GemEffect(bool single = true);
    ~GemEffect() override;
    /// Single-flight pictures come from the pool; burst pictures belong to the manager.
    bool isSingle;
    engine::Vec2 originPos;
    float originRotation = 0;
    /// Pop up at the origin: scale from 0 to 1.3.
    void Init();
    /// Float gently where it popped up until it is sent (a pop-up-only burst).
    void Hover();
    /// After 0.7 s fly to `target`, chiming on the way; arrival bounces the target.
    void DoAnim(engine::UINode* target);
    /// The single flight from where the picture stands to `target`.
    void InitAndDoAnim01(engine::UINode* target, std::function<void()> arrived);
    bool flying() const { return flying_; }

  private:
    void arrive(engine::UINode* target);
    bool flying_ = false;
    char soundKey_ = 0;
};

class GemEffectManager : public engine::Canvas, public IGemEffects {
  public:
    /// Pictures in a full burst; a reduced burst has five fewer.
    static constexpr int BURST_SIZE = 15;
    /// The layer of the flights: above the game bar, below the input shield.
    static constexpr int SORTING_ORDER = 150;

    GemEffectManager();
    ~GemEffectManager() override;
    /// Build the manager into the current world and provide its flights.
    static GemEffectManager& Create(engine::World& world);

    std::vector<GemEffect*> gems;
    engine::UINode* gemParent;
    static const engine::Prefab* gemTemplate();
    static const engine::Prefab* diamondParticleTemplate();

    void DoAnimGem(engine::UINode* target, bool isLessThanNormal) override;
    void DoAnimGemStepOne(engine::UINode* target, bool isLessThanNormal) override;
    void DoAnimSingleGem(engine::Vec3 worldPosition, engine::UINode* target,
                         std::function<void()> arrived) override;
    int BurstCount(bool isLessThanNormal) override;
    int FlightsInProgress() override;
    void Sparkle(engine::Vec2 canvasPoint) override;

    /// A canvas point in the flights' layer, as an anchored position.
    engine::Vec2 toLayer(engine::Vec2 canvasPoint) const;
    /// The target's centre in the flights' layer.
    engine::Vec2 targetPoint(const engine::UINode& target) const;

    void onCreated() override;

  private:
    engine::Task C_Burst(engine::UINode* target, int count, bool send);
    std::shared_ptr<GemEffectManager> self_;
};
