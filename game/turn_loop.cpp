/*
 * Runs the adventure: game_main builds and fills the shared game state, shows the introduction,
 * waits for a key, sets the deadline, then loops forever drawing the turn screen and handling one
 * command. handle_command reads a line through the command editor, upper-cases and trims it into
 * game->command, and tries in turn the fixed command table, the objects at the current location,
 * and the talk command at its one location. Commands change only game->location; any other outcome
 * is a screen followed by a key wait, or an ending that stops the program, so the loop itself
 * never exits.
 */
#include "game/turn_loop.h"

#include "display/keyboard.h"
#include "game/command_editor.h"
#include "game/screens.h"
#include "game/script.h"
#include "game/state.h"
#include "game/texts.h"
#include "runtime/clock.h"
#include "runtime/string_functions.h"
#include "screen/text.h"

namespace {

constexpr int32_t STATEMENTS = 10000;
constexpr int32_t COMPASS_INDENT = 38;

// NO_GROUP has no entry in CommandTexts; it is only the result of a lookup that matched nothing.
enum CommandGroup { QUIT, HELP, LOOK, INVENTORY, NORTH, EAST, SOUTH, WEST, NO_GROUP };

// One accepted spelling of a command; several spellings share a group.
struct CommandText {
    CommandGroup group;
    const char* text;
};

// The command groups without a condition, in the order they are tested. Object commands and TALK
// follow them, each accepted only at its location.
constexpr CommandText CommandTexts[] = {
    {QUIT, "Q"},
    {QUIT, "END"},
    {QUIT, "QUIT"},
    {QUIT, "EXIT"},
    {HELP, "HELP"},
    {HELP, "H"},
    {LOOK, "L"},
    {LOOK, "LOOK AROUND"},
    {LOOK, "LOOK"},
    {INVENTORY, "I"},
    {INVENTORY, "INVENTORY"},
    {INVENTORY, "INV"},
    {INVENTORY, "ITEMS"},
    {NORTH, "N"},
    {NORTH, "GO NORTH"},
    {NORTH, "NORTH"},
    {EAST, "E"},
    {EAST, "GO EAST"},
    {EAST, "EAST"},
    {SOUTH, "S"},
    {SOUTH, "GO SOUTH"},
    {SOUTH, "SOUTH"},
    {WEST, "W"},
    {WEST, "GO WEST"},
    {WEST, "WEST"},
};

// Exact comparison of the whole command with the text; since the command is already upper case and
// trimmed, only upper-case spellings without outer blanks can match. The temporaries made here are
// released back to mark before the result is returned.
bool command_is(const char* text, uint32_t mark) {
    return dstr_release_temps(mark, dstr_equal(game->command, script_literal(text))) != 0;
}

// The first matching entry in table order decides; every spelling in the table occurs once. Inner
// blanks are kept, so "GO NORTH" gives NORTH but "GO  NORTH" with two blanks gives NO_GROUP.
CommandGroup command_group(uint32_t mark) {
    for (const CommandText& c : CommandTexts)
        if (command_is(c.text, mark)) return c.group;
    return NO_GROUP;
}

// True when the direction word occurs anywhere in the current location's exit phrase, as a
// substring: the position is 0 only when it is absent.
bool phrase_names(const char* direction, uint32_t mark) {
    DynString* phrase = game->exit_phrase[game->location];
    return dstr_release_temps(mark, dstr_instr(0, phrase, script_literal(direction), 0)) != 0;
}

// Rows 14 to 16: the compass of the location's exits, drawn from its exit phrase. N and S stand
// in column 39, above and below the plus sign.
void print_compass(uint32_t mark) {
    if (phrase_names("NORTH", mark))
        script_print(dstr_concat(dstr_space(COMPASS_INDENT), script_literal("N")));
    // The new line is printed whether or not N was, so the W+E row and the S row keep their rows.
    script_newline();
    script_end_statement(mark, STATEMENTS);
    script_print(script_literal(TEXT_COMPASS_LEFT));
    // A blank in place of a missing letter keeps the plus sign in the same column for every
    // location.
    script_print(script_literal(phrase_names("WEST", mark) ? "W" : " "));
    script_print(script_literal(" + "));
    script_print(script_literal(phrase_names("EAST", mark) ? "E" : " "));
    script_print(script_literal(TEXT_COMPASS_RIGHT));
    script_newline();
    script_end_statement(mark, STATEMENTS);
    if (phrase_names("SOUTH", mark))
        script_print(dstr_concat(dstr_space(COMPASS_INDENT), script_literal("S")));
    script_newline();
    script_end_statement(mark, STATEMENTS);
}

// Clears the screen and builds the rows in order: two blank rows, the banner, the compass, a blank
// row, the hint, a blank row, the move counter, a blank row and the description, which leaves the
// cursor where the prompt goes.
void draw_turn_screen(uint32_t mark) {
    scr_cls(0, 0, 0);
    script_end_statement(mark, STATEMENTS);
    script_newline();
    script_end_statement(mark, STATEMENTS);
    script_newline();
    script_end_statement(mark, STATEMENTS);
    print_banner();
    print_compass(mark);
    script_newline();
    script_end_statement(mark, STATEMENTS);
    script_print_line(script_literal(TEXT_HINT));
    script_end_statement(mark, STATEMENTS);
    script_newline();
    script_end_statement(mark, STATEMENTS);
    // The move counter as the runtime prints a number: a leading blank, the digits, a blank.
    script_print(script_literal("Moves:"));
    script_print_line(dstr_concat(dstr_str_single(float(game->moves)), script_literal(" ")));
    script_end_statement(mark, STATEMENTS);
    script_newline();
    script_end_statement(mark, STATEMENTS);
    // The move is counted after the description is printed, so the counter shows earlier turns
    // only: the first turn shows "Moves: 0 ". Every redraw counts, including turns whose command
    // did nothing.
    describe_location();
}

// The exit phrase of the current location alone on a cleared screen; after the key, the next pass
// of the loop redraws the turn screen.
void show_look_screen(uint32_t mark) {
    scr_cls(0, 0, 0);
    script_end_statement(mark, STATEMENTS);
    script_print_line(game->exit_phrase[game->location]);
    script_end_statement(mark, STATEMENTS);
    script_newline();
    script_end_statement(mark, STATEMENTS);
    script_print_line(script_literal(TEXT_PRESS_ANY_KEY));
    script_end_statement(mark, STATEMENTS);
    drain_and_wait();
}

// No command sets an item, so the list between the two blank rows is always empty.
void show_inventory_screen(uint32_t mark) {
    scr_cls(0, 0, 0);
    script_end_statement(mark, STATEMENTS);
    script_print_line(script_literal(TEXT_INVENTORY));
    script_end_statement(mark, STATEMENTS);
    script_newline();
    script_end_statement(mark, STATEMENTS);
    script_newline();
    script_end_statement(mark, STATEMENTS);
    script_print_line(script_literal(TEXT_PRESS_ANY_KEY));
    script_end_statement(mark, STATEMENTS);
    drain_and_wait();
}

void show_response_screen(const WorldObject& object, uint32_t mark) {
    scr_cls(0, 0, 0);
    script_end_statement(mark, STATEMENTS);
    print_block(*object.response);
    drain_and_wait();
}

// A direction without an exit leaves the player where they are.
void move(Direction direction, uint32_t mark) {
    // world_exit gives 0 when the location has no exit that way; the location changes only when
    // the statement may run.
    int32_t destination = world_exit(game->location, direction);
    if (destination != 0 && stmt_may_run()) game->location = destination;
    script_end_statement(mark, STATEMENTS);
}

} // namespace

// Reads one command at the cursor after "> " and acts on it; the caller redraws the screen
// afterwards, so each branch only needs its own screen.
void handle_command() {
    const uint32_t mark = dstr_temp_top();
    script_print(script_literal("> "));
    script_end_statement(mark, STATEMENTS);
    dstr_assign(game->command, get_command());
    script_end_statement(mark, STATEMENTS);
    // Trimming removes blanks at both ends only: " look " becomes "LOOK", which matches the table.
    dstr_assign(game->command, dstr_ltrim(dstr_rtrim(dstr_ucase(game->command))));
    script_end_statement(mark, STATEMENTS);

    // The fixed table is tested before objects and talk, so an object whose name is also a table
    // spelling is never reached.
    switch (command_group(mark)) {
    // quit_ending does not return, so this case needs no return.
    case QUIT: quit_ending();
    case HELP: show_help(); return;
    case LOOK: show_look_screen(mark); return;
    case INVENTORY: show_inventory_screen(mark); return;
    case NORTH: move(Direction::north, mark); return;
    case EAST: move(Direction::east, mark); return;
    case SOUTH: move(Direction::south, mark); return;
    case WEST: move(Direction::west, mark); return;
    case NO_GROUP: break;
    }
    const DynString* command = game->command;
    // The object search gets the command's bytes and length rather than a terminated string.
    if (const WorldObject* object = world_object_at(game->location, command->data, command->len)) {
        show_response_screen(*object, mark);
        return;
    }
    // TALK counts only at its location; elsewhere it falls through and does nothing.
    // winning_ending does not return.
    if (game->location == WORLD_TALK_LOCATION &&
        (command_is(WORLD_TALK, mark) || command_is(WORLD_TALK_TO_GUY, mark)))
        winning_ending();
    // Anything else does nothing: the next turn redraws the screen and counts a move.
}

// rt_program_prologue gives the temporary mark used by every statement of this routine and of the
// routines it passes it to.
void game_main() {
    const uint32_t mark = rt_program_prologue();
    game_state_new();
    script_end_statement(mark, STATEMENTS);
    scr_color(2, 0, 0, COLOR_FOREGROUND | COLOR_BACKGROUND);
    script_end_statement(mark, STATEMENTS);
    scr_cls(0, 0, 0);
    script_end_statement(mark, STATEMENTS);
    // The time limit is filled in here, before the deadline below reads it.
    game_state_fill();
    show_introduction();
    wait_for_key();
    // The clock starts after the key that ends the introduction, so reading it costs no time. The
    // deadline is a time of day and may pass 86400: from 86100 it is 86700, and at 10 seconds
    // after midnight game_time_left gives 86690 modulo 86400, that is 290 seconds.
    game->deadline = rt_timer(0.001, 1) + game->time_limit;
    script_end_statement(mark, STATEMENTS);
    for (;;) {
        draw_turn_screen(mark);
        handle_command();
    }
}
