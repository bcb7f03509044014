/*
 * Finds an identifier for the device and caches it in a per-world slot. The lookup tries the
 * machine id file, then the file in the data folder, and only then generates an id and tries to
 * store it. An empty string means "none" throughout, both for a source and for the cache.
 */
#include "platform/DeviceId.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "engine/Log.h"
#include "engine/Services.h"
#include "platform/DataFolder.h"

namespace platform {

namespace {
struct DeviceIdSlot {
    std::string id;
};

std::string firstLineTrimmed(const std::filesystem::path& file) {
    std::ifstream in(file);
    // Missing, empty and blank files all give an empty string, so the caller simply moves on to
    // its next source.
    if (!in) return {};
    std::string line;
    std::getline(in, line);
    const auto* ws = " \t\r\n";
    auto b = line.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    return line.substr(b, line.find_last_not_of(ws) - b + 1);
}

std::string generate() {
    std::random_device rd;
    // Two 32-bit draws fill the upper and lower halves of the 64-bit seed.
    std::mt19937_64 gen((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) id += hex[gen() & 15];
    return id;
}

// Written to a temporary file and renamed, so a crash never leaves half an id behind.
bool keep(const std::filesystem::path& file, const std::string& id) {
    auto tmp = file;
    tmp += ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::string line = id + "\n";
    // A short write counts as failure, and the sync comes before the rename so that the new name
    // does not point at unsaved contents.
    bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
              ::fsync(fd) == 0;
    ::close(fd);
    if (ok) ok = ::rename(tmp.c_str(), file.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}
}  // namespace

std::string DeviceId::read(const std::filesystem::path& machineIdFile,
                           const std::filesystem::path& dataFolder) {
    if (auto id = firstLineTrimmed(machineIdFile); !id.empty()) return id;
    auto file = dataFolder / kFileName;
    if (auto id = firstLineTrimmed(file); !id.empty()) return id;
    auto id = generate();
    // Failing to store is not fatal: the id is still returned and get caches it, but a later run
    // that finds no stored id will generate a different one.
    if (!keep(file, id)) engine::logLine("Cannot keep the device id in " + file.string());
    return id;
}

std::string DeviceId::get() {
    auto& slot = engine::Services::current().get<DeviceIdSlot>();
    if (slot.id.empty()) slot.id = read("/etc/machine-id", DataFolder::path());
    return slot.id;
}

void DeviceId::forget() {
    engine::Services::current().get<DeviceIdSlot>().id.clear();
}

}  // namespace platform
