#pragma once
// The piggy-bank buttons the screen manager refreshes.
#include <functional>
#include <optional>
#include <string>

#include "engine/Math.h"

/// A piggy-bank button on some screen (ButtonPiggyBank implements it).
class IPiggyBankButton {
  public:
    virtual ~IPiggyBankButton() = default;
    virtual void UpdateProgress() = 0;
};
