#pragma once
// One skin: the authored colours of the blocks, the lines of the board and every screen group.
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/render/Mesh.h"

/// Which of the skin's two number colours a block uses.
enum class ColorOfTextOfBlock : int {
    Black = 0,
    White = 1,
};

/// The look of one block number.
struct BlockColor {
    engine::Color bgColor;
    ColorOfTextOfBlock textColor = ColorOfTextOfBlock::White;
};

/// The look of the infinite block; its symbol takes the skin's `white`.
struct InfBlock {
    engine::Color bgColor;
};

/// A colour theme for the whole game. Screens read the colours of their own group.
struct SkinProperty {
    /// Also the display name (upper-cased) and the key of the price.
    std::string ID;
    /// Price in diamonds; -1 = free.
    int dimondToUnlock = 1;
    engine::Color verticalLineColor;
    engine::Color topLimit;
    /// Number colour of `Black` blocks.
    engine::Color black;
    /// Number colour of `White` blocks and the infinite symbol.
    engine::Color white;
    /// Block looks by block index (2, 4, 8, ...); they repeat past the end.
    std::vector<BlockColor> blockColors = std::vector<BlockColor>(13);
    InfBlock infBlock;
    /// When not empty, blocks are drawn with these pictures, one per block index.
    std::vector<std::shared_ptr<const engine::Mesh>> skinSprites;
    engine::Color bgColor;

    // Game screen: tap-to-play prompt.
    engine::Color gTapPlayBG, gTapPlayFG;

    // Game bar.
    engine::Color gBTopAndBot, gBModeAndPause, gBScoreText, gBBestText, gBThemeBg, gBThemeAnim01,
        gBThemeAnim02, gBDiamonTab, gBDiamonPlus;

    // Mode choice.
    engine::Color cMClassicBtn, cMClassicText, cMTimeBtn, cMTimeText;

    // Continue screen.
    engine::Color cContinueText, cCountNumberText, cBackwardCircke, cFrontCircle, cPlayOnBtn,
        cPlayOnTextAndIcon, cNoThanksText;

    // End screen.
    engine::Color eGameOverText, eScoreText, eScoreValue, eBestValue, ePlayBtn, eIcon, eLeaderBoard,
        eRateUs, eMail, eShare;

    // Pause screen.
    engine::Color pLeaderBoard, pMute, pVibrate, pShopCoin, pNoAd, pPlay, pReplay, pIconAndText;

    // Further texts and icons.
    engine::Color aText, aIcon;

    // Rating prompt.
    engine::Color rText, rButton, rActiveStar, rInActiveStar;

    engine::Color dElementBG;
    /// The highlighted column line.
    engine::Color brightLine;
};
