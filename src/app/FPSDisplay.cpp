/*
 * Shows a text overlay of performance figures in the canvas's top left corner, rebuilt on every
 * update. Toggle creates it once and afterwards only switches it on and off.
 */
#include "app/FPSDisplay.h"

#include <cstdio>

#include "engine/World.h"
#include "gameplay/GameManager.h"

FPSDisplay::FPSDisplay() : Label("FPSDisplay") {
    anchorMin = anchorMax = {0, 1};
    pivot = {0, 1};
    anchoredPosition = {24, -24};
    sizeDelta = {900, 200};
    align = engine::TextAlign::Left;
    color = engine::Color(0, 0, 0.5f, 1);
    fontPx = 1920.f / 50;
}

void FPSDisplay::onUpdate() {
    engine::World* w = world();
    // Moves a tenth of the way to the newest frame: from 16 ms, one 26 ms frame gives 17 ms.
    deltaTime += (w->time.unscaledDeltaTime - deltaTime) * 0.1f;
    int counter = 0;
    if (GameManager* gm = GameManager::TryInstance()) counter = gm->play.diamondSpawnCounter;
    char buf[160];
    // Guards the division while the average is still zero.
    float ms = deltaTime * 1000, fps = deltaTime > 0 ? 1 / deltaTime : 0;
    std::snprintf(buf, sizeof buf, "%.1f ms (%.0f fps)\n\nDiamond Counter: %d\nTimescale: %g", ms,
                  fps, counter, w->time.timeScale);
    text = buf;
}

void FPSDisplay::Toggle() {
    engine::World* w = engine::World::current();
    auto* existing = dynamic_cast<FPSDisplay*>(w->canvas().child("FPSDisplay"));
    if (!existing) {
        w->canvas().add<FPSDisplay>();
        return;
    }
    existing->setActive(!existing->activeSelf());
}
