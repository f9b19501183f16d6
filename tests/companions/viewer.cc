// Stands in for WQRCViewer.

#include "tests/companions/stand_in.h"

namespace {

using test::stand_in::desk;
using test::stand_in::Record;

class Viewer final : public BaseVncViewer {
 public:
  void Start(int32_t value, intptr_t socket, const VNCViewerTexts* texts) override {
    Record(std::string("Start ") + texts->name + '|' + texts->text, {value});
    desk->OnSocket(socket);
  }
  void SetWindow(intptr_t window) override { Record("SetWindow", {window}); }
  int Operation4() override { return Record("Operation4"); }
  int Operation5(intptr_t argument) override { return Record("Operation5", {argument}); }
  int Operation6(intptr_t argument) override { return Record("Operation6", {argument}); }
  void Operation7(intptr_t argument) override { Record("Operation7", {argument}); }
  void Operation8(intptr_t argument) override { Record("Operation8", {argument}); }
  void Operation9(intptr_t first, intptr_t second) override {
    Record("Operation9", {first, second});
  }
  void Operation10() override { Record("Operation10"); }
  void Operation11(intptr_t argument) override { Record("Operation11", {argument}); }
  void Operation12() override { Record("Operation12"); }
  void Operation14() override { Record("Operation14"); }
  bool Operation15() override { return Record("Operation15") != 0; }
  void Operation17(intptr_t argument) override { Record("Operation17", {argument}); }
  bool Operation18() override { return Record("Operation18") != 0; }
  int Operation20(intptr_t argument) override { return Record("Operation20", {argument}); }
  int Operation21(intptr_t first, intptr_t second) override {
    return Record("Operation21", {first, second});
  }
  int Operation22(intptr_t first, intptr_t second) override {
    return Record("Operation22", {first, second});
  }
  int Operation23(intptr_t argument) override { return Record("Operation23", {argument}); }
  int Operation24(intptr_t argument) override { return Record("Operation24", {argument}); }
  int Operation25() override { return Record("Operation25"); }
};

}  // namespace

extern "C" {

VORKATEL_API BaseVncViewer* CreateBaseVncViewer() {
  return Record("Create") == 0 ? new Viewer : nullptr;
}

VORKATEL_API void DestroyBaseVncViewer(BaseVncViewer* viewer) {
  Record("Destroy");
  delete static_cast<Viewer*>(viewer);
}

VORKATEL_API void SetStandInDesk(test::StandInDesk* value) { desk = value; }

}  // extern "C"
