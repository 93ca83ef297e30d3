#include "platform/process.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <windows.h>

void platform_init() {
    timeBeginPeriod(1);
}

namespace {

// Wide paths from and to UTF-8, so that any folder name survives the round trip.
std::string utf8_from_wide(const wchar_t* wide, int length) {
    int size = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    std::string text(size_t(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide, length, text.data(), size, nullptr, nullptr);
    return text;
}

std::wstring wide_from_utf8(const std::string& text) {
    int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), size);
    return wide;
}

} // namespace

std::string platform_executable_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return utf8_from_wide(buffer.data(), int(n));
        if (buffer.size() >= 32768) return {}; // longer than any path can be
        buffer.resize(buffer.size() * 2);
    }
}

// Either separator ends the folder; a drive's root keeps its separator ("C:\").
std::string platform_executable_folder() {
    std::string path = platform_executable_path();
    size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos) return {};
    bool root = separator == 0 || (separator == 2 && path[1] == ':');
    return path.substr(0, root ? separator + 1 : separator);
}

bool platform_set_working_directory(const std::string& path) {
    return SetCurrentDirectoryW(wide_from_utf8(path).c_str()) != 0;
}

// A folder, by its attributes.
bool platform_is_directory(const std::string& path) {
    DWORD attributes = GetFileAttributesW(wide_from_utf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Windows starts threads with the x87 precision control at a 53-bit mantissa; long double
// arithmetic needs all 64 bits.
void platform_set_extended_precision() {
    unsigned short control;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    control = (unsigned short)(control | 0x0300);
    __asm__ volatile("fldcw %0" : : "m"(control));
}

namespace {

std::atomic<void (*)(int)> fault_handler{nullptr};

bool is_arithmetic_fault(DWORD code) {
    switch (code) {
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK: return true;
    default: return false;
    }
}

// The first handler of every exception in the process, on the thread that raised it. An
// arithmetic fault goes to the installed handler, which may show a box there; should the handler
// return, the process ends with exit code 1 rather than raising the fault again for ever.
LONG CALLBACK on_exception(EXCEPTION_POINTERS* exception) {
    void (*handler)(int) = fault_handler.load();
    if (handler == nullptr || !is_arithmetic_fault(exception->ExceptionRecord->ExceptionCode))
        return EXCEPTION_CONTINUE_SEARCH;
    handler(SIGFPE);
    platform_exit(1);
}

} // namespace

// Integer division by zero is a structured exception on Windows, raised on the faulting thread. A
// vectored handler sees it first on every thread, whoever started the thread. It is added once;
// installing again only replaces the handler it calls.
void platform_install_fault_handler(void (*handler)(int)) {
    fault_handler.store(handler);
    static void* const registration = AddVectoredExceptionHandler(1, on_exception);
    (void)registration;
}

// TerminateProcess ends every thread at once and runs no DLL's detach code, which could wait on a
// lock that an ended thread held.
void platform_exit(int code) {
    fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), UINT(code));
    for (;;) Sleep(INFINITE);
}
