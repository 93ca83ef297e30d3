// The screen's start-up steps in the order the runtime's start-up takes them, for tests that run
// without threads or a window, and small readers of page 0.
#pragma once

#include "runtime/flags.h"
#include "runtime/low_memory.h"
#include "runtime/shared_bytes.h"
#include "runtime/strings.h"
#include "screen/fonts.h"
#include "screen/images.h"
#include "screen/pages.h"
#include "screen/palette.h"
#include "screen/text.h"
#include "tests/support/page_rows.h"

#include <string>

inline void screen_start_up() {
    pending_error.store(0);
    threads_started.store(0);
    stop_requested.store(0);
    img_set_display_composes_alone_handler(
        [] { return true; }); // as while presentation is automatic
    display_hold.store(0);
    pending_text_size = {-1, -1, -1};
    font_metrics_init();
    img_table_init();
    low_memory_clear();
    palette_load();
    font_tables_load();
    scr_screen(0, SCREEN_MODE);
    auto_tall_allowed = 1;
}

inline ImageRecord* slot_record(int32_t slot) {
    return &ImageTable.records[slot];
}

inline ImageRecord* page_record(int32_t page) {
    return slot_record(PageTable.slots[page]);
}

// Prints `text` on the destination as the game does, with a DynString over the test's bytes.
inline void print_text(const std::string& text, int32_t newline) {
    DynString s{};
    s.data = reinterpret_cast<uint8_t*>(const_cast<char*>(text.data()));
    s.len = int32_t(text.size());
    scr_print(&s, newline);
}

inline void wrap_check_text(const std::string& text) {
    DynString s{};
    s.data = reinterpret_cast<uint8_t*>(const_cast<char*>(text.data()));
    s.len = int32_t(text.size());
    scr_print_wrap_check(&s);
}
