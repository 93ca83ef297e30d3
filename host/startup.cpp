#include "host/startup.h"

#include "host/chain.h"

#include "display/display_thread.h"
#include "display/front_end.h"
#include "display/keyboard.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "runtime/clock.h"
#include "runtime/exits.h"
#include "runtime/files.h"
#include "runtime/flags.h"
#include "runtime/var_storage.h"
#include "screen/fonts.h"
#include "screen/images.h"
#include "screen/pages.h"
#include "screen/palette.h"
#include "screen/text.h"

#include <cstdio>
#include <string>
#include <thread>

namespace {

// The executable's folder becomes the working directory, whatever the caller's was.
void enter_executable_folder() {
    std::string folder = platform_executable_folder();
    if (!folder.empty()) platform_set_working_directory(folder);
}

// Which of the runtime's threads the calling thread is, set by each as it starts: the end after the
// display went away takes a different path on each.
thread_local bool is_main_thread = false;
thread_local bool is_display_thread = false;
thread_local bool is_program_thread = false;

// Set when the window system's display went away: the end then says so, with its own exit code.
std::atomic<uint8_t> display_gone{0};
constexpr int DISPLAY_GONE_EXIT_CODE = 1;
constexpr char DISPLAY_GONE_LINE[] = "empty-streets: the X display went away\n";
// How long a thread other than the runtime's own (the fault thread) that noticed the display gone
// waits for the shutdown before it ends the process itself: a program thread held where it cannot
// stop (in a division by zero, whose box the fault thread was showing) holds the shutdown for
// good.
constexpr int DISPLAY_GONE_WAIT_MS = 250;

// The program thread restores a chained program's state, if it was handed one, then runs the
// routine. A routine that returns (the game never does) parks the thread like the end of the
// program, so that a later shutdown still finds it parked.
void program_thread(ProgramRoutine routine) {
    platform_name_thread("program");
    is_program_thread = true;
    chain_restore_check();
    routine();
    rt_exit_thread();
}

// Interval timers: a table with one slot, switched off; nothing in this system arms a timer.
struct IntervalTimer {
    int32_t active;
    int32_t due;
    double period_ms;
    double next_ms;
};
IntervalTimer interval_timers[1];

// Marks the timers whose period has elapsed as due. Returns whether any timer is armed.
bool visit_interval_timers() {
    bool armed = false;
    for (IntervalTimer& timer : interval_timers) {
        if (timer.active == 0) continue;
        armed = true;
        if (double(clock_ms()) < timer.next_ms) continue;
        timer.due = 1;
        timer.next_ms += timer.period_ms;
        event_pending.store(1);
    }
    return armed;
}

// With no timer armed nothing can fall due: the thread then sleeps until the end, which the
// shutdown, the word's one writer, signals through this word.
std::atomic<uint32_t> timer_thread_wake{0};

// The shutdown, run by the display thread when it sees a close or exit request: stops the other
// threads, waits until they have parked, closes every file and ends the process with exit code 0,
// or, after the display went away, says so and ends with exit code 1.
[[noreturn]] void shut_down() {
    stop_requested.store(1);
    event_pending.store(1);
    // A message box on the screen closes and answers at once: the program thread may be waiting
    // in it rather than in a statement check.
    message_box_give_up();
    timer_thread_wake.store(timer_thread_wake.load() + 1);
    platform_wake_word(timer_thread_wake);
    key_wake_readers();
    rt_wake_program();
    while (threads_done_mask() != THREADS_DONE_ALL) platform_sleep_ms(16);
    files_close_all();
    if (display_gone.load() != 0) {
        fputs(DISPLAY_GONE_LINE, stderr);
        rt_exit_process(DISPLAY_GONE_EXIT_CODE);
    }
    rt_exit_process(0);
}

void run_display_thread() {
    is_display_thread = true;
    display_thread();
}

} // namespace

void event_timer_thread() {
    platform_name_thread("event-timer");
    for (int pass = 1; stop_requested.load() == 0; ++pass) {
        uint32_t seen = timer_thread_wake.load();
        if (!visit_interval_timers()) {
            if (stop_requested.load() == 0)
                platform_wait_word(timer_thread_wake, seen, PLATFORM_WAIT_FOREVER);
        } else {
            platform_sleep_ms(pass % 4 == 0 ? 1 : 0);
        }
    }
    threads_done.timer_ended.store(1);
}

void rt_set_up(int argc, char** argv) {
    platform_init();
    files_init();
    enter_executable_folder();
    font_metrics_init();
    img_table_init();
    var_storage_init();
    // LowMemory is zero as the process starts (static storage): clearing it here would only
    // touch each of its pages on the way to the first picture.
    dstr_low_area_init();
    dstr_print_strings_init();
    command_line_build(argc, argv);
    clock_time_base_init();
    keyboard_init();
    palette_load();
    font_tables_load();
    scr_screen(0, SCREEN_MODE);
    auto_tall_allowed = 1;
    // The layers below reach the host and each other's upper neighbours only through these.
    img_set_display_composes_alone_handler(display_composes_alone);
    display_set_stop_handler(shut_down);
    rt_set_program_waits_handler(display_program_waits);
}

void rt_start(int argc, char** argv, ProgramRoutine routine) {
    is_main_thread = true;
    rt_set_up(argc, argv);
    std::thread(program_thread, routine).detach();
    std::thread(event_timer_thread).detach();
    threads_started.store(1);
    std::thread(run_display_thread).detach();
}

void rt_display_lost() {
    display_gone.store(1);
    if (is_display_thread) shut_down();
    front_end_request_end();
    if (is_program_thread) rt_exit_thread();
    if (is_main_thread)
        for (;;) platform_sleep_ms(1000);
    platform_sleep_ms(DISPLAY_GONE_WAIT_MS);
    fputs(DISPLAY_GONE_LINE, stderr);
    rt_exit_process(DISPLAY_GONE_EXIT_CODE);
}

void rt_end() {
    uint32_t mark = dstr_temp_top();
    files_close_all();
    scr_set_dest(scr_get_display());
    const ImageRecord* page = dest_image.record.load();
    int32_t rows = page->is_text ? page->height : page->height / FontHeight[page->font];
    scr_view_print(rows, rows, VIEW_PRINT_ROWS);
    scr_print(dstr_print_empty, 1);
    scr_print(dstr_from_literal("Press any key to continue", 25), 0);
    dstr_release_temps(mark, 0);
    // Keys typed before the message appeared do not count; the reading ends as soon as the buffer
    // is empty, and a key that came meanwhile waits for the loop below.
    while (dstr_release_temps(mark, key_inkey()->len) != 0) platform_sleep_ms(0);
    display_auto();
    for (;;) {
        platform_sleep_ms(0);
        if (stop_requested.load() != 0) rt_exit_thread();
        if (dstr_release_temps(mark, key_inkey()->len) != 0) break;
    }
    rt_key_taken(PLAYER_WAIT_KEY);
    close_requested.store(1);
    rt_wake_display();
    rt_exit_thread();
}
