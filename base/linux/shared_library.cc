#include "base/io/shared_library.h"

#include <dlfcn.h>

#include "base/net/host.h"

namespace base {
namespace {

std::string OwnModulePath() {
  Dl_info info = {};
  const bool known = dladdr(reinterpret_cast<void*>(&OwnModulePath), &info) && info.dli_fname;
  return known ? info.dli_fname : "";
}

}  // namespace

// Only whole paths are tried: the loader's own search takes an empty entry of LD_LIBRARY_PATH for
// the current folder.
LibrarySymbol FindLibrarySymbol(const std::string& library, const char* name) {
  for (const std::string& neighbour : {OwnModulePath(), host::ExecutablePath()}) {
    if (!neighbour.starts_with('/')) continue;
    const std::string path = neighbour.substr(0, neighbour.rfind('/')) + "/lib" + library + ".so";
    if (void* const module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      return reinterpret_cast<LibrarySymbol>(dlsym(module, name));
    }
  }
  return nullptr;
}

// The library is asked, not the process: a host that loads us privately keeps our libraries out of
// the global search.
LibrarySymbol FindSymbolBeside(LibrarySymbol known, const char* name) {
  Dl_info info = {};
  if (!dladdr(reinterpret_cast<void*>(known), &info) || !info.dli_fname) return nullptr;
  void* const module = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (!module) return nullptr;
  const auto symbol = reinterpret_cast<LibrarySymbol>(dlsym(module, name));
  dlclose(module);
  return symbol;
}

}  // namespace base
