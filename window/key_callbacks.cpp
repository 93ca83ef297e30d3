/*
 * Passes the keys the window toolkit reports on to the keyboard: character keys go with the Ctrl
 * and Shift state read at the time of the event, and special keys go by their number alone.
 */
#include "window/key_callbacks.h"

#include "display/key_input.h"

#include <GL/freeglut.h>

// The toolkit's special key numbers are the keyboard's: they pass on unchanged.
static_assert(SPECIAL_KEY_F1 == GLUT_KEY_F1 && SPECIAL_KEY_F12 == GLUT_KEY_F12);
static_assert(SPECIAL_KEY_LEFT == GLUT_KEY_LEFT && SPECIAL_KEY_INSERT == GLUT_KEY_INSERT);
static_assert(SPECIAL_KEY_SHIFT_L == GLUT_KEY_SHIFT_L && SPECIAL_KEY_ALT_R == GLUT_KEY_ALT_R);

void char_key_pressed(unsigned char key, int, int) {
    // The toolkit answers glutGetModifiers only inside an input callback, so the state is read
    // here, before forwarding.
    int modifiers = glutGetModifiers();
    char_key_event(key, modifiers & GLUT_ACTIVE_CTRL, modifiers & GLUT_ACTIVE_SHIFT, true);
}

void char_key_released(unsigned char key, int, int) {
    int modifiers = glutGetModifiers();
    char_key_event(key, modifiers & GLUT_ACTIVE_CTRL, modifiers & GLUT_ACTIVE_SHIFT, false);
}

void special_key_pressed(int key, int, int) {
    // No modifier state goes with special keys.
    special_key_event(key, true);
}

void special_key_released(int key, int, int) {
    special_key_event(key, false);
}
