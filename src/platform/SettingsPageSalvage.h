#pragma once
// The last resort for a damaged settings database: its rows read straight from the pages of
// the file, without SQLite's b-tree walk, so that one bad page (the table's root, say) loses
// only the rows on it.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/SettingsStore.h"

namespace platform {

/// Every (key, value) row found on the settings table's b-tree pages of the database at `db`,
/// the newest committed pages of its write-ahead log taking the place of the file's own. Free
/// pages are left out, so a deleted or older row does not come back. Cells that do not read as
/// a row of ours are skipped; a key met twice keeps its first row.
std::vector<std::pair<std::string, SettingValue>> salvageSettingsPages(
    const std::filesystem::path& db);

}  // namespace platform
