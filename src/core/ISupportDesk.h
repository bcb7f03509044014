#pragma once
// The support desk: its questions and answers, and a mail draft to support. Without it
// nothing opens.
class ISupportDesk {
  public:
    virtual ~ISupportDesk() = default;
    /// Show the help centre's questions and answers.
    virtual void ShowFaqs() {}
    /// Open a mail draft to support (the same one from every screen).
    virtual void OpenMailDraft() {}
};
