// Empty Streets: the process entry takes the program's own options off the command line, then
// hands the adventure's main routine to the runtime with the rest of it.
#include "display/window.h"
#include "game/turn_loop.h"
#include "host/options.h"
#include "host/startup.h"

int main(int argc, char** argv) {
    ProgramOptions options = options_take(&argc, argv);
    if (options.outcome != OPTIONS_PLAY) return options_report(options);
    window_set_requested_scale(options.scale);
    return rt_main(argc, argv, game_main);
}
