// Loads the library by its path, uses it and unloads it, twice over.

#include <dlfcn.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  for (int round = 0; round < 2; ++round) {
    void* const library = dlopen(argv[1], RTLD_NOW);
    if (!library) return 3;
    const auto create = reinterpret_cast<void* (*)()>(dlsym(library, "CreateJNetWork"));
    const auto destroy = reinterpret_cast<bool (*)(void*)>(dlsym(library, "DestroyJNetWork"));
    if (!destroy(create()) || dlclose(library) != 0) return 4;
  }
  return 0;
}
