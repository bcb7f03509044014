/*
 * Gives skin tests an isolated world, a profile they can script, and contrast arithmetic. The
 * fixture opens the world's scope and registers the hooks before a test body runs, and the manager
 * appears on the first skins() call.
 */
#pragma once
// A fresh world per test, so each starts with its own skin manager and in-memory profile.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "core/Hook.h"
#include "engine/World.h"
#include "skins/SkinManager.h"

/// The stand-in profile, with each answer replaceable by a test.
struct ScriptedSkinHooks : SkinHooks {
    // An empty function means the base class answers, so a test sets only what it cares about.
    std::function<std::string()> getStoredSkin, skinPrice, freeSkinShare;
    std::function<void(const std::string&)> storeSkin, unlock;
    std::function<bool(const std::string&)> isNewUnlock, isUnlocked;
    std::function<void()> onThemeChanged, onCreated;
    std::string GetStoredSkin() override {
        return getStoredSkin ? getStoredSkin() : SkinHooks::GetStoredSkin();
    }
    void StoreSkin(const std::string& id) override {
        storeSkin ? storeSkin(id) : SkinHooks::StoreSkin(id);
    }
    bool IsNewUnlock(const std::string& id) override {
        return isNewUnlock ? isNewUnlock(id) : SkinHooks::IsNewUnlock(id);
    }
    bool IsUnlocked(const std::string& id) override {
        return isUnlocked ? isUnlocked(id) : SkinHooks::IsUnlocked(id);
    }
    void Unlock(const std::string& id) override { unlock ? unlock(id) : SkinHooks::Unlock(id); }
    void OnThemeChanged() override {
        // The two notifications have no base fallback: unset, they do nothing.
        if (onThemeChanged) onThemeChanged();
    }
    void OnCreated() override {
        if (onCreated) onCreated();
    }
    std::string SkinPrice() override { return skinPrice ? skinPrice() : SkinHooks::SkinPrice(); }
    std::string FreeSkinShare() override {
        return freeSkinShare ? freeSkinShare() : SkinHooks::FreeSkinShare();
    }
};

class SkinWorldTest : public ::testing::Test {
  protected:
    // Declaration order matters: the scope makes the world current, and only then can hooks_ be
    // registered in it. Destruction runs the other way.
    engine::World world;
    engine::World::Scope scope{world};
    std::shared_ptr<ScriptedSkinHooks> hooks_ = [] {
        auto h = std::make_shared<ScriptedSkinHooks>();
        core::provide<SkinHooks>(h);
        return h;
    }();
    ScriptedSkinHooks& hooks() { return *hooks_; }
    SkinManager& skins() { return SkinManager::instance(); }
    int indexOf(const std::string& id) {
        for (size_t i = 0; i < skins().skinProperties.size(); ++i)
            if (skins().skinProperties[i].ID == id) return static_cast<int>(i);
        // An unknown id gives -1, which cannot match a real index.
        return -1;
    }
};

// WCAG relative luminance of an sRGB colour.
inline double RelativeLuminance(const engine::Color& c) {
    auto lin = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white gives 1 and black 0.
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

// The lighter colour goes on top, so argument order does not matter. White on black gives 1.05 /
// 0.05 = 21, equal colours give 1.
inline double ContrastRatio(const engine::Color& a, const engine::Color& b) {
    double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}
