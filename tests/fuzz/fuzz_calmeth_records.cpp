// fuzz-libs: ruxal_calmeth
// Reads the input as a saved value record and, parsed as XML text, as a value element; writes
// what came back and reads that again: the second write must equal the first in both forms.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/s_smart_buffer.h"
#include "system/string/s_parser_error_interface.h"
#include "system/xml/s_xml_document.h"

namespace {

std::vector<uint8_t> WriteRecord(Calmeth::CMContext *ctx, Calmeth::CMObject *value) {
  std::vector<uint8_t> bytes(1 << 20);
  SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
  if (Calmeth::CMContext::WriteObjectBinary(value, ctx, &file) != 0) return {};
  bytes.resize(file.GetPosition());
  return bytes;
}

void CheckRecord(Calmeth::CMContext *ctx, const uint8_t *data, size_t size) {
  std::vector<uint8_t> input(data, data + size);
  SSystem::SMemoryReferenceFile file(input.data(), input.size());
  Calmeth::CMObject *value = Calmeth::CMContext::ReadObjectBinary(ctx, &file);
  if (value != nullptr) {
    std::vector<uint8_t> first = WriteRecord(ctx, value);
    SSystem::SMemoryReferenceFile again(first.data(), first.size());
    Calmeth::CMObject *reread = Calmeth::CMContext::ReadObjectBinary(ctx, &again);
    if (reread == nullptr || WriteRecord(ctx, reread) != first) std::abort();
    ctx->ReleaseObject(reread);
  }
  ctx->ReleaseObject(value);
  ctx->ClearPendingException();
}

// The value's element under a root, as XML text.
std::string WriteText(Calmeth::CMContext *ctx, Calmeth::CMObject *value) {
  SSystem::SXMLDocument root;
  root.SetTag(L"root");
  Calmeth::CMContext::WriteObjectXML(value, ctx, &root);
  SSystem::SSmartBuffer buffer;
  root.WriteDocument(&buffer, 0, 1);
  std::string text(buffer.GetLength(), '\0');
  buffer.Seek(0, SSystem::SeekBegin);
  buffer.Read(text.data(), text.size());
  return text;
}

// The value of the first element inside the parsed text's first element.
Calmeth::CMObject *ReadText(Calmeth::CMContext *ctx, const uint8_t *data, size_t size, bool *found) {
  std::vector<uint8_t> input(data, data + size);
  SSystem::SMemoryReferenceFile file(input.data(), input.size());
  SSystem::SXMLDocument document;
  SSystem::SParserErrorInterface quiet;
  document.ReadDocument(&file, &quiet, 1);
  *found = false;
  SSystem::SXMLDocument *root = nullptr;
  for (uint32_t i = 0; i < document.GetChildCount() && root == nullptr; ++i) {
    SSystem::SXMLDocument *child = document.GetChildAt(i);
    if (child != nullptr && child->type == SSystem::SXMLDocument::xmlTag) root = child;
  }
  if (root == nullptr) return nullptr;
  for (uint32_t i = 0; i < root->GetChildCount(); ++i) {
    SSystem::SXMLDocument *child = root->GetChildAt(i);
    if (child != nullptr && child->type == SSystem::SXMLDocument::xmlTag) {
      *found = true;
      return Calmeth::CMContext::LoadObjectFromXML(ctx, child);
    }
  }
  return nullptr;
}

void CheckXML(Calmeth::CMContext *ctx, const uint8_t *data, size_t size) {
  bool found = false;
  Calmeth::CMObject *value = ReadText(ctx, data, size, &found);
  if (value != nullptr) {
    // A text may be read in a form that writes differently once (a NaN written as "0.0"
    // reads back as zero); from the second write on the text must stay the same.
    const std::string first = WriteText(ctx, value);
    Calmeth::CMObject *reread =
        ReadText(ctx, reinterpret_cast<const uint8_t *>(first.data()), first.size(), &found);
    if (reread == nullptr) std::abort();
    const std::string second = WriteText(ctx, reread);
    Calmeth::CMObject *third =
        ReadText(ctx, reinterpret_cast<const uint8_t *>(second.data()), second.size(), &found);
    if (third == nullptr || WriteText(ctx, third) != second) std::abort();
    ctx->ReleaseObject(third);
    ctx->ReleaseObject(reread);
  }
  ctx->ReleaseObject(value);
  ctx->ClearPendingException();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 20)) return 0;
  auto *machine = new Calmeth::CMVirtualMachine();
  auto *ctx = new Calmeth::CMContext(machine, nullptr);
  CheckRecord(ctx, data, size);
  CheckXML(ctx, data, size);
  delete ctx;
  delete machine;  // hosts end a machine directly
  return 0;
}
