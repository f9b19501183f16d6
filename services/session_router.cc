#include "services/session_router.h"

#include "services/results.h"

namespace services {
namespace {

int Route(const CSessionOperator& request, IJFileTransfer* files) {
  if (!files) return kRefused;
  const CReason& reason = request.m_reason;
  if (request.m_action == JSessionAction::kDecline) {
    files->Decline(&request.m_jsessionId, request.m_param.c_str());
  } else if (request.m_action == JSessionAction::kAbort ||
             request.m_action == JSessionAction::kEnd) {
    files->Cancel(&request.m_jsessionId, reason.m_code, reason.m_text.c_str(),
                  request.m_param.c_str());
  }
  return kDone;
}

int Route(const CSessionOperator& request, IJMediaManage* media) {
  if (!media) return kRefused;
  const CJSessionId* const key = &request.m_jsessionId;
  const CReason& reason = request.m_reason;
  const char* const text = request.m_param.c_str();
  if (request.m_action == JSessionAction::kDecline) {
    media->Decline(key, request.m_sessionType, text);
  } else if (request.m_action == JSessionAction::kAbort) {
    media->Stop(key, request.m_sessionType, text);
  } else if (request.m_action == JSessionAction::kEnd) {
    media->Cancel(key, request.m_sessionType, reason.m_code, reason.m_text.c_str(), text);
  }
  return kDone;
}

}  // namespace

void CSessionCorp::SetSinks(IJFileTransfer* files, IJMediaManage* media) {
  files_ = files;
  media_ = media;
}

bool CSessionCorp::SetHandle(void* handle) {
  handle_ = handle;
  return true;
}

int CSessionCorp::Request(CSessionOperator* request) {
  IJNetWork* const network = network_;
  if (!request || !network || network->GetState() != JState::kOnline) return kRefused;
  switch (request->m_sessionType) {
    case SSessionBase::kFileTransfer:
    case SSessionBase::kOtherFileTransfer:
      return Route(*request, files_.load());
    case SSessionBase::kMediaDevice0:
    case SSessionBase::kMediaDevice1:
    case SSessionBase::kOtherMediaDevice0:
    case SSessionBase::kMediaDevice2:
      return Route(*request, media_.load());
    default:
      return kRefused;
  }
}

}  // namespace services
