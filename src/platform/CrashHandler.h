#pragma once
// Writes a crash report when the game dies of a fatal signal (SIGSEGV, SIGABRT, SIGBUS,
// SIGFPE, SIGILL) or an uncaught exception: one JSON file in the report folder, written
// beside its place and renamed over it, so a report is there whole or not at all.
//
// Everything the handler needs is allocated when it is installed. The handler itself only
// formats into fixed buffers and writes with write(2); the symbols of the stack are looked up
// in a forked child, which may allocate. When the child does not finish in time the handler
// writes the report itself with the bare addresses.
//
// Report (one JSON object):
//   {"format": 1, "id", "version", "build", "time" (ms since 1970), "signal", "reason",
//    "screen", "base" (the program's load address), "symbolised" (bool),
//    "frames": [{"address", "offset" (from "base", for the program's own frames), and when
//    symbolised "function", "file", "line"}], "log": [the last log lines, oldest first], "game":
//    null or {"kind": "savedGame", "data": the saved game's JSON text}, "replay": null or the
//    replay of the game in progress as one text (its JSON lines)}
// It holds no device key and no account value.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

class CrashHandler {
  public:
    /// Reports go here, under the data folder.
    static constexpr const char* kFolder = "crash-reports";
    /// The saved game kept for a report, at most; a longer one is cut.
    static constexpr size_t kMaxGameBytes = 64 * 1024;
    /// The replay kept for a report, at most (a game's replay stops growing at 256 KiB).
    static constexpr size_t kMaxReplayBytes = 256 * 1024;
    /// The name of a finished report starts with this and ends with ".json".
    static constexpr const char* kPrefix = "crash-";

    /// False in builds whose sanitizers own the fatal signals: install() then does nothing.
    static bool available();
    /// Install the handlers (once per process; a later call only moves the folder).
    static bool install(const std::filesystem::path& folder, std::string_view version,
                        std::string_view build);
    /// What the player looks at (main thread).
    static void setScreen(std::string_view screen);
    /// The game in progress as its saved-game JSON (main thread); empty: none.
    static void setGame(std::string_view savedGame);
    /// The replay of the game in progress (main thread); empty: none.
    static void setReplay(std::string_view replay);
};

/// The build this binary comes from: its type, compiler and ELF build id.
std::string buildDescription();

}  // namespace platform
