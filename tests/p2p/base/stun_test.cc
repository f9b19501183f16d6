#include "base/net/byte_buffer.h"
#include "p2p/base/stun_request.h"
#include "tests/p2p/base/port_fixture.h"

namespace p2p {
namespace {

using test::Attr;
using test::Hex;
using test::kId;
using test::Stun;
using testing::ElementsAre;
using Type = StunAttributeType;

const std::string& EveryKind() {
  static const std::string bytes = Hex("0103 0040") + kId +
                                   Hex("0001 0008 0001 1234 c0000201"
                                       "8001 0004 80000001"
                                       "0013 0003 61ff63"
                                       "0009 0009 000001ae 5354414c45"
                                       "000c 000c 00000006 0001 0050 0a000001"
                                       "000a 0004 0020 8022");
  return bytes;
}

TEST(StunMessage, WritesEveryKindOfAttribute) {
  StunMessage message;
  EXPECT_EQ(message.Serialize(), Hex("0000 0000") + "0000000000000000");
  message.SetType(StunMessageType::kAllocateResponse);
  message.SetTransactionID(kId);
  message.AddAddress(Type::kMappedAddress, {"192.0.2.1", 0x1234});

  auto options = StunAttribute::CreateUInt32(Type::kOptions);
  options->SetValue(3);
  options->SetBit(1, false);
  options->SetBit(31, true);
  message.AddAttribute(std::move(options));

  auto data = StunAttribute::CreateByteString(Type::kData);
  data->CopyBytes("abc");
  data->SetByte(1, 0xff);
  message.AddAttribute(std::move(data));
  message.AddError({430, "STALE"});

  auto address = StunAttribute::CreateAddress(Type::kSourceAddress);
  address->SetFamily(1);
  address->SetPort(80);
  address->SetIP(0x0a000001);
  auto prefs = StunAttribute::CreateTransportPrefs();
  prefs->SetPrefs(2);
  prefs->SetPreallocateAddress(std::move(address));
  message.AddAttribute(std::move(prefs));

  auto unknown = StunAttribute::CreateUnknownAttributes();
  unknown->AddType(0x20);
  unknown->AddType(0);
  unknown->SetType(1, 0x8022);
  message.AddAttribute(std::move(unknown));

  EXPECT_EQ(base::HexEncode(message.Serialize()), base::HexEncode(EveryKind()));
}

TEST(StunMessage, ReadsEveryKindAndLeavesWhatFollows) {
  base::ByteBuffer buffer(EveryKind() + "rest");
  StunMessage message;
  ASSERT_TRUE(message.Read(&buffer));
  EXPECT_EQ(buffer.View(), "rest");

  EXPECT_EQ(message.type(), StunMessageType::kAllocateResponse);
  EXPECT_EQ(message.length(), 0x40);
  EXPECT_EQ(message.transaction_id(), kId);
  EXPECT_EQ(message.GetIPv4Address(Type::kMappedAddress)->ToString(), "192.0.2.1:4660");
  EXPECT_TRUE(message.GetUInt32(Type::kOptions)->GetBit(31));
  EXPECT_EQ(message.GetByteString(Type::kData)->GetByte(1), 0xff);
  EXPECT_EQ(message.GetErrorCode()->error_code(), 430);
  EXPECT_EQ(message.GetErrorCode()->reason(), "STALE");
  EXPECT_EQ(message.GetTransportPrefs()->prefs(), 2);
  EXPECT_EQ(message.GetTransportPrefs()->address()->port(), 80);
  EXPECT_EQ(message.GetUnknownAttributes()->Size(), 2u);
  EXPECT_EQ(message.GetUnknownAttributes()->GetType(1), 0x8022);

  EXPECT_EQ(message.GetAddress(Type::kData), nullptr);
  EXPECT_EQ(message.GetByteString(Type::kUsername), nullptr);
  EXPECT_EQ(StunAttribute::CreateAddress(Type::kUsername), nullptr);
}

TEST(StunMessage, AcceptsOnlyKnownAttributesOfTheirOwnLengths) {
  const auto with = [](const char* type, size_t length) {
    return Stun("0101", kId, Attr(type, std::string(length, '\0')));
  };
  const struct {
    std::string bytes;
    bool strict;
    bool from_server;
  } cases[] = {
      {Stun("0001", kId), true, true},
      {Stun("0001", kId).substr(0, 19), false, false},
      {with("8001", 4).substr(0, 27), false, false},
      {Stun("0001", kId, Hex("0013")), false, false},
      {Stun("0001", kId, Hex("0013 0004")) + "over", false, false},
      {Stun("0001", kId, Hex("8022 0004")) + "over", false, false},
      {with("0001", 8), true, true},
      {with("0001", 20), false, false},
      {with("0006", 0), true, true},
      {with("0006", 10), false, false},
      {with("0008", 20), true, true},
      {with("0008", 16), false, false},
      {with("0009", 3), false, false},
      {with("000a", 3), false, false},
      {with("000c", 4), true, true},
      {with("000c", 12), false, false},
      {Stun("0101", kId, Attr("000c", Hex("00000004"))), false, false},
      {with("0013", 10), true, true},
      {with("0000", 0), false, false},
      {with("0014", 4), false, false},
      {with("7fff", 4), false, false},
      {with("8000", 4), false, true},
      {with("8001", 8), false, false},
      {with("8022", 7), false, true},
  };
  for (const auto& [bytes, strict, from_server] : cases) {
    SCOPED_TRACE(base::HexEncode(bytes));
    EXPECT_EQ(StunMessage::Parse(bytes).has_value(), strict);
    EXPECT_EQ(StunMessage::Parse(bytes, StunParsing::kSkipOptional).has_value(), from_server);
  }
}

TEST(StunMessage, MapsRequestsToTheirAnswers) {
  for (const auto& [request, response] :
       {std::pair(1, 0x101), {2, 0x102}, {3, 0x103}, {4, 0x104}, {7, 0x101}}) {
    EXPECT_EQ(GetStunResponseType(StunMessageType(request)), StunMessageType(response));
    EXPECT_EQ(GetStunErrorResponseType(StunMessageType(request)), StunMessageType(response + 0x10));
  }
}

class StunRequestTest : public testing::Test, public base::HasSlots {
 protected:
  class Request : public StunRequest {
   public:
    Request(const std::string& id, std::string* journal)
        : StunRequest(StunMessage(StunMessageType::kBindingRequest, id)), journal_(journal) {}
    ~Request() override { *journal_ += "freed "; }

   private:
    void OnResponse(const StunMessage&) override { Note("response"); }
    void OnErrorResponse(const StunMessage&) override { Note("error"); }
    void OnTimeout() override { Note("timeout"); }
    void Note(const std::string& hook) {
      *journal_ += hook + '+' + std::to_string(Elapsed()) + ' ';
    }

    std::string* const journal_;
  };

  StunRequestTest() {
    manager_.SignalSendPacket.Connect(this, [this](std::string_view, StunRequest*) {
      sends_.push_back(base::TimeDiff(base::Time(), start_));
    });
  }
  void Send(const std::string& id) { manager_.Send(std::make_unique<Request>(id, &journal_)); }

  test::Simulation sim_{1, UINT32_MAX - 2000};
  const uint32_t start_ = base::Time();
  std::string journal_;
  std::vector<int> sends_;
  StunRequestManager manager_{sim_.thread()};
};

TEST_F(StunRequestTest, BacksOffAndThenGivesUp) {
  Send(kId);
  sim_.RunFor(100'000);
  EXPECT_THAT(sends_, ElementsAre(0, 500, 1500, 3500, 7500, 15500, 23500, 31500, 39500));
  EXPECT_EQ(journal_, "timeout+8000 freed ");
  EXPECT_FALSE(manager_.CheckResponse(Stun("0101", kId)));
}

TEST_F(StunRequestTest, EndsOnlyOnItsOwnAnswers) {
  const std::string other(16, 'o');
  Send(kId);
  Send(other);
  sim_.RunFor(600);
  for (const std::string& stray :
       {Stun("0103", kId), Stun("0101", std::string(16, 'x')), Stun("0101", kId).substr(0, 19),
        Stun("0101", kId, Attr("8022", "soft"))}) {
    EXPECT_FALSE(manager_.CheckResponse(stray));
  }
  EXPECT_TRUE(manager_.CheckResponse(Stun("0101", kId)));
  EXPECT_TRUE(manager_.CheckResponse(Stun("0111", other)));
  sim_.RunFor(100'000);
  EXPECT_EQ(journal_, "response+100 freed error+100 freed ");
  EXPECT_EQ(sends_.size(), 4u);
}

TEST_F(StunRequestTest, ClearedRequestsAreSilencedAndFreed) {
  Send(kId);
  Send(std::string(16, 'o'));
  sim_.RunFor(0);
  manager_.Clear();
  EXPECT_FALSE(manager_.CheckResponse(Stun("0101", kId)));
  sim_.RunFor(100'000);
  EXPECT_EQ(journal_, "freed freed ");
  EXPECT_EQ(sends_.size(), 2u);
}

}  // namespace
}  // namespace p2p
