#pragma once
// Records that prefer a file of their own to the stored settings. Each kind (mandatory,
// optional) is one file in the data folder, scrambled with the device key, with a backup of
// the previous file under "_" + name.
#include <string>
#include <utility>
#include <vector>

#include "framework/ISaveData.h"

namespace AFramework {

class SaveGameManager {
  public:
    static constexpr const char* MANDATORY_SAVE_NAME = "mwovjtpamcjaytifnhyqlbprths";
    static constexpr const char* OPTIONAL_SAVE_NAME = "nalgowuthvnapqyewngoapwvz";

    /// Registered records in registration order; the records are owned by their callers and
    /// must stay alive while registered.
    using SaveGameDictionary = std::vector<std::pair<std::string, ISaveData*>>;
    /// A file's content: record name to its JSON text, in file order.
    using LoadGameDictionary = std::vector<std::pair<std::string, std::string>>;

    /// The container of the current world.
    static SaveGameManager& Instance();

    /// Add `data` under `name`; answers false (and logs) when the name is taken in that kind.
    bool RegisterMandatoryData(const std::string& name, ISaveData* data);
    bool RegisterOptionalData(const std::string& name, ISaveData* data);

    /// Write the chosen kinds whose records changed. Answers false when a write failed; the
    /// records of that kind then stay marked as changed, so the next save tries again.
    bool Save(bool mandatory, bool optional, bool hasBackup);
    /// Read the chosen kinds and hand every registered record its text.
    void Load(bool mandatory, bool optional);

    /// Scramble `data` and put it in place of `fileName`, atomically; with `hasBackup` the
    /// previous file becomes the backup.
    bool SaveToFile(const std::string& fileName, std::string data, bool hasBackup);
    /// Read and unscramble `fileName`, or its backup when it is missing.
    bool LoadFromFile(const std::string& fileName, std::string& data, bool hasBackup = false);

    /// XOR every byte with the device key, cycling through it. Its own inverse.
    void SimpleEncrypt(std::string& data);
    std::string StringToEncryptBase64(const std::string& text);
    /// The reverse of StringToEncryptBase64; empty when `text` is not valid Base64.
    std::string EncryptBase64ToString(const std::string& text);

    /// Delete `fileName` and its backup (and any leftover temporary or put-aside copy).
    bool DeleteSave(const std::string& fileName);
    /// Delete both kinds' files and backups and empty both registries.
    void DeleteAll();

    const SaveGameDictionary& mandatory() const { return mMandatory; }
    const SaveGameDictionary& optional() const { return mOptional; }

    /// The folder of the files, ending in "/"; taken from the data folder on first use.
    const std::string& SaveDirectory();
    /// The key the files are scrambled with, read from the device id on first use.
    const std::string& DeviceKey();

    /// The file's content text of `dictionary`, and back; for the file format only.
    static std::string DictionaryToJson(const LoadGameDictionary& dictionary);
    static bool JsonToDictionary(const std::string& text, LoadGameDictionary& dictionary);

  private:
    bool registerIn(SaveGameDictionary& registry, const std::string& name, ISaveData* data);
    bool saveKind(SaveGameDictionary& registry, const char* fileName, bool hasBackup);
    void loadKind(SaveGameDictionary& registry, const char* fileName);
    bool readScrambled(const std::string& fileName, std::string& data, bool& existed);

    SaveGameDictionary mMandatory;
    SaveGameDictionary mOptional;
    std::string mSaveDirectory;
    std::string mDeviceKey;
};

}  // namespace AFramework
