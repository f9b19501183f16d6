#include "tests/parting_host/platform.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

namespace parting {

void* LoadLibraryBeside(const char* program) {
  return dlopen(std::filesystem::path(program).replace_filename("libVorkatel.so").c_str(),
                RTLD_NOW);
}

Symbol FindSymbol(void* library, const char* name) {
  return reinterpret_cast<Symbol>(dlsym(library, name));
}

bool Unload(void* library) { return dlclose(library) == 0; }

void EndProcess() { _exit(0); }

}  // namespace parting
