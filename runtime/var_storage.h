// Storage for the program's variables, the scope of a routine's locals and the array index check.
// Program thread only, no locks.
#pragma once

#include <cstdint>

// Start-up: the first block of variable storage, 1 MiB.
void var_storage_init();

// Storage for a variable, bump-allocated from the current block and not zeroed. Sizes are rounded
// up to 16 bytes so that every variable is aligned for any type. A block that is used up is
// abandoned for a new one of twice the size plus the request (critical error 504 when it cannot
// be had).
void* var_alloc(int32_t bytes);

// The routine scope: on entry a routine saves its temporary mark, the variable-storage position and
// the low-memory descriptor top; on exit, after freeing its locals, it restores the last two.
struct VarScope {
    uint32_t temp_mark;
    uint8_t* var_pos;
    int32_t low_descriptor_top;
};
VarScope var_scope_enter();
// var_pos goes back to the saved position when that lies within the current block, and to the
// block's start otherwise (the block changed while the routine ran).
void var_scope_leave(const VarScope& scope);

// An array index: `index` when it is below `count`, else error 9 ("Subscript out of range") and 0.
uint32_t var_index_check(uint32_t index, uint32_t count);

// Where variable storage stands (tests).
struct VarStorageInfo {
    const uint8_t* base;
    const uint8_t* pos;
    const uint8_t* end;
    int64_t block_size;
};
VarStorageInfo var_storage_info();
