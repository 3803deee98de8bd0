// Operands whose final value comes at link or load time: each is written with a placeholder
// or an image-local number, and its code offset is recorded in the list the linker and the
// loader patch from.
#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "lindrel/compiler/encoder/encoder_messages.h"

#include <vector>

namespace {

// Address tags in the top byte of a 64-bit address operand.
constexpr std::uint64_t kCodeTag = 0x0100000000000000ull;
constexpr std::uint64_t kConstantTag = 0x0500000000000000ull;
constexpr std::uint64_t kMaxDataBytes = 0x7FFFFFFF;

void LittleEndian32(std::uint8_t* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

void BVSExecutionImageCompiler::AddNamedReference(NamedList list, const wchar_t* name, std::uint32_t offset) {
  ImageNamedLists& names = GetNamedList(list);
  const wchar_t* key = name != nullptr ? name : L"";
  ImageNumberList* offsets = names.FindValue(key);
  if (offsets == nullptr) {
    offsets = new ImageNumberList;
    names.InsertElement(key, offsets);
  }
  offsets->Add(offset);
}

void BVSExecutionImageCompiler::AddGlobalDataReference(const wchar_t* name, std::uint32_t offset) {
  AddNamedReference(kGlobalNames, name, offset);
}
void BVSExecutionImageCompiler::AddConstDataReference(const wchar_t* name, std::uint32_t offset) {
  AddNamedReference(kConstantNames, name, offset);
}
void BVSExecutionImageCompiler::AddSharedDataReference(const wchar_t* name, std::uint32_t offset) {
  AddNamedReference(kSharedNames, name, offset);
}
void BVSExecutionImageCompiler::AddSymbolReference(const wchar_t* name, std::uint32_t offset) {
  AddNamedReference(kSymbolNames, name, offset);
}
void BVSExecutionImageCompiler::AddFunctionReference(const wchar_t* name, std::uint32_t offset) {
  AddNamedReference(kFunctionNames, name, offset);
}

std::uint32_t BVSExecutionImageCompiler::AddClassName(const wchar_t* name) {
  AppendSymbolName(GetClassImports(), name != nullptr ? name : L"");
  return GetClassImports().GetCount() - 1;
}

const char* BVSExecutionImageCompiler::WriteSymbolReference(const wchar_t* text) {
  std::uint32_t length = 0;
  while (text != nullptr && text[length] != 0) ++length;
  std::uint32_t position = 0;
  ImageNumberList& offsets = FindOrAddConstantString(text != nullptr ? text : L"", length, &position);
  std::uint8_t bytes[8];
  LittleEndian32(bytes, 0x80000000u);
  LittleEndian32(bytes + 4, position);
  const std::uint32_t at = GetCodeLength() + 4;
  if (const char* m = WriteBytes(bytes, 8)) return m;
  // The position is rewritten with the text's final place when the module ends.
  offsets.Add(at);
  return nullptr;
}

const char* BVSExecutionImageCompiler::WriteListedDword(std::uint32_t value, OffsetList list) {
  std::uint8_t bytes[4];
  LittleEndian32(bytes, value);
  const std::uint32_t at = GetCodeLength();
  if (const char* m = WriteBytes(bytes, 4)) return m;
  GetOffsetList(list).Add(at);
  return nullptr;
}

const char* BVSExecutionImageCompiler::WriteRelocatedDword(std::uint32_t classIndex) {
  return WriteListedDword(classIndex, kClassReferences);
}

const char* BVSExecutionImageCompiler::WriteNativeFunctionReference(const wchar_t* name) {
  return WriteListedDword(FindOrAddNativeName(name), kNativeReferences);
}

const char* BVSExecutionImageCompiler::WriteNakedSymbolReference(const wchar_t* name) {
  return WriteListedDword(FindNakedSymbol(name), kNakedReferences);
}

const char* BVSExecutionImageCompiler::EmitMoveSymbolAddress(std::uint32_t out, const wchar_t* name,
                                                             std::uint32_t* offset) {
  std::uint32_t at = 0;
  if (const char* m = EmitTaggedAddress(out, kCodeTag, &at)) return m;
  AddSymbolReference(name, at);
  if (offset != nullptr) *offset = at;
  return nullptr;
}

const char* BVSExecutionImageCompiler::EmitMoveFunctionAddress(std::uint32_t out, const wchar_t* name,
                                                               std::uint32_t* offset) {
  std::uint32_t at = 0;
  if (const char* m = EmitTaggedAddress(out, 0, &at)) return m;
  AddFunctionReference(name, at);
  if (offset != nullptr) *offset = at;
  return nullptr;
}

const char* BVSExecutionImageCompiler::EmitMoveClassIndex(std::uint32_t out, const wchar_t* name,
                                                          std::uint32_t* offset) {
  const std::int64_t index = FindClassIndex(name);
  std::uint32_t at = 0;
  if (const char* m = EmitTaggedAddress(out, static_cast<std::uint64_t>(index), &at)) return m;
  GetOffsetList(kClassReferences).Add(at);
  if (offset != nullptr) *offset = at;
  return nullptr;
}

const char* BVSExecutionImageCompiler::EmitMoveStringAddress(std::uint32_t out, const char16_t* text,
                                                             std::uint32_t length, std::uint32_t* offset) {
  const BVSBuffer& constants = GetDataImage(kConstantData);
  if (text == nullptr) length = 0;
  if (static_cast<std::uint64_t>(constants.GetLength()) + 1 + 2 * (std::uint64_t{length} + 1) > kMaxDataBytes) {
    return EncoderMessage::kCodeBufferFull;
  }
  if ((constants.GetLength() & 1) != 0) {
    const std::uint8_t zero = 0;
    if (!AppendData(kConstantData, &zero, 1)) return EncoderMessage::kCodeBufferFull;
  }
  const std::uint32_t start = static_cast<std::uint32_t>(GetDataImage(kConstantData).GetLength());
  std::vector<std::uint8_t> units;
  units.reserve(2 * (std::size_t{length} + 1));
  for (std::uint32_t i = 0; i <= length; ++i) {
    const char16_t unit = i < length ? text[i] : u'\0';
    units.push_back(static_cast<std::uint8_t>(unit));
    units.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  if (!AppendData(kConstantData, units.data(), units.size())) return EncoderMessage::kCodeBufferFull;
  std::uint32_t at = 0;
  if (const char* m = EmitTaggedAddress(out, kConstantTag + start, &at)) return m;
  GetOffsetList(kConstantAddresses).Add(at);
  if (offset != nullptr) *offset = at;
  return nullptr;
}

const char* BVSExecutionImageCompiler::EmitNamedAddress(std::uint32_t out, NamedList list, const wchar_t* name,
                                                        std::uint32_t* offset) {
  std::uint32_t at = 0;
  if (const char* m = EmitTaggedAddress(out, 0, &at)) return m;
  AddNamedReference(list, name, at);
  if (offset != nullptr) *offset = at;
  return nullptr;
}

const char* BVSExecutionImageCompiler::EmitMoveGlobalAddress(std::uint32_t out, const wchar_t* name,
                                                             std::uint32_t* offset) {
  return EmitNamedAddress(out, kGlobalNames, name, offset);
}
const char* BVSExecutionImageCompiler::EmitMoveSharedAddress(std::uint32_t out, const wchar_t* name,
                                                             std::uint32_t* offset) {
  return EmitNamedAddress(out, kSharedNames, name, offset);
}
const char* BVSExecutionImageCompiler::EmitMoveConstAddress(std::uint32_t out, const wchar_t* name,
                                                            std::uint32_t* offset) {
  return EmitNamedAddress(out, kConstantNames, name, offset);
}
