#include "http/tar_format.h"

#include <algorithm>

#include "base/text/ascii.h"
#include "base/text/fixed_text.h"
#include "base/text/number.h"
#include "base/text/utf.h"

namespace base {
namespace {

struct Field {
  size_t offset;
  size_t size;

  constexpr size_t end() const { return offset + size; }
};

constexpr Field kName{0, 100};
constexpr Field kMode{100, 8};
constexpr Field kUid{108, 8};
constexpr Field kGid{116, 8};
constexpr Field kSize{124, 12};
constexpr Field kModifyTime{136, 12};
constexpr Field kChecksum{148, 8};
constexpr Field kType{156, 1};
constexpr Field kMagic{257, 6};
constexpr Field kVersion{263, 2};
constexpr Field kPrefix{345, 155};
static_assert(kPrefix.size + kName.size == kTarMaxPathLength);

constexpr std::string_view kUstar = "ustar";

void PutText(TarBlock& block, Field field, std::string_view text) {
  text.copy(&block[field.offset], field.size);
}

// Fills the field with digits, but for a last zero byte.
void PutOctal(TarBlock& block, Field field, uint32_t value) {
  block[field.end() - 1] = '\0';
  for (size_t at = field.end() - 1; at-- > field.offset; value /= 8) {
    block[at] = static_cast<char>('0' + value % 8);
  }
}

void PutChecksum(TarBlock& block) {
  PutText(block, kChecksum, "        ");
  uint32_t sum = 0;
  for (const char byte : block) sum += static_cast<uint8_t>(byte);
  PutOctal(block, kChecksum, sum);
}

std::string_view GetText(const TarBlock& block, Field field) {
  const std::string_view text(&block[field.offset], field.size);
  return text.substr(0, text.find('\0'));
}

std::optional<uint32_t> GetOctal(const TarBlock& block, Field field) {
  const std::string_view digits = Trim(GetText(block, field));
  return digits.empty() ? 0 : ParseNumber<uint32_t>(digits, 8);
}

}  // namespace

std::string ToTarPath(std::string_view path) {
  std::string result(path);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

std::string PrintablePath(std::string path) {
  std::string printable;
  printable.reserve(path.size());
  for (size_t at = 0; at < path.size();) {
    // A byte that begins no character counts alone, as in the 8-bit codes, whose C1 it may be.
    char32_t c = static_cast<uint8_t>(path[at]);
    const size_t length = c < 0x80 ? 1 : std::max<size_t>(Utf8Decode(path.substr(at), &c), 1);
    if (IsControlCharacter(c)) {
      printable += '?';
    } else {
      printable.append(path, at, length);
    }
    at += length;
  }
  return printable;
}

void TarOmissions::Add(std::string_view path) {
  if (paths_.size() == kMaxPaths) {
    more_ = true;
    return;
  }
  // A name from a folder need be neither text nor UTF-8, and this one is shown to people. Each byte
  // that is no UTF-8 grows to three, so the bound holds only after the conversion.
  const std::string printable = PrintablePath(ToUtf8(ToUtf16(path)));
  paths_.emplace_back(CutText(printable, kMaxPathLength));
}

void TarOmissions::Add(const TarOmissions& other) {
  for (const std::string& path : other.paths_) Add(path);
  if (other.more_) more_ = true;
}

// Each path ends with a zero byte, which no name holds; an empty one stands for the rest.
std::string TarOmissions::Encode() const {
  std::string data;
  for (const std::string& path : paths_) data.append(path).push_back('\0');
  if (more_) data.push_back('\0');
  return data;
}

TarOmissions TarOmissions::Decode(std::string_view data) {
  TarOmissions omissions;
  for (size_t end = data.find('\0'); end != std::string_view::npos; end = data.find('\0')) {
    if (end == 0) {
      omissions.more_ = true;
    } else {
      omissions.Add(data.substr(0, end));
    }
    data.remove_prefix(end + 1);
  }
  return omissions;
}

bool IsAllZeros(std::span<const char> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char byte) { return byte == '\0'; });
}

TarBlock FormatTarHeader(const TarEntry& entry, uint32_t modify_time) {
  const std::string_view path = entry.path;
  const size_t prefix_length = path.size() - std::min(path.size(), kName.size);
  TarBlock block{};
  PutText(block, kName, path.substr(prefix_length));
  PutText(block, kMode, IsTarFolder(path) ? "777" : "666");
  PutText(block, kUid, "5");
  PutText(block, kGid, "5");
  PutOctal(block, kSize, entry.size);
  PutOctal(block, kModifyTime, modify_time);
  PutText(block, kType, IsTarFolder(path) ? "5" : "0");
  if (prefix_length > 0) {
    PutText(block, kMagic, kUstar);
    PutText(block, kPrefix, path.substr(0, prefix_length));
  }
  PutChecksum(block);
  return block;
}

std::optional<TarEntry> ParseTarHeader(const TarBlock& block) {
  const std::string_view name = GetText(block, kName);
  const std::optional<uint32_t> size = GetOctal(block, kSize);
  const bool ustar = TrimRight(GetText(block, kMagic), " ") == kUstar;
  const size_t fields_end = ustar ? kPrefix.end() : kVersion.end();
  if (name.empty() || !size || !IsAllZeros(std::span(block).subspan(fields_end))) {
    return std::nullopt;
  }
  // A backslash is no delimiter here: the packer writes slashes, and names may hold one.
  return TarEntry{std::string(ustar ? GetText(block, kPrefix) : "").append(name), *size};
}

}  // namespace base
