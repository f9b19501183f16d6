// The application's own folders: ORGANISATION/APPLICATION below a folder of the system. Any thread
// may call these.
//
// All fail until the application has a name, since the system's folder itself would otherwise be
// handed out, and cleaned.

#pragma once

#include <string_view>

#include "base/io/pathname.h"

namespace base {

// May be empty.
void SetOrganizationName(std::string_view name);
void SetApplicationName(std::string_view name);

// Below the temporary folder; `append` is a further folder in it.
bool GetAppTempFolder(Pathname* path, bool create, std::string_view append = {});
// Deletes it with all that it holds. True as well when there is none.
bool CleanAppTempFolder();

// Below the user's or the machine's folder for application data. It is created if need be.
bool GetAppDataFolder(Pathname* path, bool per_user);

}  // namespace base
