// What happens when the board has settled: the end of a Classic game, the saved game, and at
// most one popup after the move.
#include "analytics/RemoteConfigManager.h"
#include "core/Hook.h"
#include "core/IAds.h"
#include "core/IGameEventLog.h"
#include "core/IPopupRequests.h"
#include "data/GameData.h"
#include "engine/World.h"
#include "framework/AudioSystem.h"
#include "gameplay/Block.h"
#include "gameplay/BoardParts.h"
#include "gameplay/GameManager.h"

void GameManager::OnSettle() {
    longRestHandler.OnMerge();
    notBlock->Hide();
    if (previewBlock) notBlock->SetNumber(previewBlock->num);
    if (flagShootAndNoMerge == 0) AudioSystem::playEffect("Put");
    flagShootAndNoMerge = -1;
    PrepareToShowAdBreak();

    switch (gameState_) {
        case State::None:
            // A restored board has settled: it may be over already, and its merges were no
            // player's chain.
            sameTimeMerges = 0;
            if (CheckEndGame()) {
                Die();
                break;
            }
            SetState(State::TouchToPlay);
            break;
        case State::Playing:
        case State::PrepareToRemove: {
            const State s = gameState_;
            if (gameMode == Gamemode::Classic && CheckEndGame()) Die();
            // A killed application loses at most the move in flight.
            if (gameState_ == State::Playing) UpdateGameData(false);
            const bool rangeRose = gameState_ == State::PrepareToRemove;
            const bool askedForPraise = play.requests.rating || play.requests.compliment;
            if (play.requests.rating) {
                play.requests.rating = play.requests.doubleChance = false;
                play.requests.adBreak = false;
                // The store page the rating may open sends the game to the background; that
                // return is not a new session.
                if (s == State::Playing) core::hook<IGameEventLog>().sessionFlag = false;
                isDoingAnimShoot = false;
                sameTimeMerges = 0;
                if (!openPopup("RateUs")) PrepareOnReturnToGame(true);
                return;
            }
            if (play.requests.compliment) {
                ResetPrepareToShow();
                if (s == State::Playing) OnPause();
                UpdateGameData(false);
                isDoingAnimShoot = false;
                sameTimeMerges = 0;
                ShowComplimentPopup();
                return;
            }
            if (rangeRose && !askedForPraise) {
                // No praise was asked for, so nothing would lead on to the achievement popup:
                // serve it now rather than leave the game waiting.
                SetState(State::Remove);
                ResetPrepareToShow();
                openPopup("Archivement");
                return;
            }
            if (play.requests.doubleChance) {
                ResetPrepareToShow();
                openPopup("DoubleChance");
            } else if (play.requests.adBreak) {
                ResetPrepareToShow();
                UpdateGameData(false);
                core::hook<IPopupRequests>().CheckAndShowAdBreak();
            }
            isDoingAnimShoot = false;
            sameTimeMerges = 0;
            break;
        }
        case State::Remove:
            ResetPrepareToShow();
            openPopup("Archivement");
            break;
        case State::TutorialStep00:
        case State::TutorialStep01:
        case State::TutorialStep02:
            isDoingAnimShoot = false;
            SetState(static_cast<State>(static_cast<int>(gameState_) + 1));
            break;
        case State::TutorialStep03:
            isDoingAnimShoot = false;
            GameData::SetFinishTutorial();
            gameMode = RemoteConfigManager::instance().defaultMode != 0 ? Gamemode::Time
                                                                        : Gamemode::Classic;
            GameData::SetMode(static_cast<int>(gameMode));
            SetState(State::TutorialStep04);
            break;
        default:
            break;
    }
}

void GameManager::PrepareToShowAdBreak() {
    auto& screens = core::hook<IPopupRequests>();
    if (play.canShowAdbreak && screens.CanShowInter() && screens.CanShowAdBreak()) {
        if (!play.requests.adBreak) ++popupsAsked_[3];
        play.requests.adBreak = true;
    }
}

void GameManager::ResetPrepareToShow() {
    play.requests = {};
}

void GameManager::ShowComplimentPopup() {
    auto& rc = RemoteConfigManager::instance();
    IPopupRequests& sm = core::hook<IPopupRequests>();
    if (rc.ShowInterBeforeCompliment && sm.CanShowInter() &&
        sm.DurationFromAdBreak() > rc.interCooldownTime) {
        IAds& ads = core::hook<IAds>();
        ads.ShowMessageOverlay("LOADING SPONSOR MESSAGE...");
        ads.DelayShowInters(
            [this](bool) {
                if (!openPopup("Compliment")) PrepareOnReturnToGame(false);
            },
            "compliment");
        return;
    }
    if (!openPopup("Compliment")) PrepareOnReturnToGame(false);
}

void GameManager::PrepareOnReturnToGame(bool isFromRateUs) {
    if (gameState_ == State::PrepareToRemove) {
        if (isFromRateUs)
            play.requests.compliment = true;
        else
            SetState(State::Remove);
        Merge();
    } else if (isFromRateUs) {
        play.requests.compliment = true;
        Merge();
    }
}
