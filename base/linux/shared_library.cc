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

}  // namespace base
