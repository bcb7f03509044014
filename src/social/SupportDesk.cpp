#include "social/SupportDesk.h"

#include <SDL.h>

#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/Hook.h"
#include "core/IGameEventLog.h"
#include "engine/Log.h"
#include "engine/ui/IconFont.h"
#include "framework/ExtensionMethods.h"
#include "framework/GameConfig.h"
#include "platform/UrlOpener.h"
#include "screens/StateEnd.h"
#include "screens/StateManager.h"
#include "social/ShareCard.h"

using namespace engine;
using popup_look::AddButton;
using popup_look::AddLabel;

namespace social {

std::vector<Faq> ParseFaqs(const std::string& json) {
    std::vector<Faq> out;
    auto doc = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (!doc.is_object()) return out;
    auto it = doc.find("faqs");
    if (it == doc.end() || !it->is_array()) return out;
    for (const auto& e : *it) {
        if (!e.is_object()) continue;
        auto q = e.find("question"), a = e.find("answer");
        if (q == e.end() || a == e.end() || !q->is_string() || !a->is_string()) continue;
        if (q->get<std::string>().empty()) continue;
        out.emplace_back(q->get<std::string>(), a->get<std::string>());
    }
    return out;
}

std::vector<Faq> LoadShippedFaqs() {
    std::ifstream in(ZORBLY_FAQ_FILE);
    std::stringstream text;
    text << in.rdbuf();
    auto faqs = ParseFaqs(text.str());
    if (faqs.empty()) logLine("Support: the questions and answers could not be read");
    return faqs;
}

std::string UrlEscape(const std::string& text) {
    return ExtensionMethods::UrlEscape(text);
}

std::string PolicyAddress(const std::string& page) {
    std::string out;
    for (char c : page) {
        if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    return out;
}

std::string PolicyMailAddress() {
    std::string body = "\n\n\n\n\n";
    body += "App name: Zorbly\n";
    body += "Version: " + std::string(ZORBLY_VERSION) + "\n";
    body += "Language: English\n";
    body += std::string("Model: Desktop ") + SDL_GetPlatform();
    return "mailto:" + GameConfig::current().text("policy.supportMail") +
           "?subject=" + UrlEscape("Zorbly - Privacy Policy Question") + "&body=" + UrlEscape(body);
}

void SupportDesk::ShowFaqs() {
    // The help centre takes the player out of play for a while.
    core::hook<IGameEventLog>().sessionFlag = false;
    if (StateManager* sm = StateManager::instance()) sm->LoadPopup(StateHelpCenter::kName);
}

void SupportDesk::OpenMailDraft() {
    core::hook<IGameEventLog>().sessionFlag = false;
    platform::openUrl(StateEnd::MailAddress());
}

void SupportDesk::ShowPolicy() {
    const std::string page = GameConfig::current().text("policy.page");
    if (page.empty()) return;
    core::hook<IGameEventLog>().sessionFlag = false;
    platform::openUrl(PolicyAddress(page));
}

namespace {
// Labels do not wrap: break the text at spaces into lines of about `width` characters.
std::string Wrap(const std::string& text, size_t width) {
    std::string out, line, word;
    std::istringstream words(text);
    while (words >> word) {
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line;
}
}  // namespace

StateHelpCenter::StateHelpCenter(std::vector<Faq> faqs)
    : PopupBase(kName, "HELP", {940, 1500}), faqs_(std::move(faqs)) {
    list_ = content->add<ScrollView>("Faqs");
    list_->stretch(20, 20, 330, 20);
    list_->cornerRadius = 30;
    float y = -20;
    for (size_t i = 0; i < faqs_.size(); ++i) {
        auto* q =
            AddLabel(*list_->content(), "Question" + std::to_string(i + 1), faqs_[i].first, 44);
        q->align = TextAlign::Left;
        q->place({0.5f, 1}, {0, y - 35}, {820, 70});
        auto* a = AddLabel(*list_->content(), "Answer" + std::to_string(i + 1),
                           Wrap(faqs_[i].second, 42), 34);
        a->align = TextAlign::Left;
        a->place({0.5f, 1}, {0, y - 120}, {820, 100});
        questions_.push_back(q);
        answers_.push_back(a);
        y -= 200;
    }
    list_->content()->sizeDelta = {0, -y + 20};
    contact_ = AddButton(*content, "OnContactClicked", PopupButton::Style::Primary, "CONTACT US",
                         icons::Email, {600, 120});
    contact_->place({0.5f, 0}, {0, 190}, {600, 120});
    contact_->addListener([this] { OnContactClicked(); });
    policy_ = AddButton(*content, "OnPolicyClicked", PopupButton::Style::Secondary,
                        "PRIVACY POLICY", 0, {600, 110});
    policy_->place({0.5f, 0}, {0, 50}, {600, 110});
    policy_->addListener([this] { OnPolicyClicked(); });
    UpdateTheme();
}

void StateHelpCenter::UpdateTheme() {
    PopupBase::UpdateTheme();
    if (!policy_) return;
    const PopupPalette p = PopupPalette::Current();
    list_->color = p.title.withAlpha(0.05f);
    for (Label* l : questions_) l->color = p.title;
    for (Label* l : answers_) l->color = p.text;
    contact_->ApplyTheme(p);
    policy_->ApplyTheme(p);
}

void StateHelpCenter::OnContactClicked() {
    core::hook<ISupportDesk>().OpenMailDraft();
}

void StateHelpCenter::OnPolicyClicked() {
    SupportDesk::ShowPolicy();
}

void InstallShare() {
    core::provide<IShare>(std::make_shared<ShareService>());
}

void InstallSupportDesk() {
    core::provide<ISupportDesk>(std::make_shared<SupportDesk>());
    if (StateManager* sm = StateManager::instance())
        sm->AddPopup<StateHelpCenter>(LoadShippedFaqs());
}

}  // namespace social
