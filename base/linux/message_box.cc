#include "base/net/message_box.h"

#include "base/io/log.h"

namespace base {

void ShowMessageBox(const std::string& title, const std::string& text) {
  LOG(kError) << title << " " << text;
}

}  // namespace base
