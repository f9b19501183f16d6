#include "tests/parting_host/platform.h"

#include <windows.h>

namespace parting {

void* LoadLibraryBeside(const char* /*program*/) { return LoadLibraryW(L"Vorkatel.dll"); }

Symbol FindSymbol(void* library, const char* name) {
  return reinterpret_cast<Symbol>(GetProcAddress(static_cast<HMODULE>(library), name));
}

bool Unload(void* library) { return FreeLibrary(static_cast<HMODULE>(library)); }

// It kills the other threads wherever they are, and then runs the library's static destructors.
void EndProcess() { ExitProcess(0); }

}  // namespace parting
