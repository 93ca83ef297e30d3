// The process: its executable's folder, the working directory, floating-point precision, the
// arithmetic-fault signal and the immediate end.
#pragma once

#include <string>

// Prepares the process for the platform layer before anything else runs. With X11: Xlib is used
// from several threads (the window on the main thread, key states on the display thread, message
// boxes on the program thread), each on a connection of its own; and large blocks (a display
// frame) are handed back to the system as soon as they are freed. On Windows: sleeps and timed
// waits get a timer resolution of 1 ms, so that a sleep of a few milliseconds is not stretched to
// the system's default tick.
void platform_init();

// The full path of the running executable, or an empty string when it cannot be found.
std::string platform_executable_path();
// The folder that holds the running executable, without a separator at its end unless it is a
// root ("/", "C:\"); an empty string when it cannot be found.
std::string platform_executable_folder();
bool platform_set_working_directory(const std::string& path);
// Whether `path` names a directory that can be entered.
bool platform_is_directory(const std::string& path);

// Sets the x87 precision control of the calling thread to a 64-bit mantissa.
void platform_set_extended_precision();

// Installs handler for the arithmetic fault (integer division by zero), on whichever thread
// faults. With POSIX signals the signal handler itself does only what is safe there: it hands the
// fault to a thread kept for it (started by the first call) and stops the faulting thread for
// good, since returning would fault again; that thread calls `handler` with the signal's number,
// free to show a box. The handler ends the process, and should it return, the process ends with
// exit code 1. Installing again replaces the handler. With POSIX signals the signal sent from
// outside (kill) is no fault: it goes on with the action it had before the first install.
void platform_install_fault_handler(void (*handler)(int));

// Ends the process with `code` at once: no static destructors, no atexit handlers. Standard output
// and standard error are flushed first, unless they take nothing for a short while.
[[noreturn]] void platform_exit(int code);
