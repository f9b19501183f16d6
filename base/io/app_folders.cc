#include "base/io/app_folders.h"

#include <mutex>
#include <string>

#include "base/io/filesystem.h"
#include "base/io/native_file.h"
#include "base/thread/immortal.h"

namespace base {
namespace {

struct Names {
  std::mutex mutex;
  std::string organization;
  std::string application;
};

Names& TheNames() {
  static Immortal<Names> names;
  return *names;
}

bool SetToAppFolder(Pathname* path, const std::string& system_folder) {
  Names& names = TheNames();
  const std::lock_guard lock(names.mutex);
  if (system_folder.empty() || !Filesystem::IsAllowedName(names.application)) return false;
  if (!names.organization.empty() && !Filesystem::IsAllowedName(names.organization)) return false;
  *path = Pathname(system_folder, {});
  path->AppendFolder(names.organization);
  path->AppendFolder(names.application);
  return true;
}

}  // namespace

void SetOrganizationName(std::string_view name) {
  const std::lock_guard lock(TheNames().mutex);
  TheNames().organization = name;
}

void SetApplicationName(std::string_view name) {
  const std::lock_guard lock(TheNames().mutex);
  TheNames().application = name;
}

bool GetAppTempFolder(Pathname* path, bool create, std::string_view append) {
  if (!SetToAppFolder(path, native::TemporaryFolder())) return false;
  path->AppendFolder(append);
  return !create || Filesystem::CreateFolder(*path);
}

bool CleanAppTempFolder() {
  Pathname folder;
  if (!GetAppTempFolder(&folder, /*create=*/false)) return false;
  return !Filesystem::FileExists(folder) || Filesystem::DeleteFile(folder);
}

bool GetAppDataFolder(Pathname* path, bool per_user) {
  return SetToAppFolder(path, native::AppDataFolder(per_user)) && Filesystem::CreateFolder(*path);
}

}  // namespace base
