// Memory locks: records that guard the scope of a routine's locals or an array, so that a stale
// reference to storage that was released can be recognised by its id. Program thread only.
#pragma once

#include <cstdint>

// Kinds of lock.
inline constexpr int32_t MEM_LOCK_OWNS_MEMORY = 1; // its memory is freed with the lock
inline constexpr int32_t MEM_LOCK_LOCALS = 3;      // a routine's locals
inline constexpr int32_t MEM_LOCK_ARRAY = 4;       // an array

struct MemLock {
    uint64_t id; // 0 once released, so that stale references can be recognised
    int32_t kind;
    void* memory; // released by mem_lock_free when kind is MEM_LOCK_OWNS_MEMORY
};

// A lock with a fresh id, kind 0 and no memory, from a pool of records allocated in blocks.
MemLock* mem_lock_new();

// Sets the id to 0, releases the memory of a lock that owns it and recycles the record. A lock
// that is already released is left alone.
void mem_lock_free(MemLock* lock);
