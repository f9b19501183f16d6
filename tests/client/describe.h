// Writes what a host was told as text, so that a table can state it whole. A data object shows its
// class and each field that differs from its default:
//
//   event 0x13 CChatStateOperator{from=bob@example.org state=1}

#pragma once

#include <string>
#include <vector>

#include "tests/support/recording_host.h"

namespace test {

std::string Describe(const CProtocolInfo& object);
std::string Describe(const Report& report);
// Joined by "; ".
std::string Describe(const std::vector<Report>& reports);

}  // namespace test
