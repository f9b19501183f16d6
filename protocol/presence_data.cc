#include "vorkatel/presence_data.h"

#include "protocol/copyable.h"

VORKATEL_DEFINE_VALUE(CStatusOperator);
VORKATEL_DEFINE_VALUE(CSubcribeOperator);
VORKATEL_DEFINE_VALUE(CBasicdataOperator);
