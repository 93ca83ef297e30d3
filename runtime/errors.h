// Runtime errors: numbered ErrorCodes, raised with rt_error and reported after the statement that
// raised them. Most errors are deferred: the first one waits in pending_error, the statement winds
// down without further effects, and stmt_check hands it to error_handler, which shows it in a
// message box and lets the player continue or end. A few critical errors end the process at once.
#pragma once

#include <cstdint>

using ErrorCode = int32_t;

// The codes the runtime raises. Continuable: reported after the statement, the player may go on.
inline constexpr ErrorCode ERROR_RETURN_WITHOUT_GOSUB = 3;
inline constexpr ErrorCode ERROR_ILLEGAL_FUNCTION_CALL = 5; // an argument out of range
inline constexpr ErrorCode ERROR_OUT_OF_MEMORY = 7;         // a screen page cannot be had
inline constexpr ErrorCode ERROR_SUBSCRIPT_OUT_OF_RANGE = 9;
inline constexpr ErrorCode ERROR_TYPE_MISMATCH = 13; // a value of the wrong kind for a field
inline constexpr ErrorCode ERROR_INVALID_HANDLE = 258;
// Critical: shown at once, then the process ends.
inline constexpr ErrorCode ERROR_DIVISION_BY_ZERO = 11;
inline constexpr ErrorCode ERROR_OUT_OF_STACK_SPACE = 256;
inline constexpr ErrorCode ERROR_OUT_OF_MEMORY_CRITICAL = 257;
inline constexpr ErrorCode ERROR_OUT_OF_IMAGE_SLOTS = 502;
inline constexpr ErrorCode ERROR_OUT_OF_RELEASED_SLOTS = 503;
inline constexpr ErrorCode ERROR_OUT_OF_VARIABLE_STORAGE = 504;
inline constexpr ErrorCode ERROR_OUT_OF_STRING_RECORDS = 508;
inline constexpr ErrorCode ERROR_OUT_OF_LOW_STRING_LIST = 509;
inline constexpr ErrorCode ERROR_OUT_OF_STRING_LIST = 510;
inline constexpr ErrorCode ERROR_OUT_OF_TEMPORARIES = 511;
inline constexpr ErrorCode ERROR_OUT_OF_STRING_SPACE = 512;
inline constexpr ErrorCode ERROR_LOW_STRING_AREA_FULL = 513;
inline constexpr ErrorCode ERROR_LOW_DESCRIPTORS_FULL = 514;

// Raises an error. Immediate critical codes show their box and end the process (exit code 1).
// Otherwise records the code in pending_error unless an earlier one is waiting (the first error
// wins), treating codes of 0 or less as 5, and sets event_pending. Returns the recorded code.
ErrorCode rt_error(ErrorCode code);

// Reports pending_error under "Line:" and error_line. Called by stmt_check on the program thread.
// Codes 300 to 313 are critical: OK, then the process ends with exit code 1. Any other code asks
// "Continue?": No ends the program in order, and so does a box given up because the process is
// ending; Yes (or a box that cannot be shown) clears the error and the program goes on with the
// next statement.
void error_handler();

// The arithmetic-fault handler: an integer division by zero ends the program with the
// "Division by zero" critical error. The platform calls it on a thread of its own, never inside
// the signal handler, while the thread that faulted stays stopped there.
void fault_signal_handler(int signal_number);

// The message of a code from the table of continuable and memory-block errors, or null.
const char* error_message(ErrorCode code);
