// Finds functions in libraries that are loaded at run time. Any thread may ask. Each platform
// folder defines FindLibrarySymbol and FindSymbolBeside.

#pragma once

#include <string>

namespace base {

using LibrarySymbol = void (*)();

// `library` is a bare name, to which the platform adds its prefix and extension. It is looked for
// beside the module that holds this code and then beside the program, never in the current folder.
// It stays loaded, since its threads may outlast any use that we know of. Null when either is
// missing.
LibrarySymbol FindLibrarySymbol(const std::string& library, const char* name);

// A function by its name, from the loaded library that holds `known`. For a function that only
// later versions of that library have: the version found at run time may be later than the
// headers that we were built with. Null when the library does not export it.
LibrarySymbol FindSymbolBeside(LibrarySymbol known, const char* name);

template <typename Function>
Function* FindLibraryFunction(const std::string& library, const char* name) {
  return reinterpret_cast<Function*>(FindLibrarySymbol(library, name));
}

}  // namespace base
