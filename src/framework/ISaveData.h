#pragma once
// A record that keeps itself in one of the save container's files.
#include <nlohmann/json.hpp>
#include <string>

namespace AFramework {

class ISaveData {
  public:
    virtual ~ISaveData() = default;
    /// The record to store; member order is kept as given.
    virtual nlohmann::ordered_json GetData() = 0;
    /// Take the stored JSON text of the record; the empty text means nothing was stored.
    virtual void SetData(const std::string& data) = 0;
    /// Register with the save container.
    virtual void RegisterSaveData() = 0;
    /// True when the record changed since it was last written.
    virtual bool GetDataChanged() const = 0;
    virtual void SetDataChanged(bool changed) = 0;
};

}  // namespace AFramework
