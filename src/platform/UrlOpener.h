#pragma once
// Opening an outside address (a store page, a mail draft, a policy page) with the system's
// opener. Headless worlds open nothing: they record the addresses, for automation and tests.
#include <string>
#include <vector>

namespace platform {

/// Open `address` (http, https or mailto only); false when it was refused or failed.
bool openUrl(const std::string& address);
/// The addresses opened (or recorded) in the current world, oldest first.
const std::vector<std::string>& openedUrls();

}  // namespace platform
