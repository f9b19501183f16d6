#include "vorkatel/vcard_data.h"

#include <algorithm>

#include "protocol/copyable.h"
#include "protocol/names.h"

namespace {

constexpr std::string_view kFieldNames[] = {
    "JABBERID",   "FN",         "NICKNAME", "",          "x-mood",   "USERID",
    "BDAY",       "CTRY",       "REGION",   "LOCALITY",  "PCODE",    "STREET",
    "CELL",       "VOICE",      "URL",      "DESC",      "x-gender", "x-occupation",
    "x-interest", "x-marriage", "x-degree", "x-stature", "x-weight", "x-bloodtype",
};

}  // namespace

CPhoto::CPhoto() = default;
CPhoto::~CPhoto() = default;

CPhoto::CPhoto(const CPhoto& other) : CProtocolInfo(other) { *this = other; }

CPhoto& CPhoto::operator=(const CPhoto& other) {
  m_type = other.m_type;
  m_extVal = other.m_extVal;
  m_unchanged = other.m_unchanged;
  if (!SetData(other.m_data.get(), static_cast<int>(other.m_length))) {
    m_data.reset();
    m_length = 0;
  }
  return *this;
}

bool CPhoto::SetData(const char* data, int length) {
  if (!data || length < 1) return false;
  // `data` may point into the buffer that it replaces.
  auto copy = std::make_unique<char[]>(length);
  std::copy_n(data, length, copy.get());
  m_data = std::move(copy);
  m_length = length;
  return true;
}

VORKATEL_DEFINE_VALUE(CVCardOperator);

std::string CVCardOperator::IndexTostr(int index) { return protocol::NameOf(kFieldNames, index); }

void CVCardOperator::SetPhoto(const CPhoto& photo) { m_photo = photo; }
