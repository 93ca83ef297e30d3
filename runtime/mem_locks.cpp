#include "runtime/mem_locks.h"

#include "runtime/errors.h"
#include "runtime/exits.h"

#include <climits>
#include <cstdlib>

namespace {

constexpr int32_t LOCK_BLOCK_SIZE = 10000;
constexpr int32_t FIRST_LOCK_FREE_CAPACITY = 1000;
// A lock-pool growth failure has no code of its own: it is reported as running out of memory.
constexpr ErrorCode LOCK_POOL_ERROR = ERROR_OUT_OF_MEMORY_CRITICAL;

MemLock* lock_block;
int32_t lock_block_used = LOCK_BLOCK_SIZE; // used up: the first lock allocates a block
MemLock** free_locks;
int32_t free_lock_count;
int32_t free_lock_capacity = FIRST_LOCK_FREE_CAPACITY;
uint64_t lock_id_counter = 1073741823;

[[noreturn]] void pool_growth_failed() {
    rt_error(LOCK_POOL_ERROR);
    rt_exit_process(1); // not reached: the error ends the process
}

void* allocate_or_fail(void* old, size_t bytes) {
    void* p = realloc(old, bytes);
    if (p == nullptr) pool_growth_failed();
    return p;
}

MemLock* take_lock_record() {
    if (free_lock_count > 0) return free_locks[--free_lock_count];
    if (lock_block_used == LOCK_BLOCK_SIZE) {
        lock_block = static_cast<MemLock*>(
            allocate_or_fail(nullptr, size_t(LOCK_BLOCK_SIZE) * sizeof(MemLock)));
        lock_block_used = 0;
    }
    return &lock_block[lock_block_used++];
}

// The stack of released records: allocated with the first release, doubled when full.
void make_room_for_release() {
    if (free_locks != nullptr && free_lock_count < free_lock_capacity) return;
    if (free_locks != nullptr) {
        if (free_lock_capacity > INT32_MAX / 2) pool_growth_failed();
        free_lock_capacity *= 2;
    }
    free_locks = static_cast<MemLock**>(
        allocate_or_fail(free_locks, size_t(free_lock_capacity) * sizeof(MemLock*)));
}

} // namespace

MemLock* mem_lock_new() {
    MemLock* lock = take_lock_record();
    lock_id_counter += 1;
    lock->id = lock_id_counter;
    lock->kind = 0;
    lock->memory = nullptr;
    return lock;
}

void mem_lock_free(MemLock* lock) {
    if (lock == nullptr || lock->id == 0) return;
    lock->id = 0;
    if (lock->kind == MEM_LOCK_OWNS_MEMORY) free(lock->memory);
    lock->memory = nullptr;
    make_room_for_release();
    free_locks[free_lock_count++] = lock;
}
