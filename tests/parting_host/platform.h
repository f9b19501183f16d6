// What the parting host needs of the system. Each platform folder implements it.

#pragma once

namespace parting {

using Symbol = void (*)();

// The library that lies beside the program.
void* LoadLibraryBeside(const char* program);
Symbol FindSymbol(void* library, const char* name);
bool Unload(void* library);

// Ends the process with status 0, past the C library's exit.
[[noreturn]] void EndProcess();

}  // namespace parting
