// The window on the desktop systems, Linux with X11 and Windows alike: FreeGLUT's window with a
// double-buffered GL context and its callbacks, and the frames drawn into its back buffer
// with the GL 1.1 of every desktop (glDrawPixels, scaled with glPixelZoom), then swapped whole
// (the gl_picture functions). What the toolkit does not do is the system's own part of the layer
// (linux/window_system.cpp, windows/window_system.cpp): the close request, Pause and Break, the
// keys, the event loop and the wake-up, the fixed frame, the copy of a part of the back buffer,
// and which picture the window_system picture functions draw (with X11 and Mesa's software GL, an
// X image of its own).
#include "platform/desktop/gl_picture.h"
#include "platform/desktop/toolkit_posts.h"
#include "platform/window_system.h"

#include <GL/freeglut.h>
#include <GL/glext.h> // GL_BGRA, beyond the GL 1.1 of some systems' headers
#include <initializer_list>

// The toolkit's special key numbers are the keyboard's: they pass on unchanged.
static_assert(SPECIAL_KEY_F1 == GLUT_KEY_F1 && SPECIAL_KEY_F12 == GLUT_KEY_F12);
static_assert(SPECIAL_KEY_LEFT == GLUT_KEY_LEFT && SPECIAL_KEY_INSERT == GLUT_KEY_INSERT);
static_assert(SPECIAL_KEY_SHIFT_L == GLUT_KEY_SHIFT_L && SPECIAL_KEY_ALT_R == GLUT_KEY_ALT_R);

namespace {

WindowCallbacks callbacks{};
uint32_t posts = 0;    // toolkit_posts
int drawing_scale = 1; // as gl_picture_begin set it

// The keys the toolkit reports itself (on Windows all but those the layer takes; with X11 none
// while the layer takes every key event), with the Ctrl and Shift states it reports at the event.
void report_character(unsigned char key, bool press) {
    int modifiers = glutGetModifiers();
    WindowKey window_key{WINDOW_KEY_CHARACTER, key, (modifiers & GLUT_ACTIVE_CTRL) != 0,
                         (modifiers & GLUT_ACTIVE_SHIFT) != 0};
    if (callbacks.key != nullptr) callbacks.key(window_key, press);
}

void char_key_pressed(unsigned char key, int, int) {
    report_character(key, true);
}

void char_key_released(unsigned char key, int, int) {
    report_character(key, false);
}

void report_special(int key, bool press) {
    if (callbacks.key != nullptr)
        callbacks.key(WindowKey{WINDOW_KEY_SPECIAL, key, false, false}, press);
}

void special_key_pressed(int key, int, int) {
    report_special(key, true);
}

void special_key_released(int key, int, int) {
    report_special(key, false);
}

// The game reads no mouse state: these take the toolkit's mouse events and do nothing.
void mouse_button_ignored(int, int, int, int) {}
void mouse_motion_ignored(int, int) {}

} // namespace

void window_system_open(int* argc, char** argv, const char* title, int width, int height, int left,
                        int top, const WindowCallbacks& window_callbacks) {
    callbacks = window_callbacks;
    glutInit(argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutInitWindowPosition(left, top);
    glutCreateWindow(title);
    glutDisplayFunc(callbacks.display);
    glutKeyboardFunc(char_key_pressed);
    glutKeyboardUpFunc(char_key_released);
    glutSpecialFunc(special_key_pressed);
    glutSpecialUpFunc(special_key_released);
    glutMouseFunc(mouse_button_ignored);
    glutMotionFunc(mouse_motion_ignored);
    glutPassiveMotionFunc(mouse_motion_ignored);
    glutMouseWheelFunc(mouse_button_ignored);
    glutReshapeFunc(callbacks.reshape);
}

void window_system_post_redisplay() {
    glutPostRedisplay();
    ++posts;
}

void window_system_resize(int width, int height) {
    glutReshapeWindow(width, height);
    ++posts;
}

uint32_t toolkit_posts() {
    return posts;
}

int window_system_screen_width() {
    return glutGet(GLUT_SCREEN_WIDTH);
}

int window_system_screen_height() {
    return glutGet(GLUT_SCREEN_HEIGHT);
}

void window_system_move(int left, int top) {
    glutPositionWindow(left, top);
}

// The GL's state for drawing frames: window pixels, the origin at the top left.
void gl_picture_begin(int width, int height, int scale) {
    drawing_scale = scale;
    for (GLenum capability :
         {GL_TEXTURE_2D, GL_ALPHA_TEST, GL_BLEND, GL_COLOR_MATERIAL, GL_DEPTH_TEST, GL_LIGHTING})
        glDisable(capability);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, width, height);
    glOrtho(0, width, height, 0, -1, 1);
    glPixelZoom(GLfloat(scale), GLfloat(-scale));
}

void gl_picture_clear() {
    glClear(GL_COLOR_BUFFER_BIT);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void gl_picture_draw_rect(const uint32_t* pixels, int frame_width, int left, int top, int width,
                          int height) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, frame_width);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, left);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, top);
    glRasterPos2f(GLfloat(left * drawing_scale), GLfloat(top * drawing_scale));
    glDrawPixels(width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
}

void gl_picture_show() {
    glutSwapBuffers();
}

void gl_picture_take_size() {
    glutSwapBuffers();
}
