/*
 * Turns a play state into the text of its enumerator through a single switch over string literals,
 * so the result has static lifetime and the caller never frees it.
 */
#include "core/Constant.h"

// The texts are typed by hand to match the enumerators, so renaming a state leaves its old text
// here until that is edited too.
const char* ToString(State state) {
    // No default: the compiler then flags a state added without a name.
    switch (state) {
        case State::None:
            return "None";
        case State::TouchToPlay:
            return "TouchToPlay";
        case State::Playing:
            return "Playing";
        case State::PrepareToEnd:
            return "PrepareToEnd";
        case State::End:
            return "End";
        case State::PrepareToRemove:
            return "PrepareToRemove";
        case State::Remove:
            return "Remove";
        case State::UseBoosterRemove:
            return "UseBoosterRemove";
        case State::UseBoosterRemove01:
            return "UseBoosterRemove01";
        case State::UseBoosterSwap:
            return "UseBoosterSwap";
        case State::UseBoosterSwap01:
            return "UseBoosterSwap01";
        case State::UseBoosterSwap02:
            return "UseBoosterSwap02";
        case State::UseBoosterDouble:
            return "UseBoosterDouble";
        case State::UseBoosterDouble01:
            return "UseBoosterDouble01";
        case State::TutorialStep00:
            return "TutorialStep00";
        case State::TutorialStep01:
            return "TutorialStep01";
        case State::TutorialStep02:
            return "TutorialStep02";
        case State::TutorialStep03:
            return "TutorialStep03";
        case State::TutorialStep04:
            return "TutorialStep04";
    }
    // Reached when the number matches no enumerator, such as 19 cast to State, one past
    // TutorialStep04; State is fixed to int, so it can hold such a value, and without this return
    // the function would end with no result, which is undefined behaviour.
    return "?";
}
