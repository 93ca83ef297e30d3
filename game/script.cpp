/*
 * Gives the game's routines their local scope, a saved variable-storage position with a lock
 * marked for locals, and their printing, which skips the text when statements may not run.
 */
#include "game/script.h"

#include "screen/text.h"

RoutineScope script_enter_routine() {
    RoutineScope scope{var_scope_enter(), mem_lock_new()};
    scope.lock->kind = MEM_LOCK_LOCALS;
    return scope;
}

void script_leave_routine(const RoutineScope& scope) {
    mem_lock_free(scope.lock);
    var_scope_leave(scope.vars);
}

void script_print(DynString* text) {
    if (!stmt_may_run()) return;
    scr_print_wrap_check(text);
    scr_print(text, 0);
}

void script_print_line(DynString* text) {
    script_print(text);
    script_newline();
}

// Unlike script_print, this does not check stmt_may_run, so script_print_line still ends the row
// when the text itself was skipped.
void script_newline() {
    scr_print(dstr_print_empty, 1);
}
