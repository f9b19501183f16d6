/*
 * Measures the process through Linux's /proc and the heap counter, and turns the result into text
 * that another process can parse back.
 */
#include "tests/lab/soak/resources.h"

#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>

#include "tests/lab/heap.h"

namespace lab {
namespace {

int CountEntries(const char* folder) {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

}  // namespace

Resources Resources::Now() {
  // The descriptors include the one open for listing the folder itself, which adds the same to
  // each measurement.
  return {CountEntries("/proc/self/task"), CountEntries("/proc/self/fd"), HeapInUse()};
}

std::ostream& operator<<(std::ostream& out, const Resources& resources) {
  return out << resources.threads << " threads, " << resources.descriptors << " descriptors, "
             << resources.heap_bytes << " bytes";
}

std::istream& operator>>(std::istream& in, Resources& resources) {
  std::string unit;
  // `unit` swallows one word with its comma, as in "threads,", so each unit printed above must
  // stay a single word. The final "bytes" is left unread.
  return in >> resources.threads >> unit >> resources.descriptors >> unit >> resources.heap_bytes;
}

}  // namespace lab
