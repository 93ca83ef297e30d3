// The keyboard state the system keeps: which modifier keys are held and whether Caps Lock and
// Num Lock are on. With X11 it is queried on a connection of the platform layer's own, never
// shared with the window's, and the lock keys are followed through the keyboard extension's
// indicator events, so that reading them costs no round trip to the server; without an X server
// every key reads as up and every lock as off. On Windows it is the system's key state.
#pragma once

struct PlatformModifierKeys {
    bool shift_left, shift_right;
    bool ctrl_left, ctrl_right;
    bool alt_left, alt_right;
};

struct PlatformLockKeys {
    bool caps_lock;
    bool num_lock;
};

PlatformModifierKeys platform_modifier_keys();
PlatformLockKeys platform_lock_keys();
