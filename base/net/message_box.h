// The one way in which the library itself addresses the user.

#pragma once

#include <string>

namespace base {

// A modal box with an OK button and no owner window; an error record where there are no windows.
void ShowMessageBox(const std::string& title, const std::string& text);

}  // namespace base
