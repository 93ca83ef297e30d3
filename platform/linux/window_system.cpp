// The window system beneath the toolkit with X11: its hooks sit on the toolkit's own connection.
// - A close request (the window manager's WM_DELETE_WINDOW message), the Pause key and every other
//   key event are taken by event converters (XESetWireToEvent) before the toolkit sees them. Every
//   event Xlib reads passes through them before it is queued, so nothing slips past; they run
//   inside Xlib with its lock held and make no Xlib call: atoms and key codes are worked out
//   before, the keyboard mapping outside them.
// - A held key repeats as presses alone (the keyboard extension's detectable auto-repeat), a
//   modifier key held down is reported once, and a release reports what its press reported. When
//   the keyboard mapping changes, key events wait (in order) until the mapping has been read
//   again; without the keyboard extension the toolkit keeps the keys.
// - The size is fixed through the size hints (minimum = maximum), so that the window manager gives
//   the window no sizing border and keeps it at that size.
// - The event loop is the layer's own: it sleeps in poll on the toolkit's connection, an eventfd
//   that wakes it, and the next of its timers, and lets the toolkit handle what came
//   (glutMainLoopEvent). A wake-up costs the waking thread one write, and the X server nothing.
// - The picture is drawn with the GL, and a part of it presented with the GL's sub-buffer copy
//   where GLX offers one; with Mesa's software renderer, it is an X image of the layer's own
//   (x_picture.cpp).
#include "platform/window_system.h"
#include "platform/desktop/gl_picture.h"
#include "platform/desktop/toolkit_posts.h"
#include "platform/linux/display_probe.h"
#include "platform/linux/key_state_x11.h"

#include "platform/clocks.h"
#include "platform/linux/x11_keys.h"
#include "platform/linux/x_picture.h"
#include "platform/message_box.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <GL/glxext.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// How long the display may take to answer the first word of a connection before the choice of a
// front end takes it for one that does not answer (the X library's own opening comes on top).
constexpr int DISPLAY_PROBE_MS = 1500;

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

// A key event kept back while the keyboard mapping is being read again.
struct WaitingKey {
    unsigned code;
    unsigned state;
    bool press;
};
constexpr int WAITING_KEYS = 64;
constexpr int KEYMAP_READS = 4; // reads of a mapping that keeps changing meanwhile, at most

// Everything the converters need, worked out before they are installed or, for the keyboard
// mapping, outside them: they run with Xlib's lock held and may make no Xlib call. Only the thread
// that reads the toolkit's connection touches it.
struct HookState {
    WindowSystemHandlers handlers;
    Display* display;
    Window window;
    Atom wm_protocols;
    Atom wm_delete_window;
    KeyCode pause_keycode;
    KeyCode break_keycode; // the same key as Pause on common layouts
    bool pause_was_break;  // the decision made at the last press of the Pause key
    bool take_keys;        // the keyboard extension is there: every key event is ours
    int xkb_event_base;
    X11KeyMap keymap;
    bool keymap_stale;       // the mapping changed and has not been read again yet
    bool keymap_read;        // a mapping has been read at least once
    uint32_t keymap_changes; // counts the changes seen, so that a read can tell it missed one
    WaitingKey waiting[WAITING_KEYS];
    int waiting_count;
    bool down[X11_KEY_CODES];            // the key codes held, as their events told
    WindowKey pressed_as[X11_KEY_CODES]; // what each held key's press reported
    WireToEvent previous[LASTEvent];
    WireToEvent previous_xkb;
    PFNGLXCOPYSUBBUFFERMESAPROC copy_sub_buffer; // null where GLX has none
};
HookState hooks{};

struct FixedSize {
    int width;
    int height;
    bool withdrawn_once;
};
FixedSize fixed_size{0, 0, false};

// The eventfd that wakes the event loop; -1 until the window's set-up is complete.
std::atomic<int> wake_fd{-1};

// The event loop's timers, each called once when due; only the loop's thread touches them.
struct LoopTimer {
    int64_t due_ms; // on the monotonic clock
    void (*function)(int);
    int value;
};
std::vector<LoopTimer> loop_timers;

// The X library's error handler before the layer's, for the errors that are not the picture's.
XErrorHandler previous_error_handler = nullptr;
// The toolkit's connection, whose errors the event loop's thread reads: the handler serves every
// connection of the process, on the thread that reads it.
std::atomic<Display*> toolkit_display{nullptr};

// Set once the X picture has given the window up: the GL's picture takes the window's size at its
// first drawing.
bool gl_takes_over = false;

// What the host does when the display goes away; null until it says.
std::atomic<void (*)()> lost_handler{nullptr};

// Why window_system_can_open found that no window can open (a constant text); null before.
const char* open_refusal = nullptr;

// The density at which a desktop shows things at their natural size.
constexpr double NATURAL_DPI = 96;

bool is_close_request(const XEvent& event) {
    return event.type == ClientMessage && event.xclient.window == hooks.window &&
           event.xclient.message_type == hooks.wm_protocols && event.xclient.format == 32 &&
           Atom(event.xclient.data.l[0]) == hooks.wm_delete_window;
}

bool is_pause_key(unsigned code) {
    return code != 0 && (code == hooks.pause_keycode || code == hooks.break_keycode);
}

Bool convert_client_message(Display* display, XEvent* event, xEvent* wire) {
    if (!hooks.previous[ClientMessage](display, event, wire)) return False;
    if (!is_close_request(*event)) return True;
    hooks.handlers.close_request();
    return False;
}

// Break is the Pause key pressed with Control held (or a key of its own, where the layout has
// one); its release is reported as whatever its press was.
void report_pause_key(unsigned code, unsigned state, bool press) {
    if (press)
        hooks.pause_was_break = (state & ControlMask) != 0 ||
                                (code == hooks.break_keycode && code != hooks.pause_keycode);
    hooks.handlers.pause_key(hooks.pause_was_break, press);
}

// One key event, reported as the toolkit reports keys on Windows. A repeated press of a modifier
// key (held down) is not reported again; a release reports what the press reported, so that the
// keyboard sees the same key go up that went down.
void report_key(unsigned code, unsigned state, bool press) {
    if (is_pause_key(code)) {
        report_pause_key(code, state, press);
        return;
    }
    code %= X11_KEY_CODES;
    WindowKey key;
    if (press) {
        key = x11_key_translate(hooks.keymap, code, state);
        bool held = hooks.down[code];
        hooks.down[code] = true;
        hooks.pressed_as[code] = key;
        if (held && x11_key_is_modifier(key)) return;
    } else {
        key = hooks.down[code] ? hooks.pressed_as[code]
                               : x11_key_translate(hooks.keymap, code, state);
        hooks.down[code] = false;
    }
    if (key.kind != WINDOW_KEY_NONE) hooks.handlers.key(key, press);
}

// While the mapping is being read again, key events wait in order; should too many wait, the
// oldest is reported with the mapping at hand.
void hold_back_key(unsigned code, unsigned state, bool press) {
    if (hooks.waiting_count == WAITING_KEYS) {
        report_key(hooks.waiting[0].code, hooks.waiting[0].state, hooks.waiting[0].press);
        for (int i = 1; i < WAITING_KEYS; ++i) hooks.waiting[i - 1] = hooks.waiting[i];
        --hooks.waiting_count;
    }
    hooks.waiting[hooks.waiting_count++] = {code, state, press};
}

void take_key(unsigned code, unsigned state, bool press) {
    if (hooks.keymap_stale)
        hold_back_key(code, state, press);
    else
        report_key(code, state, press);
}

Bool convert_key(Display* display, XEvent* event, xEvent* wire, bool press) {
    if (!hooks.previous[press ? KeyPress : KeyRelease](display, event, wire)) return False;
    if (hooks.take_keys) {
        take_key(event->xkey.keycode, event->xkey.state, press);
        return False;
    }
    if (!is_pause_key(event->xkey.keycode)) return True;
    report_pause_key(event->xkey.keycode, event->xkey.state, press);
    return False;
}

Bool convert_key_press(Display* display, XEvent* event, xEvent* wire) {
    return convert_key(display, event, wire, true);
}

Bool convert_key_release(Display* display, XEvent* event, xEvent* wire) {
    return convert_key(display, event, wire, false);
}

// The mapping changed: key events wait from now on until it has been read again.
void keymap_changed() {
    ++hooks.keymap_changes;
    if (hooks.keymap_stale) return;
    hooks.keymap_stale = true;
    hooks.handlers.keymap_changed();
}

Bool convert_mapping(Display* display, XEvent* event, xEvent* wire) {
    Bool keep = hooks.previous[MappingNotify](display, event, wire);
    if (wire->u.mappingNotify.request != MappingPointer) keymap_changed();
    return keep;
}

// The keyboard extension's events: a new keyboard or a changed mapping.
Bool convert_xkb(Display* display, XEvent* event, xEvent* wire) {
    Bool keep = hooks.previous_xkb(display, event, wire);
    unsigned xkb_type = wire->u.u.detail;
    if (xkb_type == XkbNewKeyboardNotify || xkb_type == XkbMapNotify) keymap_changed();
    return keep;
}

Bool convert_expose(Display* display, XEvent* event, xEvent* wire) {
    Bool keep = hooks.previous[Expose](display, event, wire);
    if (keep && event->xexpose.window == hooks.window) hooks.handlers.exposed();
    return keep;
}

// Reads the keyboard mapping, and the Pause and Break keys in it.
bool load_keymap() {
    if (!x11_key_map_load(hooks.display, hooks.keymap)) return false;
    hooks.keymap_read = true;
    hooks.pause_keycode = KeyCode(x11_key_code_of(hooks.keymap, XK_Pause));
    hooks.break_keycode = KeyCode(x11_key_code_of(hooks.keymap, XK_Break));
    return true;
}

// Takes every key event from now on: with the keyboard extension, which gives the mapping, tells
// of its changes and lets a held key repeat as presses alone. False without it. The mapping itself
// is read once the window shows its first picture (window_system_complete): key events wait for
// it until then.
bool take_keys(Display* display) {
    int opcode = 0, error_base = 0;
    int major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &hooks.xkb_event_base, &error_base, &major, &minor) ||
        !XkbUseExtension(display, &major, &minor))
        return false;
    hooks.keymap_stale = true;
    unsigned changes = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(display, XkbUseCoreKbd, changes, changes);
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(display, True, &detectable);
    hooks.previous_xkb = XESetWireToEvent(display, hooks.xkb_event_base, convert_xkb);
    hooks.previous[MappingNotify] = XESetWireToEvent(display, MappingNotify, convert_mapping);
    return true;
}

Bool close_request_predicate(Display*, XEvent* event, XPointer) {
    return is_close_request(*event);
}

Bool key_event_predicate(Display*, XEvent* event, XPointer) {
    return event->type == KeyPress || event->type == KeyRelease;
}

// The GL's sub-buffer copy, where its GLX offers one.
PFNGLXCOPYSUBBUFFERMESAPROC find_copy_sub_buffer(Display* display) {
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (extensions == nullptr || strstr(extensions, "GLX_MESA_copy_sub_buffer") == nullptr)
        return nullptr;
    return reinterpret_cast<PFNGLXCOPYSUBBUFFERMESAPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
}

// Whether the GL is Mesa's software renderer, whose picture is an X image put on the window.
bool software_gl() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer == nullptr) return false;
    for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer"})
        if (strstr(renderer, name) != nullptr) return true;
    return false;
}

// Runs the timers that are due, those armed by them meanwhile at the next round. The list of the
// due ones keeps its room from one round to the next: a frame at the prompt is one timer.
void run_due_timers() {
    static std::vector<LoopTimer> due;
    due.clear();
    int64_t now = platform_monotonic_ms();
    for (size_t i = 0; i < loop_timers.size();) {
        if (loop_timers[i].due_ms > now) {
            ++i;
            continue;
        }
        due.push_back(loop_timers[i]);
        loop_timers.erase(loop_timers.begin() + ptrdiff_t(i));
    }
    for (const LoopTimer& timer : due) timer.function(timer.value);
}

// How long the loop may sleep: until the next timer is due; without one, until something comes.
int sleep_ms() {
    if (loop_timers.empty()) return -1;
    int64_t next = loop_timers[0].due_ms;
    for (const LoopTimer& timer : loop_timers)
        if (timer.due_ms < next) next = timer.due_ms; // (Xlibint.h defines min as a macro)
    return int(std::clamp<int64_t>(next - platform_monotonic_ms(), 0, INT32_MAX));
}

// Takes the wake-ups that came (the eventfd's count) and reports them as one.
void take_wake_ups(int fd) {
    uint64_t count = 0;
    if (read(fd, &count, sizeof count) == ssize_t(sizeof count) && count > 0)
        hooks.handlers.woken();
}

// Why the display cannot be opened, after the display's name, as the probe found it; null where
// the X library is to be asked. The text of silence names the probe's deadline.
static_assert(DISPLAY_PROBE_MS == 1500);
const char* refusal_of(DisplayProbeOutcome outcome) {
    switch (outcome) {
    case DISPLAY_PROBE_SILENT: return "did not answer within 1.5 s";
    case DISPLAY_PROBE_CLOSED: return "closed the connection without an answer";
    default: return nullptr;
    }
}

// What the X library's opening failed at: the server said no, or nothing takes connections there.
constexpr char REFUSED[] = "refused the connection";

// The X library's handler of an I/O error on any connection of the process, on the thread that
// noticed: it never returns into the library, whose own end would run the static destructors
// while other threads still use what they destroy.
int display_lost(Display*) {
    void (*lost)() = lost_handler.load();
    if (lost != nullptr) lost();
    _exit(1);
}

// The X library's handler of the errors the server reports. The X picture's own (its pixmap
// refused) make the window fall back to the GL's picture: the next frame is drawn whole by the
// GL. Any other goes to the handler that was there before.
int x_error(Display* display, XErrorEvent* error) {
    if (display == toolkit_display.load() && x_picture_claims_error(*error)) {
        gl_takes_over = true;
        hooks.handlers.exposed();
        return 0;
    }
    return previous_error_handler != nullptr ? previous_error_handler(display, error) : 0;
}

// EMPTY_STREETS_GL_PICTURE=1 keeps the GL's picture with the software renderer too, to compare.
bool gl_picture_asked() {
    const char* asked = getenv("EMPTY_STREETS_GL_PICTURE");
    return asked != nullptr && strcmp(asked, "1") == 0;
}

} // namespace

// Mesa's software renderer, where there is no graphics hardware, splits each drawing among
// threads of its own; for one 640 by 400 picture the hand-overs cost more than they save. A
// choice made by whoever starts the program is kept.
void window_system_prepare() {
    setenv("LP_NUM_THREADS", "0", 0);
}

bool window_system_install(const WindowSystemHandlers& handlers) {
    Display* display = glXGetCurrentDisplay();
    unsigned long window = glXGetCurrentDrawable();
    if (display == nullptr || window == 0) return false;
    hooks.handlers = handlers;
    hooks.window = window;
    hooks.wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    hooks.wm_delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    hooks.display = display;
    hooks.take_keys = take_keys(display);
    if (!hooks.take_keys) {
        hooks.pause_keycode = XKeysymToKeycode(display, XK_Pause);
        hooks.break_keycode = XKeysymToKeycode(display, XK_Break);
    }
    hooks.previous[ClientMessage] =
        XESetWireToEvent(display, ClientMessage, convert_client_message);
    hooks.previous[KeyPress] = XESetWireToEvent(display, KeyPress, convert_key_press);
    hooks.previous[KeyRelease] = XESetWireToEvent(display, KeyRelease, convert_key_release);
    hooks.previous[Expose] = XESetWireToEvent(display, Expose, convert_expose);
    XEvent event;
    if (XCheckIfEvent(display, &event, close_request_predicate, nullptr))
        hooks.handlers.close_request();
    // Key events read before the converters were there are taken out of the queue too.
    while (hooks.take_keys && XCheckIfEvent(display, &event, key_event_predicate, nullptr))
        take_key(event.xkey.keycode, event.xkey.state, event.type == KeyPress);
    hooks.copy_sub_buffer = find_copy_sub_buffer(display);
    x_picture_take(display, window, software_gl() && !gl_picture_asked());
    // After the toolkit's start-up, which may set a handler of its own.
    toolkit_display.store(display);
    previous_error_handler = XSetErrorHandler(x_error);
    // The class by which desktops match the window with the game's menu entry (its
    // StartupWMClass) and group its windows; the toolkit sets none.
    XClassHint class_hint{const_cast<char*>("empty-streets"), const_cast<char*>("EmptyStreets")};
    XSetClassHint(display, window, &class_hint);
    message_box_set_owner_window(window);
    return true;
}

void window_system_complete() {
    if (hooks.display == nullptr || wake_fd.load() >= 0) return;
    window_system_refresh_keymap();
    wake_fd.store(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
}

void window_system_refresh_keymap() {
    if (!hooks.keymap_stale) return;
    for (int read = 0; read < KEYMAP_READS; ++read) {
        uint32_t changes = hooks.keymap_changes;
        load_keymap();
        if (changes == hooks.keymap_changes) break;
    }
    // Without a mapping ever read, the toolkit reads the keys itself from now on (the keys that
    // waited for the mapping are lost); the Pause key is then known by the core mapping.
    if (!hooks.keymap_read) {
        hooks.take_keys = false;
        hooks.pause_keycode = XKeysymToKeycode(hooks.display, XK_Pause);
        hooks.break_keycode = XKeysymToKeycode(hooks.display, XK_Break);
        hooks.waiting_count = 0;
    }
    hooks.keymap_stale = false;
    for (int i = 0; i < hooks.waiting_count; ++i)
        report_key(hooks.waiting[i].code, hooks.waiting[i].state, hooks.waiting[i].press);
    hooks.waiting_count = 0;
}

void window_system_wake() {
    int fd = wake_fd.load();
    if (fd < 0) return;
    uint64_t one = 1;
    // A full counter (never, in practice) has a wake-up pending already.
    [[maybe_unused]] ssize_t written = write(fd, &one, sizeof one);
}

bool window_system_can_wake() {
    return wake_fd.load() >= 0;
}

void window_system_run() {
    Display* display = glXGetCurrentDisplay();
    for (;;) {
        run_due_timers();
        uint32_t posts = toolkit_posts();
        glutMainLoopEvent();              // the events read, the timers' redisplays
        if (glutGetWindow() == 0) return; // the window is gone: the loop ends, as the toolkit's
        // What the round's callbacks asked of the toolkit (present_frame's resize, a redisplay)
        // is done in the next round, before the loop sleeps.
        if (toolkit_posts() != posts) continue;
        // Events already read from the connection are handled before the loop sleeps.
        if (display != nullptr && XPending(display) > 0) continue;
        pollfd waits[2];
        nfds_t count = 0;
        if (display != nullptr) waits[count++] = {ConnectionNumber(display), POLLIN, 0};
        int fd = wake_fd.load();
        if (fd >= 0) waits[count++] = {fd, POLLIN, 0};
        if (poll(waits, count, sleep_ms()) > 0 && fd >= 0 && (waits[count - 1].revents & POLLIN))
            take_wake_ups(fd);
    }
}

void window_system_add_timer(unsigned ms, void (*function)(int), int value) {
    loop_timers.push_back({platform_monotonic_ms() + int64_t(ms), function, value});
}

int window_system_desktop_scale() {
    Display* display = hooks.display;
    if (display == nullptr) return 1;
    const char* resources = XResourceManagerString(display);
    if (resources == nullptr) return 1;
    int scale = 1;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    char* type = nullptr;
    XrmValue value{};
    if (database != nullptr && XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) &&
        value.addr != nullptr) {
        double dpi = atof(value.addr);
        if (dpi >= 2 * NATURAL_DPI && dpi < 1e6) scale = int(dpi / NATURAL_DPI);
    }
    if (database != nullptr) XrmDestroyDatabase(database);
    return scale;
}

int window_system_scale_that_fits(int scale, int frame_width, int frame_height) {
    Display* display = hooks.display;
    if (display == nullptr || scale < 1) return 1;
    int screen = DefaultScreen(display);
    while (scale > 1 && (frame_width * scale > DisplayWidth(display, screen) ||
                         frame_height * scale > DisplayHeight(display, screen)))
        --scale;
    return scale;
}

void window_system_fix_size(int width, int height) {
    Display* display = hooks.display;
    Window window = hooks.window;
    if (display == nullptr || (width == fixed_size.width && height == fixed_size.height)) return;
    fixed_size.width = width;
    fixed_size.height = height;
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr) return;
    long supplied = 0;
    if (!XGetWMNormalHints(display, window, hints, &supplied)) hints->flags = 0;
    hints->flags |= PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
    if (!fixed_size.withdrawn_once) {
        fixed_size.withdrawn_once = true;
        XWithdrawWindow(display, window, DefaultScreen(display));
        XMapWindow(display, window);
    }
    XFlush(display);
}

// The picture is the X picture's where it took the window, else the GL's.
void window_system_begin_drawing(int width, int height, int scale) {
    if (x_picture_taken()) {
        x_picture_begin(width, height, scale);
        return;
    }
    if (gl_takes_over) gl_picture_take_size();
    gl_takes_over = false;
    gl_picture_begin(width, height, scale);
}

void window_system_take_size() {
    if (!x_picture_taken()) gl_picture_take_size();
}

void window_system_clear_picture() {
    if (x_picture_taken())
        x_picture_clear();
    else
        gl_picture_clear();
}

void window_system_draw_rect(const uint32_t* pixels, int frame_width, int, int left, int top,
                             int width, int height) {
    if (x_picture_taken())
        x_picture_draw_rect(pixels, frame_width, left, top, width, height);
    else
        gl_picture_draw_rect(pixels, frame_width, left, top, width, height);
}

void window_system_show_picture() {
    if (x_picture_taken())
        x_picture_show();
    else
        gl_picture_show();
}

bool window_system_can_present_part() {
    return x_picture_taken() || hooks.copy_sub_buffer != nullptr;
}

void window_system_present_part(int left, int bottom, int width, int height) {
    if (x_picture_taken())
        x_picture_show_part(left, bottom, width, height);
    else if (hooks.copy_sub_buffer != nullptr)
        hooks.copy_sub_buffer(hooks.display, hooks.window, left, bottom, width, height);
}

bool window_system_can_open(const char* display_name) {
    // The X library waits without bound for a display that never answers: it is asked first, and
    // the probe's connection stays open until the library's own is.
    // Where the probe found nothing that takes connections, the library, which may know a way the
    // probe does not, decides.
    DisplayProbe probe = display_probe(display_name, DISPLAY_PROBE_MS);
    open_refusal = refusal_of(probe.outcome);
    if (open_refusal != nullptr) return false;
    Display* display = XOpenDisplay(display_name);
    display_probe_end(&probe);
    if (display == nullptr) {
        open_refusal = REFUSED;
        return false;
    }
    // A display named on the command line becomes the process's DISPLAY (no other thread runs
    // yet), so that every connection the layer opens later, the message boxes' too, goes to the
    // display the window opens on.
    if (display_name != nullptr) setenv("DISPLAY", display_name, 1);
    key_state_take_display(display);
    return true;
}

void window_system_set_lost_handler(void (*lost)()) {
    lost_handler.store(lost);
    XSetIOErrorHandler(display_lost);
}

const char* window_system_refusal() {
    return open_refusal;
}

// The desktop's window gives no text to assistive technology.
WindowTextReader window_system_text_reader() {
    return nullptr;
}

WindowTextReader window_system_status_reader() {
    return nullptr;
}
