// The window system beneath the toolkit on Windows: a window procedure of the layer's own in front
// of the toolkit's (the toolkit's window subclassed), which takes what the toolkit would handle
// otherwise and passes the rest on.
// - WM_CLOSE (the close box, the system menu's Close, Alt+F4) keeps the window and reports the
//   close request.
// - The Pause key (VK_PAUSE) and Ctrl+Break (VK_CANCEL) are reported as Pause and Break. The
//   toolkit never sees them, nor the lock keys, Print Screen and the menu key: for those it would
//   report a release as a stray character (the key's virtual-key code taken for a byte). The
//   character the system makes of Ctrl+Break (3, which the keyboard would take for Ctrl+C) is
//   dropped as well.
// - Keys pressed with Ctrl (and without Alt, which with Ctrl makes AltGr's characters) are taken
//   from the toolkit and reported as the toolkit reports them on X11's side of this layer: the
//   system makes no character of most such keys (Ctrl+2, Ctrl+Tab, Ctrl+1), so the toolkit would
//   report their releases only, or another character than the keyboard's tables expect
//   (Ctrl+Backspace). A letter gives its control code, Backspace 127, Enter 10, Tab 9 (without
//   Ctrl), any other key the character it gives without Ctrl; the system's own character for the
//   press is dropped, and the release is reported as its press was.
// - Alt or F10 pressed alone would put the window's keyboard into its system menu, where the next
//   letters choose menu entries (N minimises, C closes): that is refused, so that those keys reach
//   the game. Alt+Space still opens the menu.
// - The fixed frame: no sizing border (WS_THICKFRAME taken away), the size limits of
//   WM_GETMINMAXINFO at the fixed size, and the system's maximising refused.
// - WM_PAINT with something to paint is reported as an exposure.
// - The wake-up is a message of the layer's own, posted to the window.
// - There is no sub-buffer copy: frames are swapped whole.
#include "platform/window_system.h"
#include "platform/desktop/gl_picture.h"

#include <atomic>
#include <cstdlib>
#include <windows.h>

#include <GL/freeglut.h>

namespace {

constexpr UINT WAKE_MESSAGE = WM_APP + 1;

// The density at which a desktop shows things at their natural size.
constexpr int NATURAL_DPI = 96;

// The keys that the toolkit would report, on their release, as a stray character and that the
// game has no use for: the layer keeps them from the toolkit.
constexpr WPARAM KEPT_KEYS[] = {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL, VK_SNAPSHOT, VK_APPS};

// A key taken with Ctrl held, by its virtual-key code: what its press reported, for its release.
struct TakenKey {
    bool down;
    WindowKey key;
};
constexpr int VIRTUAL_KEYS = 256;

// Everything the window procedure needs; only the thread of the event loop touches it.
struct WindowHooks {
    WindowSystemHandlers handlers;
    HWND window;
    WNDPROC toolkit_procedure;
    bool pause_was_break; // the decision made at the last press of Pause or Break
    unsigned pause_scan;  // the scan code of that press: characters made of it are dropped
    int fixed_width;      // the fixed client area; 0 until fixed
    int fixed_height;
    TakenKey taken[VIRTUAL_KEYS]; // keys taken with Ctrl, while they are down
    unsigned taken_scan;          // the scan code of the last one: its character is dropped
};
WindowHooks hooks{};

// The window that window_system_wake posts to, once the hooks are in.
std::atomic<HWND> wake_window{nullptr};

// A key message's scan code with its extended-key bit, as the system gives it in lParam.
unsigned scan_code(LPARAM lparam) {
    return unsigned(lparam >> 16) & 0x1FF;
}

bool is_kept_key(WPARAM key) {
    for (WPARAM kept : KEPT_KEYS)
        if (key == kept) return true;
    return false;
}

// Pause and Break: Break is the Pause key pressed with Control held, which the system reports as
// VK_CANCEL. A release is reported as whatever its press was.
void report_pause_key(WPARAM key, LPARAM lparam, bool press) {
    if (press) {
        hooks.pause_was_break = key == VK_CANCEL || GetKeyState(VK_CONTROL) < 0;
        hooks.pause_scan = scan_code(lparam);
    }
    hooks.handlers.pause_key(hooks.pause_was_break, press);
}

// The character a key gives with Ctrl held, as the toolkit reports it on X11's side of the layer;
// NONE for a key that gives no character (the special keys, the modifiers).
WindowKey ctrl_character(WPARAM key, LPARAM lparam) {
    WindowKey result{WINDOW_KEY_CHARACTER, 0, true, GetKeyState(VK_SHIFT) < 0};
    switch (key) {
    case VK_BACK: result.value = 127; return result;
    case VK_RETURN: result.value = 10; return result;
    case VK_ESCAPE: result.value = 27; return result;
    // With Ctrl the keyboard reads 1 to 26 as a letter's control code: Tab's 9 goes without it.
    case VK_TAB:
        result.value = 9;
        result.ctrl = false;
        return result;
    default: break;
    }
    BYTE state[VIRTUAL_KEYS];
    if (!GetKeyboardState(state)) return WindowKey{WINDOW_KEY_NONE, 0, false, false};
    state[VK_CONTROL] = state[VK_LCONTROL] = state[VK_RCONTROL] = 0;
    WCHAR text[4];
    // Flag 4: the call leaves the keyboard's dead-key state as it was.
    int count = ToUnicode(UINT(key), scan_code(lparam), state, text, 4, 4);
    if (count != 1 || text[0] < 0x20 || text[0] > 0xFF || text[0] == 0x7F)
        return WindowKey{WINDOW_KEY_NONE, 0, false, false};
    bool letter = (text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z');
    result.value = letter ? text[0] & 0x1F : text[0];
    return result;
}

// A key pressed with Ctrl and without Alt is taken and reported here when it gives a character;
// its release is reported as its press was, whatever the modifiers then.
bool take_ctrl_key(WPARAM key, LPARAM lparam, bool press) {
    if (key >= WPARAM(VIRTUAL_KEYS)) return false;
    TakenKey& taken = hooks.taken[key];
    if (!press) {
        if (!taken.down) return false;
        taken.down = false;
        hooks.handlers.key(taken.key, false);
        return true;
    }
    WindowKey character{WINDOW_KEY_NONE, 0, false, false};
    if (GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0)
        character = ctrl_character(key, lparam);
    if (character.kind == WINDOW_KEY_NONE) {
        hooks.taken_scan = 0; // the toolkit's key: its character is the toolkit's
        return false;
    }
    taken = TakenKey{true, character};
    hooks.taken_scan = scan_code(lparam);
    hooks.handlers.key(character, true);
    return true;
}

// Takes a key message that the toolkit must not see; false for one it handles itself.
bool take_key(UINT message, WPARAM key, LPARAM lparam) {
    bool press = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    if (key == VK_PAUSE || key == VK_CANCEL) {
        report_pause_key(key, lparam, press);
        return true;
    }
    return is_kept_key(key) || take_ctrl_key(key, lparam, press);
}

// The system's character for a key taken or the Pause key is dropped: the press was reported.
bool is_dropped_character(LPARAM lparam) {
    unsigned scan = scan_code(lparam);
    return (hooks.pause_scan != 0 && scan == hooks.pause_scan) ||
           (hooks.taken_scan != 0 && scan == hooks.taken_scan);
}

// The outer size of a window of this style whose client area is width by height.
SIZE window_size_around(int width, int height) {
    RECT rect{0, 0, width, height};
    DWORD style = DWORD(GetWindowLongPtrA(hooks.window, GWL_STYLE));
    DWORD ex_style = DWORD(GetWindowLongPtrA(hooks.window, GWL_EXSTYLE));
    AdjustWindowRectEx(&rect, style, FALSE, ex_style);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// The size limits: the fixed size, and nothing else.
void limit_size(MINMAXINFO* limits) {
    SIZE size = window_size_around(hooks.fixed_width, hooks.fixed_height);
    limits->ptMinTrackSize = {size.cx, size.cy};
    limits->ptMaxTrackSize = {size.cx, size.cy};
    limits->ptMaxSize = {size.cx, size.cy};
}

// The system commands refused: maximising, and the keyboard's way into the system menu without
// a key of it (Alt or F10 alone, lparam 0).
bool is_refused_command(WPARAM command, LPARAM lparam) {
    WPARAM kind = command & 0xFFF0;
    return kind == SC_MAXIMIZE || (kind == SC_KEYMENU && lparam == 0);
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CLOSE: hooks.handlers.close_request(); return 0;
    case WAKE_MESSAGE: hooks.handlers.woken(); return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (take_key(message, wparam, lparam)) return 0;
        break;
    case WM_CHAR:
    case WM_SYSCHAR:
        if (is_dropped_character(lparam)) return 0;
        break;
    case WM_SYSCOMMAND:
        if (is_refused_command(wparam, lparam)) return 0;
        break;
    case WM_GETMINMAXINFO:
        if (hooks.fixed_width == 0) break;
        limit_size(reinterpret_cast<MINMAXINFO*>(lparam));
        return 0;
    case WM_PAINT:
        if (GetUpdateRect(window, nullptr, FALSE)) hooks.handlers.exposed();
        break;
    default: break;
    }
    return CallWindowProcA(hooks.toolkit_procedure, window, message, wparam, lparam);
}

// Takes the sizing border away, keeping the window's place.
void remove_sizing_border() {
    LONG_PTR style = GetWindowLongPtrA(hooks.window, GWL_STYLE);
    if ((style & WS_THICKFRAME) == 0) return;
    SetWindowLongPtrA(hooks.window, GWL_STYLE, style & ~LONG_PTR(WS_THICKFRAME));
    SetWindowPos(hooks.window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

} // namespace

// The window scales itself by whole numbers: without this the system would stretch its picture
// on a desktop of high density, blurring it. The toolkit would take DISPLAY, which wine passes on
// from the X11 side, for the name of a display device and fail to open it.
void window_system_prepare() {
    SetProcessDPIAware();
    _putenv("DISPLAY=");
}

bool window_system_install(const WindowSystemHandlers& handlers) {
    HDC device = wglGetCurrentDC();
    HWND window = device != nullptr ? WindowFromDC(device) : nullptr;
    if (window == nullptr) return false;
    hooks.handlers = handlers;
    hooks.window = window;
    hooks.toolkit_procedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&window_procedure)));
    wake_window.store(window);
    return true;
}

// The window needs nothing more once it shows its first picture.
void window_system_complete() {}

// The system's key state needs no copy of the keyboard mapping.
void window_system_refresh_keymap() {}

void window_system_fix_size(int width, int height) {
    if (hooks.window == nullptr || (width == hooks.fixed_width && height == hooks.fixed_height))
        return;
    hooks.fixed_width = width;
    hooks.fixed_height = height;
    remove_sizing_border();
}

bool window_system_can_wake() {
    return wake_window.load() != nullptr;
}

void window_system_wake() {
    HWND window = wake_window.load();
    if (window != nullptr) PostMessageA(window, WAKE_MESSAGE, 0, 0);
}

int window_system_desktop_scale() {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return 1;
    int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi >= 2 * NATURAL_DPI ? dpi / NATURAL_DPI : 1;
}

// The window, frame and caption included, must fit the desktop's work area (the screen without
// the task bar).
int window_system_scale_that_fits(int scale, int frame_width, int frame_height) {
    if (hooks.window == nullptr || scale < 1) return 1;
    RECT area;
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0))
        area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    while (scale > 1) {
        SIZE size = window_size_around(frame_width * scale, frame_height * scale);
        if (size.cx <= area.right - area.left && size.cy <= area.bottom - area.top) break;
        --scale;
    }
    return scale;
}

// The toolkit's own event loop and timers; the wake-up is a message to the window.
void window_system_run() {
    glutMainLoop();
}

void window_system_add_timer(unsigned ms, void (*function)(int), int value) {
    glutTimerFunc(ms, function, value);
}

// The GL draws the picture.
void window_system_begin_drawing(int width, int height, int scale) {
    gl_picture_begin(width, height, scale);
}

void window_system_take_size() {
    gl_picture_take_size();
}

void window_system_clear_picture() {
    gl_picture_clear();
}

void window_system_draw_rect(const uint32_t* pixels, int frame_width, int, int left, int top,
                             int width, int height) {
    gl_picture_draw_rect(pixels, frame_width, left, top, width, height);
}

void window_system_show_picture() {
    gl_picture_show();
}

bool window_system_can_present_part() {
    return false;
}

void window_system_present_part(int, int, int, int) {}

bool window_system_can_open(const char*) {
    return true;
}

const char* window_system_refusal() {
    return nullptr;
}

void window_system_set_lost_handler(void (*)()) {}

// The desktop's window gives no text to assistive technology.
WindowTextReader window_system_text_reader() {
    return nullptr;
}

WindowTextReader window_system_status_reader() {
    return nullptr;
}
