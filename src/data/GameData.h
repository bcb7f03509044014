#pragma once
// The player's lasting progress and settings, read from and written to the stored settings
// on every call. Nothing is cached except the tutorial flag.
#include <string>

class GameData {
  public:
    /// The scene's GameData was created: load the cached tutorial flag.
    static void OnCreate();

    // Wallet and boosters.
    static int GetDiamond();
    /// Adds `amount` (negative spends; callers check the balance), then reports the 500 and
    /// 1000 milestones once each.
    static void IncreaseDiamond(int amount);
    static int GetFreeHammer();
    static int GetFreeSpanner();
    static void AddFreeHammer(int amount);
    static void AddFreeSpanner(int amount);
    static void IncreaseHammerUsedTime();
    static void IncreaseSpannerUsedTime();

    // Merge milestones.
    static void OnMerge1024();
    static void OnMerge2048();
    static void OnMatch4K();
    static void OnMatch8k();
    static void OnMatch16k();
    static void OnMatch32k();
    static void OnMatch64k();
    static void OnMatch128k();
    static void OnHighScoreChange(double score);
    static void SaveBigBlock(double num);
    static int GetBigBlock(double num);

    // Mode, scores and numbers.
    static int GetMode();
    static void SetMode(int mode);
    static double GetHighScore();
    static double GetHighScoreClassic();
    static double GetHighScoreTime();
    /// Stores `value` as the current mode's best when it beats it; answers whether it did.
    static bool SetHighScore(double value);
    static double GetHighNum();
    static double GetHighNumClassic();
    static double GetHighNumTime();
    static bool SetHighNum(double value);
    static void SaveGameData(const std::string& data);
    static std::string GetGameData();
    static std::string GetGameDataClassic();
    static std::string GetGameDataTimeMode();

    // Tutorial.
    static void SetFinishTutorial();
    static bool IsFinishTutorial();
    static bool IsFinishTutorialFromStore();

    // Skins.
    static std::string GetCurrentSkin();
    static void SetCurrentSkin(const std::string& id);
    static bool IsSkinUnlocked(const std::string& id);
    static void UnlockSkin(const std::string& id);
    static void MarkSkinAsNew(const std::string& id);
    static void UnMarkSkinAsNew(const std::string& id);
    static bool IsNewUnlock(const std::string& id);
    static void OnSkinUnlock();
    static int GetSkinsUnlocked();

    // Settings.
    static bool GetIsMute();
    static void SetIsMute(bool mute);
    static bool GetIsVibrate();
    static void SetIsViBrate(bool vibrate);
    /// A motif on every block for its colour, for players who tell colours apart poorly.
    static bool GetPatterns();
    static void SetPatterns(bool on);
    /// Popup texts a quarter larger.
    static bool GetLargeText();
    static void SetLargeText(bool on);
    static bool IsEnableNoti();

    // Services and counters.
    static bool IsLoginedLB();
    static void LoginLB();
    static void NotLoginLB();
    static bool isRated();
    /// The player went to the store page to rate: the prompt is not offered again.
    static void SetRated();
    static int GetSessions();
    static void IncreaseSession();
    static int GetCompletedSpin();
    static void IncreaseCompleteSpin();
    static void UnlockTimeMode();
    static bool IsTimeModeUnlocked();
    static void InfUpdate();
    static bool NotInfUpdate();
};
