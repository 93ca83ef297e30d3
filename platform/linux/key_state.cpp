#include "platform/key_state.h"
#include "platform/linux/key_state_x11.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace {

// The connection the key state reads: the one handed on by key_state_take_display, else one
// opened on first use; kept for the life of the process. The start-up reads it on the main thread
// before the other threads run; afterwards only the display thread uses it.
struct KeyStateConnection {
    Display* display;
    bool tried; // the connection was handed on or opened (or could not be)
};
KeyStateConnection connection{};

Display* key_state_display() {
    if (!connection.tried) {
        connection.tried = true;
        connection.display = XOpenDisplay(nullptr);
    }
    return connection.display;
}

bool keysym_held(Display* display, const char keymap[32], KeySym keysym) {
    KeyCode code = XKeysymToKeycode(display, keysym);
    return code != 0 && (keymap[code / 8] & (1 << (code % 8))) != 0;
}

// The bit of a named indicator in the indicator state, or 0 when the keyboard has none.
unsigned indicator_bit(Display* display, const char* name) {
    int index = -1;
    if (!XkbGetNamedIndicator(display, XInternAtom(display, name, False), &index, nullptr, nullptr,
                              nullptr) ||
        index < 0 || index >= 32)
        return 0;
    return 1u << index;
}

// The lock keys' indicators, followed through the keyboard extension's indicator events: a look
// at them costs no round trip to the server, only a look at the connection for events that came,
// so that the display thread can look on every pass.
struct LockKeyWatch {
    unsigned caps_lock; // the indicators' bits, looked up by name once
    unsigned num_lock;
    bool by_events; // false: the extension sends no events, the state is asked for each time
    int xkb_event;  // the extension's event type
    unsigned state; // the indicator state as last reported
};

LockKeyWatch watch_lock_keys(Display* display) {
    LockKeyWatch watch{};
    watch.caps_lock = indicator_bit(display, "Caps Lock");
    watch.num_lock = indicator_bit(display, "Num Lock");
    int opcode = 0, error_base = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    watch.by_events =
        XkbQueryExtension(display, &opcode, &watch.xkb_event, &error_base, &major, &minor) &&
        XkbSelectEventDetails(display, XkbUseCoreKbd, XkbIndicatorStateNotify, XkbAllIndicatorsMask,
                              XkbAllIndicatorsMask);
    // Asked after the events were selected, so that no change falls between the two.
    if (XkbGetIndicatorState(display, XkbUseCoreKbd, &watch.state) != Success) watch.state = 0;
    return watch;
}

// Takes the events that came on the connection; the last indicator event holds the state.
void take_indicator_events(Display* display, LockKeyWatch& watch) {
    while (XPending(display) > 0) {
        XkbEvent event;
        XNextEvent(display, &event.core);
        if (event.type == watch.xkb_event && event.any.xkb_type == XkbIndicatorStateNotify)
            watch.state = event.indicators.state;
    }
}

} // namespace

void key_state_take_display(Display* display) {
    if (connection.display != nullptr) {
        XCloseDisplay(display);
        return;
    }
    connection = {display, true};
}

PlatformModifierKeys platform_modifier_keys() {
    PlatformModifierKeys keys{};
    Display* display = key_state_display();
    if (display == nullptr) return keys;
    char keymap[32];
    XQueryKeymap(display, keymap);
    keys.shift_left = keysym_held(display, keymap, XK_Shift_L);
    keys.shift_right = keysym_held(display, keymap, XK_Shift_R);
    keys.ctrl_left = keysym_held(display, keymap, XK_Control_L);
    keys.ctrl_right = keysym_held(display, keymap, XK_Control_R);
    keys.alt_left = keysym_held(display, keymap, XK_Alt_L);
    keys.alt_right = keysym_held(display, keymap, XK_Alt_R);
    return keys;
}

PlatformLockKeys platform_lock_keys() {
    PlatformLockKeys keys{};
    Display* display = key_state_display();
    if (display == nullptr) return keys;
    static LockKeyWatch watch = watch_lock_keys(display);
    if (watch.by_events)
        take_indicator_events(display, watch);
    else
        XkbGetIndicatorState(display, XkbUseCoreKbd, &watch.state);
    keys.caps_lock = (watch.state & watch.caps_lock) != 0;
    keys.num_lock = (watch.state & watch.num_lock) != 0;
    return keys;
}
