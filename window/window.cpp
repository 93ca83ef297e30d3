#include "window/window.h"

#include "display/frame_ring.h"
#include "display/front_end.h"
#include "display/key_events.h"
#include "display/key_typing.h"
#include "display/keyboard.h"
#include "platform/message_box.h"
#include "platform/threads.h"
#include "platform/window_system.h"
#include "runtime/flags.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int WINDOW_WIDTH = 1024; // the size the window is created with, before the first frame
constexpr int WINDOW_HEIGHT = 552;
// Without a window manager the window would otherwise be placed at (-1, -1).
constexpr int WINDOW_LEFT = 64;
constexpr int WINDOW_TOP = 64;
// The frame of the 80 by 25 text screen, whose size decides the scale the desktop asks for.
constexpr int TEXT_FRAME_WIDTH = 640;
constexpr int TEXT_FRAME_HEIGHT = 400;
// While a frame waits to be drawn (the Pause key holds the program, the window has not taken the
// frame's size yet, or a drawing must be repeated), the window looks again this often.
constexpr unsigned PRESENT_INTERVAL_MS = 8;
// Set to 1 to draw and swap every frame whole: the way for a window system without a sub-buffer
// copy (Windows), chosen by hand to compare the two (the benchmarks do).
constexpr char WHOLE_FRAMES_VARIABLE[] = "EMPTY_STREETS_WHOLE_FRAMES";

enum WindowEventKind { EVENT_CLOSE = 1, EVENT_KEY = 2, EVENT_MOUSE_MOVE = 3 };

// Window state, main thread only.
struct WindowSize {
    int32_t width;
    int32_t height;
};
WindowSize window_size = {640, 400}; // as last reported to window_resized
uint8_t resized = 0;                 // set by window_resized, cleared by present_frame
// The newest frame must be drawn again although it was drawn: the window's picture was damaged.
uint8_t redraw = 0;

int32_t requested_scale = 0; // as window_set_requested_scale recorded it; 0: from the desktop
int32_t scale = 1;           // window pixels per frame pixel, in each direction

// How frames reach the screen. A frame is drawn into the back buffer and either swapped whole
// or, where the GL offers a sub-buffer copy, only its change is drawn and copied to the front.
// After a swap the back buffer's contents are undefined, so the next partial presentation first
// draws the whole frame into it; from then on the back buffer always holds the whole picture.
struct Presentation {
    uint8_t partial;       // changes are copied to the screen; else every frame is swapped whole
    uint8_t whole_next;    // the next frame is drawn and swapped whole (first, after a pause)
    uint8_t back_complete; // the back buffer holds the whole picture the window shows
    uint8_t tick_armed;    // present_tick is due
    uint8_t woken;         // published frames wake the window; else it looks every 8 ms
    uint8_t complete;      // the window's set-up is complete (after its first picture)
};
Presentation presentation = {0, 1, 0, 0, 0, 0};

// Set by the composing side when it wakes the window, cleared by present_frame: frames published
// meanwhile need no wake-up of their own.
std::atomic<uint8_t> wake_sent{0};

// Looks again at the frames in PRESENT_INTERVAL_MS (0: at once), unless a look is already due.
// Redisplays posted while the window is being drawn are dropped by the toolkit; timers are not.
void arm_present_tick(unsigned ms) {
    if (presentation.tick_armed) return;
    presentation.tick_armed = 1;
    window_system_add_timer(ms, present_tick, 0);
}

void on_close_request() {
    window_event_hook(EVENT_CLOSE, 0, 0);
}

void on_pause_key(bool is_break, bool press) {
    window_event_hook(EVENT_KEY, is_break ? KEY_BREAK : KEY_PAUSE, press ? 1 : -1);
}

void refresh_keymap(int) {
    window_system_refresh_keymap();
}

// Called in the middle of the system's event handling, where the layer may not be called: the
// mapping is read again as soon as the event loop has finished with the events it is reading (a
// timer of no delay), and key events wait for it meanwhile.
void on_keymap_changed() {
    window_system_add_timer(0, refresh_keymap, 0);
}

void on_exposed() {
    redraw = 1;
    arm_present_tick(0);
}

// A frame was published: the window draws it at once.
void on_woken() {
    arm_present_tick(0);
}

// The composing side, after it published a frame: wakes the main thread, unless a wake-up is
// already on its way and present_frame has not run since (it will then find this frame too).
// Every access here and in present_frame is sequentially consistent, as the ring's publication
// is: a wake-up is skipped only when present_frame has yet to clear the word and read the ring.
void frame_published() {
    if (wake_sent.load() != 0) return;
    wake_sent.store(1);
    window_system_wake();
}

// Changes are presented alone where the GL can copy a part of the back buffer, unless whole frames
// were asked for.
bool present_partially() {
    const char* forced = getenv(WHOLE_FRAMES_VARIABLE);
    if (forced != nullptr && strcmp(forced, "1") == 0) return false;
    return window_system_can_present_part();
}

// Moves the window, at its usual place, far enough up and left that `width` by `height` fits the
// screen (a large scale may otherwise put part of it beyond the edge).
void place_on_screen(int width, int height) {
    int left = std::max(0, std::min(WINDOW_LEFT, window_system_screen_width() - width));
    int top = std::max(0, std::min(WINDOW_TOP, window_system_screen_height() - height));
    if (left != WINDOW_LEFT || top != WINDOW_TOP) window_system_move(left, top);
}

// The scale, which the desktop decides unless the player asked for one, reduced to fit the
// screen either way.
void take_scale() {
    scale = window_system_scale_that_fits(requested_scale > 0 ? requested_scale
                                                              : window_system_desktop_scale(),
                                          TEXT_FRAME_WIDTH, TEXT_FRAME_HEIGHT);
    message_box_set_scale(scale);
}

// The screen changed (a browser's viewport or density): the frame is shown again at the scale
// that now fits, which makes the window take the new size first.
void on_screen_changed() {
    take_scale();
    redraw = 1;
    arm_present_tick(0);
}

// What the toolkit lacks: the close request, Pause and Break, the keys as the keyboard's tables
// expect them, text typed as a keyboard types it, the fixed frame, the wake-up; and the scale.
void install_window_system() {
    window_system_install({on_close_request, on_pause_key, key_event_take, on_keymap_changed,
                           on_exposed, on_woken, on_screen_changed, key_typing_type_character});
    window_system_fix_size(WINDOW_WIDTH, WINDOW_HEIGHT);
    take_scale();
    place_on_screen(TEXT_FRAME_WIDTH * scale, TEXT_FRAME_HEIGHT * scale);
    presentation.partial = present_partially();
    arm_present_tick(0); // a frame composed before the window was there
}

// What the first picture does not need comes after it: the window system completes its set-up
// (with X11 the keyboard mapping, for which keys wait until then, and the wake-up's connection),
// and from then on published frames wake the window.
void complete_set_up() {
    presentation.complete = 1;
    window_system_complete();
    presentation.woken = window_system_can_wake();
    if (presentation.woken) ring_set_published_handler(frame_published);
    arm_present_tick(0); // a frame published before the wake-up was there
}

// Draws `rect` of the frame into the picture, each frame pixel a block of scale by scale window
// pixels.
void draw_rect(const DisplayFrame& frame, const PixelRect& rect) {
    window_system_draw_rect(frame.pixels, frame.width, frame.height, rect.left, rect.top,
                            rect.width, rect.height);
}

void draw_whole(const DisplayFrame& frame) {
    window_system_clear_picture();
    draw_rect(frame, {0, 0, frame.width, frame.height});
}

// Draws the frame's change into a back buffer that holds the whole picture (drawing it whole
// first when it may not) and copies the change to the front. The copy takes the bounding box of
// the change's rectangles in one piece (the back buffer is complete, so the box shows the frame
// there too): one copy a frame, so that no one looking at the window sees some rectangles of a
// frame before the others.
void present_change(const DisplayFrame& frame) {
    if (frame.change.count == 0) return;
    if (!presentation.back_complete)
        draw_whole(frame);
    else
        for (int32_t i = 0; i < frame.change.count; ++i) draw_rect(frame, frame.change.rects[i]);
    presentation.back_complete = 1;
    PixelRect box = frame.change.rects[0];
    for (int32_t i = 1; i < frame.change.count; ++i)
        box = change_rect_union(box, frame.change.rects[i]);
    window_system_present_part(box.left * scale,
                               window_size.height - (box.top + box.height) * scale,
                               box.width * scale, box.height * scale);
}

void present_whole(const DisplayFrame& frame) {
    draw_whole(frame);
    window_system_show_picture();
    presentation.back_complete = 0;
}

} // namespace

void window_set_requested_scale(int32_t scale) {
    requested_scale = scale;
}

bool window_available(const char* display_name) {
    return window_system_can_open(display_name);
}

const char* window_refusal() {
    return window_system_refusal();
}

void window_prepare() {
    window_system_prepare();
}

void window_run(int argc, char** argv) {
    window_system_open(&argc, argv, "Untitled", WINDOW_WIDTH, WINDOW_HEIGHT, WINDOW_LEFT,
                       WINDOW_TOP, {present_frame, window_resized, key_event_take});
    install_window_system();
    window_system_run();
    // The loop is not expected to return; should it, the display thread ends the process.
    window_event_hook(EVENT_CLOSE, 0, 0);
    for (;;) platform_sleep_ms(1000);
}

// Runs when a frame was published (the composing side wakes the window) and when a look is due,
// so that a waiting screen, which publishes nothing, costs the main thread nothing.
void present_frame() {
    wake_sent.store(0);
    DisplayFrame* newest = ring_take_newest(nullptr);
    if (newest == nullptr) return;
    DisplayFrame& frame = *newest;
    if (frame.drawn.load() && !resized && !redraw) return;
    bool after_resize = resized != 0;
    resized = 0;
    int32_t width = frame.width * scale, height = frame.height * scale;
    if (width != window_size.width || height != window_size.height) {
        // The frame is drawn once the toolkit reports the new size (window_resized).
        window_system_fix_size(width, height);
        window_system_resize(width, height);
        return;
    }
    // While the Pause key holds the program the window keeps its picture; the newest frame stays
    // undrawn, so that it is shown, whole, as soon as the pause ends.
    if (pause_active.load() != 0) {
        presentation.whole_next = 1;
        arm_present_tick(PRESENT_INTERVAL_MS);
        if (!presentation.complete) complete_set_up();
        return;
    }
    bool whole = !presentation.partial || presentation.whole_next || redraw || after_resize;
    redraw = 0;
    presentation.whole_next = 0;
    // The frame is drawn once after a resize, into a picture of the window's new size.
    if (after_resize) window_system_take_size();
    window_system_begin_drawing(window_size.width, window_size.height, scale);
    if (whole)
        present_whole(frame);
    else
        present_change(frame);
    ring_frame_drawn(frame);
    if (!presentation.complete) complete_set_up();
}

void present_tick(int) {
    presentation.tick_armed = 0;
    window_system_post_redisplay();
    // Without a way to be woken the window looks for a new frame every 8 ms.
    if (!presentation.woken) arm_present_tick(PRESENT_INTERVAL_MS);
}

void window_resized(int width, int height) {
    window_size = {width, height};
    resized = 1;
    arm_present_tick(0);
}

int32_t window_event_hook(int32_t kind, int32_t a, int32_t b) {
    switch (kind) {
    case EVENT_CLOSE: front_end_request_end(); return 0;
    case EVENT_KEY:
        if (a != KEY_PAUSE && a != KEY_BREAK) return -1;
        if (b > 0)
            key_down(a);
        else
            key_up(a);
        return 0;
    case EVENT_MOUSE_MOVE: return 0;
    default: return -1;
    }
}
