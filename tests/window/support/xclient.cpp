/*
 * Drives a test's X connection: finding windows, reading their properties, geometry and pixels,
 * and faking input through the XTest extension. Window searches walk the whole tree from the root
 * on every poll of wait_until, until a predicate matches or the time runs out. Captures read the
 * geometry first, fetch an XImage, and convert each raw pixel to 0xRRGGBB through the image's byte
 * order and channel masks. Each faked key, button or pointer event is followed by XSync and a
 * short sleep, so events arrive one at a time and in order. Close and focus requests go out as
 * WM_PROTOCOLS client messages, like a window manager's.
 */
#include "tests/window/support/xclient.h"

#include "tests/window/support/wait.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <bit>
#include <cstring>

namespace {

// The pause after every faked event, in milliseconds.
constexpr int key_pause_ms = 5;

// Installed by xclient_open in place of Xlib's default handler, which ends the process; returning
// 0 lets the process carry on.
int ignore_error(Display*, XErrorEvent*) {
    return 0;
}

// The raw bytes of a property, or empty when it is missing.
std::vector<unsigned char> property_bytes(Display* display, Window window, const char* property,
                                          Atom wanted_type, int* format, unsigned long* count) {
    Atom type;
    unsigned long after;
    unsigned char* data = nullptr;
    *count = 0;
    // The length is in 32-bit units. A missing property comes back with type None, and a type
    // other than wanted_type with no items, so both give empty bytes.
    int status = XGetWindowProperty(display, window, XInternAtom(display, property, False), 0,
                                    65536, False, wanted_type, &type, format, count, &after, &data);
    std::vector<unsigned char> bytes;
    if (status == Success && data && type != None) {
        // Xlib hands format-32 data back as an array of long and format 16 as short, whatever the
        // server's sizes, so the byte count uses those sizes.
        size_t unit = *format == 8 ? 1 : *format == 16 ? sizeof(short) : sizeof(long);
        bytes.assign(data, data + *count * unit);
    }
    if (data) XFree(data);
    return bytes;
}

// Depth-first through the whole window tree; the first window for which `match` holds.
template <typename Match> Window find_window(Display* display, Window top, const Match& match) {
    // The window itself is tested before its children, so a matching outer frame wins over a
    // client inside it.
    if (match(top)) return top;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    // A window that vanished since it was listed fails here and ends that branch with None.
    if (!XQueryTree(display, top, &root, &parent, &children, &count)) return None;
    Window found = None;
    // Stops at the first child subtree that yields a match.
    for (unsigned i = 0; i < count && found == None; i++)
        found = find_window(display, children[i], match);
    if (children) XFree(children);
    return found;
}

template <typename Match> Window wait_for_window(Display* display, int timeout_ms, Match match) {
    Window found = None;
    wait_until(
        [&] {
            // Searches from the default screen's root on every poll, 10 ms apart; found stays None
            // if nothing matches in time.
            found = find_window(display, DefaultRootWindow(display), match);
            return found != None;
        },
        timeout_ms, 10);
    return found;
}

// One colour channel of a pixel value, scaled to 8 bits.
uint32_t channel(unsigned long value, unsigned long mask) {
    // A channel with no mask reads as 0.
    if (mask == 0) return 0;
    // Shifts the channel down to bit 0 and scales it by its full value, e.g. mask 0xFF0000 and
    // value 0x123456 give 0x12 * 255 / 0xFF = 0x12, and a 10-bit mask 0x3FF00000 maps its maximum
    // 1023 to 255.
    unsigned long bits = (value & mask) >> std::countr_zero(mask);
    unsigned long top = mask >> std::countr_zero(mask);
    return uint32_t(bits * 255 / top);
}

unsigned long raw_pixel(const XImage* image, int x, int y) {
    // Whole bytes per pixel; take_pixels passes only 24- and 32-bit images.
    int bytes = image->bits_per_pixel / 8;
    const unsigned char* p =
        reinterpret_cast<const unsigned char*>(image->data) + y * image->bytes_per_line + x * bytes;
    unsigned long value = 0;
    for (int i = 0; i < bytes; i++) {
        // E.g. a 32-bit LSBFirst pixel stored as the bytes 56 34 12 00 (hex) gives 0x123456;
        // MSBFirst reads the same bytes the other way round.
        int shift = image->byte_order == LSBFirst ? 8 * i : 8 * (bytes - 1 - i);
        value |= (unsigned long)(p[i]) << shift;
    }
    return value;
}

bool send_code(Display* display, unsigned code, bool press) {
    // Keycode 0 is what XKeysymToKeycode returns for a symbol the keyboard map lacks; nothing is
    // sent then.
    if (code == 0) return false;
    XTestFakeKeyEvent(display, code, press, CurrentTime);
    // XSync pushes the event to the server and waits until it is processed before the pause
    // starts.
    XSync(display, False);
    sleep_ms(key_pause_ms);
    return true;
}

bool send_key(Display* display, unsigned long keysym, bool press) {
    return send_code(display, XKeysymToKeycode(display, KeySym(keysym)), press);
}

// Modifiers are pressed, and later released, in this order: Control, Shift, Alt.
constexpr struct {
    unsigned modifier;
    unsigned long keysym;
} modifier_keys[] = {
    {XTEST_CONTROL, XK_Control_L},
    {XTEST_SHIFT, XK_Shift_L},
    {XTEST_ALT, XK_Alt_L},
};

// Only ASCII letters, digits, space and newline map to a keysym; capitals take the lowercase
// keysym with Shift set, and anything else gives NoSymbol.
unsigned long keysym_of(char c, unsigned* modifiers) {
    *modifiers = 0;
    if (c >= 'a' && c <= 'z') return XK_a + (c - 'a');
    if (c >= 'A' && c <= 'Z') {
        *modifiers = XTEST_SHIFT;
        return XK_a + (c - 'A');
    }
    if (c >= '0' && c <= '9') return XK_0 + (c - '0');
    if (c == ' ') return XK_space;
    if (c == '\n') return XK_Return;
    return NoSymbol;
}

} // namespace

Display* xclient_open(const XServer& server) {
    // Xlib's error handler is process-wide, so this covers every connection of the test process.
    XSetErrorHandler(ignore_error);
    return XOpenDisplay(server.display.c_str());
}

void xclient_set_resources(Display* display, const std::string& resources) {
    Window root = DefaultRootWindow(display);
    // The property on the default root replaces any earlier value; XSync makes sure it is stored
    // before a program started next connects.
    Atom property = XInternAtom(display, "RESOURCE_MANAGER", False);
    if (resources.empty())
        XDeleteProperty(display, root, property);
    else
        XChangeProperty(display, root, property, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources.data()),
                        int(resources.size()));
    XSync(display, False);
}

std::string xwin_text_property(Display* display, Window window, const char* property) {
    int format = 0;
    unsigned long count;
    std::vector<unsigned char> bytes =
        property_bytes(display, window, property, AnyPropertyType, &format, &count);
    // Only 8-bit data counts as text; bytes are copied as stored, without encoding conversion, so
    // a NUL-separated value such as WM_CLASS keeps its NULs.
    if (format != 8) return {};
    return std::string(bytes.begin(), bytes.end());
}

std::string xwin_title(Display* display, Window window) {
    std::string title = xwin_text_property(display, window, "_NET_WM_NAME");
    // An empty _NET_WM_NAME falls back to WM_NAME just as a missing one does.
    return title.empty() ? xwin_text_property(display, window, "WM_NAME") : title;
}

std::vector<std::string> xwin_atom_names(Display* display, Window window, const char* property) {
    int format = 0;
    unsigned long count;
    std::vector<unsigned char> bytes =
        property_bytes(display, window, property, XA_ATOM, &format, &count);
    std::vector<std::string> names;
    // Each atom arrives as a long, per Xlib's format-32 layout; memcpy reads it without assuming
    // the byte buffer is aligned.
    if (format != 32) return names;
    for (unsigned long i = 0; i < count; i++) {
        long atom;
        memcpy(&atom, bytes.data() + i * sizeof atom, sizeof atom);
        char* name = XGetAtomName(display, Atom(atom));
        // An atom with no name is skipped.
        if (name) names.push_back(name);
        if (name) XFree(name);
    }
    return names;
}

Window xwin_find_by_title(Display* display, const std::string& title, int timeout_ms) {
    return wait_for_window(display, timeout_ms,
                           [&](Window w) { return xwin_title(display, w) == title; });
}

Window xwin_find_by_pid(Display* display, long pid, int timeout_ms) {
    // A window lacking a single 32-bit _NET_WM_PID compares as pid 0.
    return wait_for_window(display, timeout_ms, [&](Window w) {
        int format = 0;
        unsigned long count;
        std::vector<unsigned char> bytes =
            property_bytes(display, w, "_NET_WM_PID", XA_CARDINAL, &format, &count);
        long value = 0;
        if (format == 32 && count == 1) memcpy(&value, bytes.data(), sizeof value);
        return value == pid;
    });
}

Window xwin_focus(Display* display) {
    Window focus;
    int revert;
    XGetInputFocus(display, &focus, &revert);
    return focus;
}

bool xwin_geometry(Display* display, Window window, WindowGeometry& geometry) {
    // Reset first, so a failed call leaves zeros and IsUnmapped rather than stale values.
    geometry = WindowGeometry{0, 0, 0, 0, IsUnmapped};
    XWindowAttributes attributes;
    Window child;
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    geometry.width = attributes.width;
    geometry.height = attributes.height;
    geometry.map_state = attributes.map_state;
    // Translating the origin to the root gives the client area's screen position even inside a
    // window manager's frame; the result is false when the two windows lie on different screens.
    return XTranslateCoordinates(display, window, attributes.root, 0, 0, &geometry.x, &geometry.y,
                                 &child);
}

namespace {

// The pixels of `image` as 0xRRGGBB into `capture`, sized width by height; false for a depth the
// reader does not know.
bool take_pixels(XImage* image, int width, int height, WindowCapture& capture) {
    // raw_pixel reads whole bytes, so other depths are refused before any pixel is converted.
    if (image->bits_per_pixel != 24 && image->bits_per_pixel != 32) return false;
    capture.pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            unsigned long v = raw_pixel(image, x, y);
            // Red goes to bits 16 to 23, green to 8 to 15, blue to 0 to 7.
            capture.pixels[size_t(y) * size_t(width) + size_t(x)] =
                channel(v, image->red_mask) << 16 | channel(v, image->green_mask) << 8 |
                channel(v, image->blue_mask);
        }
    return true;
}

} // namespace

bool xwin_capture(Display* display, Window window, WindowCapture& capture) {
    WindowGeometry geometry;
    bool known = xwin_geometry(display, window, geometry);
    // Size and map state are stored before the checks, so callers see them even on failure.
    capture = WindowCapture{geometry.width, geometry.height, geometry.map_state, {}};
    // XGetImage needs a viewable window, so an unmapped window, or one with an unmapped ancestor,
    // stops here.
    if (!known || geometry.map_state != IsViewable) return false;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(geometry.width),
                              unsigned(geometry.height), AllPlanes, ZPixmap);
    if (!image) return false;
    bool supported = take_pixels(image, geometry.width, geometry.height, capture);
    // The image is released whatever the conversion returned.
    XDestroyImage(image);
    return supported;
}

bool xwin_capture_area(Display* display, Window window, int left, int top, int width, int height,
                       WindowCapture& capture) {
    // The map state is set to IsViewable without asking the server; XGetImage returns null when
    // the area does not lie within a viewable window.
    capture = WindowCapture{width, height, IsViewable, {}};
    XImage* image = XGetImage(display, window, left, top, unsigned(width), unsigned(height),
                              AllPlanes, ZPixmap);
    if (!image) return false;
    bool supported = take_pixels(image, width, height, capture);
    XDestroyImage(image);
    return supported;
}

bool xtest_key_down(Display* display, unsigned long keysym) {
    return send_key(display, keysym, true);
}

bool xtest_key_up(Display* display, unsigned long keysym) {
    return send_key(display, keysym, false);
}

bool xtest_key(Display* display, unsigned long keysym, unsigned modifiers) {
    // Checked up front, so no modifier is pressed for a key that cannot be sent.
    if (XKeysymToKeycode(display, KeySym(keysym)) == 0) return false;
    for (const auto& m : modifier_keys)
        if (modifiers & m.modifier) send_key(display, m.keysym, true);
    send_key(display, keysym, true);
    send_key(display, keysym, false);
    for (const auto& m : modifier_keys)
        if (modifiers & m.modifier) send_key(display, m.keysym, false);
    return true;
}

bool xtest_chord(Display* display, const std::vector<unsigned>& keycodes) {
    for (unsigned code : keycodes)
        if (code == 0) return false;
    // Every code is checked before any is sent, so a chord with a zero code sends nothing;
    // releases go in reverse order.
    for (unsigned code : keycodes) send_code(display, code, true);
    for (auto code = keycodes.rbegin(); code != keycodes.rend(); ++code)
        send_code(display, *code, false);
    return true;
}

bool xtest_type(Display* display, const std::string& text) {
    // Stops at the first character it cannot type; the characters before it have already been
    // sent.
    for (char c : text) {
        unsigned modifiers;
        unsigned long keysym = keysym_of(c, &modifiers);
        if (keysym == NoSymbol || !xtest_key(display, keysym, modifiers)) return false;
    }
    return true;
}

void xtest_move_pointer(Display* display, int x, int y) {
    // Screen number -1 tells XTest to use the current screen; x and y are screen coordinates.
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    sleep_ms(key_pause_ms);
}

void xtest_click(Display* display, int x, int y, unsigned button) {
    xtest_move_pointer(display, x, y);
    // Press and release each get their own sync and pause, like key events.
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XSync(display, False);
    sleep_ms(key_pause_ms);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
    sleep_ms(key_pause_ms);
}

namespace {

// A message of WM_PROTOCOLS, as a window manager sends it.
void send_protocol(Display* display, Window window, const char* protocol) {
    // Zeroed, so the unused data words go out as 0.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // The first data word names the protocol and the second is the timestamp, here CurrentTime.
    event.xclient.data.l[0] = long(XInternAtom(display, protocol, False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, without
    // propagation.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

} // namespace

void xwin_send_close_request(Display* display, Window window) {
    send_protocol(display, window, "WM_DELETE_WINDOW");
}

void xwin_give_focus(Display* display, Window window) {
    // The focus is set first, and the WM_TAKE_FOCUS message follows it.
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    send_protocol(display, window, "WM_TAKE_FOCUS");
}

std::vector<Window> xwin_children(Display* display, Window window) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return result;
    // XQueryTree lists children in stacking order, bottom-most first.
    result.assign(children, children + count);
    if (children) XFree(children);
    return result;
}
