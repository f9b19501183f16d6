// What the system knows about names and about this machine's addresses. Addresses are in host byte
// order, and 0 stands for failure. Any thread may ask. Each platform folder defines these.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace base::host {

// Takes the system's short and hexadecimal forms too, but not "255.255.255.255".
uint32_t ParseAddress(const std::string& text);
// The first address of the name. Blocks.
uint32_t LookUp(const std::string& name);

// Empty on failure.
std::string Name();
// The addresses at which peers might reach this machine.
std::vector<uint32_t> LocalAddresses();
// The program that this process runs, as a firewall lists it. Empty on failure.
std::string ExecutablePath();

}  // namespace base::host
