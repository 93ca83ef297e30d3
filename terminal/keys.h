// The keys a terminal sends, as keys of the keyboard. A terminal sends no releases (each key
// typed is a press followed by its own release), no modifier keys of their own (Shift, Ctrl and
// Alt come with the key they modify, as far as the terminal tells them), and some bytes that
// stand for two keys at once: Ctrl+I is Tab, Ctrl+M Enter, Ctrl+H Backspace, Ctrl+[ Esc.
#pragma once

#include "platform/window_keys.h"

enum TerminalKeyKind {
    TERMINAL_KEY_TYPED,   // `key` with Alt when `alt`: typed into the keyboard
    TERMINAL_KEY_BREAK,   // Ctrl+C: Break
    TERMINAL_KEY_SUSPEND, // Ctrl+Z: the terminal's suspend key
};

struct TerminalKey {
    TerminalKeyKind kind;
    WindowKey key;
    bool alt;
};

// Learns from the terminal's description the codes of the keys it sends with modifiers (Ctrl and
// Alt with the cursor and editing keys). After the terminal is taken.
void terminal_keys_start();

// The next key the terminal has sent, without waiting for one; false when none is there. A key
// that stands for no key of the keyboard is skipped.
bool terminal_next_key(TerminalKey* key);
