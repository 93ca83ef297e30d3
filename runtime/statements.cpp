#include "runtime/statements.h"

#include "platform/process.h"
#include "platform/threads.h"
#include "runtime/errors.h"
#include "runtime/exits.h"

#include <cstdlib>

ReturnStackRecord ReturnStack = {static_cast<int32_t*>(malloc(65536)), 0, 16384};

// While paused the program sleeps on program_wake, which the key that ends the pause, a front
// end's release of its hold and the stop all change.
void stmt_check(int32_t line) {
    event_pending.store(0);
    for (;;) {
        uint32_t seen = program_wake.load();
        if (pause_active.load() == 0 && stop_requested.load() == 0) break;
        if (stop_requested.load() != 0) rt_exit_thread();
        rt_program_waits();
        platform_wait_word(program_wake, seen, WAKE_SAFETY_LOOK_MS);
    }
    if (pending_error.load() != 0) {
        error_line.store(line);
        error_handler();
    }
    // Due key and timer events would be handed to their handlers here; none are registered.
}

uint32_t rt_program_prologue() {
    static bool precision_set = false;
    if (!precision_set) {
        platform_set_extended_precision();
        precision_set = true;
    }
    platform_install_fault_handler(fault_signal_handler);
    return dstr_temp_top();
}

void return_stack_grow() {
    if (ReturnStack.capacity < 0) rt_error(ERROR_OUT_OF_STACK_SPACE);
    int64_t capacity = int64_t(ReturnStack.capacity) * 2;
    if (capacity > INT32_MAX) rt_error(ERROR_OUT_OF_STACK_SPACE);
    void* grown = realloc(ReturnStack.points, size_t(capacity) * sizeof(int32_t));
    if (grown == nullptr) rt_error(ERROR_OUT_OF_STACK_SPACE);
    ReturnStack.points = static_cast<int32_t*>(grown);
    ReturnStack.capacity = int32_t(capacity);
}

void return_stack_push(int32_t point) {
    ReturnStack.points[ReturnStack.depth++] = point;
    if (ReturnStack.depth == ReturnStack.capacity) return_stack_grow();
}

int32_t return_stack_pop() {
    if (ReturnStack.depth == 0) {
        rt_error(ERROR_RETURN_WITHOUT_GOSUB);
        return 0;
    }
    return ReturnStack.points[--ReturnStack.depth];
}
