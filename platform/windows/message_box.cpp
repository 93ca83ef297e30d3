// The message box: the system's MessageBox, without an owner window, brought to the foreground.
// A system-modal box stays above every other window.
//
// Giving up: a hook on the box's thread sees the box's window being created and records it; the
// give-up ends a recorded box as a click on its No (or OK) button would, from any thread, by a
// message to it. The box's thread, once it has recorded the box, looks at the word itself, so that
// a give-up that came between its first look and the box's creation is not missed: of the two
// sides, each writes its own word before it reads the other's.
#include "platform/message_box.h"

#include <atomic>
#include <cstring>
#include <windows.h>

MessageBoxFunction message_box = platform_message_box;

namespace {

std::atomic<uint8_t> given_up{0};

// The box on the screen, and the button that ends it as No would (IDOK in an OK box). One box at a
// time: boxes are shown by the program thread, and by a thread that faulted, which then ends the
// process.
std::atomic<HWND> shown_box{nullptr};
std::atomic<int> give_up_button{IDNO};

// The class of the system's dialog windows, a message box among them.
constexpr char DIALOG_CLASS[] = "#32770";

void end_box(HWND box) {
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(give_up_button.load(), BN_CLICKED), 0);
}

bool is_dialog(HWND window) {
    char name[16];
    return GetClassNameA(window, name, sizeof name) > 0 && strcmp(name, DIALOG_CLASS) == 0;
}

// On the box's thread, while MessageBox runs: the first dialog created is the box.
LRESULT CALLBACK watch_box(int code, WPARAM wparam, LPARAM lparam) {
    HWND window = reinterpret_cast<HWND>(wparam);
    if (code == HCBT_CREATEWND && shown_box.load() == nullptr && is_dialog(window)) {
        shown_box.store(window);
        if (given_up.load() != 0) end_box(window);
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

int answer_of(int pressed) {
    switch (pressed) {
    case IDOK: return MESSAGE_BOX_ANSWER_OK;
    case IDYES: return MESSAGE_BOX_YES;
    case IDNO: return MESSAGE_BOX_NO;
    default: return MESSAGE_BOX_FAILED;
    }
}

} // namespace

int platform_message_box(const char* text, const char* caption, int buttons, bool system_modal) {
    if (given_up.load() != 0) return MESSAGE_BOX_GIVEN_UP;
    bool yes_no = buttons == MESSAGE_BOX_YES_NO;
    UINT type = (yes_no ? MB_YESNO : MB_OK) | MB_SETFOREGROUND;
    if (system_modal) type |= MB_SYSTEMMODAL;
    give_up_button.store(yes_no ? IDNO : IDOK);
    HHOOK hook = SetWindowsHookExA(WH_CBT, watch_box, nullptr, GetCurrentThreadId());
    int pressed = MessageBoxA(nullptr, text ? text : "", caption ? caption : "", type);
    if (hook != nullptr) UnhookWindowsHookEx(hook);
    shown_box.store(nullptr);
    return given_up.load() != 0 ? MESSAGE_BOX_GIVEN_UP : answer_of(pressed);
}

void message_box_give_up() {
    given_up.store(1);
    if (HWND box = shown_box.load()) end_box(box);
}

bool message_box_given_up() {
    return given_up.load() != 0;
}

void message_box_set_owner_window(unsigned long) {}

void message_box_set_scale(int) {}
