#include "game/command_editor.h"

#include "display/display_thread.h"
#include "display/keyboard.h"
#include "display/transcript.h"
#include "game/screens.h"
#include "game/script.h"
#include "game/state.h"
#include "runtime/clock.h"
#include "runtime/flags.h"
#include "runtime/print_using.h"
#include "runtime/string_functions.h"
#include "screen/images.h"
#include "screen/pages.h"
#include "screen/text.h"

#include <string>

namespace {

constexpr int32_t STATEMENTS = 30000;
constexpr int32_t PASSES_PER_SECOND = 30;

bool accepted(int32_t code) {
    return code == ' ' || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
}

// Both key queues are emptied: keys typed before the prompt appeared are lost. The key-hit queue
// goes first, as key_hit never waits; then the key buffer, whose reading ends as soon as it is
// empty. A key that arrives while key_inkey waits stays in both queues, so the editor reads it:
// reading key_hit after such a wait would discard a key typed after the prompt appeared.
void flush_keys(uint32_t mark) {
    for (bool more = true; more;) {
        more = key_hit() != 0;
        script_end_statement(mark, STATEMENTS);
    }
    for (bool more = true; more;) {
        more = key_inkey()->len != 0;
        script_end_statement(mark, STATEMENTS);
    }
}

// The time left, in whole minutes and seconds ("9:05"), as the game's status for a reader that
// shows it apart from the game's lines (display/transcript.h).
void tell_time_left(long double left) {
    int64_t whole = left > 0 ? int64_t(left) : 0;
    std::string seconds = std::to_string(whole % 60);
    std::string text =
        "Time left " + std::to_string(whole / 60) + ":" + (seconds.size() < 2 ? "0" : "") + seconds;
    transcript_status(text);
}

} // namespace

// The countdown at row 2, column 32: whole minutes through the format " ###:", then the seconds
// with their fraction as the runtime prints a number ("0" before a leading point).
void print_countdown(long double left) {
    const RoutineScope scope = script_enter_routine();
    const uint32_t mark = scope.vars.temp_mark;
    DynString* minutes_text = dstr_new(0, 0);
    DynString* seconds_text = dstr_new(0, 0);
    float minutes = float(round_to_int64(left) / 60);
    float seconds = float(left - (long double)minutes * 60);
    script_end_statement(mark, STATEMENTS);
    dstr_assign(seconds_text, dstr_ltrim(dstr_rtrim(dstr_str_single(seconds))));
    script_end_statement(mark, STATEMENTS);
    if (dstr_release_temps(mark, dstr_instr(0, seconds_text, script_literal("."), 0)) == 2)
        dstr_assign(seconds_text, dstr_concat(script_literal("0"), seconds_text));
    script_end_statement(mark, STATEMENTS);
    scr_locate(2, 32, 0, 0, 0, LOCATE_ROW | LOCATE_COLUMN);
    script_end_statement(mark, STATEMENTS);
    print_using_single(minutes_text, minutes, 0, script_literal(" ###:"));
    script_print(minutes_text);
    script_print_line(seconds_text);
    script_end_statement(mark, STATEMENTS);
    dstr_free(seconds_text);
    dstr_free(minutes_text);
    script_leave_routine(scope);
    tell_time_left(left);
}

DynString* get_command() {
    const RoutineScope scope = script_enter_routine();
    const uint32_t mark = scope.vars.temp_mark;
    DynString* line = dstr_new(0, 0);
    const int32_t prompt_column = scr_pos();
    const int32_t prompt_row = scr_csrlin();
    script_end_statement(mark, STATEMENTS);
    scr_pcopy(0, 1);
    script_end_statement(mark, STATEMENTS);
    flush_keys(mark);

    for (int32_t code = 0; code != KEY_CODE_ENTER;) {
        rt_limit(PASSES_PER_SECOND);
        script_end_statement(mark, STATEMENTS);
        scr_pcopy(1, 0);
        script_end_statement(mark, STATEMENTS);
        scr_locate(prompt_row, prompt_column, 0, 0, 0, LOCATE_ROW | LOCATE_COLUMN);
        script_print_line(line);
        script_end_statement(mark, STATEMENTS);
        code = key_hit();
        script_end_statement(mark, STATEMENTS);
        if (code == KEY_CODE_BACKSPACE)
            dstr_assign(line, dstr_left(line, line->len - 1));
        else if (accepted(code))
            dstr_assign(line, dstr_ucase(dstr_concat(line, dstr_chr(code))));
        script_end_statement(mark, STATEMENTS);
        long double left = game_time_left();
        print_countdown(left);
        if (left <= 0) losing_ending();
        display_now();
        // The screen as the key found it (the line shows what came before the key).
        if (code != 0) rt_key_taken(PLAYER_WAIT_PROMPT);
        script_end_statement(mark, STATEMENTS);
    }
    transcript_command_given();
    display_auto();
    script_end_statement(mark, STATEMENTS);
    script_leave_routine(scope);
    return dstr_make_temp(line);
}
