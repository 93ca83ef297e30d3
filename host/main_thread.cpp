// The runtime's start routine on the main thread: the program's own options, the start-up, then
// the window. It stands in a file of its own so that what runs without a window (the tests) links
// without the window.
#include "host/options.h"
#include "host/startup.h"

#include "window/window.h"

int rt_main(int argc, char** argv, ProgramRoutine routine) {
    ProgramOptions options = options_take(&argc, argv);
    if (options.outcome != OPTIONS_PLAY) return options_report(options);
    window_prepare();
    window_set_requested_scale(options.scale);
    rt_start(argc, argv, routine);
    window_run(argc, argv);
    return 0;
}
