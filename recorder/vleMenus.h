// Rules of the main window's menus: which items the position-bar pop-up
// shows, and the range text of a sound-part deletion.
#pragma once

#include <cstdint>
#include <string>

namespace vlpc {

struct PositionMenuItems {
    bool insert = false, deleteToEnd = false, deleteFromStart = false;
};
// pending: a button-state update waits; lengths and positions in ms; the
// recordable seconds left on the dictation folder's drive.
PositionMenuItems PositionMenuRule(bool pending, double lenMs, double posMs, int32_t recordableSeconds);
// "start#end" of command 18: to the end from the position, or from the start to it.
std::string DeletePartRange(bool toEnd, double posMs, double lenMs);

}  // namespace vlpc
