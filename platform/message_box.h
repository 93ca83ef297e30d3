// Message boxes: a small modal dialog drawn with Xlib alone. It opens its own connection to the X
// server on the calling thread, shows the caption as its title, the text in lines and OK or
// Yes/No buttons. The default button (OK or Yes) has the focus at first; Tab and the arrow keys
// move it, Return or space answer with the focused button, Escape answers No (OK in an OK box),
// and clicks work. A key already held when the box appears counts only once released. A box closed
// by the window manager, or one that cannot be shown at all, answers MESSAGE_BOX_FAILED. A box that
// is told to give up closes at once and answers MESSAGE_BOX_GIVEN_UP.
#pragma once

enum MessageBoxButtons { MESSAGE_BOX_OK = 0, MESSAGE_BOX_YES_NO = 4 };
enum MessageBoxAnswer {
    MESSAGE_BOX_FAILED = 0,
    MESSAGE_BOX_ANSWER_OK = 1,
    MESSAGE_BOX_GIVEN_UP = 2,
    MESSAGE_BOX_YES = 6,
    MESSAGE_BOX_NO = 7,
};

// system_modal asks the window manager to keep the box above every other window.
using MessageBoxFunction = int (*)(const char* text, const char* caption, int buttons,
                                   bool system_modal);

// The box the runtime shows. Tests replace it with a scripted answerer to read the caption and
// text they were given; everything else calls through it.
extern MessageBoxFunction message_box;

// The real dialog.
int xlib_message_box(const char* text, const char* caption, int buttons, bool system_modal);

// From now on no box waits for an answer: a box on the screen closes at once, and every box asked
// for later answers at once without being shown; all answer MESSAGE_BOX_GIVEN_UP. Any thread may
// call it: the box's thread waits on this word beside its X connection. The end of the process
// calls it, so that a box never holds the end back.
void message_box_give_up();
bool message_box_given_up();

// The game window, once it exists, so that boxes are centred over it; 0 for none.
void message_box_set_owner_window(unsigned long window);

// The game window's scale (window pixels per frame pixel): boxes are drawn at the same scale, their
// text in a larger font, so that they read as well as the window. 1 until set.
void message_box_set_scale(int scale);
