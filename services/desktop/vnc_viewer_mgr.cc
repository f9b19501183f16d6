#include "services/desktop/vnc_viewer_mgr.h"

#include <span>
#include <utility>

#include "base/io/log.h"
#include "base/io/shared_library.h"
#include "base/text/fixed_text.h"
#include "base/thread/immortal.h"
#include "services/desktop/rdc_messages.h"

namespace services {
namespace {

constexpr char kAnswerTextMark[] = ":i|";

// Half a character would make the server close our stream.
void Terminate(std::span<char> field) {
  field[base::CutText(base::ReadField(field), field.size() - 1).size()] = '\0';
}

void Terminate(VNCViewerParam& param) {
  Terminate(param.name);
  Terminate(param.text);
}

std::string DescribeRequest(const VNCViewerParam& param) {
  return *param.text ? param.text : std::string(kViewerRole) + param.name;
}

std::string DescribeAnswer(const VNCViewerParam& param) {
  const std::string role(kViewerRole);
  return *param.text ? role + kAnswerTextMark + param.text : role + param.name;
}

// The viewer keeps `texts` alive.
std::shared_ptr<BaseVncViewer> CreateViewer(const std::string& library,
                                            std::shared_ptr<VNCViewerTexts> texts) {
  const auto create =
      base::FindLibraryFunction<CreateBaseVncViewerFunction>(library, "CreateBaseVncViewer");
  const auto destroy =
      base::FindLibraryFunction<DestroyBaseVncViewerFunction>(library, "DestroyBaseVncViewer");
  if (!create || !destroy) {
    LOG(kError) << "No screen can be viewed without the library " << library;
    return nullptr;
  }
  BaseVncViewer* const viewer = create();
  if (!viewer) return nullptr;
  return {viewer, [destroy, texts = std::move(texts)](BaseVncViewer* done) { destroy(done); }};
}

void Store(bool value, bool* result) {
  if (result) *result = value;
}

}  // namespace

CVNCViewerMgr::CVNCViewerMgr(std::string library)
    : DesktopManager(kViewerRole), library_(std::move(library)) {}

bool CVNCViewerMgr::Init(IVNCManagerSink* sink, const std::string& own_jid) {
  DropLeftovers();
  return Start(sink, own_jid);
}

int CVNCViewerMgr::Request(const std::string& peer, VNCSessionKey& key, VNCViewerParam* param) {
  if (param) Terminate(*param);
  const VNCViewerParam copy = param ? *param : VNCViewerParam();
  return OpenView(peer, key, copy, [&](VNCSessionKey& made) {
    return sessions().Request(peer, made, DescribeRequest(copy).c_str());
  });
}

int CVNCViewerMgr::Accept(const std::string& peer, const VNCSessionKey& key,
                          VNCViewerParam* param) {
  VNCViewerParam copy = param ? *param : VNCViewerParam();
  Terminate(copy);
  VNCSessionKey answered = key;
  return OpenView(peer, answered, copy, [&](VNCSessionKey& given) {
    return sessions().Accept(peer, given, DescribeAnswer(copy).c_str());
  });
}

int CVNCViewerMgr::OpenView(const std::string& peer, VNCSessionKey& key,
                            const VNCViewerParam& param,
                            const std::function<int(VNCSessionKey& key)>& open) {
  const auto open_here = [&](VNCSessionKey& opened) {
    if (open(opened) != kDone) return kRefused;
    // Whoever agrees to look at a screen must not end up sharing their own.
    sessions().KeepLocal(opened);
    return kDone;
  };
  Entry entry = {.peer = peer, .param = std::make_shared<VNCViewerParam>(param)};
  return Open(key, std::move(entry), Conflict::kSamePeer, open_here);
}

void CVNCViewerMgr::Cancel(const VNCSessionKey& key, int32_t error_code, const char* reason,
                           const char* extend, int32_t mode) {
  Close(key, error_code, reason, extend, mode);
}

int CVNCViewerMgr::SendInfo(const VNCSessionKey& key, const char* text, int32_t /*unused*/) {
  return ViewerOf(key) ? sessions().SendInfo(key, text) : kRefused;
}

void CVNCViewerMgr::OnPipeReady(const VNCSessionKey& key, Entry entry, PipeHandle& handle) {
  const auto texts = std::make_shared<VNCViewerTexts>();
  base::WriteField(texts->name, entry.param->name);
  base::WriteField(texts->text, entry.param->text);
  entry.viewer = handle.socket.valid() ? CreateViewer(library_, texts) : nullptr;
  if (!entry.viewer) {
    Report(key, VNCHostEvent::kEnded);
    return;
  }
  const int window = Report(key, VNCHostEvent::kWindowWanted);
  if (window > 0) entry.viewer->SetWindow(window);
  entry.socket = handle.socket.handle();
  // The host may have cancelled in place of making a window.
  if (!Update(key, entry)) return;
  entry.viewer->Start(entry.param->value, handle.socket.Release(), texts.get());
  entry.viewer.reset();
  Report(key, VNCHostEvent::kReady);
}

std::shared_ptr<BaseVncViewer> CVNCViewerMgr::ViewerOf(const VNCSessionKey& key) const {
  const auto entry = Find(key);
  return entry ? entry->viewer : nullptr;
}

void CVNCViewerMgr::SetWindow(const VNCSessionKey& key, intptr_t window) {
  if (const auto viewer = ViewerOf(key)) viewer->SetWindow(window);
}

// The host's viewer operations. Each passes its arguments to the viewer's operation of the same
// number and hands back what that returns; what they mean is the companion's. Without a viewer
// for the key, each gives what the table says. Slots count IVNCViewerMgr's virtual operations from
// 0, which is Init:
//
//   ViewerOperation    slot in IVNCViewerMgr   arguments after the key   without a viewer
//   4                  4                       none                      kNoViewer
//   5, 6               5, 6                    one                       kRefused
//   7, 8               7, 8                    one                       nothing is done
//   9                  13                      two                       nothing is done
//   10                 14                      none                      nothing is done
//   11                 15                      one                       nothing is done
//   12, 14             16, 17                  none                      nothing is done
//   15, 18             18, 20                  where to store a bool     left as it was
//   17                 19                      one                       nothing is done
//   21, 22             21, 22                  two                       kRefused
//   23, 24             23, 24                  one                       kRefused
//   25                 25                      none                      kRefused
//   20                 26                      one                       kRefused
int CVNCViewerMgr::ViewerOperation4(const VNCSessionKey& key) {
  const auto viewer = ViewerOf(key);
  return viewer ? viewer->Operation4() : kNoViewer;
}

int CVNCViewerMgr::ViewerOperation5(const VNCSessionKey& key, intptr_t argument) {
  const auto viewer = ViewerOf(key);
  return viewer ? viewer->Operation5(argument) : kRefused;
}

int CVNCViewerMgr::ViewerOperation6(const VNCSessionKey& key, intptr_t argument) {
  const auto viewer = ViewerOf(key);
  return viewer ? viewer->Operation6(argument) : kRefused;
}

void CVNCViewerMgr::ViewerOperation7(const VNCSessionKey& key, intptr_t argument) {
  if (const auto viewer = ViewerOf(key)) viewer->Operation7(argument);
}

void CVNCViewerMgr::ViewerOperation8(const VNCSessionKey& key, intptr_t argument) {
  if (const auto viewer = ViewerOf(key)) viewer->Operation8(argument);
}

void CVNCViewerMgr::ViewerOperation9(const VNCSessionKey& key, intptr_t first, intptr_t second) {
  if (const auto viewer = ViewerOf(key)) viewer->Operation9(first, second);
}

void CVNCViewerMgr::ViewerOperation10(const VNCSessionKey& key) {
  if (const auto viewer = ViewerOf(key)) viewer->Operation10();
}

void CVNCViewerMgr::ViewerOperation11(const VNCSessionKey& key, intptr_t argument) {
  if (const auto viewer = ViewerOf(key)) viewer->Operation11(argument);
}

void CVNCViewerMgr::ViewerOperation12(const VNCSessionKey& key) {
  if (const auto viewer = ViewerOf(key)) viewer->Operation12();
}

void CVNCViewerMgr::ViewerOperation14(const VNCSessionKey& key) {
  if (const auto viewer = ViewerOf(key)) viewer->Operation14();
}

void CVNCViewerMgr::ViewerOperation15(const VNCSessionKey& key, bool* result) {
  if (const auto viewer = ViewerOf(key)) Store(viewer->Operation15(), result);
}

void CVNCViewerMgr::ViewerOperation17(const VNCSessionKey& key, intptr_t argument) {
  if (const auto viewer = ViewerOf(key)) viewer->Operation17(argument);
}

void CVNCViewerMgr::ViewerOperation18(const VNCSessionKey& key, bool* result) {
  if (const auto viewer = ViewerOf(key)) Store(viewer->Operation18(), result);
}

int CVNCViewerMgr::ViewerOperation20(const VNCSessionKey& key, intptr_t argument) {
  const auto viewer = ViewerOf(key);
  return viewer ? viewer->Operation20(argument) : kRefused;
}

int CVNCViewerMgr::ViewerOperation21(const VNCSessionKey& key, intptr_t first, intptr_t second) {
  const auto viewer = ViewerOf(key);
  return viewer ? viewer->Operation21(first, second) : kRefused;
}

int CVNCViewerMgr::ViewerOperation22(const VNCSessionKey& key, intptr_t first, intptr_t second) {
  const auto viewer = ViewerOf(key);
  return viewer ? viewer->Operation22(first, second) : kRefused;
}

int CVNCViewerMgr::ViewerOperation23(const VNCSessionKey& key, intptr_t argument) {
  const auto viewer = ViewerOf(key);
  return viewer ? viewer->Operation23(argument) : kRefused;
}

int CVNCViewerMgr::ViewerOperation24(const VNCSessionKey& key, intptr_t argument) {
  const auto viewer = ViewerOf(key);
  return viewer ? viewer->Operation24(argument) : kRefused;
}

int CVNCViewerMgr::ViewerOperation25(const VNCSessionKey& key) {
  const auto viewer = ViewerOf(key);
  return viewer ? viewer->Operation25() : kRefused;
}

}  // namespace services

IVNCViewerMgr* CreateVNCViewerManager() {
  static base::Immortal<services::CVNCViewerMgr> manager;
  return &*manager;
}
