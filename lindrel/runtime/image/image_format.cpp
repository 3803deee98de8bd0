#include "lindrel/runtime/image/image_format.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/bsl_file_object.h"
#include "lindrel/runtime/image/record_bytes.h"

namespace {

std::uint32_t Load32(const std::uint8_t* p) {
  return p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void Store32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  std::uint8_t b[4];
  Store32(b, v);
  out.insert(out.end(), b, b + 4);
}

bool ReadEntry16(BSLFileObject* file, std::uint32_t words[4]) {
  std::uint8_t b[16];
  if (file->Read(b, sizeof b) != sizeof b) return false;
  for (int i = 0; i < 4; ++i) words[i] = Load32(b + 4 * i);
  return true;
}

bool WriteEntry16(BSLFileObject* file, const std::uint32_t words[4]) {
  std::uint8_t b[16];
  for (int i = 0; i < 4; ++i) Store32(b + 4 * i, words[i]);
  return file->Write(b, sizeof b) == sizeof b;
}

}  // namespace

bool ImageFormat::IsTag(const char* head, const char* tag) {
  return head != nullptr && std::memcmp(head, tag, 8) == 0;
}

ImageHeader ImageHeader::NewImage() {
  return {{1, 64, 0x101, 0, 4096, 4096, kNoAddress, kNoAddress, kNoAddress}};
}

ImageHeader ImageHeader::ReaderDefaults() {
  return {{0, 0, 0, 0, 4096, 4096, kNoAddress, kNoAddress, kNoAddress}};
}

void FunctionEntry::SetInformation(const std::uint8_t* block, std::size_t size) {
  items.clear();
  std::size_t at = 0;
  while (size - at >= 8) {
    FunctionInfoItem item;
    item.id = Load32(block + at);
    item.length = Load32(block + at + 4);
    at += 8;
    const std::size_t held = std::min<std::size_t>(item.length, size - at);
    item.data.assign(block + at, block + at + held);
    at += held;
    items.push_back(std::move(item));
  }
}

std::vector<std::uint8_t> FunctionEntry::GetInformation() const {
  const std::size_t size = entry.infoSize;
  std::vector<std::uint8_t> out;
  out.reserve(size);
  for (const FunctionInfoItem& item : items) {
    if (out.size() >= size) break;
    Append32(out, item.id);
    Append32(out, item.length);
    out.insert(out.end(), item.data.begin(), item.data.end());
    // Missing bytes of a declared length read as zero; never past the block.
    if (item.data.size() < item.length) {
      const std::size_t room = size > out.size() ? size - out.size() : 0;
      out.resize(out.size() + std::min<std::size_t>(item.length - item.data.size(), room), 0);
    }
  }
  out.resize(size, 0);
  return out;
}

namespace ImageIO {

std::uint32_t LoadU32(const std::uint8_t* bytes) { return Load32(bytes); }
std::uint64_t LoadU64(const std::uint8_t* bytes) {
  return Load32(bytes) | std::uint64_t{Load32(bytes + 4)} << 32;
}
void StoreU32(std::uint8_t* bytes, std::uint32_t value) { Store32(bytes, value); }
void StoreU64(std::uint8_t* bytes, std::uint64_t value) {
  Store32(bytes, static_cast<std::uint32_t>(value));
  Store32(bytes + 4, static_cast<std::uint32_t>(value >> 32));
}

bool ReadU32(BSLFileObject* file, std::uint32_t& value) {
  std::uint8_t b[4];
  if (file->Read(b, 4) != 4) return false;
  value = Load32(b);
  return true;
}

bool WriteU32(BSLFileObject* file, std::uint32_t value) {
  std::uint8_t b[4];
  Store32(b, value);
  return file->Write(b, 4) == 4;
}

bool ReadU64(BSLFileObject* file, std::uint64_t& value) {
  std::uint8_t b[8];
  if (file->Read(b, 8) != 8) return false;
  value = Load32(b) | std::uint64_t{Load32(b + 4)} << 32;
  return true;
}

bool WriteU64(BSLFileObject* file, std::uint64_t value) {
  std::uint8_t b[8];
  Store32(b, static_cast<std::uint32_t>(value));
  Store32(b + 4, static_cast<std::uint32_t>(value >> 32));
  return file->Write(b, 8) == 8;
}

std::uint64_t BytesLeft(BSLFileObject* file) {
  const std::uint64_t length = file->GetLargeLength();
  const std::uint64_t position = file->GetLargePosition();
  return length > position ? length - position : 0;
}

bool ReadCount(BSLFileObject* file, std::uint32_t itemSize, std::uint32_t& count) {
  if (!ReadU32(file, count)) return false;
  return BytesLeft(file) / itemSize >= count;
}

bool ReadNumberList(BSLFileObject* file, ImageNumberList& list) {
  std::uint32_t n;
  if (!ReadCount(file, 4, n)) return false;
  if (n == 0) return true;
  std::vector<std::uint8_t> bytes(std::size_t{n} * 4);
  if (file->Read(bytes.data(), bytes.size()) != bytes.size()) return false;
  const std::uint32_t first = list.GetLength();
  if (!list.SetLength(first + n)) return false;
  for (std::uint32_t i = 0; i < n; ++i) list.SetAt(first + i, Load32(bytes.data() + 4 * i));
  return true;
}

bool WriteNumberList(BSLFileObject* file, const ImageNumberList& list) {
  const std::uint32_t n = list.GetLength();
  // One write of the count and the numbers; most lists are a few numbers long, and they are
  // laid out on the stack.
  constexpr std::uint32_t kOnStack = 63;
  std::uint8_t shortList[4 + 4 * kOnStack];
  std::vector<std::uint8_t> longList;
  std::uint8_t* bytes = shortList;
  if (n > kOnStack) {
    longList.resize(4 + std::size_t{n} * 4);
    bytes = longList.data();
  }
  Store32(bytes, n);
  for (std::uint32_t i = 0; i < n; ++i) Store32(bytes + 4 + std::size_t{i} * 4, list.GetAt(i));
  const std::size_t size = 4 + std::size_t{n} * 4;
  return file->Write(bytes, size) == size;
}

bool ReadNamedLists(BSLFileObject* file, ImageNamedLists& lists) {
  std::uint32_t n;
  // Each entry holds at least a text count and a list count.
  if (!ReadCount(file, 8, n)) return false;
  for (std::uint32_t i = 0; i < n; ++i) {
    EWideString name;
    if (!file->ReadWideString(name)) return false;
    auto* list = new (std::nothrow) ImageNumberList;
    if (list == nullptr) return false;
    if (!ReadNumberList(file, *list)) {
      delete list;
      return false;
    }
    if (lists.InsertElement(name.GetText(), name.GetLength(), list) == nullptr) return false;
  }
  return true;
}

bool WriteNamedLists(BSLFileObject* file, const ImageNamedLists& lists) {
  // A program's constant strings alone are thousands of names, each a text and a short list:
  // they reach the file a block at a time instead of in two writes a name.
  RecordBytes out(file);
  out.U32(lists.GetLength());
  for (const auto* element : lists) {
    if (!out.WideString(element->GetTag())) return false;
    const ImageNumberList* offsets = element->GetValue();
    const std::uint32_t n = offsets != nullptr ? offsets->GetLength() : 0;
    out.U32(n);
    for (std::uint32_t i = 0; i < n; ++i) out.U32(offsets->GetAt(i));
  }
  return out.Flush();
}

bool ReadFunctionInfo(BSLFileObject* file, ImageFunctionTable& table) {
  std::uint32_t n;
  if (!ReadCount(file, 16 + 4, n)) return false;
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t words[4];
    if (!ReadEntry16(file, words)) return false;
    EWideString name;
    if (!file->ReadWideString(name)) return false;
    // The block is read as far as the record holds it, sized by what is there.
    const std::uint64_t left = BytesLeft(file);
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(words[3], left));
    std::vector<std::uint8_t> block(want);
    const std::uint64_t got = want != 0 ? file->Read(block.data(), want) : 0;
    auto* entry = new (std::nothrow) FunctionEntry;
    if (entry == nullptr) return false;
    entry->entry = FUNC_ENTRY{words[0], words[1], words[2], static_cast<std::uint32_t>(got)};
    entry->SetInformation(block.data(), static_cast<std::size_t>(got));
    if (table.InsertElement(name.GetText(), name.GetLength(), entry) == nullptr) return false;
  }
  return true;
}

bool WriteFunctionInfo(BSLFileObject* file, const ImageFunctionTable& table) {
  if (!WriteU32(file, table.GetLength())) return false;
  for (const auto* element : table) {
    const FunctionEntry& entry = *element->GetValue();
    const std::uint32_t words[4] = {entry.entry.flags, entry.entry.address, entry.entry.size,
                                    entry.entry.infoSize};
    if (!WriteEntry16(file, words)) return false;
    if (!file->WriteWideString(element->GetTag())) return false;
    const std::vector<std::uint8_t> block = entry.GetInformation();
    if (!block.empty() && file->Write(block.data(), block.size()) != block.size()) return false;
  }
  return true;
}

bool ReadOldFunctions(BSLFileObject* file, ImageFunctionTable& table) {
  std::uint32_t n;
  if (!ReadCount(file, 8, n)) return false;
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t address;
    EWideString name;
    if (!ReadU32(file, address) || !file->ReadWideString(name)) return false;
    auto* entry = new (std::nothrow) FunctionEntry;
    if (entry == nullptr) return false;
    entry->entry = FUNC_ENTRY{0, address, ImageHeader::kNoAddress, 0};
    if (table.InsertElement(name.GetText(), name.GetLength(), entry) == nullptr) return false;
  }
  return true;
}

bool ReadSymbolInfo(BSLFileObject* file, ImageSymbolTable& table) {
  std::uint32_t n;
  if (!ReadCount(file, 16 + 4, n)) return false;
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint8_t b[16];
    if (file->Read(b, sizeof b) != sizeof b) return false;
    EWideString name;
    if (!file->ReadWideString(name)) return false;
    auto* symbol = new (std::nothrow) NAKED_SYMBOL_INFO;
    if (symbol == nullptr) return false;
    for (int w = 0; w < 2; ++w) {
      symbol->words[w] = Load32(b + 8 * w) | std::uint64_t{Load32(b + 8 * w + 4)} << 32;
    }
    if (table.InsertElement(name.GetText(), name.GetLength(), symbol) == nullptr) return false;
  }
  return true;
}

bool WriteSymbolInfo(BSLFileObject* file, const ImageSymbolTable& table) {
  if (!WriteU32(file, table.GetLength())) return false;
  for (const auto* element : table) {
    const NAKED_SYMBOL_INFO& symbol = *element->GetValue();
    if (!WriteU64(file, symbol.words[0]) || !WriteU64(file, symbol.words[1])) return false;
    if (!file->WriteWideString(element->GetTag())) return false;
  }
  return true;
}

}  // namespace ImageIO

int ReadWithLegacyPointerRetry(void* image, ImageReadFunction read, BSLFileObject* file, bool* legacy) {
  if (legacy != nullptr) *legacy = false;
  const int first = read(image, file, false);
  if (first == 0) return 0;
  // A file that cannot go back to its start cannot be read again: the first failure stands.
  if (file->LargeSeek(0, BSLFileObject::kSeekBegin) != 0) return first;
  if (read(image, file, true) != 0) return first;
  if (legacy != nullptr) *legacy = true;
  return 0;
}
