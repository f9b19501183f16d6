#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "services/media_manager.h"

namespace services {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Plays the manager below and the host above, and writes down what either is told.
class MediaTest : public testing::Test,
                  public base::HasSlots,
                  public CMultiMediaManage,
                  public IJMediaObserver,
                  public ISessionObjObserver {
 protected:
  bool Register(const std::string& jid, IMediaEvent* sink, int value) override {
    events_ = sink;
    return Note("register " + jid, value);
  }
  void Unregister() override { Note("unregister"); }
  bool Open() override { return Note("open") && can_open_; }
  void Close() override { Note("close"); }
  bool Request(void*, int device, void*, void*) override { return Note("request", device); }
  void Answer(const CJSessionId*, int device, MediaAnswer answer, int code, const char*,
              const char* text) override {
    Note(std::string("answer ") + text, device, static_cast<int>(answer), code);
  }

  int OnEvent(int type, const CJSessionId*, int code, void*) override {
    Note("event", type, code);
    return result_;
  }
  int OnNotify(int type, void*, void*) override {
    Note("notify", type);
    return result_;
  }
  void OnSessionEvent(int code, void* data, int32_t*) override {
    auto& report = *static_cast<CSessionOperator*>(data);
    Note("session " + report.m_peerJid + " " + report.m_sessionId + " " + report.m_reason.m_text,
         code, report.m_sessionType, report.m_action);
    report.m_reserved = JSessionEvent::kDeclineSession;
  }

  template <typename... Numbers>
  bool Note(std::string text, Numbers... numbers) {
    ((text += " " + std::to_string(numbers)), ...);
    notes_.push_back(text);
    return true;
  }
  std::vector<std::string> Take() { return std::exchange(notes_, {}); }

  std::vector<std::string> notes_;
  bool can_open_ = true;
  int result_ = 1;
  IMediaEvent* events_ = nullptr;
  const CJSessionId key_{"7", "bob@x"};
  base::AutoThread thread_;
  SessionObservers observers_;
  CInternalMediaManager media_{&thread_, this, &observers_};
};

TEST_F(MediaTest, CallsReachTheManagerOnceItHasBeenFetched) {
  EXPECT_EQ(media_.Control(nullptr, nullptr, nullptr), -1);
  EXPECT_FALSE(media_.Command(nullptr, nullptr, 3, nullptr));
  can_open_ = false;
  EXPECT_FALSE(media_.Open());
  can_open_ = true;
  EXPECT_TRUE(media_.Open() && media_.Open());
  media_.Close();
  EXPECT_THAT(Take(), ElementsAre("open", "close", "open"));

  media_.Close();
  for (const int type : {3, 4, 6, 7, 9}) media_.Request(nullptr, type, nullptr, nullptr);
  media_.Stop(&key_, 4, "s");
  media_.Cancel(&key_, 7, 5, "r", "c");
  EXPECT_THAT(Take(), ElementsAre("close", "request 0", "request 1", "request 0", "request 2",
                                  "request 3", "answer s 1 0 0", "answer c 2 2 5"));
  EXPECT_EQ(media_.Control(nullptr, nullptr, nullptr), 0);
}

TEST_F(MediaTest, CommandGoesToSessionObserversWhenNoMediaObserverTakesIt) {
  observers_.Add(this);
  observers_.SignalLog.Connect(this, [this](std::string_view line) { Note(std::string(line)); });
  EXPECT_FALSE(media_.DetachEvent(this));
  media_.AttachEvent(this);
  media_.StartManager("alice@x");
  MediaCommand command{4, "bob@x/w", "text", 9, "why"};

  EXPECT_EQ(events_->OnEvent(2, &key_, IMediaEvent::TSE_CMD, nullptr), -1);
  EXPECT_EQ(events_->OnEvent(2, &key_, IMediaEvent::TSE_CMD, &command), 0);
  EXPECT_THAT(Take(),
              ElementsAre("register alice@x 10", HasSubstr("TSE_CMD.(Seid=7) \n"), "event 7 4",
                          "session bob@x/w bob@x7 why 3 4 4", "answer text 1 1 0"));

  result_ = 0;
  EXPECT_EQ(events_->OnEvent(0, &key_, IMediaEvent::TSE_CMD, &command), 0);
  EXPECT_EQ(events_->OnNotify(3, nullptr, nullptr), 0);
  media_.StopManager();
  EXPECT_THAT(Take(), ElementsAre(HasSubstr("TSE_CMD"), "event 3 4",
                                  "0 == CJMediaCore::OnEvent(eDevice,SeId=7, nErrCode, pOut) \n",
                                  "notify 3", "unregister"));
}

TEST(StubManagerTest, AcceptsEverything) {
  base::AutoThread thread;
  IMultiMediaManage* const stub = CMultiMediaManage::Instance();
  CJMediaCore media(&thread, stub);
  EXPECT_EQ(media.GetStatus(), 0);
  EXPECT_TRUE(media.Request(nullptr, 3, nullptr, nullptr));
  EXPECT_TRUE(media.Command(nullptr, nullptr, 3, nullptr));
  EXPECT_TRUE(media.Open());
  media.Close();
  EXPECT_TRUE(stub->Reserved1({}, {}, {}) && stub->Reserved2({}, {}, {}, {}) &&
              stub->Reserved3({}, {}, {}, {}, {}));
  stub->Reserved4({}, {}, {});
}

}  // namespace
}  // namespace services
