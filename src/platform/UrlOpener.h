#pragma once
// Opening an outside address (a store page, a mail draft, a policy page) with the system's
// opener. Headless worlds open nothing: they record the addresses, for automation and tests.
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

/// Open `address` (http, https or mailto only); false when it was refused, failed, or the
/// system has no opener.
bool openUrl(const std::string& address);
/// Open a PNG file of the data folder with the system's opener (the share target on the
/// desktop); anything outside the data folder, or not a regular .png file, is refused.
bool openDataFile(const std::filesystem::path& file);
/// The addresses opened (or recorded) in the current world, oldest first.
const std::vector<std::string>& openedUrls();
/// Whether the system has an opener for addresses: in a window, a desktop opener on the
/// search path (xdg-open on Linux); headless, unless a test took it away.
bool hasOpener();
/// Make the current world's device one without an opener (tests), or give it back.
void setNoOpener(bool none);

}  // namespace platform
