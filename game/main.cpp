// Empty Streets: the process entry hands the adventure's main routine to the runtime with the
// command line, where the host takes the program's own options off it.
#include "game/turn_loop.h"
#include "host/startup.h"

int main(int argc, char** argv) {
    return rt_main(argc, argv, game_main);
}
