#include "base/thread/native_thread.h"

#include "base/win32/system.h"

namespace base {
namespace {

#ifdef _UCRT
constexpr wchar_t kRuntime[] = L"ucrtbase.dll";
constexpr char kProcessAtExit[] = "_crt_atexit";
#else
constexpr wchar_t kRuntime[] = L"msvcrt.dll";
constexpr char kProcessAtExit[] = "atexit";
#endif

void (*g_exit_hook)() = nullptr;

// A library's static objects die under the loader's lock, when ExitProcess has killed the other
// threads. If the runtime comes to its list only after that, it is too late for the hook.
struct HookLifetime {
  ~HookLifetime() { g_exit_hook = nullptr; }
} hook_lifetime;

void RunExitHook() {
  if (g_exit_hook) g_exit_hook();
}

}  // namespace

void SetIdlePriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE); }

void SetThreadName(const char* name) {
  // New in Windows 10.
  auto* const describe = win32::FindFunction<HRESULT WINAPI(HANDLE, PCWSTR)>(
      GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription");
  if (describe) describe(GetCurrentThread(), win32::Wide(name).c_str());
}

bool CanWaitAtUnload() { return false; }

// The atexit that a library links fills a list of that library's own. Nothing can be taken off the
// list of the process again, so the library has to stay.
void SetExitHook(void (*hook)()) {
  auto* const at_exit =
      win32::FindFunction<int(void (*)())>(GetModuleHandleW(kRuntime), kProcessAtExit);
  HMODULE pinned = nullptr;
  if (!at_exit ||
      !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                          reinterpret_cast<const wchar_t*>(&RunExitHook), &pinned)) {
    return;
  }
  g_exit_hook = hook;
  at_exit(&RunExitHook);
}

}  // namespace base
