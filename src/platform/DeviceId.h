#pragma once
// The device's unique identifier, stable for one installation.
#include <filesystem>
#include <string>

namespace platform {

class DeviceId {
  public:
    /// The identifier of this device, read once per world and cached.
    static std::string get();
    /// Drop the cached identifier (the data folder changed).
    static void forget();

    /// The system's machine id from `machineIdFile` when it holds one; otherwise the id kept
    /// in `dataFolder`, generated and stored there on first use.
    static std::string read(const std::filesystem::path& machineIdFile,
                            const std::filesystem::path& dataFolder);

    /// Name of the file in the data folder that keeps a generated id.
    static constexpr const char* kFileName = "device-id";
};

}  // namespace platform
