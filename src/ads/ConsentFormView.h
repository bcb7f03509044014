#pragma once
// The local consent service's form in the window, in the popup look: what personalised
// advertising means, and the two answers.
#include <functional>
#include <memory>

#include "engine/ui/UINode.h"
#include "services/LocalConsentService.h"

class PopupButton;

namespace engine {
class Image;
class Label;
class World;
}  // namespace engine

namespace AFramework::Ads {

class ConsentFormView : public engine::Canvas, public services::IConsentFormPresenter {
  public:
    static constexpr int SORTING_ORDER = 3100;  ///< over everything, house ads included

    explicit ConsentFormView(services::LocalConsentService& service);
    ~ConsentFormView() override;
    /// Draw the local consent service's form in `world`'s window.
    static void Install(engine::World& world);

    void ShowConsentForm(std::function<void(bool personalised)> answer) override;
    void HideConsentForm() override;

  private:
    void answer(bool personalised);

    /// The service may go before the view does, when the world is taken down.
    std::weak_ptr<services::LocalConsentService> service_;
    std::function<void(bool)> answer_;
    engine::Image* backdrop_;
    engine::Image* card_;
    engine::Label* title_;
    engine::Label* text_;
    PopupButton* accept_;
    PopupButton* decline_;
};

}  // namespace AFramework::Ads
