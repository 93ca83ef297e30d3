// The ways out: the program thread parks for good, or the process ends at once. Every end of the
// process passes through rt_exit_process, so that what must be undone before the process goes
// (a front end's hold on its terminal) is undone on every way out: the orderly end, a critical
// error, a fault of the frame ring.
#pragma once

// Parks the program thread for good: marks it parked for the shutdown, which then ends the
// process. Never returns.
[[noreturn]] void rt_exit_thread();

// Ends the process at once with `code`: runs the exit handler, then ends without running static
// destructors while other threads live.
[[noreturn]] void rt_exit_process(int code);

// What runs first when the process ends, on the thread that ends it; null for nothing. A front end
// sets it to give back what it took (the terminal's modes). It may run on any thread, while other
// threads still run, and should two threads end the process at the same moment, it may run twice.
using ExitHandler = void (*)();
void rt_exit_set_handler(ExitHandler handler);
