#include "bench/request_delays.h"

#include "display/compose.h"
#include "display/display_thread.h"
#include "display/frame_ring.h"
#include "display/front_end.h"
#include "display/keyboard.h"
#include "platform/clocks.h"
#include "runtime/flags.h"
#include "runtime/shared_bytes.h"
#include "screen/fonts.h"
#include "screen/images.h"
#include "screen/pages.h"
#include "screen/palette.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Two passes of the display thread's grid: no request may wait longer.
constexpr double TARGET_MS = 64;
// No answer within this time counts as lost.
constexpr double LOST_MS = 3000;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Waits for `served`, at most LOST_MS; the time taken, in ms.
double answer_ms(Clock::time_point asked, const std::function<bool()>& served) {
    while (!served()) {
        if (ms_since(asked) > LOST_MS) return LOST_MS;
        std::this_thread::yield();
    }
    return ms_since(asked);
}

void put_cell(int row, int col, uint8_t character) {
    ImageRecord& page = *display_page.record.load();
    shared_store_cell(page.data + ((row - 1) * page.width + (col - 1)) * 2,
                      uint16_t(0x07 << 8 | character));
}

// One kind of request: makes it and returns how long its answer took.
struct RequestKind {
    const char* what;
    std::function<double()> time_one;
};

// A key: the thread's next look began after it.
double time_key() {
    Clock::time_point asked = Clock::now();
    key_down('a');
    uint32_t ticket = display_wake.load();
    key_up('a');
    return answer_ms(asked, [ticket] { return display_look_answered(ticket); });
}

// A write, then the program's sleep: the frame that shows it.
double time_write() {
    static uint8_t character = 'A';
    character = character == 'Z' ? 'A' : character + 1;
    int32_t before = frame_ring.newest.load();
    Clock::time_point asked = Clock::now();
    put_cell(5, 5, character);
    rt_program_waits();
    return answer_ms(asked, [before] { return frame_ring.newest.load() != before; });
}

// A front end's look now (the plain loop's, when the game waits).
double time_look() {
    Clock::time_point asked = Clock::now();
    uint32_t ticket = display_ask_look();
    return answer_ms(asked, [ticket] { return display_look_answered(ticket); });
}

// A hold of screen re-creation: granted.
double time_hold() {
    Clock::time_point asked = Clock::now();
    img_hold_display();
    double ms = ms_since(asked);
    img_release_display();
    return ms;
}

// The switch to manual presentation, then back with a write: both frames.
double time_switch() {
    Clock::time_point asked = Clock::now();
    display_now();
    double ms = ms_since(asked);
    int32_t before = frame_ring.newest.load();
    put_cell(6, 6, 'S' + (before & 1));
    Clock::time_point back = Clock::now();
    display_auto();
    return std::max(ms, answer_ms(back, [before] { return frame_ring.newest.load() != before; }));
}

std::atomic<uint8_t> stopped{0};
void note_stop() {
    stopped.store(1);
}

// The screen as the runtime makes it at start-up, the frames taken as a front end would, and the
// display thread running.
void start_display() {
    font_metrics_init();
    img_table_init();
    palette_load();
    font_tables_load();
    scr_screen(0, SCREEN_MODE);
    keyboard_follow_system_keys(false);
    ring_set_published_handler([] {
        if (DisplayFrame* frame = ring_take_newest(nullptr)) ring_frame_drawn(*frame);
    });
    display_set_stop_handler(note_stop);
    rt_set_program_waits_handler(display_program_waits);
    img_set_display_composes_alone_handler(display_composes_alone);
    threads_started.store(1);
    std::thread(display_thread).detach();
    display_auto();
}

// The command editor's part at the prompt: a pass every 33 ms that writes the countdown and
// presents it, until `editing` is cleared.
std::atomic<uint8_t> editing{0};
void editor_passes() {
    display_now();
    for (int pass = 0; editing.load() != 0; ++pass) {
        put_cell(2, 36, uint8_t('0' + pass % 10));
        display_now();
        std::this_thread::sleep_for(std::chrono::microseconds(33333));
    }
    display_auto();
}

struct Delays {
    double median;
    double max;
    int over; // answers later than the target
};

Delays delays_of(const RequestKind& kind, int tries, std::mt19937& random) {
    std::uniform_int_distribution<int> moment_us(0, 40000);
    std::vector<double> times;
    for (int i = 0; i < tries; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(moment_us(random)));
        times.push_back(kind.time_one());
    }
    std::sort(times.begin(), times.end());
    int over =
        int(std::count_if(times.begin(), times.end(), [](double t) { return t > TARGET_MS; }));
    return {times[times.size() / 2], times.back(), over};
}

void print_delays(const char* where, const char* what, const Delays& d, int tries) {
    printf("  %-15s %-42s median %6.2f ms  max %6.2f ms  over %.0f ms: %d of %d%s\n", where, what,
           d.median, d.max, TARGET_MS, d.over, tries, d.over == 0 ? "" : " (MISSED)");
    fflush(stdout);
}

// In a process of its own: the display thread cannot be stopped, and an end ends it.
void lasting_requests(int tries) {
    start_display();
    std::mt19937 random(20261214);
    const RequestKind waiting[] = {{"a key", time_key},
                                   {"a write followed by the program's sleep", time_write},
                                   {"a front end's look", time_look},
                                   {"a hold of screen re-creation", time_hold},
                                   {"a switch to manual and back", time_switch}};
    for (const RequestKind& kind : waiting)
        print_delays("waiting screen", kind.what, delays_of(kind, tries, random), tries);
    editing.store(1);
    std::thread editor(editor_passes);
    const RequestKind prompt[] = {{"a key", time_key}, {"a front end's look", time_look}};
    for (const RequestKind& kind : prompt)
        print_delays("prompt", kind.what, delays_of(kind, tries, random), tries);
    editing.store(0);
    editor.join();
}

// One end, in a process of its own, at a random moment on the waiting screen: its delay in ms.
double one_end(void (*end)(), int moment_us) {
    int link[2];
    if (pipe(link) != 0) return LOST_MS;
    pid_t child = fork();
    if (child == 0) {
        close(link[0]);
        start_display();
        std::this_thread::sleep_for(std::chrono::microseconds(100000 + moment_us));
        Clock::time_point asked = Clock::now();
        end();
        double ms = answer_ms(asked, [] { return stopped.load() != 0; });
        [[maybe_unused]] ssize_t written = write(link[1], &ms, sizeof ms);
        _exit(0);
    }
    close(link[1]);
    double ms = LOST_MS;
    if (child < 0 || read(link[0], &ms, sizeof ms) != ssize_t(sizeof ms)) ms = LOST_MS;
    close(link[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return ms;
}

void end_requests(int tries) {
    const std::pair<const char*, void (*)()> ends[] = {
        {"the close box (a front end's end)", front_end_request_end},
        {"the Break key", [] { key_down(KEY_BREAK); }},
        {"the program's end",
         [] {
             close_requested.store(1);
             rt_wake_display();
         }},
    };
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> moment_us(0, 1000000);
    for (const auto& [what, end] : ends) {
        std::vector<double> times;
        for (int i = 0; i < tries; ++i) times.push_back(one_end(end, moment_us(random)));
        std::sort(times.begin(), times.end());
        int over =
            int(std::count_if(times.begin(), times.end(), [](double t) { return t > TARGET_MS; }));
        print_delays("waiting screen", what, {times[times.size() / 2], times.back(), over}, tries);
    }
}

} // namespace

void request_delay_figures(int tries) {
    printf("Each request's delay until the display thread answered it, at random moments (target: "
           "none later than two passes, %.0f ms):\n",
           TARGET_MS);
    fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        lasting_requests(tries);
        fflush(stdout);
        _exit(0);
    }
    if (child > 0) waitpid(child, nullptr, 0);
    end_requests(std::max(tries / 20, 10));
}
