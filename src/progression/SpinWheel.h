#pragma once
// The wheel of the "Spinwheel" popup: eight prize tiles on a turning face, the idle turning,
// the eased spin that stops on a given prize, the ring of lights and the landing highlight.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/ui/UINode.h"
#include "engine/ui/Widgets.h"
#include "progression/WheelArt.h"

class GameState;

enum class PrizeType : int { Gem = 0, Hammer = 1, Spanner = 2 };

/// One prize of the wheel (authored content).
struct SpinwheelData {
    PrizeType type = PrizeType::Gem;
    int quanlity = 0;   ///< what is paid
    float percent = 0;  ///< the chance that a spin lands here; the eight add up to 1
};

struct SpinWheelDatas {
    /// Entry k is the prize at wheel position k, clockwise from the top.
    std::vector<SpinwheelData> spinwheelDatas;
    static const SpinWheelDatas& Authored();
};

/// One prize tile on the wheel: its icon and quantity, laid along its sector.
class Prize : public engine::UINode {
  public:
    explicit Prize(int position);
    PrizeType type = PrizeType::Gem;
    int quanlity = 0;
    engine::Color quanlytiTextColor = engine::Color::white();
    engine::Icon* icon;
    engine::Image* tool;  ///< the hammer or spanner picture, in place of the icon
    engine::Label* quantityText;
    void Init(const SpinwheelData& data);
    void UpdatePrize();
    void HightLight() {}
    void Nomarl() {}
};

class SpinWheel : public engine::UINode {
  public:
    static constexpr int PRIZE_COUNT = 8;
    static constexpr int LIGHT_COUNT = 14;
    static constexpr float RADIUS = 390;
    static constexpr float PEG_RING = 362;
    static constexpr float PEG_RADIUS = 11;
    /// Seconds of the eased turn of a spin.
    static constexpr float SPIN_DURATION = 5;
    /// Degrees per second the wheel turns by itself once it has sped up.
    static constexpr float IDLE_SPEED = 36;
    /// How long the highlight takes to fade in or out.
    static constexpr float fadeTime = 0.15f;

    /// `screen`: the popup the wheel lives on; the wheel turns only while it is drawn.
    explicit SpinWheel(const GameState& screen);

    /// Maps the spin's time fraction to its angle fraction; the spin uses the first.
    std::vector<std::function<float(float)>> animationCurves;
    /// The turning part; its rotation is the wheel angle.
    engine::UINode* spinTransform;
    MeshImage* face;
    /// The landing sector's highlight (0 when hidden).
    MeshImage* yellowPart;
    std::vector<MeshImage*> lights;
    std::vector<Prize*> prizes;
    int anglePerItem = 360 / PRIZE_COUNT;
    /// The prize the current (or last) spin stops on.
    int itemNumber = 0;
    /// The light lit last; -1 after a reset.
    int count = -1;

    bool IsSpinning() const { return isSpinning; }
    void SetSpinning(bool s) { isSpinning = s; }
    float Speed() const { return speed; }
    void SetSpeed(float s) { speed = s; }
    /// The wheel angle in degrees, 0..360, counter-clockwise.
    float Angle() const { return angle_; }
    void SetAngle(float degrees);

    /// Turn for five seconds to stop on prize `index` (always at least a whole turn), flash
    /// the lights three times, then call `callback(index, isVIP)`.
    void SpinToIndex(int index, std::function<void(int, bool)> callback, bool isVIP);
    /// After a second, speed the idle turning up over a second, then call `callback`.
    /// Returns the sequence, for StopCoroutine.
    uint64_t IncreaseSpeed(std::function<void()> callback);
    void ResetSpinWheel();
    void TurnLightOn();
    void TurnLightOff();
    /// Light light `n` (modulo the ring) at once and let it fade.
    void UpdateLight(int n);
    /// Colour the wheel in the current skin.
    void ApplyTheme();

    void onUpdate() override;
    bool wantsUpdate() const override { return true; }

  private:
    engine::Task C_Spin(float duration, float target, std::function<void(int, bool)> callback,
                        bool isVIP);
    engine::Task C_IncreaseSpeed(std::function<void()> callback);
    void fadeHighlight(float to);

    const GameState& screen_;
    MeshImage* rim_;
    MeshImage* pegs_;
    MeshImage* hub_;
    engine::Icon* hubStar_;
    std::vector<MeshImage*> bulbs_;
    bool isSpinning = false;
    float speed = 0;
    float angle_ = 0;
};
