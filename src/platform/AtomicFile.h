#pragma once
// Small files that must never be seen half written: written beside their place, synced, and
// renamed over it, so a crash or a kill leaves either the old contents or the new.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

/// Replace `file` with `bytes` atomically; false (nothing changed) when it could not.
bool writeFileAtomically(const std::filesystem::path& file, const std::string& bytes);

/// The contents of `file`, or nothing when it is missing, unreadable or larger than
/// `maxBytes` (the caller logs what it means).
std::optional<std::string> readSmallFile(const std::filesystem::path& file, size_t maxBytes);

/// Flush the folder's entries (a rename or a new file inside it) to the disk.
void syncFolder(const std::filesystem::path& folder);

/// Write all of `bytes` to the open file `fd`, going on after interruptions and short writes;
/// false when the file took less.
bool writeAll(int fd, const std::string& bytes);

}  // namespace platform
