#pragma once
// The automation driver's screen commands and dump fields, for the app to wire.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

/// Run a screen command given as its words, the command name first:
///   popup NAME   open the popup (LoadPopup); a popup already showing is no error
///   close        the player's close of the top popup (CloseByPlayer): what its close
///                button does; an error, changing nothing, when it has none
///   closeall     that close on the top popup again and again, until none shows, one has no
///                close, or one stays put; an error only when nothing closed
/// Returns false when the words are no screen command. On failure `error` holds the reason
/// (unknown popup, nothing to close, no close, no screen manager, wrong arguments).
bool runScreenCommand(const std::vector<std::string>& words, std::string& error);

/// Add "popups": the names of the showing popups, bottom first.
void addScreenDump(nlohmann::json& dump);

/// No popup panel or background is moving and no shield release is pending, so the
/// screens are at rest (true without a screen manager).
bool screensAtRest();
