// A test program on the real runtime (not part of the game): it shows what arrives from the
// window, so that the window tests can read it back from the screen.
//
// Without arguments it echoes every key it reads: row 1 holds a counter that advances every
// 100 ms, and the cursor, a full block, blinks in its last cell (so that a frozen picture shows);
// below, the left half lists the strings key_inkey
// returns ("I 97", "I 0,72") and the right half the codes key_hit returns ("H 97", "H -97"), one
// per row from row 3, starting again at row 3 after row 24; the row after the newest entry of a
// half is kept blank, so that a reader can tell new entries from old ones. Each is also written to
// standard output, unless that is the terminal the program plays in (--terminal), whose screen the
// lines would spoil. The key S (capital) holds the program for 1.5 s inside one statement, as a
// long statement would, so that a test can see what happens meanwhile.
//
// With the argument "pattern" it shows the known page of screen_pattern.h, then waits for keys
// without changing the page again. With "churn" it shows the churn of churn_pattern.h, presenting
// each text of a pass at once, and then waits for keys.
//
// With the arguments "error N" it raises runtime error N in its second statement, so that the
// error's message box appears over the window; with "divide" it divides an integer by zero
// there. It echoes keys as above if the program goes on. With "key" before them ("key error 9",
// "key divide") it first shows "PRESS A KEY" and raises the error at the first key: the box then
// appears over a window that has the keyboard (under wine a box that appeared before the window
// took the keyboard gets no keys).
//
// With "bottom" first ("bottom error 9") it shows "TOP LINE" on row 1 and "BOTTOM LINE" on row
// 25 with the cursor, shown, after it, as a status line at the foot of the screen, and goes on
// with the rest at the first key; the bottom line stays.
//
// The program's own options are the game's: "--scale N" asks the window for scale N; they are
// taken off before the runtime sees the arguments.
#include "display/display_thread.h"
#include "display/keyboard.h"
#include "host/startup.h"
#include "platform/text_stream.h"
#include "platform/threads.h"
#include "runtime/clock.h"
#include "runtime/command_line.h"
#include "runtime/errors.h"
#include "runtime/statements.h"
#include "runtime/strings.h"
#include "screen/text.h"
#include "tests/window/programs/churn_pattern.h"
#include "tests/window/programs/screen_pattern.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int FIRST_LOG_ROW = 3;
constexpr int LAST_LOG_ROW = 24;

uint32_t mark = 0;
int statement = 0;
// Whether the log goes to standard output too: not when it is a terminal.
bool log_to_output = true;

// One statement of the program: its work, then the statement protocol.
void end_statement() {
    stmt_end(mark, ++statement);
}

void print_at(int row, int col, const std::string& text, int fg, int bg) {
    scr_locate(row, col, 0, 0, 0, LOCATE_ROW | LOCATE_COLUMN);
    scr_color(uint32_t(fg), uint32_t(bg), 0, COLOR_FOREGROUND | COLOR_BACKGROUND);
    scr_print(dstr_from_literal(text.data(), int32_t(text.size())), 0);
    end_statement();
}

// The echo's cursor: shown as a full block in the last cell of row 1, which stays blank.
void park_cursor() {
    scr_locate(1, 80, 1, 0, 31,
               LOCATE_ROW | LOCATE_COLUMN | LOCATE_CURSOR | LOCATE_START | LOCATE_END);
    end_statement();
}

struct LogColumn {
    int col;
    int width;
    int next_row;
};

void log_entry(LogColumn& log, const std::string& entry) {
    std::string text = entry;
    text.resize(size_t(log.width), ' ');
    print_at(log.next_row, log.col, text, 15, 0);
    log.next_row = log.next_row == LAST_LOG_ROW ? FIRST_LOG_ROW : log.next_row + 1;
    print_at(log.next_row, log.col, std::string(size_t(log.width), ' '), 15, 0);
    park_cursor();
    if (log_to_output) {
        printf("%s\n", entry.c_str());
        fflush(stdout);
    }
}

std::string inkey_text(const DynString* key) {
    std::string text = "I " + std::to_string(key->data[0]);
    if (key->len == 2) text += "," + std::to_string(key->data[1]);
    return text;
}

void echo_keys() {
    // The counter advances while no key comes: a read of key_inkey sleeps 50 ms at most.
    key_set_inkey_wait_limit(50);
    print_at(1, 1, "KEY ECHO", 15, 1);
    park_cursor();
    LogColumn inkeys{1, 38, FIRST_LOG_ROW};
    LogColumn hits{41, 38, FIRST_LOG_ROW};
    int64_t next_count = 0;
    for (int count = 0;;) {
        if (clock_ms() >= next_count) {
            char text[32];
            snprintf(text, sizeof text, "COUNT %06d", count++);
            print_at(1, 60, text, 14, 0);
            park_cursor();
            next_count = clock_ms() + 100;
        }
        DynString* key = key_inkey();
        // Read before the log's statements release the key's temporary string.
        bool hold = key->len == 1 && key->data[0] == 'S';
        if (key->len != 0) log_entry(inkeys, inkey_text(key));
        if (hold) platform_sleep_ms(1500);
        end_statement();
        for (int32_t code = key_hit(); code != 0; code = key_hit())
            log_entry(hits, "H " + std::to_string(code));
    }
}

void show_pattern() {
    for (const PatternText& p : screen_pattern()) print_at(p.row, p.col, p.text, p.fg, p.bg);
    for (;;) {
        key_inkey();
        end_statement();
    }
}

void show_churn() {
    for (int pass = 0; pass < CHURN_PASSES; ++pass) {
        rt_limit(30);
        ChurnPass p = churn_pass(pass);
        // A frame for every text, in quick succession: the window, woken for the first, finds
        // several newer ones and draws only the newest.
        for (const ChurnText& t : p.texts) {
            print_at(t.row, t.col, t.text, t.fg, t.bg);
            display_now();
            end_statement();
        }
        scr_locate(p.cursor_row, p.cursor_col, 1, 0, 31,
                   LOCATE_ROW | LOCATE_COLUMN | LOCATE_CURSOR | LOCATE_START | LOCATE_END);
        end_statement();
        display_now();
        end_statement();
    }
    display_auto();
    scr_locate(1, 1, 0, 0, 0, LOCATE_ROW | LOCATE_COLUMN | LOCATE_CURSOR);
    end_statement();
    print_at(1, 1, CHURN_DONE, 15, 1);
    for (;;) {
        key_inkey();
        end_statement();
    }
}

// An integer division that the processor itself carries out, however the program was built: the
// sanitizers' check of it is kept away, so that the division faults. The browser build, where the
// compiler's check is how the fault is caught (a division by zero traps in WebAssembly), gives an
// empty KEY_ECHO_DIVISION_ATTRIBUTES.
#ifndef KEY_ECHO_DIVISION_ATTRIBUTES
#define KEY_ECHO_DIVISION_ATTRIBUTES __attribute__((no_sanitize("undefined")))
#endif
KEY_ECHO_DIVISION_ATTRIBUTES __attribute__((noinline)) int divide(int a, int b) {
    return a / b;
}
volatile int zero = 0;

void key_echo_main() {
    mark = rt_program_prologue();
    log_to_output = !text_stream_is_terminal();
    std::string arguments(reinterpret_cast<const char*>(command_line->data),
                          size_t(command_line->len));
    if (arguments == "pattern") show_pattern();
    if (arguments == "churn") show_churn();
    if (arguments.rfind("bottom", 0) == 0) {
        arguments.erase(0, arguments.size() > 6 ? 7 : 6);
        print_at(1, 1, "TOP LINE", 15, 1);
        print_at(25, 1, "BOTTOM LINE", 14, 0);
        scr_locate(25, 13, 1, 0, 31,
                   LOCATE_ROW | LOCATE_COLUMN | LOCATE_CURSOR | LOCATE_START | LOCATE_END);
        end_statement();
        while (key_inkey()->len == 0) end_statement();
        end_statement();
    }
    if (arguments.rfind("key ", 0) == 0) {
        arguments.erase(0, 4);
        print_at(1, 1, "PRESS A KEY", 15, 1);
        while (key_inkey()->len == 0) end_statement();
        end_statement();
    }
    if (arguments.rfind("error ", 0) == 0 || arguments == "divide") {
        print_at(1, 1, "RAISING " + arguments, 15, 4);
        if (arguments == "divide")
            printf("quotient %d\n", divide(7, zero));
        else
            rt_error(ErrorCode(atoi(arguments.c_str() + 6)));
        end_statement();
    }
    echo_keys();
}

} // namespace

int main(int argc, char** argv) {
    return rt_main(argc, argv, key_echo_main);
}
