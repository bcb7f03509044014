#include "skins/SkinManager.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "core/Hook.h"
#include "engine/Log.h"
#include "engine/Services.h"
#include "engine/World.h"
#include "framework/JsonRead.h"
#include "skins/BlockPatterns.h"
#include "skins/SkinArt.h"
#include "skins/Skins.h"

namespace {

int floorMod(int a, int n) {
    // C++ % keeps the sign of a, so the remainder is shifted up and reduced again: -2 with n = 13
    // gives -2, then 11. n must be above zero.
    return ((a % n) + n) % n;
}

// Decimal digits of |v| minus one, exact at powers of ten where log10 may land a hair low.
int decimalExponent(double v) {
    // Needs a finite, non-zero v, because log10(0) has no value that fits an int; the caller
    // filters those out.
    v = std::fabs(v);
    int e = static_cast<int>(std::floor(std::log10(v)));
    // If log10(1000) came out just under 3, floor would give 2; 10^3 <= 1000 then lifts it back to
    // 3. The next line corrects the opposite error.
    if (std::pow(10.0, e + 1) <= v) ++e;
    if (std::pow(10.0, e) > v) --e;
    return e;
}

}  // namespace

const char* SkinHooks::DefaultSkinPrice() {
    // Keys must equal the skin ids exactly, spaces included, since UpdatePrice sets a skin it
    // cannot find to 0.
    return R"({"Default":-1,"SeaGreen":300,"BluePink":300,"Coral":300,"Colorful":300,)"
           R"("Classic":300,"Cartoon":500,"Cerulean":500,"Smoke":500,"Pastel":500,"Dark":500,)"
           R"("Retro":500,"Sand":500,"HotPink":500,"Dog Lover":2500,"Cat Lover":2500})";
}

namespace {
// The authored skins and overlays never change: build them once per process and let every
// world copy the records (the pictures are shared, immutable meshes).
struct AuthoredContent {
    std::vector<SkinProperty> skins = AuthoredSkins();
    std::vector<std::shared_ptr<const engine::Mesh>> beyond = skinart::OverlaysBeyond();
    std::shared_ptr<const engine::Mesh> millions = skinart::OverlayMillions();
    std::shared_ptr<const engine::Mesh> billions = skinart::OverlayBillions();
};
const AuthoredContent& authored() {
    static const AuthoredContent content;
    return content;
}
}  // namespace

SkinManager::SkinManager()
    : skinProperties(authored().skins),
      blockTransparent(authored().beyond),
      blockTransparentM(authored().millions),
      blockTransparentB(authored().billions) {
    SkinHooks& h = hooks();
    currentSkin = h.GetStoredSkin();
    patterns_ = h.GetStoredPatterns();
    h.OnCreated();
}

SkinManager& SkinManager::instance() {
    return engine::Services::current().get<SkinManager>();
}

SkinHooks& SkinManager::hooks() {
    return core::hook<SkinHooks>();
}

const SkinProperty& SkinManager::CurrentSkinProperty() const {
    if (const SkinProperty* s = GetSkinByID(currentSkin)) return *s;
    return skinProperties.front();
}

int SkinManager::CurrentSkinIndex() const {
    for (size_t i = 0; i < skinProperties.size(); ++i)
        if (skinProperties[i].ID == currentSkin) return static_cast<int>(i);
    return 0;
}

const SkinProperty* SkinManager::GetSkinByID(const std::string& id) const {
    for (const SkinProperty& s : skinProperties)
        if (s.ID == id) return &s;
    return nullptr;
}

void SkinManager::UpdateCurrentSkin(const std::string& id) {
    currentSkin = id;
    SkinHooks& h = hooks();
    // The id is stored without checking that it names a skin. currentSkin is already set because
    // the background colour below is looked up through it, and the screens are told last so they
    // read the new theme.
    h.StoreSkin(id);
    if (engine::World* w = engine::World::current())
        w->camera.background = CurrentSkinProperty().bgColor;
    h.OnThemeChanged();
}

void SkinManager::SetPatterns(bool on) {
    patterns_ = on;
    SkinHooks& h = hooks();
    h.StorePatterns(on);
    h.OnThemeChanged();
}

std::shared_ptr<const engine::Mesh> SkinManager::GetPatternForBlock(int index) const {
    if (!patterns_ || index == -1) return nullptr;
    // The motif follows the colour, so it wraps with the table.
    const int colours = static_cast<int>(CurrentSkinProperty().blockColors.size());
    return block_patterns::pattern(floorMod(index, colours));
}

const BlockColor& SkinManager::blockAt(int index) const {
    const auto& table = CurrentSkinProperty().blockColors;
    // Negative indices other than -1 are not block numbers; wrapping them keeps the lookup
    // in the table instead of reading before it.
    return table[floorMod(index, static_cast<int>(table.size()))];
}

engine::Color SkinManager::GetBlockColor(int index) const {
    // Must come before the wrapping lookup, which would turn -1 into the last table entry.
    if (index == -1) return CurrentSkinProperty().infBlock.bgColor;
    return blockAt(index).bgColor;
}

engine::Color SkinManager::GetTextBlockColor(int index) const {
    const SkinProperty& s = CurrentSkinProperty();
    if (index == -1) return s.white;
    return blockAt(index).textColor == ColorOfTextOfBlock::White ? s.white : s.black;
}

std::shared_ptr<const engine::Mesh> SkinManager::GetSpriteSkinByIndex(int i) const {
    const auto& pics = CurrentSkinProperty().skinSprites;
    if (pics.empty()) return nullptr;
    // Does not wrap, unlike the block lookup: with 13 pictures, 14 gives picture 0 here but
    // picture 1 there.
    if (i < 0 || i >= static_cast<int>(pics.size())) return pics.front();
    return pics[i];
}

std::shared_ptr<const engine::Mesh> SkinManager::GetSpriteSkinForBlock(int index) const {
    const auto& pics = CurrentSkinProperty().skinSprites;
    if (pics.empty() || index == -1) return nullptr;
    return pics[floorMod(index, static_cast<int>(pics.size()))];
}

std::shared_ptr<const engine::Mesh> SkinManager::GetTransparentSpriteByValue(double value) const {
    if (value == 0 || !std::isfinite(value)) return nullptr;
    int e = decimalExponent(value);
    if (e < 6) return nullptr;
    if (e <= 8) return blockTransparentM;
    if (e <= 11) return blockTransparentB;
    if (blockTransparent.empty()) return nullptr;
    // Exponents 12 to 14 give 4 - 4 = 0, the first overlay; 15 to 17 give the second, and so on
    // round the list.
    return blockTransparent[(e / 3 - 4) % static_cast<int>(blockTransparent.size())];
}

void SkinManager::UpdatePrice() {
    std::string text = hooks().SkinPrice();
    if (text.empty()) {
        for (SkinProperty& s : skinProperties) s.dimondToUnlock = 1000;
        return;
    }
    std::string why = "not a JSON object";
    auto read = AFramework::ReadJson(text, &why);
    if (!read || !read->is_object()) {
        // A broken remote value must not make skins free or unbuyable: keep what we had.
        engine::logLine("SkinPrice is damaged (" + why + "), keeping the current prices");
        return;
    }
    const nlohmann::json& prices = *read;
    for (SkinProperty& s : skinProperties) {
        auto it = prices.find(s.ID);
        // An absent skin loses its old price, while an unusable entry keeps it.
        if (it == prices.end()) {
            s.dimondToUnlock = 0;
        } else if (it->is_number_integer()) {
            // Read wide so the range is tested before narrowing: 3000000000 is refused rather than
            // squeezed into an int.
            auto v = it->get<long long>();
            if (v >= -1 && v <= 1000000000) {
                s.dimondToUnlock = static_cast<int>(v);
                continue;
            }
            engine::logLine("SkinPrice of " + s.ID + " is out of range, keeping its price");
        } else {
            engine::logLine("SkinPrice of " + s.ID + " is not a whole number, keeping its price");
        }
    }
}

int SkinManager::GetIndexToSnap() const {
    SkinHooks& h = hooks();
    for (size_t i = 0; i < skinProperties.size(); ++i)
        if (h.IsNewUnlock(skinProperties[i].ID)) return static_cast<int>(i);
    return CurrentSkinIndex();
}

bool SkinManager::MeetConditionToActiveFreeSkinShare() const {
    SkinHooks& h = hooks();
    std::string id = h.FreeSkinShare();
    if (!GetSkinByID(id)) return false;
    return !h.IsUnlocked(id);
}

void SkinManager::UnlockFreeSkinShare() {
    // Checking again makes a repeated call harmless: an owned skin is not unlocked, or marked new,
    // a second time.
    if (!MeetConditionToActiveFreeSkinShare()) return;
    SkinHooks& h = hooks();
    h.Unlock(h.FreeSkinShare());
}
