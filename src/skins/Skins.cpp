#include "skins/Skins.h"

#include <cstdint>

#include "skins/SkinArt.h"

using engine::Color;

namespace {

constexpr auto B = ColorOfTextOfBlock::Black;
constexpr auto W = ColorOfTextOfBlock::White;

struct Block {
    uint32_t rgb;
    ColorOfTextOfBlock text;
};

// The roles a skin's screens are coloured from; each group of the record takes its colours
// from these, so every screen of one skin speaks the same language.
struct Look {
    uint32_t bg, panel, text, subtext;
    uint32_t accent, onAccent, accent2, onAccent2, icon;
    uint32_t star, starOff;
    uint32_t line, bright, topLimit;
    uint32_t black, white;
    uint32_t anim1, anim2, diamondTab;
};

Color hex(uint32_t rgb, float a = 1) {
    return Color::hex(rgb, a);
}

SkinProperty makeSkin(const char* id, int price, const Look& l, const Block (&blocks)[13],
                      uint32_t inf) {
    SkinProperty s;
    s.ID = id;
    s.dimondToUnlock = price;
    s.verticalLineColor = hex(l.line);
    s.topLimit = hex(l.topLimit);
    s.black = hex(l.black);
    s.white = hex(l.white);
    s.blockColors.clear();
    for (const Block& b : blocks) s.blockColors.push_back({hex(b.rgb), b.text});
    s.infBlock.bgColor = hex(inf);
    s.bgColor = hex(l.bg);

    s.gTapPlayBG = hex(l.panel, 0.85f);
    s.gTapPlayFG = hex(l.text);

    s.gBTopAndBot = hex(l.panel);
    s.gBModeAndPause = hex(l.icon);
    s.gBScoreText = hex(l.text);
    s.gBBestText = hex(l.subtext);
    s.gBThemeBg = hex(l.bg);
    s.gBThemeAnim01 = hex(l.anim1);
    s.gBThemeAnim02 = hex(l.anim2);
    s.gBDiamonTab = hex(l.diamondTab);
    s.gBDiamonPlus = hex(l.accent);

    s.cMClassicBtn = hex(l.accent);
    s.cMClassicText = hex(l.onAccent);
    s.cMTimeBtn = hex(l.accent2);
    s.cMTimeText = hex(l.onAccent2);

    s.cContinueText = hex(l.text);
    s.cCountNumberText = hex(l.text);
    s.cBackwardCircke = hex(l.starOff);
    s.cFrontCircle = hex(l.accent);
    s.cPlayOnBtn = hex(l.accent);
    s.cPlayOnTextAndIcon = hex(l.onAccent);
    s.cNoThanksText = hex(l.subtext);

    s.eGameOverText = hex(l.text);
    s.eScoreText = hex(l.subtext);
    s.eScoreValue = hex(l.text);
    s.eBestValue = hex(l.accent);
    s.ePlayBtn = hex(l.accent);
    s.eIcon = hex(l.onAccent);
    s.eLeaderBoard = hex(l.accent2);
    s.eRateUs = hex(l.accent2);
    s.eMail = hex(l.accent2);
    s.eShare = hex(l.accent2);

    s.pLeaderBoard = hex(l.accent2);
    s.pMute = hex(l.accent2);
    s.pVibrate = hex(l.accent2);
    s.pShopCoin = hex(l.accent2);
    s.pNoAd = hex(l.accent2);
    s.pPlay = hex(l.accent);
    s.pReplay = hex(l.accent2);
    s.pIconAndText = hex(l.onAccent);

    s.aText = hex(l.text);
    s.aIcon = hex(l.icon);

    s.rText = hex(l.text);
    s.rButton = hex(l.accent);
    s.rActiveStar = hex(l.star);
    s.rInActiveStar = hex(l.starOff);

    s.dElementBG = hex(l.panel);
    s.brightLine = hex(l.bright);
    return s;
}

struct PetCoat {
    uint32_t fur, mark, inner, eye;
    int pattern;
    ColorOfTextOfBlock text;
};

// A picture skin: the block colour of each number is its coat, so the digits and every
// colour question still have an answer.
SkinProperty makePetSkin(const char* id, int price, const Look& l, const PetCoat (&coats)[13],
                         uint32_t inf, bool cats) {
    Block blocks[13];
    for (int i = 0; i < 13; ++i) blocks[i] = {coats[i].fur, coats[i].text};
    SkinProperty s = makeSkin(id, price, l, blocks, inf);
    for (const PetCoat& c : coats) {
        skinart::Coat coat{hex(c.fur), hex(c.mark), hex(c.inner), hex(c.eye)};
        s.skinSprites.push_back(cats ? skinart::CatPicture(coat, c.pattern)
                                     : skinart::DogPicture(coat, c.pattern));
    }
    return s;
}

}  // namespace

// clang-format off
std::vector<SkinProperty> AuthoredSkins() {
    std::vector<SkinProperty> skins;
    // Each skin: id, price; the Look (bg, panel, text, subtext, accent, onAccent, accent2,
    // onAccent2, icon / star, starOff, line, bright, topLimit, black, white, anim1, anim2 /
    // diamondTab); the blocks 2, 4, 8 ... 8192 with their digit colour; the infinite block.

    // Our house look: candy colours walking round the wheel on a deep indigo night.
    skins.push_back(makeSkin(
        "Default", -1,
        {0x1d2346, 0x272f5c, 0xffffff, 0xa9b1e6, 0xff5c8a, 0xffffff, 0x4d6bff, 0xffffff, 0xc9cffc,
         0xffcf5c, 0x3a4275, 0x2a3262, 0x6f7ff0, 0xff4f6d, 0x1e1b33, 0xffffff, 0x8d7bff, 0x5ad1e6,
         0x232a55},
        {{0xffcf5c, B}, {0xff8a3d, B}, {0xf2545b, B}, {0xc22d7e, W}, {0x7f47d6, W},
         {0x3f6ae0, W}, {0x22b8cf, B}, {0x2fbf71, B}, {0xa3d43a, B}, {0xe0a100, B},
         {0xd6331f, W}, {0x0b7a78, W}, {0x4655c9, W}},
        0x5b21b6));

    // Sea glass on a pale shore: greens and aquas, with sand and coral to break the runs.
    skins.push_back(makeSkin(
        "SeaGreen", 300,
        {0xdff2ea, 0xc4e6d8, 0x0f4a3c, 0x3d7a66, 0x1f9d74, 0xffffff, 0x0f6b5c, 0xffffff, 0x17705a,
         0xf4b942, 0xa9cfc1, 0xc7e3d7, 0x4cbf96, 0xe4574b, 0x062a22, 0xffffff, 0x9bdcc3, 0x5fbf9c,
         0xcbeadd},
        {{0xa8e6cf, B}, {0x5cc9a7, B}, {0x23754a, W}, {0x8fd3e8, B}, {0x1f7a8c, W},
         {0xf2d08a, B}, {0x0f5257, W}, {0x7bd389, B}, {0x3aa6a0, B}, {0xff8c69, B},
         {0x14616b, W}, {0xc5e86c, B}, {0x0b3d2e, W}},
        0x0e4d64));

    // Dusk: cool blues and warm pinks taking turns.
    skins.push_back(makeSkin(
        "BluePink", 300,
        {0x231c45, 0x2f2760, 0xffffff, 0xb9b3e6, 0xff5fa2, 0xffffff, 0x4f8cff, 0xffffff, 0xc7c2ff,
         0xffd36e, 0x4a4280, 0x302a5c, 0x7d8cff, 0xff5fa2, 0x1a1433, 0xffffff, 0xff8fc4, 0x7fb2ff,
         0x2a2355},
        {{0x9ec5ff, B}, {0xffb3d1, B}, {0x5b8def, B}, {0xf06aa8, B}, {0x2f5fd0, W},
         {0xc42a78, W}, {0x7fd3ff, B}, {0xff8fab, B}, {0x3c3cc8, W}, {0xb388ff, B},
         {0x1e88e5, B}, {0xff4f8b, B}, {0x6a1b9a, W}},
        0x2233aa));

    // A reef in daylight: corals, peach and brick with deep-water teal in between.
    skins.push_back(makeSkin(
        "Coral", 300,
        {0xfff1ea, 0xffd9c9, 0x5a2a1f, 0xa0604f, 0xff6f59, 0xffffff, 0x2a9d8f, 0xffffff, 0xd4574a,
         0xffb347, 0xf0cfc3, 0xf6dcd0, 0xff9e85, 0xd7263d, 0x3a1a12, 0xffffff, 0xffb4a2, 0xff8a70,
         0xffe3d8},
        {{0xffd3c2, B}, {0xffa48a, B}, {0xff7a5c, B}, {0xc8432f, W}, {0xffc46b, B},
         {0x2a9d8f, B}, {0xf07890, B}, {0xa8332a, W}, {0xffb7b2, B}, {0x1f6f78, W},
         {0xff9966, B}, {0x7a2e3a, W}, {0xe76f51, B}},
        0x14535c));

    // Every crayon in the box on clean white paper.
    skins.push_back(makeSkin(
        "Colorful", 300,
        {0xfbfbfd, 0xeef0f6, 0x22223b, 0x6b6b85, 0xff3d7f, 0xffffff, 0x2979ff, 0xffffff, 0x4a4a68,
         0xffc400, 0xdcdce6, 0xe6e8f2, 0xb0b8ff, 0xff1744, 0x1b1b2f, 0xffffff, 0xffd600, 0x00e5ff,
         0xf0f1f7},
        {{0xffeb3b, B}, {0xff9800, B}, {0xf4511e, B}, {0xd81b60, W}, {0x9c27b0, W},
         {0x3f51b5, W}, {0x03a9f4, B}, {0x00bfa5, B}, {0x4caf50, B}, {0x8bc34a, B},
         {0xff5722, B}, {0x6200ea, W}, {0x00796b, W}},
        0x1a237e));

    // Painted wooden toy blocks on a walnut table.
    skins.push_back(makeSkin(
        "Classic", 300,
        {0x3b2a20, 0x4a3629, 0xf7e9d3, 0xc9a98a, 0xd94f30, 0xffffff, 0xe0a526, 0x3b2a20, 0xe8d2b0,
         0xf2c14e, 0x6b5443, 0x4a372b, 0xc99a6b, 0xe84a3a, 0x2b1d14, 0xfffaf0, 0xc98c4a, 0x8a5a33,
         0x453126},
        {{0xf3e3c3, B}, {0xf2c14e, B}, {0xc2412a, W}, {0x2f6db5, W}, {0x4f9d4a, B},
         {0xe8833a, B}, {0x8c3b8f, W}, {0x86c5da, B}, {0x1f4e79, W}, {0xf08a9b, B},
         {0x2e7d4f, W}, {0xffd96a, B}, {0xb03a2e, W}},
        0x2c2c54));

    // Saturday-morning colours under a bright sky, inked digits.
    skins.push_back(makeSkin(
        "Cartoon", 500,
        {0x7fd1f7, 0x5cc0ee, 0x0d2340, 0x1f4d7a, 0xff4d4d, 0xffffff, 0xffd23f, 0x0d2340, 0x0d2340,
         0xffd23f, 0xb9e6fa, 0x9adcf9, 0xffffff, 0xff3b3b, 0x111111, 0xffffff, 0xffffff, 0xffe066,
         0x6cc8f2},
        {{0xffffff, B}, {0xffe03d, B}, {0xff8c1a, B}, {0xff3b3b, B}, {0xc13bff, B},
         {0x2f56e0, W}, {0x2ee06b, B}, {0xff6fcf, B}, {0x222244, W}, {0x00d1d1, B},
         {0xff5e2e, B}, {0x8a2be2, W}, {0xb5f23d, B}},
        0x14213d));

    // All blue, from ice to ink; light and deep shades alternate so neighbours stay apart.
    skins.push_back(makeSkin(
        "Cerulean", 500,
        {0x0b3a66, 0x0f4a80, 0xeaf6ff, 0x8fc3ea, 0x2fa8e0, 0xffffff, 0x1c6fb0, 0xffffff, 0xbfe3ff,
         0xffd166, 0x2b5d8c, 0x134a7d, 0x5cc8ff, 0xff6b6b, 0x06203a, 0xffffff, 0x5cc8ff, 0x2a7fc4,
         0x0d4372},
        {{0xd6f0ff, B}, {0x8fd3ff, B}, {0x3fa9f5, B}, {0x1565c0, W}, {0x7fe0f0, B},
         {0x0d47a1, W}, {0xa9c8ff, B}, {0x1877b5, W}, {0x4dd0e1, B}, {0x283593, W},
         {0x64b5f6, B}, {0x01579b, W}, {0xc5cae9, B}},
        0x311b92));

    // Ash, slate and taupe: quiet greys with just enough warmth or chill to tell apart.
    skins.push_back(makeSkin(
        "Smoke", 500,
        {0x3d4046, 0x4a4e55, 0xf1f2f4, 0xa9adb5, 0x9aa5b1, 0x1e2024, 0x5f6670, 0xf1f2f4, 0xd0d3d8,
         0xf0c36d, 0x5a5e66, 0x4b4f56, 0xc9ced6, 0xe06666, 0x1a1c1f, 0xffffff, 0x8b929c, 0x6b717a,
         0x44484f},
        {{0xe9e9ea, B}, {0xb9bcc2, B}, {0x8e949c, B}, {0x5b6069, W}, {0xd4c8b8, B},
         {0x6b5e55, W}, {0xa7b4c2, B}, {0x4e5a6b, W}, {0xc9bfd0, B}, {0x716479, W},
         {0x9fb0a6, B}, {0x1f2226, W}, {0xb7c9d6, B}},
        0x141518));

    // Sugared almonds on linen; the digits are soft aubergine, never harsh black.
    skins.push_back(makeSkin(
        "Pastel", 500,
        {0xfdf7f2, 0xf6ebe4, 0x5b4b6b, 0x9a8aa8, 0xf7a8c4, 0x5b4b6b, 0xa8d8ea, 0x3f5566, 0x8d7ba0,
         0xffd59e, 0xeadfe6, 0xf1e6df, 0xcdb4f0, 0xf48fb1, 0x3f3550, 0xffffff, 0xffd1dc, 0xc1e7e3,
         0xf7eee8},
        {{0xffd6e0, B}, {0xffe9b3, B}, {0xc9f2d9, B}, {0xc8dcff, B}, {0xffc8a8, B},
         {0xe2cffc, B}, {0xb8ecef, B}, {0xfff4a3, B}, {0xf7b8d2, B}, {0xb5e3b0, B},
         {0xffbfb0, B}, {0xbcc8f5, B}, {0xf0d5b8, B}},
        0x6b5b95));

    // Lights out: deep jewel tones on near black, easy on the eyes at night.
    skins.push_back(makeSkin(
        "Dark", 500,
        {0x0c0d10, 0x16181d, 0xe6e8ec, 0x7d828c, 0x3d5afe, 0xffffff, 0x23262d, 0xe6e8ec, 0x9aa0aa,
         0xffc24b, 0x2b2f36, 0x17191e, 0x3d4250, 0xc62828, 0x0a0a0a, 0xf5f5f7, 0x2a2e38, 0x1c1f26,
         0x14161a},
        {{0x3a3f4b, W}, {0x4b2c6f, W}, {0x1f4e5f, W}, {0x6b2737, W}, {0x2d5a27, W},
         {0x7a4a12, W}, {0x1e3a8a, W}, {0x8b1e3f, W}, {0x0f5e54, W}, {0x5b3a8c, W},
         {0x8a5a00, W}, {0x264653, W}, {0x7b2d8b, W}},
        0x4a148c));

    // The arcade after midnight: glowing 8-bit colours on a dark purple cabinet.
    skins.push_back(makeSkin(
        "Retro", 500,
        {0x140a2a, 0x22124a, 0xffe66d, 0xff71ce, 0xff2a6d, 0xffffff, 0x05d9e8, 0x140a2a, 0x05d9e8,
         0xffe66d, 0x3b2a66, 0x2b1a5a, 0x05d9e8, 0xff2a6d, 0x0d0221, 0xffffff, 0xff71ce, 0x01cdfe,
         0x1d0f3d},
        {{0x05d9e8, B}, {0xff71ce, B}, {0xffe66d, B}, {0xb967ff, B}, {0x39ff14, B},
         {0xff2a6d, B}, {0xff9f1c, B}, {0x3d5afe, W}, {0x00ffcc, B}, {0xff5e5b, B},
         {0x8c1eff, W}, {0xc6ff00, B}, {0xff00a0, B}},
        0x2d00f7));

    // Desert afternoon: sand, ochre, clay, cactus and a dusk-blue sky.
    skins.push_back(makeSkin(
        "Sand", 500,
        {0xecdcbc, 0xe0cca4, 0x4a3520, 0x8a6d4b, 0xc8763a, 0xffffff, 0x7d8f5a, 0xffffff, 0x7a5a38,
         0xe8a33d, 0xd6c29c, 0xe2d0ac, 0xc9a46a, 0xb5452c, 0x3a2816, 0xfffaf0, 0xd9b98a, 0xc4996a,
         0xe4d3b2},
        {{0xf7ecd5, B}, {0xe3c07a, B}, {0xa95a2a, W}, {0xa7b88a, B}, {0xd9a066, B},
         {0x6b4a2b, W}, {0xf2c8a0, B}, {0x4f6b4a, W}, {0xe8b64c, B}, {0x8c3f2b, W},
         {0xc9b28a, B}, {0x5a6e8c, W}, {0xd98e73, B}},
        0x3b2a1a));

    // Loud and proud pink, with orchid, peach and raspberry for company.
    skins.push_back(makeSkin(
        "HotPink", 500,
        {0xffe3ef, 0xffc9de, 0x6b0f3a, 0xb03a74, 0xff1f8e, 0xffffff, 0x7a1fa2, 0xffffff, 0xd61f7a,
         0xffb400, 0xf7c2d8, 0xffd3e5, 0xff69b4, 0xc2003c, 0x3d0620, 0xffffff, 0xff8cc6, 0xff4fa3,
         0xffd6e7},
        {{0xffc1dc, B}, {0xff8fc7, B}, {0xff4fa3, B}, {0xd6006e, W}, {0xffb38a, B},
         {0xa0156a, W}, {0xff66cc, B}, {0x7a1fa2, W}, {0xff5c8a, B}, {0xc71585, W},
         {0xe6a0ff, B}, {0x8b0a4a, W}, {0xff2e97, B}},
        0x4a0033));

    // Good dogs on a lawn: a different coat for every number.
    skins.push_back(makePetSkin(
        "Dog Lover", 2500,
        {0xe4efd6, 0xd2e3bf, 0x3d2b1f, 0x7a5c44, 0xd9822b, 0xffffff, 0x5b8c3a, 0xffffff, 0x8a5a2b,
         0xf2b233, 0xc9d8b8, 0xd6e6c4, 0xa8c98a, 0xc0392b, 0x1c140e, 0xffffff, 0xc9e0b0, 0xa8cf8a,
         0xdcead0},
        {{0xe3b15e, 0xb57a34, 0xf3d9a8, 0x3a2a1c, 0, B},   // golden
         {0xc98d4f, 0x6e4022, 0xf6efe4, 0x2a1d14, 3, B},   // beagle
         {0xf4f2ef, 0x2a2a2a, 0xffffff, 0x2a1d14, 1, B},   // spotted
         {0x2a2624, 0x141210, 0x4a423e, 0x2a1d14, 0, W},   // black lab
         {0x9aa3ad, 0x5b636d, 0xf4f6f8, 0x3b6ea5, 3, B},   // husky
         {0x5e3b27, 0x3e2416, 0x8a5e43, 0x2a1d14, 0, W},   // chocolate lab
         {0xe08a3c, 0xb8612a, 0xfaf3ea, 0x2a1d14, 3, B},   // corgi
         {0x6f7379, 0x45484d, 0xc9cbce, 0x2a1d14, 4, W},   // schnauzer
         {0xefe0c8, 0xd2b48c, 0xfbf4e8, 0x2a1d14, 2, B},   // cream
         {0x7a5a3e, 0x4e3622, 0xb08a66, 0x2a1d14, 2, W},   // brindle
         {0xd9773a, 0xa9542a, 0xfaefe2, 0x2a1d14, 0, B},   // red
         {0xa9a6a0, 0x7d7a74, 0xd8d5cf, 0x8a6d2f, 0, B},   // grey
         {0x262222, 0x141111, 0xc98b4f, 0x2a1d14, 4, W}},  // tricolour
        0x3b2a1f, false));

    // Cats of every coat on a lilac cushion.
    skins.push_back(makePetSkin(
        "Cat Lover", 2500,
        {0xdccfe8, 0xcdbfe0, 0x3b2d4f, 0x6f5e88, 0xe07a9b, 0xffffff, 0x6a5acd, 0xffffff, 0x8e6fb3,
         0xf5b942, 0xc7b8dc, 0xd2c5e4, 0xb9a2e0, 0xd1495b, 0x1a1520, 0xffffff, 0xd6c6ef, 0xc2a8e6,
         0xd6c9e6},
        {{0xf2a03d, 0xc9661e, 0xffc7c7, 0x7bbf3a, 1, B},   // ginger tabby
         {0x7f8fa6, 0x4d5a6e, 0xf2b8c6, 0xe8b93a, 0, B},   // blue-grey
         {0xf3e1c0, 0x5b3f2e, 0xd99a8c, 0x4a90d9, 3, B},   // pointed
         {0x2b2b30, 0x141417, 0xd98a9a, 0xe8c53a, 0, W},   // black
         {0xf7f3ee, 0xe08a3a, 0xffc0c8, 0x6fae4a, 2, B},   // calico
         {0xa57a52, 0x6e4b2f, 0xe8a3a0, 0x8fbf3a, 1, B},   // brown tabby
         {0xc9cdd3, 0x7d838c, 0xf2b8c6, 0x4fb0a0, 1, B},   // silver tabby
         {0x5c6b80, 0x44505f, 0xc99aa6, 0x7fd14a, 0, W},   // blue
         {0x6b4633, 0x4a2e20, 0xc98a86, 0xe0a43a, 0, W},   // chocolate
         {0xb8a9c9, 0x8c7ca0, 0xf2c2d2, 0x5aa0e0, 0, B},   // lilac
         {0xe8c15a, 0xb8902e, 0xffc7b8, 0x3f9a5a, 1, B},   // golden
         {0x222226, 0x111114, 0xffffff, 0x9ad14a, 4, W},   // tuxedo
         {0x4a4f5a, 0x343842, 0xd9a0b0, 0xe8b93a, 0, W}},  // smoke
        0x3a2d52, true));

    return skins;
}
// clang-format on
