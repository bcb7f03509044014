/*
 * Checks how registered records reach the save files and come back, including after damage, failed
 * writes and a killed process. The fixture gives a test its own world folder and one fake record;
 * a test registers records, sets a changed flag, saves, and then inspects the files or loads them
 * again. Loading through a second manager shows that the text came from disk. The backup is the
 * main name with a leading "_", and a ".tmp" file beside them is used while writing.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "engine/Log.h"
#include "framework/Base64.h"
#include "framework/SaveGameManager.h"
#include "support/TempWorld.h"

namespace fs = std::filesystem;
using AFramework::SaveGameManager;

namespace {

// A record like the ad manager's: a couple of fields, a changed flag, and what it was handed.
class FakeRecord : public AFramework::ISaveData {
  public:
    int shown = 0;
    std::string network = "house";
    bool changed = false;
    // Grows by one entry for each SetData call, so a test can tell "not called" (empty list) from
    // "called with the empty text" (one empty string).
    std::vector<std::string> handed;

    // The ordered JSON type keeps "shown" before "network", which the tests comparing the exact
    // saved text depend on.
    nlohmann::ordered_json GetData() override { return {{"shown", shown}, {"network", network}}; }
    void SetData(const std::string& data) override { handed.push_back(data); }
    void RegisterSaveData() override {
        SaveGameManager::Instance().RegisterMandatoryData("ads", this);
    }
    bool GetDataChanged() const override { return changed; }
    void SetDataChanged(bool c) override { changed = c; }
};

const std::string kMain = SaveGameManager::MANDATORY_SAVE_NAME;
const std::string kOptional = SaveGameManager::OPTIONAL_SAVE_NAME;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& bytes) {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the next step reads it; old content is truncated.
    std::ofstream(p, std::ios::binary) << bytes;
}

class SaveGameManagerTest : public ::testing::Test {
  protected:
    SaveGameManager& saves() { return SaveGameManager::Instance(); }
    fs::path file(const std::string& name) { return world.folder() / name; }
    // Scrambling is an XOR, so running SimpleEncrypt over the stored bytes turns them back into
    // the plain JSON text.
    std::string unscrambled(const std::string& name) {
        std::string bytes = readFile(file(name));
        saves().SimpleEncrypt(bytes);
        return bytes;
    }
    // Sets the flag first because Save writes nothing for unchanged records. A failed ASSERT here
    // leaves only this helper; the calling test goes on.
    void saveRecord(int shown) {
        record.shown = shown;
        record.changed = true;
        ASSERT_TRUE(saves().Save(true, false, true));
    }
    testing_support::TempWorld world;
    FakeRecord record;
};

}  // namespace

TEST_F(SaveGameManagerTest, FirstStartHandsTheEmptyText) {
    record.RegisterSaveData();
    saves().Load(true, true);
    EXPECT_EQ(record.handed, std::vector<std::string>{""});
}

TEST_F(SaveGameManagerTest, SavesOnlyWhenChangedAndKeepsThePreviousFileAsBackup) {
    record.RegisterSaveData();
    EXPECT_TRUE(saves().Save(true, false, true));
    EXPECT_FALSE(fs::exists(file(kMain))) << "unchanged records write nothing";

    saveRecord(1);
    EXPECT_FALSE(record.changed);
    // The two arrays run in parallel: entry i of "_values" belongs to the name at entry i of
    // "_keys". Each value is a record's JSON stored as a string, hence the escaped quotes.
    EXPECT_EQ(unscrambled(kMain),
              R"({"_keys":["ads"],"_values":["{\"shown\":1,\"network\":\"house\"}"]})");
    EXPECT_FALSE(fs::exists(file("_" + kMain)));
    std::string first = readFile(file(kMain));

    saveRecord(2);
    EXPECT_EQ(readFile(file("_" + kMain)), first);
    EXPECT_NE(readFile(file(kMain)), first);
    EXPECT_FALSE(fs::exists(file(kMain + ".tmp")));

    FakeRecord reader;
    SaveGameManager fresh;
    fresh.RegisterMandatoryData("ads", &reader);
    fresh.Load(true, false);
    EXPECT_EQ(reader.handed, std::vector<std::string>{R"({"shown":2,"network":"house"})"});
}

TEST_F(SaveGameManagerTest, MissingOrDamagedMainFileFallsBackToTheBackup) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& main, SaveGameManager& s)> damage;
    };
    const std::vector<Case> cases = {
        {"main deleted", [](const fs::path& m, SaveGameManager&) { fs::remove(m); }},
        {"main empty", [](const fs::path& m, SaveGameManager&) { writeFile(m, ""); }},
        {"main cut in half",
         [](const fs::path& m, SaveGameManager&) { fs::resize_file(m, fs::file_size(m) / 2); }},
        {"main garbage", [](const fs::path& m, SaveGameManager&) { writeFile(m, "\x01\x02zz"); }},
        {"main from another device",
         [](const fs::path& m, SaveGameManager&) {
             // Valid text scrambled with a foreign key: unscrambling it here mixes in a second key
             // and no longer gives the JSON.
             std::string text = R"({"_keys":["ads"],"_values":["{}"]})";
             std::string key = "another-device-0000";
             for (size_t i = 0; i < text.size(); ++i) text[i] ^= key[i % key.size()];
             writeFile(m, text);
         }},
        {"main nested too deep",
         [](const fs::path& m, SaveGameManager& s) {
             // Well-formed JSON under the right key, so only the 100000 nested arrays can make the
             // reader refuse it.
             std::string text = R"({"_keys":["ads"],"_values":["{}"],"x":)" +
                                std::string(100000, '[') + std::string(100000, ']') + "}";
             s.SimpleEncrypt(text);
             writeFile(m, text);
         }},
        {"main is a folder",
         [](const fs::path& m, SaveGameManager&) {
             fs::remove(m);
             fs::create_directory(m);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempWorld w;
        FakeRecord writer;
        SaveGameManager::Instance().RegisterMandatoryData("ads", &writer);
        // After the two saves the main file holds shown 2 and the backup shown 1, so a reader that
        // is handed 1 must have used the backup.
        for (int shown : {1, 2}) {
            writer.shown = shown;
            writer.changed = true;
            ASSERT_TRUE(SaveGameManager::Instance().Save(true, false, true));
        }
        c.damage(w.folder() / kMain, SaveGameManager::Instance());

        SaveGameManager fresh;
        FakeRecord reader;
        fresh.RegisterMandatoryData("ads", &reader);
        fresh.Load(true, false);
        ASSERT_EQ(reader.handed.size(), 1u);
        EXPECT_EQ(nlohmann::json::parse(reader.handed[0])["shown"], 1);

        // The next save must not turn the bad main file into the backup.
        reader.shown = 3;
        reader.changed = true;
        EXPECT_TRUE(fresh.Save(true, false, true));
        // Had the save moved the damaged main file over the backup, shown 1 would be gone from
        // here and no good older copy would remain.
        std::string backup = readFile(w.folder() / ("_" + kMain));
        fresh.SimpleEncrypt(backup);
        EXPECT_NE(backup.find(R"(\"shown\":1)"), std::string::npos) << backup;
    }
}

TEST_F(SaveGameManagerTest, BothFilesDamagedLeavesRecordsAloneButOtherKindsLoad) {
    FakeRecord optional;
    record.RegisterSaveData();
    saves().RegisterOptionalData("extra", &optional);
    optional.changed = true;
    ASSERT_TRUE(saves().Save(false, true, false));
    writeFile(file(kMain), "damaged");
    writeFile(file("_" + kMain), "damaged too");
    engine::LogCapture log;
    saves().Load(true, true);
    // Unlike a first start, where no file exists and the empty text is handed over, unreadable
    // files lead to no SetData call at all, so the record keeps what it has.
    EXPECT_TRUE(record.handed.empty()) << "no text is better than a wrong one";
    EXPECT_TRUE(log.contains("No readable save file"));
    ASSERT_EQ(optional.handed.size(), 1u);
    EXPECT_EQ(optional.handed[0], R"({"shown":0,"network":"house"})");
}

TEST_F(SaveGameManagerTest, FailedWriteReportsFalseKeepsOldFileAndStaysChanged) {
    record.RegisterSaveData();
    saveRecord(1);
    std::string before = readFile(file(kMain));
    fs::create_directory(file(kMain + ".tmp"));  // the temporary file cannot be made
    record.shown = 2;
    record.changed = true;
    engine::LogCapture log;
    EXPECT_FALSE(saves().Save(true, false, true));
    EXPECT_TRUE(log.contains("Cannot save"));
    EXPECT_TRUE(record.changed) << "a later save must try again";
    EXPECT_EQ(readFile(file(kMain)), before);
    fs::remove(file(kMain + ".tmp"));
    // The changed flag is not set again here: the one left standing by the failed save is what
    // makes this save write.
    EXPECT_TRUE(saves().Save(true, false, true));
    EXPECT_NE(unscrambled(kMain).find(R"(\"shown\":2)"), std::string::npos);
}

TEST_F(SaveGameManagerTest, RegistryOrderNullValuesAndDuplicates) {
    FakeRecord a, b, c;
    EXPECT_TRUE(saves().RegisterMandatoryData("zeta", &a));
    EXPECT_TRUE(saves().RegisterMandatoryData("alpha", &b));
    EXPECT_FALSE(saves().RegisterMandatoryData("zeta", &c));
    EXPECT_TRUE(saves().RegisterOptionalData("zeta", &c)) << "names are per kind";
    a.changed = true;
    // One changed record is enough to write the whole file, unchanged `b` included, and the names
    // keep registration order instead of being sorted.
    ASSERT_TRUE(saves().Save(true, false, false));
    EXPECT_FALSE(b.changed);
    auto doc = nlohmann::json::parse(unscrambled(kMain));
    EXPECT_EQ(doc["_keys"], nlohmann::json({"zeta", "alpha"}));

    // A null value or a name missing from the file hands the empty text.
    std::string text = R"({"_keys":["zeta"],"_values":[null]})";
    saves().SimpleEncrypt(text);
    writeFile(file(kMain), text);
    saves().Load(true, false);
    EXPECT_EQ(a.handed, std::vector<std::string>{""});
    EXPECT_EQ(b.handed, std::vector<std::string>{""});
}

TEST_F(SaveGameManagerTest, ScramblingIsTheDeviceKeyCycled) {
    const std::string& key = saves().DeviceKey();
    ASSERT_FALSE(key.empty());
    // Two full key lengths plus three bytes, so the key index has to wrap: with a 10-byte key,
    // bytes 10 and 20 are both mixed with key byte 0.
    std::string data(key.size() * 2 + 3, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    std::string scrambled = data;
    saves().SimpleEncrypt(scrambled);
    for (size_t i = 0; i < data.size(); ++i)
        ASSERT_EQ(scrambled[i], static_cast<char>(data[i] ^ key[i % key.size()])) << i;
    saves().SimpleEncrypt(scrambled);
    EXPECT_EQ(scrambled, data);
}

TEST_F(SaveGameManagerTest, Base64RoundTripOnThisDevice) {
    for (const std::string& text : std::vector<std::string>{"", "a", "ab", "abc", "{\"shown\":12}",
                                                            "Kätzchen", std::string(1000, 'x')}) {
        std::string b64 = saves().StringToEncryptBase64(text);
        EXPECT_EQ(b64.size() % 4, 0u);
        EXPECT_EQ(saves().EncryptBase64ToString(b64), text);
    }
    engine::LogCapture log;
    // The answer for bad input equals that for a stored empty text, so the log entry is what tells
    // the two apart.
    EXPECT_EQ(saves().EncryptBase64ToString("not base64!"), "");
    EXPECT_TRUE(log.contains("Base64"));
}

TEST(Base64, KnownVectorsAndRejects) {
    // The last pair gives its length because a plain literal would end at the zero byte. Its bits
    // ff 00 fe split into 63, 48, 3 and 62, which are "/", "w", "D" and "+".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\x00\xfe", 3), "/wD+"}};
    for (const auto& [raw, enc] : cases) {
        EXPECT_EQ(AFramework::base64Encode(raw), enc);
        EXPECT_EQ(AFramework::base64Decode(enc), std::optional<std::string>(raw));
    }
    // In order: a length that is no multiple of four, a lone character with too few bits for a
    // byte, padding before the end, a character outside the alphabet, and padding at the front.
    for (const char* bad : {"Zg=", "Z===", "Zg==Zg==", "Zm9*", "=Zm9"})
        EXPECT_FALSE(AFramework::base64Decode(bad).has_value()) << bad;
}

TEST_F(SaveGameManagerTest, DeleteSaveAndDeleteAll) {
    FakeRecord optional;
    record.RegisterSaveData();
    saves().RegisterOptionalData("extra", &optional);
    saveRecord(1);
    saveRecord(2);
    optional.changed = true;
    ASSERT_TRUE(saves().Save(false, true, true));
    ASSERT_TRUE(fs::exists(file("_" + kMain)));

    writeFile(file(kMain + ".damaged"), "x");
    EXPECT_TRUE(saves().DeleteSave(kMain));
    EXPECT_FALSE(fs::exists(file(kMain + ".damaged")));
    EXPECT_FALSE(fs::exists(file(kMain)));
    EXPECT_FALSE(fs::exists(file("_" + kMain)));
    EXPECT_TRUE(fs::exists(file(kOptional)));
    EXPECT_TRUE(saves().DeleteSave(kMain)) << "nothing left to delete is fine";

    // Besides the files this drops both registries, so records have to be registered again before
    // they take part in another save.
    saves().DeleteAll();
    EXPECT_FALSE(fs::exists(file(kOptional)));
    EXPECT_TRUE(saves().mandatory().empty());
    EXPECT_TRUE(saves().optional().empty());
}

// A child saves without pause and is killed at random moments: whatever is left on disk must
// load, from the main file or its backup, and hold a record the child had saved.
TEST_F(SaveGameManagerTest, KilledWriterNeverLeavesAnUnreadableSave) {
    std::mt19937 rng(7);
    for (int round = 0; round < 6; ++round) {
        // The child inherits the world and its folder, so it writes where the parent reads, while
        // its registrations stay in its own copy of the manager. Files from one round are still
        // there in the next.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FakeRecord r;
            r.network = std::string(20000, 'n');  // big enough that a write takes a while
            SaveGameManager::Instance().RegisterMandatoryData("ads", &r);
            for (int i = 0;; ++i) {
                r.shown = i;
                r.changed = true;
                // _exit skips destructors and exit handlers, so the child does not tear down the
                // world the parent still uses. Code 3 makes a failed save show up as a normal exit
                // in the WIFSIGNALED check.
                if (!SaveGameManager::Instance().Save(true, false, true)) _exit(3);
            }
        }
        usleep(std::uniform_int_distribution<int>(1000, 30000)(rng));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        SaveGameManager fresh;
        FakeRecord reader;
        fresh.RegisterMandatoryData("ads", &reader);
        fresh.Load(true, false);
        if (!fs::exists(file(kMain)) && !fs::exists(file("_" + kMain))) continue;  // killed early
        ASSERT_EQ(reader.handed.size(), 1u) << "round " << round;
        // Parsing without exceptions turns bad text into a discarded value, so the failure is
        // reported with its round number.
        auto doc = nlohmann::json::parse(reader.handed[0], nullptr, false);
        ASSERT_TRUE(doc.is_object()) << "round " << round;
        EXPECT_EQ(doc["network"].get<std::string>().size(), 20000u);
    }
}
