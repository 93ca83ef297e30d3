#include "platform/threads.h"

#include <windows.h>

void platform_sleep_ms(int ms) {
    // Sleep(0) gives the rest of the time slice to another thread that is ready to run, and
    // returns at once when there is none.
    Sleep(ms <= 0 ? 0 : DWORD(ms));
}

// WaitOnAddress on the word's own storage: a wait that a writer ends at once, and that returns
// at once when the word no longer holds `seen`.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

void platform_wait_word(const std::atomic<uint32_t>& word, uint32_t seen, int timeout_ms) {
    volatile void* address = const_cast<std::atomic<uint32_t>*>(&word);
    DWORD timeout = timeout_ms == PLATFORM_WAIT_FOREVER ? INFINITE
                    : timeout_ms <= 0                   ? 0
                                                        : DWORD(timeout_ms);
    WaitOnAddress(address, &seen, sizeof seen, timeout);
}

void platform_wake_word(const std::atomic<uint32_t>& word) {
    WakeByAddressAll(const_cast<std::atomic<uint32_t>*>(&word));
}

// SetThreadDescription takes a wide name and exists from Windows 10 on: looked up, not linked.
void platform_name_thread(const char* name) {
    using Describe = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto describe = kernel != nullptr ? reinterpret_cast<Describe>(reinterpret_cast<void*>(
                                            GetProcAddress(kernel, "SetThreadDescription")))
                                      : nullptr;
    if (describe == nullptr) return;
    wchar_t wide[16] = {};
    for (int i = 0; i < 15 && name[i] != '\0'; ++i)
        wide[i] = wchar_t(static_cast<unsigned char>(name[i]));
    describe(GetCurrentThread(), wide);
}
