#pragma once
// The player's anonymous account on the analytics platform, signed in when the component
// starts; its identifier is kept by the platform for the installation.
#include <string>

#include "engine/Node.h"

namespace AFramework::Analytics {

class AnonymousSignIn : public engine::Node {
  public:
    AnonymousSignIn();
    ~AnonymousSignIn() override;
    /// The account identifier once signed in; "" before.
    static std::string& userID();
    void onStart() override;

  private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace AFramework::Analytics

using AFramework::Analytics::AnonymousSignIn;
