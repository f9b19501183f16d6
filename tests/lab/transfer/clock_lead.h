// How far the steady clock of a lab_hurried_peer is ahead of the real one. The number lies in a
// file in the peer's working folder, which the peer and its test both map.

#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace lab {

// In seconds. The mapping lasts as long as the process.
inline std::atomic<int32_t>* MapClockLead(const std::filesystem::path& folder) {
  constexpr size_t kSize = sizeof(std::atomic<int32_t>);
  const int file = open((folder / "clock-lead").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (file < 0 || ftruncate(file, kSize) != 0) std::abort();
  void* const memory = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  if (memory == MAP_FAILED) std::abort();
  close(file);
  return static_cast<std::atomic<int32_t>*>(memory);
}

}  // namespace lab
