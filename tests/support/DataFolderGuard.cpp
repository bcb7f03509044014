// A test run never touches the player's own data: the per-user data folder of this process
// (and of the game processes it starts) is pointed at a temporary one, and a test that leaves
// anything there fails, since it used the default folder instead of one of its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

/// The temporary stand-in for the per-user data folder, made before main.
fs::path makeRoot() {
    std::string pattern = (fs::temp_directory_path() / "zorbly-test-home-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    // The default folder follows XDG_DATA_HOME, in the game and in SDL alike.
    setenv("XDG_DATA_HOME", pattern.c_str(), 1);
    return pattern;
}

const fs::path& root() {
    static const fs::path r = makeRoot();
    return r;
}

class LeftoverCheck : public ::testing::EmptyTestEventListener {
  public:
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::error_code ec;
        if (root().empty() || fs::is_empty(root(), ec) || ec) return;
        std::string found;
        for (auto it = fs::recursive_directory_iterator(root(), ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            found += "\n  " + fs::relative(it->path(), root(), ec).string();
        ADD_FAILURE() << "the test wrote into the default data folder; give its world a folder "
                         "of its own (testing_support::TempDataFolder):"
                      << found;
        for (const auto& entry : fs::directory_iterator(root(), ec)) fs::remove_all(entry, ec);
    }
};

class RemoveRoot : public ::testing::Environment {
  public:
    void TearDown() override {
        std::error_code ec;
        if (!root().empty()) fs::remove_all(root(), ec);
    }
};

// Before main, so no test's world can find the real folder first; gtest owns both objects.
const bool kInstalled = [] {
    root();
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeftoverCheck);
    ::testing::AddGlobalTestEnvironment(new RemoveRoot);
    return true;
}();

}  // namespace
