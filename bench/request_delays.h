// The display thread's answer to each kind of request, timed in a process of its own with the real
// runtime threads' display side: on a waiting screen (automatic presentation, the thread asleep
// through its passes) and at the prompt (manual presentation, a program thread composing 30
// frames a second as the command editor does). Prints each request's delay, median and maximum
// over `tries` requests made at random moments, against the target of two passes (64 ms).
#pragma once

void request_delay_figures(int tries);
