#include "runtime/var_storage.h"

#include "runtime/errors.h"
#include "runtime/exits.h"
#include "runtime/strings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t FIRST_VAR_BLOCK_SIZE = size_t(1) << 20;
constexpr size_t VAR_ALIGN = 16;

uint8_t* var_base;
uint8_t* var_pos;
uint8_t* var_end;
size_t var_block_size = FIRST_VAR_BLOCK_SIZE;

// A block of var_block_size bytes, starting on a VAR_ALIGN boundary, becomes the current one. The
// allocator's own alignment is less on some systems (8 bytes in WebAssembly), so the block is
// aligned here; blocks are never freed, so the address the allocator gave is not kept.
void take_block() {
    uintptr_t block = reinterpret_cast<uintptr_t>(malloc(var_block_size + VAR_ALIGN - 1));
    if (block == 0) {
        rt_error(ERROR_OUT_OF_VARIABLE_STORAGE);
        rt_exit_process(1); // not reached: the error ends the process
    }
    var_base = reinterpret_cast<uint8_t*>((block + VAR_ALIGN - 1) & ~uintptr_t(VAR_ALIGN - 1));
    var_end = var_base + var_block_size;
}

} // namespace

void var_storage_init() {
    var_block_size = FIRST_VAR_BLOCK_SIZE;
    take_block();
    var_pos = var_base;
}

void* var_alloc(int32_t bytes) {
    size_t n = bytes > 0 ? (size_t(bytes) + VAR_ALIGN - 1) & ~(VAR_ALIGN - 1) : 0;
    if (n < size_t(var_end - var_pos)) {
        var_pos += n;
        return var_pos - n;
    }
    var_block_size = n + 2 * var_block_size;
    take_block();
    var_pos = var_base + n;
    return var_base;
}

VarScope var_scope_enter() {
    return VarScope{dstr_temp_top(), var_pos, dstr_low_descriptor_top()};
}

void var_scope_leave(const VarScope& scope) {
    uintptr_t saved = reinterpret_cast<uintptr_t>(scope.var_pos);
    bool inside = saved >= reinterpret_cast<uintptr_t>(var_base) &&
                  saved <= reinterpret_cast<uintptr_t>(var_end);
    var_pos = inside ? scope.var_pos : var_base;
    dstr_low_descriptor_restore(scope.low_descriptor_top);
}

uint32_t var_index_check(uint32_t index, uint32_t count) {
    if (index < count) return index;
    rt_error(ERROR_SUBSCRIPT_OUT_OF_RANGE);
    return 0;
}

VarStorageInfo var_storage_info() {
    return VarStorageInfo{var_base, var_pos, var_end, int64_t(var_block_size)};
}
