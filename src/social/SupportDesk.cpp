#include "social/SupportDesk.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/Hook.h"
#include "core/IGameEventLog.h"
#include "engine/Log.h"
#include "engine/ShippedFiles.h"
#include "engine/ui/IconFont.h"
#include "framework/ExtensionMethods.h"
#include "framework/GameConfig.h"
#include "framework/JsonRead.h"
#include "framework/MainThreadDispatcher.h"
#include "platform/AtomicFile.h"
#include "platform/DataFolder.h"
#include "platform/Http.h"
#include "screens/OutsideLinks.h"
#include "screens/StateEnd.h"
#include "screens/StateManager.h"
#include "social/ShareCard.h"

using namespace engine;
using popup_look::AddButton;
using popup_look::AddLabel;

namespace social {

std::vector<Faq> ParseFaqs(const std::string& json) {
    std::vector<Faq> out;
    auto doc = AFramework::ReadJson(json, nullptr, {.maxDepth = 8, .maxBytes = kMaxFaqBytes});
    if (!doc || !doc->is_object()) return out;
    auto it = doc->find("faqs");
    if (it == doc->end() || !it->is_array()) return out;
    for (const auto& e : *it) {
        // The cap counts accepted entries, so skipped ones do not use up places.
        if (out.size() == kMaxFaqs) break;
        if (!e.is_object()) continue;
        auto q = e.find("question"), a = e.find("answer");
        if (q == e.end() || a == e.end() || !q->is_string() || !a->is_string()) continue;
        // The type checks above must come first: get_ref throws when the value is not a string.
        // The references point into doc, and emplace_back copies the texts out before doc goes.
        const auto& question = q->get_ref<const std::string&>();
        const auto& answer = a->get_ref<const std::string&>();
        // Sizes are in bytes: a question of 101 two-byte letters is 202 bytes and is skipped. An
        // empty question is refused, while an empty answer passes.
        if (question.empty() || question.size() > kMaxQuestionBytes ||
            answer.size() > kMaxAnswerBytes)
            continue;
        out.emplace_back(question, answer);
    }
    return out;
}

std::string FaqDocument(const std::vector<Faq>& faqs) {
    // Made an array explicitly, so that no questions at all are written as an empty list and not
    // as null.
    nlohmann::json list = nlohmann::json::array();
    for (const Faq& f : faqs) list.push_back({{"question", f.first}, {"answer", f.second}});
    // Texts from outside may hold any bytes: replace what is not UTF-8 rather than throw.
    // Written without indentation, so a document that came within kMaxFaqBytes is kept within
    // it and reads back on the next run.
    return nlohmann::json{{"faqs", list}}.dump(-1, ' ', false,
                                               nlohmann::json::error_handler_t::replace);
}

std::vector<Faq> LoadShippedFaqs() {
    std::ifstream in(engine::shippedFile("config/faq.json", ZORBLY_FAQ_FILE));
    std::stringstream text;
    // A file that cannot be opened needs no check here: it yields no text, so parsing gives no
    // questions and the line below is logged.
    text << in.rdbuf();
    auto faqs = ParseFaqs(text.str());
    if (faqs.empty()) logLine("Support: the questions and answers could not be read");
    return faqs;
}

std::vector<Faq> LoadFaqs() {
    const auto file = platform::DataFolder::path() / kFaqFileName;
    std::error_code ec;
    // The error_code form does not throw. With no kept file the shipped list is used without a log
    // line, since nothing has gone wrong.
    if (std::filesystem::exists(file, ec)) {
        auto text = platform::readSmallFile(file, kMaxFaqBytes);
        auto faqs = text ? ParseFaqs(*text) : std::vector<Faq>{};
        if (!faqs.empty()) return faqs;
        logLine("Support: the kept questions could not be read; the shipped ones show");
    }
    return LoadShippedFaqs();
}

std::string UrlEscape(const std::string& text) {
    return ExtensionMethods::UrlEscape(text);
}

std::string PolicyAddress(const std::string& page) {
    std::string out;
    // Only spaces change, because the page is a whole address: escaping its colon and slashes
    // would break it.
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
    // Subject and body are escaped separately, so a line break or "&" inside them cannot be taken
    // for part of the link's own syntax.
    return "mailto:" + GameConfig::current().text("policy.supportMail") +
           "?subject=" + UrlEscape("Zorbly - Privacy Policy Question") + "&body=" + UrlEscape(body);
}

// Constructor and destructor are defined here because the header only declares HttpWorker, and the
// unique_ptr needs the full type to delete it.
SupportDesk::SupportDesk() = default;
SupportDesk::~SupportDesk() = default;

void SupportDesk::ShowFaqs() {
    // The help centre takes the player out of play for a while.
    core::hook<IGameEventLog>().sessionFlag = false;
    if (StateManager* sm = StateManager::instance()) sm->LoadPopup(StateHelpCenter::kName);
}

void SupportDesk::OpenMailDraft() {
    core::hook<IGameEventLog>().sessionFlag = false;
    outside_links::Open(StateEnd::MailAddress());
}

void SupportDesk::OpenPolicyPage() {
    const std::string page = GameConfig::current().text("policy.page");
    if (page.empty()) return;
    core::hook<IGameEventLog>().sessionFlag = false;
    outside_links::Open(PolicyAddress(page));
}

void SupportDesk::FetchFaqs(std::shared_ptr<platform::IHttpClient> http) {
    const GameConfig& cfg = GameConfig::current();
    const std::string address = cfg.text("faq.address");
    // A call without an address leaves fetched_ false, so it does not use up the one request.
    if (fetched_ || address.empty()) return;  // once per run
    fetched_ = true;
    platform::HttpRequest req;
    req.url = address;
    // The default of 5 s gives 5000 ms; a configured 0 is raised to 0.001 s, or 1 ms, and 120 is
    // cut to 60000 ms.
    req.timeoutMillis =
        static_cast<int>(std::clamp(cfg.number("faq.timeoutSeconds", 5), 0.001, 60.0) * 1000);
    req.maxResponseBytes = kMaxFaqBytes;
    const auto file = platform::DataFolder::path() / kFaqFileName;
    worker_ = std::make_unique<platform::HttpWorker>(std::move(http));
    // The callback captures the path by value and not the desk, and looks the popup up again when
    // the answer is there.
    worker_->send(std::move(req), MainThreadDispatcher::Queue(), [file](platform::HttpResponse r) {
        // The address is an account value: the log says what went wrong, never where.
        if (!r.ok()) {
            logLine("Support: no questions from the help desk (" +
                    (r.error.empty() ? "status " + std::to_string(r.status) : r.error) +
                    "); the list stays as it was");
            return;
        }
        std::vector<Faq> faqs = ParseFaqs(r.body);
        if (faqs.empty()) {
            logLine("Support: the help desk's answer holds no questions; the list stays as it was");
            return;
        }
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        // What is kept is the parsed list, not the raw answer, so skipped entries are not stored.
        // If the kept file already has this text, the write is left out.
        const std::string doc = FaqDocument(faqs);
        if (platform::readSmallFile(file, kMaxFaqBytes) != doc &&
            !platform::writeFileAtomically(file, doc))
            logLine("Support: the new questions could not be kept for the next run");
        // Reached even when the write failed: this run still gets the new questions. The cast
        // gives null when the popup is not found.
        if (StateManager* sm = StateManager::instance())
            if (auto* help = dynamic_cast<StateHelpCenter*>(sm->FindPopup(StateHelpCenter::kName)))
                help->SetFaqs(std::move(faqs));
    });
}

namespace {
// Labels do not wrap: break the text at spaces into lines of about `width` characters.
std::string Wrap(const std::string& text, size_t width) {
    std::string out, line, word;
    std::istringstream words(text);
    while (words >> word) {
        // With a width of 36, a line of 30 takes a word of 5 (30 + 1 + 5 = 36) but not one of 6. A
        // word longer than the width gets a line of its own, uncut. Line breaks in the source text
        // count as spaces.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line;
}
// Empty text counts as one line, so an empty answer still takes up a line's height.
float lineCount(const std::string& text) {
    return static_cast<float>(1 + std::count(text.begin(), text.end(), '\n'));
}
}  // namespace

StateHelpCenter::StateHelpCenter(std::vector<Faq> faqs)
    : PopupBase(kName, "HELP", {940, 1500}), faqs_(std::move(faqs)) {
    list_ = content->add<ScrollView>("Faqs");
    list_->stretch(20, 20, 330, 20);
    list_->cornerRadius = 30;
    // Needs list_, whose content holds the labels; the buttons are made after it.
    fill();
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

void StateHelpCenter::fill() {
    // Each entry as tall as its wrapped lines; labels are reused, extra ones hidden.
    // Text sits inside the list with room at its left, at a size read without effort.
    constexpr float kQuestionPx = 46, kAnswerPx = 40, kLine = 1.12f, kWidth = 740;
    // Larger text wraps after fewer letters, into taller entries.
    const float scale = effectiveTextScale();
    filledScale_ = scale;
    const auto chars = [scale](int n) {
        return static_cast<size_t>(static_cast<float>(n) / scale);
    };
    float y = -36;
    for (size_t i = 0; i < faqs_.size(); ++i) {
        if (i == questions_.size()) {
            auto* q =
                AddLabel(*list_->content(), "Question" + std::to_string(i + 1), "", kQuestionPx);
            q->align = TextAlign::Left;
            auto* a = AddLabel(*list_->content(), "Answer" + std::to_string(i + 1), "", kAnswerPx);
            a->align = TextAlign::Left;
            questions_.push_back(q);
            answers_.push_back(a);
        }
        Label* q = questions_[i];
        Label* a = answers_[i];
        q->text = Wrap(faqs_[i].first, chars(30));
        a->text = Wrap(faqs_[i].second, chars(38));
        const float qh = kQuestionPx * scale * kLine * lineCount(q->text);
        const float ah = kAnswerPx * scale * kLine * lineCount(a->text);
        q->place({0.5f, 1}, {0, y - qh / 2}, {kWidth, qh});
        y -= qh + 10;
        a->place({0.5f, 1}, {0, y - ah / 2}, {kWidth, ah});
        y -= ah + 44;
        q->setActive(true);
        a->setActive(true);
    }
    for (size_t i = faqs_.size(); i < questions_.size(); ++i) {
        questions_[i]->setActive(false);
        answers_[i]->setActive(false);
    }
    list_->content()->sizeDelta = {0, -y};
}

void StateHelpCenter::SetFaqs(std::vector<Faq> faqs) {
    // An open list does not jump under the player's finger: it changes at the next opening.
    next_ = std::move(faqs);
    if (!isShowing) takeNext();
}

void StateHelpCenter::takeNext() {
    if (!next_) return;
    faqs_ = std::move(*next_);
    // Without the reset each opening would take the moved-from list again.
    next_.reset();
    fill();
    // Labels that fill has just added have no theme colour until this runs.
    UpdateTheme();
    list_->setNormalizedPosition(0);
}

void StateHelpCenter::OnEnter(bool isAnim) {
    takeNext();
    PopupBase::OnEnter(isAnim);
}

void StateHelpCenter::UpdateTheme() {
    PopupBase::UpdateTheme();
    if (list_ && filledScale_ != effectiveTextScale()) fill();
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
    PolicyController::ShowPolicy();
}

PolicyController::PolicyController() : PopupBase(kName, "PRIVACY POLICY", {940, 900}) {
    // The longest title of the game: a size that leaves the close button room at large text.
    title->fontPx = popup_look::TITLE_PX * 0.9f;
    text_ = AddLabel(*content, "Text",
                     "What the game keeps on this device,\n"
                     "the play events it counts\n"
                     "and how its ads are chosen.\n"
                     "The whole policy opens in your browser.",
                     popup_look::TEXT_PX);
    text_->place({0.5f, 1}, {0, -150}, {840, 260});
    read_ = AddButton(*content, "OnReadPolicyClicked", PopupButton::Style::Primary, "READ IT", 0,
                      {600, 120});
    read_->place({0.5f, 0}, {0, 230}, {600, 120});
    read_->addListener([this] { OnReadPolicyClicked(); });
    contact_ = AddButton(*content, "SendEmail", PopupButton::Style::Secondary, "QUESTIONS? MAIL US",
                         icons::Email, {720, 110});
    contact_->place({0.5f, 0}, {0, 85}, {720, 110});
    contact_->addListener([this] { SendEmail(); });
    UpdateTheme();
}

void PolicyController::ShowPolicy() {
    if (StateManager* sm = StateManager::instance()) sm->LoadPopup(kName);
}

void PolicyController::HidePolicy() {
    if (StateManager* sm = StateManager::instance()) sm->ExitPopUp();
}

void PolicyController::OnReadPolicyClicked() {
    SupportDesk::OpenPolicyPage();
}

void PolicyController::SendEmail() {
    core::hook<IGameEventLog>().sessionFlag = false;
    outside_links::Open(PolicyMailAddress());
}

void PolicyController::UpdateTheme() {
    PopupBase::UpdateTheme();
    if (!contact_) return;
    const PopupPalette p = PopupPalette::Current();
    text_->color = p.text;
    read_->ApplyTheme(p);
    contact_->ApplyTheme(p);
}

void InstallShare() {
    core::provide<IShare>(std::make_shared<ShareService>());
}

void InstallSupportDesk() {
    auto desk = std::make_shared<SupportDesk>();
    core::provide<ISupportDesk>(desk);
    if (StateManager* sm = StateManager::instance()) {
        sm->AddPopup<StateHelpCenter>(LoadFaqs());
        sm->AddPopup<PolicyController>();
    }
    desk->FetchFaqs(std::make_shared<platform::CurlHttpClient>());
}

}  // namespace social
