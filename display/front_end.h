// What the front ends share beneath their loops. Every front end, the window too, asks for the end
// of the game through front_end_request_end. The rest serves the loops that run without a window
// toolkit (the terminal, plain text): the hand-overs between the runtime's threads and the loop on
// the main thread, which alone touches the terminal or the stream.
// - Frames: the published handler wakes the loop, once until the loop looks at the ring again.
// - Message boxes: a box asked for on any thread (the program thread's runtime errors, the fault
//   thread's division by zero) is handed to the loop, which shows it and answers it; the asking
//   thread waits for the answer, and a box gives way to the end of the process
//   (message_box_give_up) as the window's boxes do.
// - The end: the exit handler, on whichever thread ends the process, has the loop give back what
//   it holds (the terminal's modes) and stop touching its stream, its writes no longer waiting
//   for a stream that takes no more, and waits for it a bounded time (half a second); a loop that
//   does not answer in time is replaced by a fallback that is safe anywhere.
// Such a front end calls front_end_prepare on the main thread before the threads start.
#pragma once

#include <cstdint>
#include <string>

// How the loop is woken (any thread; safe in a signal handler); what gives back the front end's
// hold on its stream, on the loop's thread; and what gives it back safely anywhere when the loop
// does not answer (null for nothing). Sets the published handler, the message box and the exit
// handler, and records the calling thread as the loop's.
void front_end_prepare(void (*wake)(), void (*give_back)(), void (*fallback_give_back)());

// The loop, before it looks at the frame ring: the next frame published wakes it again.
void front_end_frames_looked();

// The message box the loop shows: its caption, text and buttons (MESSAGE_BOX_OK or
// MESSAGE_BOX_YES_NO, platform/message_box.h), and a number that tells one box from the next.
struct FrontEndBox {
    uint32_t number; // 0: no box is asked for
    std::string caption;
    std::string text;
    int buttons;
};

// The box waiting for an answer, if any (number 0 when none).
FrontEndBox front_end_box_asked();

// Answers the box `number` (a MessageBoxAnswer); the asking thread goes on.
void front_end_box_answer(uint32_t number, int answer);

// Whether the end of the process asks the loop to give back what it holds. The loop then calls
// front_end_give_back, which gives it back, tells the ending thread and parks the loop for good.
bool front_end_end_asked();
[[noreturn]] void front_end_give_back();

// Ends the game in order, as the player's leaving: the window's close box, a terminal's hang-up,
// an end of input or a request to end by a signal. Sets the close bit of exit_requests, the flag
// for a request from outside the program, where close_requested is the program's own orderly end
// (rt_end, Break, a declined error), and wakes the display thread, which begins the end at its
// next look, at once, whatever the program does. Any thread.
void front_end_request_end();
