// Stands in for WQRCServer.

#include "tests/companions/stand_in.h"

namespace {

using test::stand_in::desk;
using test::stand_in::Record;

class Server final : public VNCServerManage {
 public:
  bool Init(int32_t value) override { return Record("Init", {value}) == 0; }
  void UnInit() override { Record("UnInit"); }
  int AddClient(intptr_t socket) override {
    const int result = Record("AddClient");
    if (result == 0) desk->OnSocket(socket);
    return result;
  }
  int Operation4(intptr_t socket, int32_t argument) override {
    return Record("Operation4", {socket, argument});
  }
  int Operation5(intptr_t argument) override { return Record("Operation5", {argument}); }
  int Operation6(intptr_t first, intptr_t second) override {
    return Record("Operation6", {first, second});
  }
  void Operation7(intptr_t argument) override { Record("Operation7", {argument}); }
  void Operation8(intptr_t argument) override { Record("Operation8", {argument}); }
  void Operation9(intptr_t argument) override { Record("Operation9", {argument}); }
  void Operation12(intptr_t first, intptr_t second) override {
    Record("Operation12", {first, second});
  }
  void Operation14(intptr_t argument) override { Record("Operation14", {argument}); }
};

}  // namespace

extern "C" {

VORKATEL_API VNCServerManage* GetVNCServerManage() {
  static Server server;
  return &server;
}

VORKATEL_API void SetStandInDesk(test::StandInDesk* value) { desk = value; }

}  // extern "C"
