#include "base/net/message_box.h"

#include "base/win32/system.h"

namespace base {

void ShowMessageBox(const std::string& title, const std::string& text) {
  MessageBoxW(nullptr, win32::Wide(text).c_str(), win32::Wide(title).c_str(), MB_OK);
}

}  // namespace base
