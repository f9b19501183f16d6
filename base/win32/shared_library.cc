#include "base/io/shared_library.h"

#include "base/win32/system.h"

namespace base {

// Only whole paths are tried, since the loader's own search includes the current folder. What the
// library needs in turn is looked for beside it, beside the program and in the system's folder.
LibrarySymbol FindLibrarySymbol(const std::string& library, const char* name) {
  constexpr DWORD kSearch = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
  for (const HMODULE neighbour : {win32::OwnModule(), HMODULE{}}) {
    std::wstring path = win32::ModulePath(neighbour);
    const size_t delimiter = path.rfind(L'\\');
    if (delimiter == std::wstring::npos) continue;
    path.replace(delimiter + 1, std::wstring::npos, win32::Wide(library + ".dll"));
    if (const HMODULE module = LoadLibraryExW(path.c_str(), nullptr, kSearch)) {
      return win32::FindFunction<void()>(module, name);
    }
  }
  return nullptr;
}

LibrarySymbol FindSymbolBeside(LibrarySymbol known, const char* name) {
  const HMODULE module = win32::ModuleHolding(reinterpret_cast<const void*>(known));
  return module ? win32::FindFunction<void()>(module, name) : nullptr;
}

}  // namespace base
