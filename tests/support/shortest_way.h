// The shortest way from location 1 to the man in the suit at 52: 35 moves in twelve legs. The
// world's tests check it; the game's front-end tests and benchmark walk it, move by move.
#pragma once

#include "game/world.h"

#include <vector>

// A command typed `times` times, each a move in `direction`.
struct WayLeg {
    const char* command;
    Direction direction;
    int times;
};

inline constexpr WayLeg ShortestWay[] = {
    {"e", Direction::east, 3},  {"n", Direction::north, 8}, {"e", Direction::east, 2},
    {"n", Direction::north, 3}, {"w", Direction::west, 1},  {"n", Direction::north, 5},
    {"e", Direction::east, 2},  {"n", Direction::north, 6}, {"w", Direction::west, 1},
    {"n", Direction::north, 2}, {"e", Direction::east, 1},  {"n", Direction::north, 1},
};

// One move of the way: the command typed at `from`, which leads to `to`.
struct WayMove {
    const char* command;
    int from;
    int to;
};

// The way's moves in order, from the start to the man in the suit.
inline std::vector<WayMove> shortest_way_moves() {
    std::vector<WayMove> moves;
    int location = WORLD_START_LOCATION;
    for (const WayLeg& leg : ShortestWay)
        for (int i = 0; i < leg.times; ++i) {
            int next = world_exit(location, leg.direction);
            moves.push_back({leg.command, location, next});
            location = next;
        }
    return moves;
}
