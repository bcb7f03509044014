#pragma once
// Automation-driver commands of advertising and consent, and the "ads" part of `dump`.
namespace app {
class Driver;
void registerAdsCommands(Driver& driver);
}  // namespace app
