// The message box: the system's MessageBox, without an owner window, brought to the foreground.
// A system-modal box stays above every other window.
#include "platform/message_box.h"

#include <windows.h>

MessageBoxFunction message_box = platform_message_box;

int platform_message_box(const char* text, const char* caption, int buttons, bool system_modal) {
    UINT type = (buttons == MESSAGE_BOX_YES_NO ? MB_YESNO : MB_OK) | MB_SETFOREGROUND;
    if (system_modal) type |= MB_SYSTEMMODAL;
    switch (MessageBoxA(nullptr, text ? text : "", caption ? caption : "", type)) {
    case IDOK: return MESSAGE_BOX_ANSWER_OK;
    case IDYES: return MESSAGE_BOX_YES;
    case IDNO: return MESSAGE_BOX_NO;
    default: return MESSAGE_BOX_FAILED;
    }
}

void message_box_set_owner_window(unsigned long) {}

void message_box_set_scale(int) {}
