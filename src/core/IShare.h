#pragma once
// Sharing: the result card of the game just played, or a picture of the records panel,
// handed to a share target. Without a share service nothing is shared.
#include "engine/Math.h"

class IShare {
  public:
    virtual ~IShare() = default;
    /// Share from the end screen (`fromEnd`, with the share effects) or from the records.
    /// `network` is the share button's target (0 or 1).
    virtual void ShareResult(bool fromEnd, int network) {
        (void)fromEnd;
        (void)network;
    }
    /// Share the part of the screen under `panel` (a rectangle of the canvas) with the first
    /// network as target; no share effects follow.
    virtual void OnRecordShare(const engine::Rect& panel) { (void)panel; }
};
