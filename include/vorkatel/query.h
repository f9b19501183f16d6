// Remote queries and commands: small exchanges with peers and with the server, carried over XMPP.
//
// A channel can be made at any time. It sends through the network object that logged in last, and
// hears all that any of them receives. Any thread may call any operation, also from inside a sink;
// operations wait for the network object's thread.

#pragma once

#include <string>
#include <vector>

#include "vorkatel/export.h"
#include "vorkatel/query_records.h"

// What a sink is told. Unless a line says otherwise, `id` is the stanza's and `sender` its sender.
// "XML" is the terminated text of one element.
struct JQueryKind {
  enum : int {
    // QueryListingRequest*. The library checks nothing: the host decides who may see which folder.
    kListingRequest = 1,
    kListingPage = 2,    // QueryListingAnswer*.
    kProbeAnswer = 3,    // QueryProbeAnswer*. No id.
    kProbe = 4,          // QueryProbeAnswer* that holds the probe's text. No id.
    kListingFailed = 5,  // No id and no data.
    kPipeMessage = 7,    // The body text.

    // The next five count only from the own account, its server, or a service of that server.
    kAccessControl = 8,  // XML. In place of the id stands our JID; the sender is empty.
    kUpdate = 10,        // Likewise.
    kShortcuts = 12,     // XML. Id and sender are empty.
    kLimitAnswer = 20,   // XML. No sender.
    kLimitOther = 21,    // Any other limit stanza. No sender and no data.

    kSysInfoRequest = 13,       // XML of the request.
    kSysInfoRequestError = 14,  // XML of the stanza error with which our request came back.
    kSysInfoData = 15,          // XML of the data.
    kSysInfoError = 16,         // XML of the peer's refusal.
  };
};

// The `kind` of SendSysInfo, with the meaning of its texts a to d, and that of SendLimit.
struct JQueryCommand {
  enum : int {
    kWebNotify = 11,       // Peer, text, type.
    kShortcuts = 12,       // None.
    kSysInfoRequest = 13,  // Peer, type, authorization or null, parameter or null.
    kSysInfoData = 15,     // The request's id, peer, type, data.
    kSysInfoError = 16,    // The request's id, peer, type, reason.
    kLimit = 17,
  };
};

// The size of the buffers in which SendLimit and SendSysInfo return an id.
inline constexpr int kQueryIdSize = 128;

class IQueryInfoSink {
 public:
  // Runs on a network object's thread. `kind` is a JQueryKind. The pointers are good during the
  // call, and the result is not used.
  virtual int OnQueryInfo(const char* id, const char* sender, int kind, void* data) = 0;

 protected:
  ~IQueryInfoSink() = default;
};

// Every operation gives 0 when its stanzas are on their way, and -1 for a bad argument or when no
// network object is logged in. A null text counts as empty.
class IIQueryInfo {
 public:
  virtual ~IIQueryInfo() = default;

  virtual int Probe(const char* peer, const char* text) = 0;

  // Asks for a listing of `path`, of at most 260 bytes. It comes as kListingPage, 50 entries at a
  // time, with the id that is stored in `id`. An error that repeats the query comes as
  // kListingFailed; some servers send none such for a peer who is offline.
  virtual int QueryFiles(const char* path, const char* peer, char* id, int id_size,
                         const char* text) = 0;
  // Lists the folders that `request` names, on the calling thread, and sends the pages.
  virtual int AnswerFiles(const char* peer, const QueryListingRequest* request) = 0;

  virtual int SendPipeMessage(const char* type, const char* peer, const char* id,
                              const char* body) = 0;
  virtual int SetRosterItem(const char* jid, const char* group, const char* name) = 0;
  virtual int ReportEvent(const char* peer, const char* type, const char* text) = 0;

  // `texts` are the request's peer, mode, mac, type, ver, act and corp; only the first is needed.
  virtual int SendLimit(int kind, const char* iq_type, const std::vector<std::string>& texts,
                        char* id) = 0;
  virtual int SendSysInfo(int kind, int unused, const char* a, const char* b, const char* c,
                          const char* d, char* id) = 0;
  virtual int PostSysInfo(int kind, int unused, const char* a, const char* b, const char* c,
                          const char* d) = 0;
};

class IQueryInfo : public IIQueryInfo {};

extern "C" {

// A new channel that borrows `sink`, or null without one.
VORKATEL_API IQueryInfo* CreateQueryInfo(IQueryInfoSink* sink);

// Once this has returned, the channel's sink is not called again. Null is ignored.
VORKATEL_API void DestroyQueryInfo(IQueryInfo* channel);

}  // extern "C"
