#pragma once
// A fresh world per test, so each starts with its own skin manager and in-memory profile.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/World.h"
#include "progression/SkinManager.h"

class SkinWorldTest : public ::testing::Test {
  protected:
    engine::World world;
    engine::World::Scope scope{world};
    SkinHooks& hooks() { return SkinManager::hooks(); }
    SkinManager& skins() { return SkinManager::instance(); }
    int indexOf(const std::string& id) {
        for (size_t i = 0; i < skins().skinProperties.size(); ++i)
            if (skins().skinProperties[i].ID == id) return static_cast<int>(i);
        return -1;
    }
};

// WCAG relative luminance of an sRGB colour.
inline double RelativeLuminance(const engine::Color& c) {
    auto lin = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

inline double ContrastRatio(const engine::Color& a, const engine::Color& b) {
    double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}
