#pragma once
// The support desk: a help centre of questions and answers (a document shipped with the
// game), a mail draft to support, and the privacy policy page. Provides ISupportDesk.
#include <string>
#include <utility>
#include <vector>

#include "core/ISupportDesk.h"
#include "screens/PopupLook.h"

namespace social {

using Faq = std::pair<std::string, std::string>;  ///< question, answer

/// The questions of a FAQ document ({"faqs": [{"question", "answer"}, ...]}); entries
/// without both texts are skipped, a malformed document gives none.
std::vector<Faq> ParseFaqs(const std::string& json);
/// The document shipped with the game.
std::vector<Faq> LoadShippedFaqs();

/// Percent-escaped for a link, with spaces as %20.
std::string UrlEscape(const std::string& text);
/// The policy page's address as opened: spaces become %20.
std::string PolicyAddress(const std::string& page);
/// The mail draft of a question about the privacy policy.
std::string PolicyMailAddress();

class SupportDesk : public ISupportDesk {
  public:
    void ShowFaqs() override;
    void OpenMailDraft() override;
    /// Open the privacy policy page in the system's browser.
    static void ShowPolicy();
};

class StateHelpCenter : public PopupBase {
  public:
    static constexpr const char* kName = "HelpCenter";
    explicit StateHelpCenter(std::vector<Faq> faqs);
    void UpdateTheme() override;
    void OnContactClicked();
    void OnPolicyClicked();
    const std::vector<Faq>& faqs() const { return faqs_; }

  private:
    std::vector<Faq> faqs_;
    engine::ScrollView* list_ = nullptr;
    std::vector<engine::Label*> questions_, answers_;
    PopupButton* contact_ = nullptr;
    PopupButton* policy_ = nullptr;
};

/// Provide the support desk and add the help centre to the screen manager.
void InstallSupportDesk();
/// Provide the result card's sharing.
void InstallShare();

}  // namespace social
