// The keyboard state in a browser page, as the page's key events tell it (a page cannot ask for it
// otherwise): the modifier keys held, from their own presses and releases, and the lock keys, from
// the modifier state of the events of the lock keys themselves. A page learns a lock's state only
// from an event, so at start-up every lock reads as off, and a lock already on is taken as off
// until its key is pressed: the first key of a game with Num Lock on is not a turn of Num Lock
// (which with Ctrl held would pause the game).
#include "platform/key_state.h"

#include <atomic>
#include <cstdint>
#include <emscripten.h>

namespace {

// Written by the page's thread (its key events), read by the start-up and the display thread.
std::atomic<uint32_t> modifier_bits{0};
std::atomic<uint32_t> lock_bits{0};

enum ModifierBit : uint32_t {
    SHIFT_LEFT = 1,
    SHIFT_RIGHT = 2,
    CTRL_LEFT = 4,
    CTRL_RIGHT = 8,
    ALT_LEFT = 16,
    ALT_RIGHT = 32,
};
enum LockBit : uint32_t { CAPS_LOCK = 1, NUM_LOCK = 2 };

} // namespace

// Called by the page's key listeners (window_system.js) before they report the key.
extern "C" EMSCRIPTEN_KEEPALIVE void web_key_state(uint32_t modifiers, uint32_t locks) {
    modifier_bits.store(modifiers);
    lock_bits.store(locks);
}

PlatformModifierKeys platform_modifier_keys() {
    uint32_t bits = modifier_bits.load();
    return {(bits & SHIFT_LEFT) != 0, (bits & SHIFT_RIGHT) != 0, (bits & CTRL_LEFT) != 0,
            (bits & CTRL_RIGHT) != 0, (bits & ALT_LEFT) != 0,    (bits & ALT_RIGHT) != 0};
}

PlatformLockKeys platform_lock_keys() {
    uint32_t bits = lock_bits.load();
    return {(bits & CAPS_LOCK) != 0, (bits & NUM_LOCK) != 0};
}
