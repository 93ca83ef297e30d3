// The window system in a browser page: the page's canvas stands where the toolkit's window stands
// on the desktop, and the page's event loop where the toolkit's loop runs (the page's own thread,
// the browser's main thread, which never sleeps). What the browser side does is written in
// window_system.js: the canvas and its size, the pictures, and the page's key listeners, which
// report keys here as the X11 layer reports them (platform/linux/x11_keys.h).
// - There is no close request: closing the tab ends the page with everything in it.
// - Pause and Break (Ctrl+Pause) reach pause_key; every other key reaches `key`; the characters
//   of the on-screen keyboard reach `typed`, which types each as a keyboard would.
// - The canvas's size is the window's: the frame times the scale, each frame pixel a block of
//   scale by scale pixels. The page lays it out centred on black in the visible part of the page:
//   at one canvas pixel a device pixel where it fits, shrunk (smoothed) to the largest box of its
//   shape where it does not.
// - The wake-up is a call queued for the page's thread.
// - The scale: the page's choice (bestScale in index.html), the largest whole number of device
//   pixels at which the frame fits the visible part of the page when that fills nine tenths of it,
//   else the next above; a change of the viewport's size or density is reported as
//   screen_changed.
// - Pictures are drawn with a 2D canvas (putImageData of the changed rectangle, enlarged pixel by
//   pixel) or with WebGL2 (a texture updated with the changed rectangle, drawn as one quad), as
//   the page chooses (?present=webgl); either keeps the whole picture, so that a part is shown by
//   itself.
// - While the page's tab is hidden nothing is drawn (the game plays on); its return is reported as
//   an exposure, which draws the newest frame whole.
// - The game's text (the transcript's lines) is handed to the page on the page's thread, in the
//   order written, for its log that assistive technology reads.
#include "platform/window_system.h"

#include <atomic>
#include <emscripten.h>
#include <emscripten/threading.h>
#include <mutex>
#include <string>

extern "C" {
// window_system.js, on the page's thread.
void web_window_open(const char* title, int width, int height);
void web_window_listen();
void web_window_resize(int width, int height);
int web_window_viewport_width();
int web_window_viewport_height();
int web_window_best_scale(int frame_width, int frame_height);
void web_window_begin_drawing(int width, int height, int scale);
void web_window_draw_rect(const uint32_t* pixels, int frame_width, int frame_height, int left,
                          int top, int width, int height);
void web_window_show();
void web_window_read(const char* text, int size);
void web_window_status(const char* text, int size);
}

namespace {

// The most pixels a side of a frame pixel takes on the page: the scale is the largest up to this
// at which the frame fits the viewport.
constexpr int LARGEST_SCALE = 8;

WindowCallbacks callbacks{};
WindowSystemHandlers handlers{};
std::atomic<uint8_t> installed{0};
bool redisplay_posted = false;

struct Timer {
    void (*function)(int);
    int value;
};

void run_timer(void* argument) {
    Timer* timer = static_cast<Timer*>(argument);
    Timer due = *timer;
    delete timer;
    due.function(due.value);
}

void run_display(void*) {
    redisplay_posted = false;
    if (callbacks.display != nullptr) callbacks.display();
}

void on_wake() {
    if (handlers.woken != nullptr) handlers.woken();
}

// The text written for the page and not yet handed to it: the writers' threads append, the page's
// thread takes it all.
struct PageText {
    std::mutex turn;
    std::string waiting;
    std::string status; // the status given last, which replaces the one before it
};
PageText page_text;

void hand_text_to_page() {
    std::string text;
    {
        std::lock_guard<std::mutex> guard(page_text.turn);
        text.swap(page_text.waiting);
    }
    if (!text.empty()) web_window_read(text.data(), int(text.size()));
}

void hand_status_to_page() {
    std::string text;
    {
        std::lock_guard<std::mutex> guard(page_text.turn);
        text.swap(page_text.status);
    }
    if (!text.empty()) web_window_status(text.data(), int(text.size()));
}

void show_status_on_page(const char* text, size_t size) {
    {
        std::lock_guard<std::mutex> guard(page_text.turn);
        page_text.status.assign(text, size);
    }
    emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_V, hand_status_to_page);
}

void read_on_page(const char* text, size_t size) {
    {
        std::lock_guard<std::mutex> guard(page_text.turn);
        page_text.waiting.append(text, size);
    }
    emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_V, hand_text_to_page);
}

} // namespace

// ---- What the page reports (window_system.js), on the page's thread ----------------------------

extern "C" EMSCRIPTEN_KEEPALIVE void web_window_key(int kind, int value, int ctrl, int shift,
                                                    int press) {
    if (installed.load() == 0 || handlers.key == nullptr) return;
    handlers.key(WindowKey{WindowKeyKind(kind), value, ctrl != 0, shift != 0}, press != 0);
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_window_typed(uint32_t character) {
    if (installed.load() != 0 && handlers.typed != nullptr) handlers.typed(character);
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_window_pause_key(int is_break, int press) {
    if (installed.load() != 0 && handlers.pause_key != nullptr)
        handlers.pause_key(is_break != 0, press != 0);
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_window_reshaped(int width, int height) {
    if (callbacks.reshape != nullptr) callbacks.reshape(width, height);
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_window_exposed() {
    if (installed.load() != 0 && handlers.exposed != nullptr) handlers.exposed();
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_window_screen_changed() {
    if (installed.load() != 0 && handlers.screen_changed != nullptr) handlers.screen_changed();
}

// ---- The window and its event loop ---------------------------------------------------------

void window_system_open(int*, char**, const char* title, int width, int height, int, int,
                        const WindowCallbacks& window_callbacks) {
    callbacks = window_callbacks;
    web_window_open(title, width, height);
}

void window_system_run() {
    emscripten_exit_with_live_runtime();
}

void window_system_add_timer(unsigned ms, void (*function)(int), int value) {
    emscripten_async_call(run_timer, new Timer{function, value}, int(ms));
}

void window_system_post_redisplay() {
    if (redisplay_posted) return;
    redisplay_posted = true;
    emscripten_async_call(run_display, nullptr, 0);
}

void window_system_resize(int width, int height) {
    web_window_resize(width, height);
}

int window_system_screen_width() {
    return web_window_viewport_width();
}

int window_system_screen_height() {
    return web_window_viewport_height();
}

// The canvas is laid out by the page, centred.
void window_system_move(int, int) {}

// ---- The picture ---------------------------------------------------------------------------

void window_system_begin_drawing(int width, int height, int scale) {
    web_window_begin_drawing(width, height, scale);
}

// The picture is the frame's own: what a clear would leave is drawn over whole.
void window_system_clear_picture() {}

void window_system_draw_rect(const uint32_t* pixels, int frame_width, int frame_height, int left,
                             int top, int width, int height) {
    web_window_draw_rect(pixels, frame_width, frame_height, left, top, width, height);
}

void window_system_show_picture() {
    web_window_show();
}

void window_system_take_size() {}

bool window_system_can_present_part() {
    return true;
}

void window_system_present_part(int, int, int, int) {
    web_window_show();
}

// ---- Beneath the toolkit -------------------------------------------------------------------

void window_system_prepare() {}

bool window_system_install(const WindowSystemHandlers& window_handlers) {
    handlers = window_handlers;
    installed.store(1);
    web_window_listen();
    return true;
}

void window_system_complete() {}

void window_system_refresh_keymap() {}

// The canvas has no frame to fix: the page lays it out.
void window_system_fix_size(int, int) {}

bool window_system_can_wake() {
    return installed.load() != 0;
}

void window_system_wake() {
    if (installed.load() == 0) return;
    emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_V, on_wake);
}

int window_system_desktop_scale() {
    return LARGEST_SCALE;
}

// The scale asked for, at most the page's best for the frame.
int window_system_scale_that_fits(int scale, int frame_width, int frame_height) {
    int best = web_window_best_scale(frame_width, frame_height);
    if (scale > best) scale = best;
    return scale < 1 ? 1 : scale;
}

// The page's canvas is always there.
bool window_system_can_open(const char*) {
    return true;
}

const char* window_system_refusal() {
    return nullptr;
}

void window_system_set_lost_handler(void (*)()) {}

WindowTextReader window_system_text_reader() {
    return read_on_page;
}

WindowTextReader window_system_status_reader() {
    return show_status_on_page;
}
