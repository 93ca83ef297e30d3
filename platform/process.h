// The process: its executable's folder, the working directory, floating-point precision, the
// arithmetic-fault signal and the immediate end.
#pragma once

#include <string>

// Prepares the process for the platform layer before anything else runs: Xlib is used from
// several threads (the window on the main thread, key states on the display thread, message
// boxes on the program thread), each on a connection of its own; and large blocks (a display
// frame) are handed back to the system as soon as they are freed.
void platform_init();

// The full path of the running executable, or an empty string when it cannot be found.
std::string platform_executable_path();
bool platform_set_working_directory(const std::string& path);
// Whether `path` names a directory that can be entered.
bool platform_is_directory(const std::string& path);

// Sets the x87 precision control of the calling thread to a 64-bit mantissa.
void platform_set_extended_precision();

// Installs handler for the arithmetic-fault signal (integer division by zero). The signal handler
// itself does only what is safe there: it hands the fault to a thread kept for it (started by the
// first call) and stops the faulting thread for good, since returning would fault again. That
// thread calls `handler` with the signal's number, free to show a box; the handler ends the
// process, and should it return, the process ends with exit code 1.
void platform_install_fault_handler(void (*handler)(int));

// Ends the process with `code` at once: no static destructors, no atexit handlers.
[[noreturn]] void platform_exit(int code);
