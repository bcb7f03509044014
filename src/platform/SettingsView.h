#pragma once
// The values a settings store answers reads from, with the undo record of open transaction
// scopes. Both stores keep their values here, so a scope behaves the same in tests and on disk.
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/SettingsStore.h"

namespace platform {

class SettingsView {
  public:
    const std::unordered_map<std::string, SettingValue>& values() const { return values_; }

    std::optional<SettingValue> find(const std::string& key) const {
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }

    /// Store `value` (nothing: delete) and note the old one while a scope is open.
    void put(const std::string& key, std::optional<SettingValue> value) {
        if (!marks_.empty()) undo_.emplace_back(key, find(key));
        if (value)
            values_[key] = std::move(*value);
        else
            values_.erase(key);
    }

    /// Replace everything (a load); no scope may be open.
    void reset(std::unordered_map<std::string, SettingValue> values) {
        values_ = std::move(values);
        undo_.clear();
        marks_.clear();
    }

    bool inScope() const { return !marks_.empty(); }
    void begin() { marks_.push_back(undo_.size()); }

    /// Close the innermost scope; `keep` false puts back what it wrote. When that was the
    /// outermost scope and it is kept, answers the keys it wrote (their values are current).
    std::vector<std::string> end(bool keep) {
        const size_t mark = marks_.back();
        marks_.pop_back();
        if (!keep) {
            // Newest first, so a key written twice gets its value from before the scope.
            for (size_t i = undo_.size(); i-- > mark;) {
                auto& [key, old] = undo_[i];
                if (old)
                    values_[key] = std::move(*old);
                else
                    values_.erase(key);
            }
            undo_.resize(mark);
        }
        std::vector<std::string> written;
        if (!marks_.empty()) return written;
        std::unordered_set<std::string> seen;
        for (auto& entry : undo_)
            if (seen.insert(entry.first).second) written.push_back(std::move(entry.first));
        undo_.clear();
        return written;
    }

  private:
    std::unordered_map<std::string, SettingValue> values_;
    std::vector<std::pair<std::string, std::optional<SettingValue>>> undo_;
    std::vector<size_t> marks_;  ///< where each open scope's undo record starts
};

}  // namespace platform
