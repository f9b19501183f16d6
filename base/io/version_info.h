// The versions of the host application and of the system that it runs on. Any thread.

#pragma once

#include <string>

#include "base/io/native_version.h"

namespace base {

struct FileVersionInfo {
  // Of the process's executable, not of this library. A failure leaves `version` as it was.
  bool Read() { return ReadModule(nullptr); }
  bool ReadModule(void* module);

  // As in "1.2.3.4".
  std::string FileVersionText() const;

  native::FileVersion version;
};

enum class OsVersionCode {
  kUnknown = 0,
  kWindowsNt = 1,
  kWindows95 = 2,
  kWindows98 = 3,
  kWindowsMe = 4,
  kWindowsNt4 = 5,
  kWindows2000 = 6,
  kWindowsXp = 7,
  kWindowsVista = 8,
};

OsVersionCode OsVersionCodeOf(const native::WindowsVersion& version);
OsVersionCode GetOsVersionCode();

}  // namespace base
