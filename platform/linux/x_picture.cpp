#include "platform/linux/x_picture.h"

#include <X11/Xutil.h>
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

// The picture: window pixels 0xAARRGGBB, top row first, the X image that describes them, and a
// pixmap of the server's that holds them too. The X library splits a large image into several
// requests, between which the server may show the window to others (a test reading it, a
// compositor): a change goes to the pixmap first and then, in one request, to the window. Only
// the main thread, which reads the toolkit's connection, touches it.
struct XPicture {
    Display* display;
    Window window;
    GC gc; // without graphics exposures: a copy from the pixmap brings no event back
    Visual* visual;
    int depth;
    XImage* image; // describes `pixels`, width by height; null until the first drawing
    Pixmap pixmap; // width by height; 0 until the first drawing
    std::vector<uint32_t> pixels;
    int width;
    int height;
    int scale;
    unsigned long pixmap_serial; // the request that made the pixmap
};
XPicture picture{};

bool taken = false;
bool refused = false; // the server refused one of the picture's requests

// Black, and opaque where the visual has an alpha channel (depth 32, under a compositor).
constexpr uint32_t OPAQUE_BLACK = 0xFF000000u;

// A visual whose 32-bit pixels are the frames' own: red, green and blue in the low three bytes.
bool frame_layout(Visual* visual, int depth) {
    return visual != nullptr && visual->c_class == TrueColor && (depth == 24 || depth == 32) &&
           visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 &&
           visual->blue_mask == 0xff;
}

void drop_image() {
    if (picture.image == nullptr) return;
    picture.image->data = nullptr; // the pixels are the vector's
    XDestroyImage(picture.image);
    picture.image = nullptr;
}

// An image of width by height over the pixels, in the byte order of this machine's words (the X
// library converts for a display of the other order).
bool make_image(int width, int height) {
    drop_image();
    picture.pixels.assign(size_t(width) * size_t(height), OPAQUE_BLACK);
    picture.image = XCreateImage(picture.display, picture.visual, unsigned(picture.depth), ZPixmap,
                                 0, reinterpret_cast<char*>(picture.pixels.data()), unsigned(width),
                                 unsigned(height), 32, width * 4);
    if (picture.image == nullptr || picture.image->bits_per_pixel != 32) {
        drop_image();
        return false;
    }
    picture.image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    picture.width = width;
    picture.height = height;
    return true;
}

// The server's copy of the picture, of the image's size.
void make_pixmap() {
    if (picture.pixmap != 0) XFreePixmap(picture.display, picture.pixmap);
    picture.pixmap_serial = NextRequest(picture.display);
    picture.pixmap = XCreatePixmap(picture.display, picture.window, unsigned(picture.width),
                                   unsigned(picture.height), unsigned(picture.depth));
}

void put(int left, int top, int width, int height) {
    if (picture.image == nullptr || picture.pixmap == 0) return;
    left = std::max(0, left);
    top = std::max(0, top);
    width = std::min(width, picture.width - left);
    height = std::min(height, picture.height - top);
    if (width <= 0 || height <= 0) return;
    XPutImage(picture.display, picture.pixmap, picture.gc, picture.image, left, top, left, top,
              unsigned(width), unsigned(height));
    XCopyArea(picture.display, picture.pixmap, picture.window, picture.gc, left, top,
              unsigned(width), unsigned(height), left, top);
    XFlush(picture.display);
}

} // namespace

bool x_picture_take(Display* display, Window window, bool software_gl) {
    if (!software_gl || display == nullptr || window == 0) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) ||
        !frame_layout(attributes.visual, attributes.depth))
        return false;
    picture.display = display;
    picture.window = window;
    picture.visual = attributes.visual;
    picture.depth = attributes.depth;
    // A test image tells whether the display keeps such pixels in 32 bits.
    if (!make_image(1, 1)) return false;
    XGCValues values{};
    values.graphics_exposures = False;
    picture.gc = XCreateGC(display, window, GCGraphicsExposures, &values);
    taken = picture.gc != nullptr;
    return taken;
}

bool x_picture_taken() {
    return taken && !refused;
}

bool x_picture_claims_error(const XErrorEvent& error) {
    if (!taken || error.display != picture.display) return false;
    bool ours = (picture.pixmap != 0 &&
                 (error.serial == picture.pixmap_serial || error.resourceid == picture.pixmap)) ||
                (picture.gc != nullptr && error.resourceid == XGContextFromGC(picture.gc));
    if (ours) refused = true;
    return ours;
}

void x_picture_begin(int width, int height, int scale) {
    picture.scale = std::max(1, scale);
    if (width > 0 && height > 0 && (width != picture.width || height != picture.height) &&
        make_image(width, height))
        make_pixmap();
}

void x_picture_clear() {
    std::fill(picture.pixels.begin(), picture.pixels.end(), OPAQUE_BLACK);
}

void x_picture_draw_rect(const uint32_t* pixels, int frame_width, int left, int top, int width,
                         int height) {
    if (picture.image == nullptr) return;
    int scale = picture.scale;
    // Frame pixels beyond the picture (a frame larger than the window) are not drawn.
    width = std::min(width, picture.width / scale - left);
    height = std::min(height, picture.height / scale - top);
    if (left < 0 || top < 0 || width <= 0 || height <= 0) return;
    for (int y = top; y < top + height; ++y) {
        const uint32_t* from = pixels + size_t(y) * size_t(frame_width) + size_t(left);
        uint32_t* row = picture.pixels.data() + size_t(y) * size_t(scale) * size_t(picture.width) +
                        size_t(left) * size_t(scale);
        if (scale == 1) {
            std::memcpy(row, from, size_t(width) * sizeof(uint32_t));
            continue;
        }
        for (int x = 0; x < width; ++x)
            std::fill_n(row + size_t(x) * size_t(scale), scale, from[x]);
        for (int copy = 1; copy < scale; ++copy)
            std::memcpy(row + size_t(copy) * size_t(picture.width), row,
                        size_t(width) * size_t(scale) * sizeof(uint32_t));
    }
}

void x_picture_show_part(int left, int bottom, int width, int height) {
    put(left, picture.height - bottom - height, width, height);
}

void x_picture_show() {
    put(0, 0, picture.width, picture.height);
}
