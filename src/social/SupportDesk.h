#pragma once
// The support desk: a help centre of questions and answers, a mail draft to support, and
// the privacy policy page. Provides ISupportDesk. The questions ship with the game; when the
// configuration names a FAQ address ("faq.address"), a good document from there replaces
// them and is kept in the data folder for the runs after, offline ones too.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ISupportDesk.h"
#include "screens/PopupLook.h"

namespace platform {
class IHttpClient;
class HttpWorker;
}  // namespace platform

namespace social {

using Faq = std::pair<std::string, std::string>;  ///< question, answer

/// Bounds on a FAQ document and on what of it shows.
inline constexpr size_t kMaxFaqBytes = 64 * 1024;
inline constexpr size_t kMaxFaqs = 50;
inline constexpr size_t kMaxQuestionBytes = 200, kMaxAnswerBytes = 1500;
/// The kept remote document, in the data folder.
inline constexpr const char* kFaqFileName = "faqs.json";

/// The questions of a FAQ document ({"faqs": [{"question", "answer"}, ...]}); entries
/// without both texts, or longer than the bounds, are skipped, and at most kMaxFaqs are
/// taken. A malformed or oversized document gives none.
std::vector<Faq> ParseFaqs(const std::string& json);
/// A FAQ document of `faqs`, as ParseFaqs reads it.
std::string FaqDocument(const std::vector<Faq>& faqs);
/// The document shipped with the game.
std::vector<Faq> LoadShippedFaqs();
/// What the help centre starts with: the kept remote document when it holds questions,
/// else the shipped one.
std::vector<Faq> LoadFaqs();

/// Percent-escaped for a link, with spaces as %20.
std::string UrlEscape(const std::string& text);
/// The policy page's address as opened: spaces become %20.
std::string PolicyAddress(const std::string& page);
/// The mail draft of a question about the privacy policy.
std::string PolicyMailAddress();

class SupportDesk : public ISupportDesk {
  public:
    SupportDesk();
    ~SupportDesk() override;
    void ShowFaqs() override;
    void OpenMailDraft() override;
    /// Open the privacy policy page itself in the system's browser.
    static void OpenPolicyPage();
    /// Ask the configured FAQ address once: a document with questions is kept and the help
    /// centre shows it from its next opening; anything else logs one line and changes
    /// nothing. Nothing is asked when no address is configured.
    void FetchFaqs(std::shared_ptr<platform::IHttpClient> http);

  private:
    bool fetched_ = false;
    std::unique_ptr<platform::HttpWorker> worker_;  // last: it stops before the rest goes
};

class StateHelpCenter : public PopupBase {
  public:
    static constexpr const char* kName = "HelpCenter";
    explicit StateHelpCenter(std::vector<Faq> faqs);
    void OnEnter(bool isAnim) override;
    void UpdateTheme() override;
    void OnContactClicked();
    void OnPolicyClicked();
    /// The questions shown from the next opening on (at once when closed).
    void SetFaqs(std::vector<Faq> faqs);
    /// The questions the list holds now.
    const std::vector<Faq>& faqs() const { return faqs_; }

  private:
    void fill();
    void takeNext();
    std::vector<Faq> faqs_;
    std::optional<std::vector<Faq>> next_;
    engine::ScrollView* list_ = nullptr;
    float filledScale_ = 1;  ///< the text scale the list was laid out for
    std::vector<engine::Label*> questions_, answers_;
    PopupButton* contact_ = nullptr;
    PopupButton* policy_ = nullptr;
};

/// The privacy policy page of the game, over the help centre: what the policy covers, the
/// whole page in the browser, and its contact, a mail draft about the policy. The desktop has
/// no web view to catch the page's own contact link, so the page offers it here.
class PolicyController : public PopupBase {
  public:
    static constexpr const char* kName = "Policy";
    PolicyController();
    /// Open the page (from the help centre's policy button).
    static void ShowPolicy();
    /// Close it (its close button).
    void HidePolicy();
    void OnCloseClicked() override { HidePolicy(); }
    void OnReadPolicyClicked();
    /// The contact: a mail draft of a question about the policy (PolicyMailAddress).
    void SendEmail();
    void UpdateTheme() override;

  private:
    engine::Label* text_ = nullptr;
    PopupButton* read_ = nullptr;
    PopupButton* contact_ = nullptr;
};

/// Provide the support desk and add the help centre to the screen manager.
void InstallSupportDesk();
/// Provide the result card's sharing.
void InstallShare();

}  // namespace social
