#include "session/fileshare/description.h"

#include <utility>

#include "base/text/escape.h"
#include "base/text/md5.h"
#include "base/text/number.h"
#include "base/text/random.h"
#include "xmpp/constants.h"

namespace p2p {
namespace {

using xmpp::QName;
using xmpp::XmlElement;

constexpr QName QN_SHARE_DESCRIPTION{NS_FILE_SHARE, "description"};
constexpr QName QN_SHARE_MANIFEST{NS_FILE_SHARE, "manifest"};
constexpr QName QN_SHARE_FILE{NS_FILE_SHARE, "file"};
constexpr QName QN_SHARE_FOLDER{NS_FILE_SHARE, "folder"};
constexpr QName QN_SHARE_IMAGE{NS_FILE_SHARE, "image"};
constexpr QName QN_SHARE_NAME{NS_FILE_SHARE, "name"};
constexpr QName QN_SHARE_PROTOCOL{NS_FILE_SHARE, "protocol"};
constexpr QName QN_SHARE_HTTP{NS_FILE_SHARE, "http"};
constexpr QName QN_SHARE_URL{NS_FILE_SHARE, "url"};
constexpr QName QN_SHARE_SIZE{"", "size"};
constexpr QName QN_SHARE_WIDTH{"", "width"};
constexpr QName QN_SHARE_HEIGHT{"", "height"};

constexpr struct {
  std::string_view name;
  std::string FileShareDescription::*path;
} kUrls[] = {
    {"source-path", &FileShareDescription::source_path},
    {"preview-path", &FileShareDescription::preview_path},
};

constexpr uint32_t kMinPreviewSide = 16;
constexpr uint32_t kMaxPreviewSide = 32768;
constexpr int kPathSecretLength = 32;

void WriteItem(const FileShareManifest::Item& item, XmlElement& manifest) {
  if (!item.is_file() && !item.is_folder()) return;
  XmlElement& element = manifest.AddChild(item.is_folder() ? QN_SHARE_FOLDER : QN_SHARE_FILE);
  if (item.size != SIZE_UNKNOWN) element.SetAttr(QN_SHARE_SIZE, std::to_string(item.size));
  element.AddTextChild(QN_SHARE_NAME, item.name);
  if (item.type != FileShareManifest::T_IMAGE || !IsValidPreviewSize(item.width, item.height)) {
    return;
  }
  element.AddChild(QN_SHARE_IMAGE)
      .SetAttr(QN_SHARE_WIDTH, std::to_string(item.width))
      .SetAttr(QN_SHARE_HEIGHT, std::to_string(item.height));
}

uint32_t ReadNumber(const XmlElement& element, const QName& name) {
  return base::ParseLeadingNumber<uint32_t>(element.Attr(name));
}

void ReadItem(const XmlElement& element, FileShareManifest& manifest) {
  const std::string& name = element.TextNamed(QN_SHARE_NAME);
  if (name.empty()) return;
  const uint32_t size =
      element.HasAttr(QN_SHARE_SIZE) ? ReadNumber(element, QN_SHARE_SIZE) : SIZE_UNKNOWN;
  if (element.Name() == QN_SHARE_FOLDER) return manifest.AddFolder(name, size);
  if (element.Name() != QN_SHARE_FILE) return;

  const XmlElement* const image = element.FirstNamed(QN_SHARE_IMAGE);
  const uint32_t width = image ? ReadNumber(*image, QN_SHARE_WIDTH) : 0;
  const uint32_t height = image ? ReadNumber(*image, QN_SHARE_HEIGHT) : 0;
  if (IsValidPreviewSize(width, height)) return manifest.AddImage(name, size, width, height);
  manifest.AddFile(name, size);
}

}  // namespace

std::string FileShareDescription::GetItemUrl(size_t index, bool preview) const {
  return (preview ? preview_path : source_path) +
         base::TransformStringSized(manifest.item(index).name, base::UrlEncodeBuffer);
}

XmlElement WriteShareDescription(const FileShareDescription& description) {
  XmlElement element(QN_SHARE_DESCRIPTION, xmpp::kDeclareNamespace);
  XmlElement& manifest = element.AddChild(QN_SHARE_MANIFEST);
  for (const auto& item : description.manifest.items()) WriteItem(item, manifest);

  XmlElement& protocol = element.AddChild(QN_SHARE_PROTOCOL);
  if (description.supports_http) {
    XmlElement& http = protocol.AddChild(QN_SHARE_HTTP);
    for (const auto& url : kUrls) {
      const std::string& path = description.*url.path;
      if (!path.empty()) http.AddChild(QN_SHARE_URL).SetAttr(xmpp::QN_NAME, url.name).AddText(path);
    }
  }
  element.AddTextChild(QN_SHARE_NOTE, description.extra);
  return element;
}

FileShareDescription ReadShareDescription(const XmlElement& element) {
  FileShareDescription description;
  const XmlElement* const manifest = element.FirstNamed(QN_SHARE_MANIFEST);
  const XmlElement* const protocol = element.FirstNamed(QN_SHARE_PROTOCOL);
  if (element.Name() != QN_SHARE_DESCRIPTION || !manifest || !protocol) return description;

  for (const XmlElement& item : manifest->Elements()) ReadItem(item, description.manifest);
  if (const XmlElement* const http = protocol->FirstNamed(QN_SHARE_HTTP)) {
    description.supports_http = true;
    for (const XmlElement& child : http->Elements(QN_SHARE_URL)) {
      for (const auto& url : kUrls) {
        if (child.Attr(xmpp::QN_NAME) == url.name) description.*url.path = child.BodyText();
      }
    }
  }
  description.extra = element.TextNamed(QN_SHARE_NOTE);
  return description;
}

bool IsValidPreviewSize(uint32_t width, uint32_t height) {
  const auto fits = [](uint32_t side) {
    return side >= kMinPreviewSide && side <= kMaxPreviewSide;
  };
  return fits(width) && fits(height);
}

std::string GenerateTemporaryPath() {
  return "/temporary/" + base::MD5(base::CreateRandomString(kPathSecretLength)) + "/";
}

}  // namespace p2p
