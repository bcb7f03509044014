/*
 * Stores registered records in two files, one for mandatory and one for optional data, and
 * restores them. Saving gathers the records' JSON texts into one document, XORs it with the device
 * key, writes a temporary file and renames it over the main one, keeping a backup under a leading
 * underscore if asked. Load goes the opposite way and turns to the backup when the main file is
 * absent or damaged. Records must be registered before Save or Load, since both walk the
 * registries; the folder and the key are cached after the first lookup.
 */
#include "framework/SaveGameManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/Log.h"
#include "engine/Services.h"
#include "framework/Base64.h"
#include "framework/JsonRead.h"
#include "platform/DataFolder.h"
#include "platform/DeviceId.h"

namespace AFramework {

namespace {

// By default dump throws on a string with broken UTF-8; with this handler it writes U+FFFD and the
// save goes on.
constexpr auto kReplaceBadUtf8 = nlohmann::ordered_json::error_handler_t::replace;

bool exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

std::string lastError() {
    return std::strerror(errno);
}

// Returns true once the bytes are synced; otherwise errno tells the cause. A short write carries
// on from done, and one interrupted by a signal is repeated.
bool writeAllAndSync(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // close may overwrite errno, which SaveToFile still needs for its log line.
            int saved = errno;
            ::close(fd);
            errno = saved;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    return ::close(fd) == 0;
}

// A rename is recorded in the folder, so the folder needs its own fsync to survive a power cut.
// Best effort: a failure is not reported.
void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

SaveGameManager& SaveGameManager::Instance() {
    return engine::Services::current().get<SaveGameManager>();
}

const std::string& SaveGameManager::SaveDirectory() {
    if (mSaveDirectory.empty()) mSaveDirectory = platform::DataFolder::path().string() + "/";
    return mSaveDirectory;
}

const std::string& SaveGameManager::DeviceKey() {
    if (mDeviceKey.empty()) mDeviceKey = platform::DeviceId::get();
    return mDeviceKey;
}

// Keeps the pointer, not the record, so the record must stay alive while registered. A second
// record under the same name is refused and the first stays.
bool SaveGameManager::registerIn(SaveGameDictionary& registry, const std::string& name,
                                 ISaveData* data) {
    if (!data) {
        engine::logLine("Save data " + name + " registered without a record");
        return false;
    }
    for (const auto& entry : registry) {
        if (entry.first == name) {
            engine::logLine("Save data " + name + " is already registered");
            return false;
        }
    }
    registry.emplace_back(name, data);
    return true;
}

bool SaveGameManager::RegisterMandatoryData(const std::string& name, ISaveData* data) {
    return registerIn(mMandatory, name, data);
}

bool SaveGameManager::RegisterOptionalData(const std::string& name, ISaveData* data) {
    return registerIn(mOptional, name, data);
}

bool SaveGameManager::Save(bool mandatory, bool optional, bool hasBackup) {
    bool ok = true;
    if (mandatory) ok = saveKind(mMandatory, MANDATORY_SAVE_NAME, hasBackup) && ok;
    // The call stands before `&& ok`, so the optional file is still written when the mandatory one
    // failed.
    if (optional) ok = saveKind(mOptional, OPTIONAL_SAVE_NAME, hasBackup) && ok;
    return ok;
}

bool SaveGameManager::saveKind(SaveGameDictionary& registry, const char* fileName, bool hasBackup) {
    bool changed = false;
    // One changed record is enough to write the file again with the whole registry in it; with
    // none changed the disk is not touched.
    for (const auto& entry : registry) changed = changed || entry.second->GetDataChanged();
    if (!changed) return true;
    LoadGameDictionary content;
    for (const auto& [name, record] : registry) {
        content.emplace_back(name, record->GetData().dump(-1, ' ', false, kReplaceBadUtf8));
        record->SetDataChanged(false);
    }
    if (SaveToFile(fileName, DictionaryToJson(content), hasBackup)) return true;
    // Not written, so still changed: the next save must not skip it.
    for (const auto& entry : registry) entry.second->SetDataChanged(true);
    return false;
}

bool SaveGameManager::SaveToFile(const std::string& fileName, std::string data, bool hasBackup) {
    const std::string& dir = SaveDirectory();
    const std::string main = dir + fileName;
    const std::string backup = dir + "_" + fileName;
    // In the same folder as the main file, because rename replaces a file in one step only within
    // one file system.
    const std::string temp = main + ".tmp";
    SimpleEncrypt(data);
    // The new content is complete on disk before it takes the main file's name, so a crash
    // leaves either the old file or the new one, never half of one.
    if (!writeAllAndSync(temp, data)) {
        engine::logLine("Cannot save " + main + ": " + lastError());
        ::unlink(temp.c_str());
        return false;
    }
    if (hasBackup && exists(main)) {
        // A second name for the old file keeps the main name in place throughout; where links
        // are not supported, moving it is the next best thing (the reader tries the backup).
        const std::string link = backup + ".tmp";
        ::unlink(link.c_str());
        // link refuses a name that exists, so it cannot replace the old backup itself: the link
        // gets a temporary name first, and rename then puts it over the backup.
        bool kept =
            ::link(main.c_str(), link.c_str()) == 0 && ::rename(link.c_str(), backup.c_str()) == 0;
        if (!kept) {
            ::unlink(link.c_str());
            kept = ::rename(main.c_str(), backup.c_str()) == 0;
        }
        if (!kept) {
            engine::logLine("Cannot keep the backup of " + main + ": " + lastError());
            ::unlink(temp.c_str());
            return false;
        }
    }
    if (::rename(temp.c_str(), main.c_str()) != 0) {
        engine::logLine("Cannot save " + main + ": " + lastError());
        ::unlink(temp.c_str());
        return false;
    }
    syncFolder(dir);
    return true;
}

// existed tells an absent file from one that cannot be read: both return false, but loadKind
// counts the second as damaged. data is set only on success.
bool SaveGameManager::readScrambled(const std::string& fileName, std::string& data, bool& existed) {
    const std::string path = SaveDirectory() + fileName;
    existed = exists(path);
    if (!existed) return false;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    if (in) bytes << in.rdbuf();
    if (!in || in.bad()) {
        engine::logLine("Cannot read " + path);
        return false;
    }
    data = bytes.str();
    return true;
}

bool SaveGameManager::LoadFromFile(const std::string& fileName, std::string& data,
                                   bool /*hasBackup*/) {
    bool existed = false;
    if (!readScrambled(fileName, data, existed) && !existed &&
        !readScrambled("_" + fileName, data, existed))
        return false;
    if (!existed) return false;
    SimpleEncrypt(data);
    return true;
}

void SaveGameManager::Load(bool mandatory, bool optional) {
    if (mandatory) loadKind(mMandatory, MANDATORY_SAVE_NAME);
    if (optional) loadKind(mOptional, OPTIONAL_SAVE_NAME);
}

// Three outcomes: a readable file is shared out among the records, no file at all gives them the
// empty text, and files that exist but cannot be used leave them as they are.
void SaveGameManager::loadKind(SaveGameDictionary& registry, const char* fileName) {
    const std::string main = fileName;
    bool anyFile = false;
    bool mainDamaged = false;
    LoadGameDictionary content;
    bool found = false;
    for (const std::string& candidate : {main, "_" + main}) {
        std::string data;
        bool existed = false;
        bool read = readScrambled(candidate, data, existed);
        anyFile = anyFile || existed;
        if (!existed) continue;
        if (read) {
            SimpleEncrypt(data);
            if (JsonToDictionary(data, content)) {
                found = true;
                break;
            }
            engine::logLine("Save file " + SaveDirectory() + candidate +
                            " is damaged or from another device");
        }
        if (candidate == main) mainDamaged = true;
    }
    if (!found && anyFile) {
        engine::logLine("No readable save file for " + main + "; records keep their state");
        return;
    }
    if (found && mainDamaged) {
        // Put the bad file out of the way, or the next save would turn it into the backup
        // and push out the good one we just read.
        const std::string path = SaveDirectory() + main;
        ::rename(path.c_str(), (path + ".damaged").c_str());
    }
    // A record without an entry in the file gets the empty text, and an entry without a record is
    // ignored. If a name comes twice, the last entry wins.
    for (const auto& [name, record] : registry) {
        std::string text;
        for (const auto& entry : content)
            if (entry.first == name) text = entry.second;
        record->SetData(text);
    }
}

// XOR with the repeating key is its own inverse, so one method both scrambles and restores: 0x41 ^
// 0x61 = 0x20, and 0x20 ^ 0x61 = 0x41. Three bytes of data under a two-byte key use key bytes 0,
// 1, 0. An empty key returns early, since i % 0 is undefined.
void SaveGameManager::SimpleEncrypt(std::string& data) {
    const std::string& key = DeviceKey();
    if (key.empty()) return;
    for (size_t i = 0; i < data.size(); ++i) data[i] ^= key[i % key.size()];
}

std::string SaveGameManager::StringToEncryptBase64(const std::string& text) {
    std::string bytes = text;
    SimpleEncrypt(bytes);
    return base64Encode(bytes);
}

std::string SaveGameManager::EncryptBase64ToString(const std::string& text) {
    auto bytes = base64Decode(text);
    if (!bytes) {
        engine::logLine("Not a Base64 text; nothing decoded");
        return {};
    }
    SimpleEncrypt(*bytes);
    return *bytes;
}

bool SaveGameManager::DeleteSave(const std::string& fileName) {
    const std::string main = SaveDirectory() + fileName;
    bool ok = true;
    // The leftovers of an interrupted save and a put-aside bad file go too.
    for (const std::string& path :
         {main, SaveDirectory() + "_" + fileName, main + ".tmp", main + ".damaged"}) {
        // A file that does not exist counts as deleted; another failure is logged and the
        // remaining names are still tried.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            engine::logLine("Cannot delete " + path + ": " + lastError());
            ok = false;
        }
    }
    return ok;
}

void SaveGameManager::DeleteAll() {
    DeleteSave(MANDATORY_SAVE_NAME);
    DeleteSave(OPTIONAL_SAVE_NAME);
    // With the registries empty, Save and Load have no records to work on until some are
    // registered again.
    mMandatory.clear();
    mOptional.clear();
}

std::string SaveGameManager::DictionaryToJson(const LoadGameDictionary& dictionary) {
    nlohmann::ordered_json doc;
    // Created up front, so an empty dictionary is written as two empty arrays, which
    // JsonToDictionary accepts. Entries with the same index belong together, and the values are
    // JSON texts stored as strings.
    doc["_keys"] = nlohmann::ordered_json::array();
    doc["_values"] = nlohmann::ordered_json::array();
    for (const auto& [name, text] : dictionary) {
        doc["_keys"].push_back(name);
        doc["_values"].push_back(text);
    }
    return doc.dump(-1, ' ', false, kReplaceBadUtf8);
}

bool SaveGameManager::JsonToDictionary(const std::string& text, LoadGameDictionary& dictionary) {
    JsonLimits limits;
    limits.mendTokens = true;
    auto read = ReadJson(text, nullptr, limits);
    if (!read || !read->is_object()) return false;
    const nlohmann::json& doc = *read;
    auto keys = doc.find("_keys");
    auto values = doc.find("_values");
    if (keys == doc.end() || values == doc.end() || !keys->is_array() || !values->is_array() ||
        keys->size() != values->size())
        return false;
    // Filled on the side, so a refused document leaves the caller's dictionary untouched; loadKind
    // relies on this when it goes on to the backup.
    LoadGameDictionary out;
    for (size_t i = 0; i < keys->size(); ++i) {
        const auto& k = (*keys)[i];
        const auto& v = (*values)[i];
        // A null value is skipped, so its record later gets the empty text; another type refuses
        // the whole document.
        if (!k.is_string() || !(v.is_string() || v.is_null())) return false;
        if (v.is_string()) out.emplace_back(k.get<std::string>(), v.get<std::string>());
    }
    dictionary = std::move(out);
    return true;
}

}  // namespace AFramework
