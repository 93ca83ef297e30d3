// The statement check and the subroutine return stack.
#include "platform/threads.h"
#include "runtime/errors.h"
#include "runtime/statements.h"
#include "tests/support/child_process.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

void reset_flags() {
    pending_error.store(0);
    event_pending.store(0);
    pause_active.store(0);
    stop_requested.store(0);
    threads_done.program_parked.store(0);
}

} // namespace

TEST(StatementCheck, HoldsWhilePausedAndGoesOnWhenThePauseEnds) {
    reset_flags();
    pause_active.store(PAUSE_BY_KEY);
    event_pending.store(1);
    std::atomic<bool> returned{false};
    std::thread program([&] {
        stmt_check(7);
        returned.store(true);
    });
    platform_sleep_ms(60);
    EXPECT_FALSE(returned.load());
    EXPECT_EQ(event_pending.load(), 0);
    pause_active.store(0);
    for (int waited = 0; waited < 5000 && !returned.load(); ++waited) platform_sleep_ms(1);
    EXPECT_TRUE(returned.load());
    program.join();
}

// A stop parks the program thread for good, also when it comes while the program is paused. The
// program runs statements; the stop arrives as the shutdown sends it: stop_requested, then
// event_pending.
TEST(StatementCheck, ParksForGoodOnAStop) {
    if (!child_processes_available()) GTEST_SKIP() << NO_CHILD_PROCESSES;
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        ChildResult r = run_child([paused] {
            reset_flags();
            pause_active.store(paused ? PAUSE_BY_KEY : 0);
            event_pending.store(paused ? 1 : 0);
            std::atomic<bool> returned{false};
            std::thread([&] {
                for (int32_t line = 1; line < 1000000000; ++line) stmt_end(0, line);
                returned.store(true);
            }).detach();
            platform_sleep_ms(30);
            child_check(threads_done.program_parked.load() == 0, "parked before the stop");
            stop_requested.store(1);
            event_pending.store(1);
            // Bounded, and long enough for a loaded machine to run the program thread.
            for (int waited = 0; waited < 5000 && threads_done.program_parked.load() == 0;
                 waited += 5)
                platform_sleep_ms(5);
            child_check(threads_done.program_parked.load() == 1, "not parked after the stop");
            child_check(!returned.load(), "the program went on after a stop");
            _exit(0);
        });
        EXPECT_TRUE(r.exited && r.exit_code == 0) << r.err;
    }
}

TEST(StatementCheck, StatementEndReleasesTemporariesAndChecksOnlyWhenAnEventIsPending) {
    reset_flags();
    uint32_t mark = dstr_temp_top();
    dstr_from_literal("one", 3);
    dstr_from_literal("two", 3);
    ASSERT_EQ(dstr_temp_top(), mark + 2);
    stmt_end(mark, 1);
    EXPECT_EQ(dstr_temp_top(), mark);

    pending_error.store(0);
    event_pending.store(1);
    stmt_end(mark, 2); // nothing is pending but the flag: the check clears it
    EXPECT_EQ(event_pending.load(), 0);
}

TEST(ReturnStack, GrowsPastItsFirstCapacityAndUnwindsInOrder) {
    reset_flags();
    ReturnStack.depth = 0;
    ASSERT_EQ(ReturnStack.capacity, 16384);
    for (int32_t point = 1; point <= 16385; ++point) return_stack_push(point);
    EXPECT_EQ(ReturnStack.capacity, 32768);
    EXPECT_EQ(ReturnStack.depth, 16385);
    EXPECT_EQ(pending_error.load(), 0);
    for (int32_t point = 16385; point >= 1; --point) ASSERT_EQ(return_stack_pop(), point);
    EXPECT_EQ(pending_error.load(), 0);
    EXPECT_EQ(return_stack_pop(), 0); // a return with no call
    EXPECT_EQ(pending_error.load(), 3);
}
