// One stored integer write and one read on the SQLite settings store, in a fresh data folder.
// Goal: a write at most 100 us median, a read at most 10 us.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/SqliteSettingsStore.h"

namespace {

struct TempStore {
    std::filesystem::path folder;
    std::shared_ptr<platform::SqliteSettingsStore> store;
    TempStore() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zorbly-bench-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        store =
            platform::SqliteSettingsStore::open(folder / platform::SqliteSettingsStore::kFileName);
        // A profile of realistic size, so lookups walk a real tree.
        for (int i = 0; i < 300; ++i) store->setInt("key" + std::to_string(i), i);
    }
    ~TempStore() {
        store.reset();
        std::filesystem::remove_all(folder);
    }
};

void BM_SettingWriteInt(benchmark::State& state) {
    TempStore t;
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(t.store->setInt("diamond", ++i));
}
BENCHMARK(BM_SettingWriteInt)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

void BM_SettingReadInt(benchmark::State& state) {
    TempStore t;
    t.store->setInt("diamond", 250);
    for (auto _ : state) benchmark::DoNotOptimize(t.store->getInt("diamond", 0));
}
BENCHMARK(BM_SettingReadInt)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
