#pragma once
// Standard Base64 (with padding) of raw bytes.
#include <optional>
#include <string>
#include <string_view>

namespace AFramework {

std::string base64Encode(std::string_view bytes);
/// The bytes of `text`; nothing when it is not valid Base64.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace AFramework
