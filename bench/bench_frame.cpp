// One headless frame of a busy scene: 200 nodes each moved by a running value animation and
// 50 running timed sequences. Goal: at most 50 us per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/Coroutine.h"
#include "engine/World.h"

namespace {

using engine::Node;
using engine::Task;

// Sequences of the kinds the game runs: per-frame, timed and waiting on a condition.
Task spin(Node* n) {
    for (;;) {
        co_await engine::NextFrame();
        n->setLocalRotation(n->localRotation() + 1);
    }
}

Task pulse(Node* n, float period) {
    for (;;) {
        co_await engine::Wait{period};
        n->setLocalScale(n->localScale().x > 1 ? 1.f : 1.1f);
        co_await engine::NextFrame();
    }
}

Task watch(Node* n) {
    for (;;) {
        co_await engine::WaitUntil{[n] { return n->localRotation() > 360; }};
        n->setLocalRotation(0);
    }
}

void BM_HeadlessFrame(benchmark::State& state) {
    engine::World world;
    engine::World::Scope scope(world);
    for (int i = 0; i < 200; ++i) {
        Node* n = world.root().add<Node>("Block");
        auto from = std::make_shared<engine::Vec3>();
        engine::Vec3 to{static_cast<float>(i % 7) - 3, static_cast<float>(i % 11) - 5, 0};
        auto& t = world.tweens.add(n, 0.5f + (i % 5) * 0.1f);
        t.onBegin = [n, from] { *from = n->localPosition(); };
        t.apply = [n, from, to](float e) { n->setLocalPosition(engine::lerp(*from, to, e)); };
        t.SetEase(engine::Ease::OutBack).SetLoops(-1, engine::LoopType::Yoyo);
    }
    // 20 per-frame, 20 timed and 10 watching one of the per-frame ones.
    std::vector<Node*> runners;
    for (int i = 0; i < 50; ++i) {
        Node* n = runners.emplace_back(world.root().add<Node>("Runner"));
        switch (i % 5) {
            case 0:
            case 1:
                n->StartCoroutine(spin(n));
                break;
            case 2:
            case 3:
                n->StartCoroutine(pulse(n, 0.05f + (i % 4) * 0.1f));
                break;
            default:
                n->StartCoroutine(watch(runners[i - 4]));
                break;
        }
    }
    world.step(1.f / 60);
    if (world.tweens.count() != 200 || world.scheduler.count() != 50)
        state.SkipWithError("the scene did not start");
    for (auto _ : state) world.step(1.f / 60);
    state.counters["sequences"] = world.scheduler.count();
    state.counters["tweens"] = world.tweens.count();
}
BENCHMARK(BM_HeadlessFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
