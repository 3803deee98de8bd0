#include "scenario/object/ngl_object.h"

#include <string>
#include <vector>

#include "system/file/s_file_interface.h"
#include "system/file/s_memory_reference_file.h"
#include "system/object/s_array.h"
#include "system/string/text_encoding.h"
#include "system/xml/s_xml_document.h"

namespace SellundraGL {

namespace {

// The root is tagged with the class name ("SellundraGL::NGLKernel"), which the document reader
// refuses as a name, and the state would be read as empty. Its tag is never looked at, so it
// is read under a plain name instead.
void RenameRootTag(std::vector<uint8_t> &body) {
  size_t open = 0;
  while (open < body.size() && body[open] != '<') ++open;
  // A declaration or comment in front is left as it is: the root is then read as written.
  if (open + 1 >= body.size() || body[open + 1] == '?' || body[open + 1] == '!') return;
  size_t end = open + 1;
  while (end < body.size() && body[end] != ' ' && body[end] != '\t' && body[end] != '\r' && body[end] != '\n' &&
         body[end] != '/' && body[end] != '>') {
    ++end;
  }
  static constexpr char kPlain[] = "state";
  std::string closing = "</" + std::string(body.begin() + static_cast<int64_t>(open) + 1, body.begin() + static_cast<int64_t>(end)) + ">";
  body.erase(body.begin() + static_cast<int64_t>(open) + 1, body.begin() + static_cast<int64_t>(end));
  body.insert(body.begin() + static_cast<int64_t>(open) + 1, kPlain, kPlain + 5);
  // The matching close tag is the last one of the body.
  const std::string text(body.begin(), body.end());
  const size_t at = text.rfind(closing);
  if (at != std::string::npos && at > open) {
    body.erase(body.begin() + static_cast<int64_t>(at) + 2, body.begin() + static_cast<int64_t>(at + closing.size()) - 1);
    body.insert(body.begin() + static_cast<int64_t>(at) + 2, kPlain, kPlain + 5);
  }
}

}  // namespace

BSL_IMPLEMENT_RUNTIME_CLASS(NGLObject, "SellundraGL::NGLObject", MovenaGL::MGLObject)

int32_t NGLObject::SaveState(SSystem::SXMLDocument *, NGLKernel *) { return 0; }
int32_t NGLObject::LoadState(SSystem::SXMLDocument *, NGLKernel *) { return 0; }
void NGLObject::OnLoaded(NGLKernel *) {}

int32_t NGLObject::FinishLoading() {
  OnLoaded(GetKernel());
  return 0;
}

int32_t NGLObject::SaveObject(SSystem::SFileInterface *stream) {
  if (stream == nullptr) return 1;
  SSystem::SXMLDocument element;
  SSystem::SString tag;
  tag.AssignUTF8(GetClassName());
  element.SetTag(tag.GetWideCharArray());
  SaveState(&element, GetKernel());
  SSystem::SString text;
  element.GetXMLText(text, 0);
  SSystem::SByteArray bytes;
  const char *utf8 = text.GetUTF8(bytes);
  const uint64_t length = utf8 != nullptr ? std::char_traits<char>::length(utf8) : 0;
  if (length > kMaxStateBytes) return 1;
  const uint8_t header[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                             static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
  if (stream->Write(header, 4) != 4) return 1;
  if (length > 0 && stream->Write(utf8, length) != length) return 1;
  return 0;
}

int32_t NGLObject::LoadObject(SSystem::SFileInterface *stream) {
  if (stream == nullptr) return 1;
  uint8_t header[4];
  if (stream->Read(header, 4) != 4) return 1;
  const uint32_t length = header[0] | header[1] << 8 | header[2] << 16 | static_cast<uint32_t>(header[3]) << 24;
  // The length is the game's: never more than the stream still holds.
  const uint64_t total = stream->GetLength(), at = stream->GetPosition();
  if (length > kMaxStateBytes || at > total || length > total - at) return 1;
  std::vector<uint8_t> body(length);
  if (length > 0 && stream->Read(body.data(), length) != length) return 1;
  RenameRootTag(body);
  SSystem::SXMLDocument document;
  SSystem::SMemoryReferenceFile file(body.data(), body.size());
  document.ReadDocument(&file, &document, SSystem::kEncodingUTF8);
  SSystem::SXMLDocument *root = nullptr;
  for (uint32_t i = 0; root == nullptr && i < document.GetChildCount(); ++i) {
    if (document.GetChildAt(i)->type == SSystem::SXMLDocument::xmlTag) root = document.GetChildAt(i);
  }
  SSystem::SXMLDocument empty;
  return LoadState(root != nullptr ? root : &empty, GetKernel());
}

}  // namespace SellundraGL
