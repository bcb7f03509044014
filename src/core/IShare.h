#pragma once
// Sharing a result: the card of the game just played, handed to the share target. Without a
// share service nothing is shared.
class IShare {
  public:
    virtual ~IShare() = default;
    /// Share from the end screen (`fromEnd`, with the share effects) or from the records.
    /// `network` is the share button's target (0 or 1).
    virtual void ShareResult(bool fromEnd, int network) {
        (void)fromEnd;
        (void)network;
    }
};
