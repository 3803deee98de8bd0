// A structure saved and loaded (the array body, then the member names) and its readable dump.
#include "base/e_stream_buffer.h"
#include "base/e_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"

const char *BVSStructure::Serialize(BSLFileObject *file, BVSContextServices *context) {
  if (const char *message = BVSArray::Serialize(file, context)) return message;
  // A static structure's names are its class's: none are written.
  if (IsStatic() || names_ == nullptr) {
    BVSStrTagArray none;
    return none.WriteTags(file) == 0 ? nullptr : kSaveFailed;
  }
  return names_->WriteTags(file) == 0 ? nullptr : kSaveFailed;
}

const char *BVSStructure::Deserialize(BSLFileObject *file, BVSContextServices *context) {
  if (const char *message = BVSArray::Deserialize(file, context)) return message;
  BVSStrBufTagArray *names = OwnNames();
  if (names == nullptr) return kLoadFailed;
  names->RemoveAll();
  return names->ReadTags(file, context) == 0 ? nullptr : kLoadFailed;
}

namespace {
// Members nested deeper than this are not dumped: a reference chain could lead back.
constexpr uint32_t kMaxDumpDepth = 256;
}  // namespace

const char BVSStructure::kDumpTooDeep[] = "Structure dump nested too deep";

const char *BVSStructure::DumpObject(EStreamBuffer *out, uint32_t level, BVSContextServices *context) {
  if (level >= kMaxDumpDepth) return kDumpTooDeep;
  const EString header = EString::ConcatSuffix(
      EString::ConcatPrefix("要素数 = ", EString(static_cast<int>(GetCount()), 0)), "\r\n");
  out->Write(header.GetText(), header.GetLength());
  const EString indent = EString::Repeat(EString("\t"), static_cast<int>(level));
  // Counts and slots are read again on every step: a member's dump may change the structure.
  for (uint32_t i = 0; i < GetCount(); ++i) {
    const BVSStrTagArray &names = GetNameTable();
    const wchar_t *name = i < names.GetLength() ? names.GetAt(i) : nullptr;
    if (name == nullptr) continue;
    EString line = EString::Concatenate(indent, EString("\t["));
    line = EString::Concatenate(line, EString(static_cast<int>(i), 0));
    line = EString::ConcatSuffix(line, "] \"");
    line = EString::Concatenate(line, EString(name));
    line = EString::ConcatSuffix(line, "\" : ");
    BVSObject *element = Elements().items[i];
    if (element != nullptr) {
      line = EString::Concatenate(line, EString(element->GetTypeName()));
      line = EString::ConcatSuffix(line, " : ");
      out->Write(line.GetText(), line.GetLength());
      if (const char *message = element->DumpObject(out, level + 1, context)) return message;
      line = EString();
    } else {
      line = EString::ConcatSuffix(line, "<nothing>");
    }
    if (i + 1 < GetCount()) line = EString::ConcatSuffix(line, "\r\n");
    if (line.GetLength() > 0) out->Write(line.GetText(), line.GetLength());
  }
  return nullptr;
}
