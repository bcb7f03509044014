#pragma once
// Whether the device reports internet access. The desktop assumes it has; tests and the
// driver can say otherwise.
namespace platform {
bool hasInternet();
void setInternet(bool reachable);
}  // namespace platform
