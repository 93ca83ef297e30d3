// Message boxes: a modal dialog with the caption as its title, the text in lines and OK or Yes/No
// buttons, shown on the calling thread; the call returns the answer. The default button (OK or
// Yes) has the focus at first. A box that cannot be shown, or that is closed without an answer,
// answers MESSAGE_BOX_FAILED. A box that is told to give up closes at once and answers
// MESSAGE_BOX_GIVEN_UP.
//
// On Linux the box is a small dialog of our own drawn with Xlib (platform/linux/message_box.cpp
// says how it answers keys and clicks); on Windows it is the system's MessageBox.
#pragma once

enum MessageBoxButtons { MESSAGE_BOX_OK = 0, MESSAGE_BOX_YES_NO = 4 };
enum MessageBoxAnswer {
    MESSAGE_BOX_FAILED = 0,
    MESSAGE_BOX_ANSWER_OK = 1,
    MESSAGE_BOX_GIVEN_UP = 2,
    MESSAGE_BOX_YES = 6,
    MESSAGE_BOX_NO = 7,
};

// system_modal asks for a box that stays above every other window.
using MessageBoxFunction = int (*)(const char* text, const char* caption, int buttons,
                                   bool system_modal);

// The box the runtime shows. Tests replace it with a scripted answerer to read the caption and
// text they were given; everything else calls through it.
extern MessageBoxFunction message_box;

// The real dialog.
int platform_message_box(const char* text, const char* caption, int buttons, bool system_modal);

// From now on no box waits for an answer: a box on the screen closes at once, and every box asked
// for later answers at once without being shown; all answer MESSAGE_BOX_GIVEN_UP. Any thread may
// call it: the box's thread waits on it beside the box's own events. The end of the process calls
// it, so that a box never holds the end back.
void message_box_give_up();
bool message_box_given_up();

// The game window, once it exists, so that boxes are centred over it; 0 for none. With X11 the
// value is the X window; on Windows boxes have no owner window and the call does nothing.
void message_box_set_owner_window(unsigned long window);

// The game window's scale (window pixels per frame pixel): boxes are drawn at the same scale, their
// text in a larger font, so that they read as well as the window. 1 until set. On Windows the
// system draws its boxes at the desktop's own scale and the call does nothing.
void message_box_set_scale(int scale);
