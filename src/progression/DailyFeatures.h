#pragma once
// The daily features as the flow screens see them (badges, the home screen's automatic
// popup), and the screens that list them.
class StateManager;

namespace daily_features {
/// Provide the daily features to the screens below them, and give the screen manager their
/// popups.
void Install(StateManager& sm);
/// The quest list rolled over to a new day: the daily goal screen forgets what it drew.
void OnQuestDayRollOver();
/// The new day's list is built and stored: open screens and badges show it.
void OnQuestListRenewed();
}  // namespace daily_features
