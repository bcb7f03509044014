#pragma once
// Calls from the board into features that sit above it (screens, quests, the event log). Each
// feature sets its hook when it is built; until then the defaults keep the board playable.
#include <functional>
#include <string>

#include "engine/Services.h"

struct GameHooks {
    /// The game screen is the current screen (no popup over it).
    std::function<bool()> isInGame = [] { return true; };
    /// The player tapped to play; the game screen answers with SetState(Playing) later.
    std::function<void()> onTapToPlay;
    /// The game screen's piggy-bank offer panel is open.
    std::function<bool()> piggyOfferOpen = [] { return false; };
    std::function<void(int)> dailyQuestOnMerge;
    std::function<void()> dailyQuestOnReachY;
    std::function<void(double)> logHighNum;
    /// Game event log: "tap", "drag" and the like.
    std::function<void(const std::string&)> logGameEvent;
    /// The tutorial hand goes away when a tutorial shot is fired.
    std::function<void()> hideTutorialHand;
    /// The game bar's score and best texts, and its celebration of a new best.
    std::function<void(const std::string&)> setScoreText;
    std::function<void(const std::string&)> setBestText;
    std::function<void(bool isRestore)> onBeatTheBest;
    /// Post the best score and number of a mode to the leaderboards.
    std::function<void(int mode, double score, double number)> postLeaderboard;
    /// Game event log: a new game with the skin's name.
    std::function<void(const std::string&)> logNewGame;
    /// A popup the game asked for does not exist (yet). The window uses it to carry on as a
    /// player would; the automation driver leaves it unset and its commands stand in.
    std::function<void(const std::string&)> popupMissing;
    /// The game event log's session flag: false until the first return from the background
    /// of a run, so that return does not count as a new session.
    bool sessionFlag = false;
    /// The continue popup can offer a continue.
    std::function<bool()> canShowContinue = [] { return false; };

    static GameHooks& instance() { return engine::Services::current().get<GameHooks>(); }
};
