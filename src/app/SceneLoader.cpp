#include "app/SceneLoader.h"

#include <regex>

#include "analytics/RemoteConfigManager.h"
#include "app/LoadingMerge.h"
#include "core/Hook.h"
#include "core/IConsent.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/ui/UINode.h"
#include "engine/ui/Widgets.h"
#include "framework/GameConfig.h"
#include "platform/Http.h"
#include "screens/OutsideLinks.h"
#include "screens/PopupLook.h"
#include "screens/StateRateUs.h"
#include "skins/SkinArt.h"
#include "skins/SkinManager.h"

namespace app {

using namespace engine;

// ---------------------------------------------------------------- StartupGate

bool StartupGate::Step(float dt, bool consentPending, bool remoteFinished, bool shouldForceUpdate) {
    // The later phases are not changed here, so a gate answers true once at most and the version
    // check starts only once.
    if (phase_ != Phase::Consent && phase_ != Phase::RemoteConfig) return false;
    // Time also counts while consent is pending. If the player takes 10 seconds over it, the next
    // step is already past kLatest and opens the gate even with the remote configuration
    // unfinished.
    timer_ += dt;
    if (consentPending) {
        phase_ = Phase::Consent;
        return false;
    }
    phase_ = Phase::RemoteConfig;
    // A configuration that finishes after 1 second still waits until the timer passes 2; an
    // unfinished one opens the gate once the timer passes 4, with no version check.
    if (timer_ > kEarliest && remoteFinished) {
        if (shouldForceUpdate) {
            phase_ = Phase::VersionCheck;
            return true;
        }
        phase_ = Phase::Open;
    } else if (timer_ > kLatest) {
        phase_ = Phase::Open;
    }
    return false;
}

// An answer outside VersionCheck changes nothing. Both outcomes are final, since neither Step nor
// this method leaves Open or UpdatePanel.
void StartupGate::VersionChecked(bool updateNeeded) {
    if (phase_ != Phase::VersionCheck) return;
    phase_ = updateNeeded ? Phase::UpdatePanel : Phase::Open;
}

float StartupGate::progress() const {
    switch (phase_) {
        case Phase::Open:
        case Phase::UpdatePanel:
            return 1.f;
        case Phase::VersionCheck:
            return 0.9f;
        default:
            // Waiting fills at most 0.9 of the bar: 2 seconds give 2 / 4 * 0.9 = 0.45. The rest
            // appears when the gate opens.
            return std::min(0.9f, timer_ / kLatest * 0.9f);
    }
}

const char* StartupGate::Name(Phase phase) {
    switch (phase) {
        case Phase::Consent:
            return "consent";
        case Phase::RemoteConfig:
            return "remoteConfig";
        case Phase::VersionCheck:
            return "versionCheck";
        case Phase::Open:
            return "open";
        case Phase::UpdatePanel:
            return "updatePanel";
    }
    return "";
}

// The first three-part match that differs from running answers true. The two-part pattern is tried
// only if there was no three-part match at all, so a page whose three-part matches all equal
// running answers false.
bool StoreOffersOtherVersion(const std::string& page, const std::string& running) {
    try {
        static const std::regex three(R"(htlgb">([0-9]\.[0-9]\.[0-9])</s)");
        static const std::regex two(R"(htlgb">([0-9]\.[0-9])</s)");
        auto scan = [&](const std::regex& re, bool& any) {
            for (auto it = std::sregex_iterator(page.begin(), page.end(), re);
                 it != std::sregex_iterator(); ++it) {
                any = true;
                // For a marker holding 1.2.3 the match is 15 characters long, so the call below is
                // substr(7, 5) and yields 1.2.3.
                const std::string m = it->str();
                // The version between the fixed 7 characters before and 3 after.
                if (m.substr(7, m.size() - 10) != running) return true;
            }
            return false;
        };
        bool any = false;
        if (scan(three, any)) return true;
        if (any) return false;
        return scan(two, any);
    } catch (const std::exception&) {
        return false;  // an error while matching counts as up to date
    }
}

// ---------------------------------------------------------------- SceneLoader

namespace {
// Kept in the world's services, so the current loader belongs to a world and is not a global.
struct LoaderSlot {
    SceneLoader* loader = nullptr;
};
SceneLoader*& currentLoader() {
    return World::require().services.get<LoaderSlot>().loader;
}
}  // namespace

SceneLoader::SceneLoader(std::function<void()> activate,
                         std::shared_ptr<platform::IHttpClient> http)
    : Node("SceneLoader"), activate_(std::move(activate)), http_(std::move(http)) {
    currentLoader() = this;
}

SceneLoader::~SceneLoader() {
    // currentLoader() requires a world, hence the first test. The comparison keeps this loader
    // from clearing the slot after another one has taken it.
    if (World::current() && currentLoader() == this) currentLoader() = nullptr;
}

SceneLoader* SceneLoader::current() {
    if (!World::current()) return nullptr;
    return currentLoader();
}

void SceneLoader::onStart() {
    const PopupPalette p = PopupPalette::Current();
    Canvas& canvas = World::require().canvas();
    panel_ = canvas.add<Image>("Loading");
    panel_->stretch();
    panel_->color = p.panel;
    // Big faint blocks round the edges, tilted, as if the board spilled over.
    struct Faint {
        Vec2 at;
        float size, tilt;
        int index;
    };
    static constexpr Faint kFaint[] = {
        {{-430, 820}, 260, -14, 3}, {{380, 760}, 200, 10, 6},  {{40, 900}, 150, 6, 1},
        {{-400, -760}, 220, 12, 8}, {{420, -830}, 280, -8, 5}, {{90, -620}, 130, -4, 2},
    };
    for (const Faint& f : kFaint) {
        auto* b = panel_->add<Image>("Faint", SkinManager::instance().GetBlockColor(f.index));
        b->place({0.5f, 0.5f}, f.at, {f.size, f.size});
        b->mesh = skinart::BlockBody();
        b->preserveAspect = false;
        b->raycastTarget = false;
        b->color.a = 0.16f;
        b->setLocalRotation(f.tilt);
    }
    logo_ = popup_look::AddLabel(*panel_, "Logo", "ZORBLY", 170);
    logo_->place({0.5f, 0.5f}, {0, 330}, {900, 200});
    logo_->color = p.title;
    show_ = panel_->add<LoadingMerge>();
    show_->place({0.5f, 0.5f}, {0, 30}, {520, 220});
    bar_ = panel_->add<Image>("Progress");
    bar_->place({0.5f, 0.5f}, {0, -200}, {640, 36});
    bar_->cornerRadius = 18;
    bar_->color = p.title.withAlpha(0.15f);
    fill_ = bar_->add<Image>("Fill");
    fill_->place({0, 0.5f}, {0, 0}, {0, 36});
    fill_->cornerRadius = 18;
    fill_->color = p.primary;
    // One tip a start-up, chosen by the world's seed so a seeded run shows the same one.
    const auto& tips = Tips();
    tip_ = popup_look::AddLabel(*panel_, "Tip", tips[World::require().seed % tips.size()], 42);
    tip_->place({0.5f, 0.5f}, {0, -300}, {940, 70});
    tip_->color = p.text;
    auto* version = popup_look::AddLabel(*panel_, "Version", "v" ZORBLY_VERSION, 32);
    version->place({0.5f, 0}, {0, 70}, {400, 50});
    version->color = p.subtext;

    forceUpdatePanel_ = panel_->add<Image>("ForceUpdate");
    forceUpdatePanel_->place({0.5f, 0.5f}, {0, -140}, {900, 660});
    forceUpdatePanel_->cornerRadius = popup_look::CARD_RADIUS;
    forceUpdatePanel_->color = p.panelEdge;
    auto* title =
        popup_look::AddLabel(*forceUpdatePanel_, "Title", kUpdateTitle, popup_look::TITLE_PX);
    title->place({0.5f, 1}, {0, -90}, {820, 100});
    title->color = p.title;
    content_ = popup_look::AddLabel(*forceUpdatePanel_, "Content", kUpdateText, 44);
    content_->place({0.5f, 1}, {0, -250}, {820, 200});
    content_->color = p.text;
    update_ = popup_look::AddButton(*forceUpdatePanel_, "OnUpdateClicked",
                                    PopupButton::Style::Primary, "UPDATE", 0, {520, 140});
    update_->place({0.5f, 0}, {0, 90}, {520, 140});
    update_->ApplyTheme(p);
    update_->addListener([this] { OnUpdateClicked(); });
    forceUpdatePanel_->setActive(false);
}

void SceneLoader::onUpdate() {
    const float dt = World::require().time.unscaledDeltaTime;
    const auto& rc = RemoteConfigManager::instance();
    // CheckForceUpdate can settle the gate at once, and the phase test below then opens the game
    // in the same frame.
    if (gate_.Step(dt, core::hook<IConsent>().WaitForConsent(), rc.isFinish, rc.ShouldForceUpdate))
        CheckForceUpdate();
    if (fill_) fill_->sizeDelta = {640 * gate_.progress(), 36};
    if (gate_.phase() == StartupGate::Phase::Open) UpToDate();
}

const std::vector<std::string>& SceneLoader::Tips() {
    // Short enough for one line at the tip's size.
    static const std::vector<std::string> tips = {
        "Tip: equal neighbours merge into one",  "Tip: one shot can merge three blocks",
        "Tip: merges chain - plan the next one", "Tip: the hammer smashes any block",
        "Tip: the spanner swaps two blocks",     "Tip: big numbers raise the next blocks",
    };
    return tips;
}

const std::string& SceneLoader::tip() const {
    static const std::string none;
    return tip_ ? tip_->text : none;
}

void SceneLoader::UpToDate() {
    if (activated_) return;
    activated_ = true;
    if (activate_) activate_();
    if (panel_) panel_->destroy();
    panel_ = nullptr;
    destroy();
}

void SceneLoader::ForceUpdate() {
    if (forceUpdatePanel_) forceUpdatePanel_->setActive(true);
    // The wordmark moves up so the panel below it has the middle of the screen.
    if (logo_) logo_->anchoredPosition = {0, 420};
    for (UINode* n : std::initializer_list<UINode*>{bar_, show_, tip_})
        if (n) n->setActive(false);
}

void SceneLoader::OnUpdateClicked() {
    outside_links::Open(RatingCotroller::StoreAddress());
}

void SceneLoader::CheckForceUpdate() {
    // The page's address is a setting of the product; without one nothing can be checked.
    const std::string page = GameConfig::current().text("store.versionCheck");
    if (page.empty() || !http_) {
        gate_.VersionChecked(false);
        return;
    }
    worker_ = std::make_unique<platform::HttpWorker>(http_);
    platform::HttpRequest req;
    req.url = page;
    // Step does nothing during VersionCheck, so kLatest no longer ends the wait; the gate moves on
    // only when this request is answered.
    req.timeoutMillis = 10000;
    req.maxResponseBytes = 4 << 20;
    // The reply may come after the loader is gone. alive_ is released with the loader, so the weak
    // pointer expires and the callback returns before touching any member.
    std::weak_ptr<bool> alive = alive_;
    worker_->send(std::move(req), World::require().mainQueue,
                  [this, alive](platform::HttpResponse r) {
                      if (alive.expired()) return;
                      // A failed download reads as an empty page: no match, the game starts.
                      const std::string body = r.ok() ? r.body : std::string();
                      const bool update = StoreOffersOtherVersion(body, ZORBLY_VERSION);
                      gate_.VersionChecked(update);
                      if (update) ForceUpdate();
                  });
}

}  // namespace app
