#include "game/screens.h"

#include "display/display_thread.h"
#include "display/keyboard.h"
#include "game/script.h"
#include "game/texts.h"
#include "host/startup.h"
#include "runtime/clock.h"
#include "runtime/flags.h"
#include "screen/text.h"

namespace {
constexpr int32_t STATEMENTS = 20000;

bool key_was_read(uint32_t mark) {
    return dstr_release_temps(mark, key_inkey()->len) != 0;
}

// Every key already queued is discarded.
void drain_keys() {
    const uint32_t mark = dstr_temp_top();
    for (bool pressed = true; pressed;) {
        pressed = key_was_read(mark);
        script_end_statement(mark, STATEMENTS);
    }
}

// A pause that the next key press ends, then drain and wait. The key that ends the pause is
// already queued when the pause ends, so the drain discards it and the player leaves with a second
// key.
void pause_drain_and_wait() {
    const uint32_t mark = dstr_temp_top();
    rt_sleep(0, 0);
    script_end_statement(mark, STATEMENTS);
    drain_and_wait();
}

} // namespace

void print_block(const TextBlock& text) {
    const uint32_t mark = dstr_temp_top();
    for (int32_t i = 0; i < text.count; ++i) {
        script_print_line(script_literal(text.lines[i]));
        script_end_statement(mark, STATEMENTS);
    }
}

void show_introduction() {
    const uint32_t mark = dstr_temp_top();
    script_newline();
    script_end_statement(mark, STATEMENTS);
    script_newline();
    script_end_statement(mark, STATEMENTS);
    print_block(IntroductionText);
    script_newline();
    script_end_statement(mark, STATEMENTS);
    script_newline();
    script_end_statement(mark, STATEMENTS);
}

void print_banner() {
    const uint32_t mark = dstr_temp_top();
    print_block(BannerText);
    script_newline();
    script_end_statement(mark, STATEMENTS);
    script_print_line(script_literal(TEXT_BANNER_NOTICE));
    script_end_statement(mark, STATEMENTS);
    script_newline();
    script_end_statement(mark, STATEMENTS);
}

void show_help() {
    const uint32_t mark = dstr_temp_top();
    scr_cls(0, 0, 0);
    script_end_statement(mark, STATEMENTS);
    print_block(HelpText);
    pause_drain_and_wait();
}

void wait_for_key() {
    const uint32_t mark = dstr_temp_top();
    for (bool pressed = false; !pressed;) {
        pressed = key_was_read(mark);
        script_end_statement(mark, STATEMENTS);
    }
    rt_key_taken(PLAYER_WAIT_KEY); // the screen was read, had the key come before or not
}

void drain_and_wait() {
    drain_keys();
    wait_for_key();
}

// The turn screen stays as it is, with the typed command and the last countdown.
void quit_ending() {
    rt_end();
}

void losing_ending() {
    const uint32_t mark = dstr_temp_top();
    scr_cls(0, 0, 0);
    script_end_statement(mark, STATEMENTS);
    print_block(LosingText);
    display_now();
    script_end_statement(mark, STATEMENTS);
    rt_end();
}

void winning_ending() {
    const uint32_t mark = dstr_temp_top();
    scr_cls(0, 0, 0);
    script_end_statement(mark, STATEMENTS);
    print_block(WinningText);
    drain_and_wait();
    scr_color(2, 0, 0, COLOR_FOREGROUND | COLOR_BACKGROUND);
    script_end_statement(mark, STATEMENTS);
    scr_cls(0, 0, 0);
    script_end_statement(mark, STATEMENTS);
    print_block(CreditsText);
    script_newline();
    script_end_statement(mark, STATEMENTS);
    script_print_line(script_literal(TEXT_THANKS));
    script_end_statement(mark, STATEMENTS);
    script_newline();
    script_end_statement(mark, STATEMENTS);
    script_print_line(script_literal(TEXT_CREDITS_TITLE));
    script_end_statement(mark, STATEMENTS);
    script_print_line(script_literal(TEXT_CREDITS_AUTHOR));
    script_end_statement(mark, STATEMENTS);
    wait_for_key();
    rt_end();
}
