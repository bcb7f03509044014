/*
 * Registers nine popup types with the screen manager through its AddPopup template; each type is
 * named only as a template argument, so another flow popup takes its include and one more line
 * here.
 */
#include "screens/FlowScreens.h"

#include "screens/StateChooseMode.h"
#include "screens/StateContinue.h"
#include "screens/StateDoubleChance.h"
#include "screens/StateEnd.h"
#include "screens/StateHome.h"
#include "screens/StateManager.h"
#include "screens/StatePause.h"
#include "screens/StateRateUs.h"
#include "screens/StateRecord.h"

void AddFlowScreens(StateManager& sm) {
    sm.AddPopup<StateHome>();
    sm.AddPopup<StateChooseMode>();
    sm.AddPopup<StateChallengeLocked>();
    sm.AddPopup<StatePause>();
    sm.AddPopup<StateRecord>();
    sm.AddPopup<StateRateUs>();
    sm.AddPopup<StateContinue>();
    sm.AddPopup<StateEnd>();
    sm.AddPopup<StateDoubleChance>();
}
