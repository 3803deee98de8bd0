#include "bindings/lindrel/objects/media/audio_marks_file.h"

#include <cwchar>

#include "base/bsl_file_object.h"
#include "base/e_description.h"
#include "base/e_description_xml_reader.h"
#include "base/e_stream_buffer.h"

namespace BVSMediaObjects {

namespace {

bool IsMarksRoot(const EWideString &tag) {
  static constexpr wchar_t kRoot[] = L"marks";
  const wchar_t *text = tag.GetText();
  if (text == nullptr || tag.GetLength() != 5) return false;
  for (int i = 0; i < 5; ++i) {
    wchar_t c = text[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != kRoot[i]) return false;
  }
  return true;
}

}  // namespace

int32_t ReadMarksDocument(BSLFileObject &file, std::vector<AudioMark> &marks, const char **message) {
  *message = nullptr;
  const uint64_t length = file.GetLargeLength();
  if (length > kMaxMarksFileBytes) return 3;
  std::vector<char> bytes(static_cast<size_t>(length));
  if (length != 0 && file.Read(bytes.data(), length) != length) return 1;
  EStreamBuffer buffer;
  if (length != 0) buffer.Write(bytes.data(), static_cast<uint32_t>(length));
  EDescription document;
  const std::uintptr_t loaded = EDescription::EStreamXMLString::LoadXML(&document, &buffer, 0, 0);
  if (const char *refused = EDescription::EStreamXMLString::ResultMessage(loaded)) {
    *message = refused;
    return 3;
  }
  // After a syntax error the tree holds what was read around it: no document.
  if (loaded != EDescription::EStreamXMLString::kLoadOK) return 3;
  EDescription *root = nullptr;
  for (EDescription *child : document.GetChildren()) {
    if (child != nullptr && IsMarksRoot(child->GetTag())) {
      root = child;
      break;
    }
  }
  if (root == nullptr) return 3;
  std::vector<AudioMark> read;
  for (EDescription *element : root->GetChildren()) {
    const wchar_t *tag = element != nullptr ? element->GetTag().GetText() : nullptr;
    if (tag == nullptr || std::wcscmp(tag, L"mark") != 0) continue;
    const int32_t pos = element->GetAttrInteger(L"pos", -1);
    const int32_t count = element->GetAttrInteger(L"length", -1);
    if (pos < 0 || count < 0) return 3;
    read.push_back({static_cast<uint64_t>(pos), static_cast<uint64_t>(count)});
  }
  marks = std::move(read);
  return 0;
}

}  // namespace BVSMediaObjects
