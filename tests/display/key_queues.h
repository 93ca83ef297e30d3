// The two key queues as the keyboard's tests read them: a fresh keyboard for each case, key_inkey's
// string and key_hit's codes.
#pragma once

#include "display/keyboard.h"
#include "runtime/flags.h"
#include "runtime/low_memory.h"
#include "runtime/strings.h"
#include "runtime/var_storage.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

inline void fresh_keyboard() {
    pending_error.store(0);
    pause_active.store(0);
    close_requested.store(0);
    sleep_wake.store(0);
    low_memory_clear();
    var_storage_init();
    dstr_low_area_init();
    // Keys an earlier case left down (when the cases share a process) go up; keyboard_init then
    // empties the queues. No X server in these tests: nothing else is held.
    for (int32_t code : {KEY_LEFT_SHIFT, KEY_RIGHT_SHIFT, KEY_LEFT_CTRL, KEY_RIGHT_CTRL,
                         KEY_LEFT_ALT, KEY_RIGHT_ALT, KEY_NUM_LOCK, KEY_CAPS_LOCK})
        key_up(code);
    keyboard_init();
}

inline std::string inkey() {
    DynString* s = key_inkey();
    std::string text(reinterpret_cast<const char*>(s->data), size_t(s->len));
    dstr_free(s);
    return text;
}

inline std::vector<int32_t> hits() {
    std::vector<int32_t> codes;
    for (int32_t c = key_hit(); c != 0; c = key_hit()) codes.push_back(c);
    return codes;
}

inline std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(char(b));
    return s;
}
