// The keyboard state the system keeps. Held keys are read as they are now (GetAsyncKeyState), so
// that the answer does not depend on which thread asks or whether it reads window messages; the
// lock keys by their toggle state (GetKeyState). That state is the calling thread's view of the
// input: under wine a thread sees the toggles made while it lives, and one started after Caps Lock
// went on reads it as off until its next change.
#include "platform/key_state.h"

#include <windows.h>

namespace {

bool held(int virtual_key) {
    return (GetAsyncKeyState(virtual_key) & 0x8000) != 0;
}

bool toggled(int virtual_key) {
    return (GetKeyState(virtual_key) & 1) != 0;
}

} // namespace

PlatformModifierKeys platform_modifier_keys() {
    PlatformModifierKeys keys{};
    keys.shift_left = held(VK_LSHIFT);
    keys.shift_right = held(VK_RSHIFT);
    keys.ctrl_left = held(VK_LCONTROL);
    keys.ctrl_right = held(VK_RCONTROL);
    keys.alt_left = held(VK_LMENU);
    keys.alt_right = held(VK_RMENU);
    return keys;
}

PlatformLockKeys platform_lock_keys() {
    return {toggled(VK_CAPITAL), toggled(VK_NUMLOCK)};
}
