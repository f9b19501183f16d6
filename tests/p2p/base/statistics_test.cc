#include "p2p/base/statistics.h"

#include <gmock/gmock.h>

#include <ctime>

#include "xmpp/xml_element.h"

namespace p2p {
namespace {

using testing::ElementsAre;
using testing::MatchesRegex;

struct Sink final : IStatisticsSink {
  void OnStatistics(const std::string& record) override { records.push_back(record); }
  std::vector<std::string> records;
};

template <typename Message, typename Fill>
std::string Render(Fill fill) {
  Message message;
  message.timestamp = "7";
  fill(message);
  std::string text = message.ToXml()->Str();
  std::replace(text.begin(), text.end(), '"', '\'');
  return text;
}

TEST(StatisticsTest, ARecordLivesFromBeginToEnd) {
  const SessionID id{"1", "a@b"};
  const SessionID other{"1", "c@d"};
  ChannelStatMsg state;
  AllocSeqMsg sequence;
  EXPECT_NEAR(std::stod(state.timestamp), static_cast<double>(std::time(nullptr)), 3600);
  state.timestamp = sequence.timestamp = "7";
  Sink sink;
  {
    p2pStatistics statistics;
    statistics.Begin(id, "dropped");
    statistics.End(id);
    statistics.SetReceiver(&sink);
    statistics.AddChannelMsg(id, state);
    statistics.SetAttr(id, "early", "1");
    EXPECT_EQ(statistics.GetXml(id), "");

    statistics.Begin(id, "first");
    statistics.Begin(id, "second");
    statistics.Begin(other, "left open");
    statistics.SetAttr(id, "a", "1");
    statistics.SetAttr(id, "b", "2");
    statistics.SetAttr(id, "a", "3");
    statistics.AddConnflowMsg(id, sequence);
    statistics.AddChannelMsg(id, state);
    statistics.AddConnflowMsg(id, sequence);
    const std::string record = statistics.GetXml(id);
    statistics.End(id);
    statistics.End(id);
    EXPECT_THAT(sink.records, ElementsAre(record));
  }
  EXPECT_THAT(
      sink.records,
      ElementsAre(R"(<session type="first" a="3" b="2"><connflow>)"
                  R"(<allocSeq action="" timestamp="7"/><allocSeq action="" timestamp="7"/>)"
                  R"(</connflow><channel><channelStat stat="" timestamp="7"/></channel>)"
                  "</session>",
                  R"(<session type="left open"/>)"));
}

TEST(StatisticsTest, RendersEveryKindOfEvent) {
  const CandidateFields candidate{"t", "a", "p", "u", "r", "g"};
  const std::string candidate_xml =
      "portType='t' addr='a' preference='p' username='u' protocol='r' generation='g'";
  const ConnectionFields connection{"s", "d", "CRW", "9"};
  const std::string connection_xml = "srcAddr='s' dstAddr='d' stat='CRW' rtt='9'";

  EXPECT_EQ(Render<CfgReadyMsg>([](auto& m) {
              std::tie(m.username, m.magic_cookie, m.relay_address, m.relay_udp_port,
                       m.relay_tcp_port, m.relay_ssltcp_port, m.stun_address, m.stun_port) =
                  std::tuple("u", "c", "r", "1", "2", "3", "s", "4");
            }),
            "<cfgReady username='u' magiccookie='c' relayIp='r' relayUdpPort='1' relayTcpPort='2' "
            "relaySsltcpPort='3' stunIp='s' stunPort='4' timestamp='7'/>");
  EXPECT_EQ(Render<AllocPhaseMsg>([](auto& m) { m.sequence = "0123"; }),
            "<allocPhase seq='0123' timestamp='7'/>");
  EXPECT_EQ(Render<remoteCandidateMsg>([&](auto& m) { m.candidate = candidate; }),
            "<remoteCandidate " + candidate_xml + " timestamp='7'/>");
  EXPECT_EQ(Render<localCandidateMsg>([&](auto& m) {
              m.candidate = candidate;
              m.AddEvent("gone", "");
              m.ClearEvents();
            }),
            "<localCandidate " + candidate_xml + " timestamp='7'/>");
  EXPECT_THAT(
      Render<localCandidateMsg>([](auto& m) {
        m.action = "start";
        m.AddEvent("bindingRequest", "sent");
      }),
      MatchesRegex(".* action='start' timestamp='7'><msgSeq><bindingRequest timestamp='..+'>"
                   "sent</bindingRequest></msgSeq></localCandidate>"));
  EXPECT_EQ(Render<connStatMsg>([&](auto& m) { m.connection = connection; }),
            "<connState " + connection_xml + " timestamp='7'><reason/></connState>");
  EXPECT_EQ(Render<connectionMsg>([&](auto& m) {
              m.connection = connection;
              m.action = "end";
            }),
            "<connection " + connection_xml + " action='end' timestamp='7'/>");
  EXPECT_EQ(Render<connBestMsg>([&](auto& m) {
              m.new_connection = connection;
              m.new_preference = "0.9";
            }),
            "<connBest timestamp='7'><oldConn srcAddr='' dstAddr='' stat='' rtt=''/><newConn " +
                connection_xml +
                "/><reason><stateCmp old='' new='CRW'/><prefCmp old='' new='0.9'/>"
                "<rttCmp old='' new='9'/></reason></connBest>");
}

TEST(StatisticsTest, KeepsTheExternalServer) {
  p2pStatistics statistics;
  bool enabled = true;
  uint16_t port = 1;
  statistics.GetExternalServer(&enabled, &port);
  EXPECT_FALSE(enabled || port);
  statistics.SetExternalServer(true, 5900);
  statistics.GetExternalServer(&enabled, &port);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(port, 5900);
}

}  // namespace
}  // namespace p2p
