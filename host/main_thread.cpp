// The runtime's start routine on the main thread: the start-up, then the window. It stands in a
// file of its own so that what runs without a window (the tests) links without the window layer.
#include "host/startup.h"

#include "display/window.h"

int rt_main(int argc, char** argv, ProgramRoutine routine) {
    rt_start(argc, argv, routine);
    window_run(argc, argv);
    return 0;
}
