#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/image/image_objects.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "base/bsl_file_object.h"
#include "lindrel/runtime/context/context_segment_table.h"
#include "lindrel/runtime/files/bmc_file.h"
#include "lindrel/runtime/files/unlocked_memory_file.h"
#include "lindrel/runtime/image/class_records.h"
#include "lindrel/runtime/image/constant_string_index.h"
#include "lindrel/runtime/image/heap_dummy.h"
#include "lindrel/runtime/strings/bvs_string.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSExecutionImage, "BVSExecutionImage", BVSMovena2::StandardVM)

const char BVSExecutionImage::kFunctionExists[] = "既に定義されている関数を追加しようとしました。";

namespace {

std::u16string ToUTF16(const wchar_t* name) {
  std::u16string units;
  for (const wchar_t* p = name; p != nullptr && *p != 0; ++p) {
    const auto c = static_cast<std::uint32_t>(*p);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
  return units;
}

// Appends what is left of the open record to a buffer; false when the buffer cannot hold it.
bool ReadBody(BSLFileObject* file, BVSBuffer& out, std::uint32_t* delivered) {
  std::uint8_t chunk[65536];
  std::uint32_t total = 0;
  for (;;) {
    const std::uint64_t n = file->Read(chunk, sizeof chunk);
    if (n == 0) break;
    if (out.AppendBytes(chunk, static_cast<std::int32_t>(n)) != 0) return false;
    total += static_cast<std::uint32_t>(n);
  }
  if (delivered != nullptr) *delivered = total;
  return true;
}

bool WriteBytes(BSLFileObject* file, const std::uint8_t* data, std::size_t n) {
  return n == 0 || file->Write(data, n) == n;
}

// A u32 count of texts, each at least its 4-byte count, checked against the record.
bool ReadNames(BSLFileObject* file, EObjArray<EWideString>* texts, BVSMovena2::ImportTable* list) {
  std::uint32_t n;
  if (!ImageIO::ReadCount(file, 4, n)) return false;
  for (std::uint32_t i = 0; i < n; ++i) {
    auto* text = new (std::nothrow) EWideString;
    if (text == nullptr) return false;
    if (!file->ReadWideString(*text)) {
      delete text;
      return false;
    }
    if (list != nullptr) {
      AppendSymbolName(*list, text->GetText());
      delete text;
    } else if (texts->Add(text) == nullptr) {
      delete text;
      return false;
    }
  }
  return true;
}

}  // namespace

void AppendSymbolName(BVSMovena2::ImportTable& list, const wchar_t* name) {
  const std::u16string units = ToUTF16(name);
  list.Add(units.data(), static_cast<std::uint32_t>(units.size()));
}

BVSExecutionImage::BVSExecutionImage() {
  heapDummies_[0] = new BVSHeapDummy(&heaps_[0]);
  heapDummies_[1] = new BVSHeapDummy(&heaps_[1]);
}

namespace {
std::atomic<BVSExecutionImage::ReleaseHook> g_releaseHook{nullptr};
}  // namespace

void BVSExecutionImage::InstallReleaseHook(ReleaseHook hook) { g_releaseHook.store(hook); }

BVSExecutionImage::~BVSExecutionImage() {
  if (const ReleaseHook hook = g_releaseHook.load()) hook(this);
  ClearImage();
  delete constantStringIndex_;
  delete heapDummies_[1];
  delete heapDummies_[0];
  ContextSegmentTable::Forget(this);
}

void BVSExecutionImage::ClearImage() {
  // A scratch image is emptied before each of its uses: a small code storage stays (zeroed,
  // as new storage is), so that the next code does not grow it again from nothing.
  constexpr std::int32_t kKeptCodeCapacity = 4096;
  if (code_.GetNativePointerImage() == nullptr && code_.GetCapacity() <= kKeptCodeCapacity) {
    code_.EmptyKeepingStorage();
  } else {
    code_.Free();
  }
  codeLength_ = 0;
  header_.words[0] = 1;
  header_.words[1] = 64;
  header_.words[2] = 0x101;
  workingGlobals_.DeleteContents();
  workingShared_.DeleteContents();
  constantStrings_.RemoveAll();
  workingGlobalData_.Free();
  initialGlobalData_.Free();
  constantData_.Free();
  sharedData_.Free();
  globalPrototypes_.DeleteContents();
  dataTable_.DeleteContents();
  for (ImageNumberList& list : startup_) list.RemoveAll();
  functions_.RemoveAll();
  classes_.RemoveAll();
  replacedClasses_.RemoveAll();
  ++classChanges_;
  classImports_.Clear();
  systemCallImports_.Clear();
  importedNatives_.RemoveAll();
  importedNativeNumbers_.RemoveAll();
  nakedFunctionNumbers_.RemoveAll();
  codeReferences_.RemoveAll();
  classRelocations_.RemoveAll();
  for (ImageNumberList& list : linkInfo_) list.RemoveAll();
  for (ImageNumberList& list : linkEx64_) list.RemoveAll();
  for (ImageNamedLists& lists : namedLinkInfo_) lists.RemoveAll();
  for (ImageNamedLists& lists : namedLinkEx64_) lists.RemoveAll();
  functionReferences_.RemoveAll();
  constantStringReferences_.RemoveAll();
  constantStringsUnsorted_ = false;
  constantStringsInsertedInOrder_ = false;
  if (constantStringIndex_ != nullptr) constantStringIndex_->Clear();
  ReleasePrivateContext();
}

void BVSExecutionImage::MakeDeferredConstantStrings() const {
  SortConstantStrings();
  for (std::uint32_t i = 0; i < constantStringReferences_.GetLength(); ++i) {
    constantStrings_.Add(new BVSString(constantStringReferences_.GetAt(i)->GetTag().GetText()));
  }
}

namespace {

// A text's first three units, 21 bits each, in the order's order (a unit past the end is 0,
// below every unit); false when a unit does not fit.
bool LeadingUnits(const wchar_t* text, std::uint64_t* key) {
  std::uint64_t packed = 0;
  bool ended = false;
  for (int i = 0; i < 3; ++i) {
    const auto unit = ended ? 0u : static_cast<std::uint32_t>(text[i]);
    if (unit > 0x1FFFFFu) return false;
    ended = unit == 0;
    packed = packed << 21 | unit;
  }
  *key = packed;
  return true;
}

}  // namespace

void BVSExecutionImage::SortAddedConstantStrings() const {
  // Only texts the index took are out of place, and they are sortable and each there once.
  // Each is sorted beside its leading units: most comparisons end there, without reading the
  // text at all.
  auto& table = const_cast<ImageNamedLists&>(constantStringReferences_);
  using Element = ImageNamedLists::Element;
  struct Entry {
    std::uint64_t leading;
    const wchar_t* text;
    Element* element;
  };
  std::vector<Entry> entries;
  entries.reserve(table.GetLength());
  bool packed = true;
  for (Element* element : table) {
    const wchar_t* text = element != nullptr ? element->GetTag().GetText() : nullptr;
    std::uint64_t leading = 0;
    packed = packed && text != nullptr && LeadingUnits(text, &leading);
    entries.push_back({leading, text, element});
  }
  if (packed) {
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      if (a.leading != b.leading) return a.leading < b.leading;
      // Equal to the third unit: the rest decides, unless both ended before it.
      return (a.leading & 0x1FFFFFu) != 0 && ImageNamedLists::CompareTags(a.text + 3, b.text + 3) < 0;
    });
  } else {
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      if (a.text == nullptr || b.text == nullptr) return a.text == nullptr && b.text != nullptr;
      return ImageNamedLists::CompareTags(a.text, b.text) < 0;
    });
  }
  for (std::uint32_t i = 0; i < entries.size(); ++i) table.SetAt(i, entries[i].element);
  constantStringsUnsorted_ = false;
  // The places the index holds are those before the sort.
  if (constantStringIndex_ != nullptr) constantStringIndex_->Clear();
}

std::uint32_t BVSExecutionImage::FindSymbol(const wchar_t* name) {
  // Compared as UTF-16, the form the table stores, so names above U+FFFF are found again.
  // Names are short: they are converted on the stack, and only a long one makes a string.
  constexpr std::size_t kShortName = 128;
  char16_t shortUnits[kShortName * 2];
  std::size_t count = 0;
  const wchar_t* p = name;
  for (; p != nullptr && *p != 0 && count < kShortName; ++p) {
    const auto c = static_cast<std::uint32_t>(*p);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      shortUnits[count++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      shortUnits[count++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      shortUnits[count++] = static_cast<char16_t>(c);
    }
  }
  if (p == nullptr || *p == 0) return classImports_.Find(shortUnits, static_cast<std::uint32_t>(count));
  const std::u16string units = ToUTF16(name);
  return classImports_.Find(units.data(), static_cast<std::uint32_t>(units.size()));
}

void BVSExecutionImage::RegisterSymbol(const wchar_t* name) {
  if (FindSymbol(name) == BVSMovena2::ImportTable::kNotFound) AppendSymbolName(classImports_, name);
}

BVSClassInfo* BVSExecutionImage::FindClassInfo(const wchar_t* fullName) {
  const std::uint32_t index = FindSymbol(fullName != nullptr ? fullName : L"");
  return index < classes_.GetLength() ? classes_.GetAt(index) : nullptr;
}

std::uint32_t BVSExecutionImage::AddClassInfo(BVSClassInfo* info) {
  std::uint32_t index = FindSymbol(info->FullName.GetText());
  if (index == BVSMovena2::ImportTable::kNotFound) {
    // The class goes to its new symbol's index, so the two tables stay aligned.
    AppendSymbolName(classImports_, info->FullName.GetText());
    index = classImports_.GetCount() - 1;
  }
  while (classes_.GetLength() <= index) classes_.Add(nullptr);
  BVSClassInfo* old = classes_.GetAt(index);
  classes_.SetAt(index, info);
  ++classChanges_;
  // Type records, members and other classes may still point at the class replaced: it stays
  // until the image is cleared.
  if (old != nullptr && old != info) replacedClasses_.Add(old);
  return index;
}

const char* BVSExecutionImage::AddFunction(const wchar_t* name, std::uint32_t address,
                                           std::uint32_t flags) {
  // One search: it ends on the equal name, or where the new one goes.
  const wchar_t* key = name != nullptr ? name : L"";
  const std::uint32_t place = functions_.FindInsertPosition(key);
  if (place < functions_.GetLength() &&
      ImageFunctionTable::CompareTags(functions_.GetAt(place)->GetTag().GetText(), key) == 0) {
    return kFunctionExists;
  }
  std::uint32_t length = 0;
  while (key[length] != 0) ++length;
  auto* entry = new FunctionEntry;
  entry->entry = FUNC_ENTRY{flags, address, ImageHeader::kNoAddress, 0};
  auto* element = new ImageFunctionTable::Element(key, length, entry);
  if (functions_.InsertAt(place, element) == nullptr) delete element;
  return nullptr;
}

// ---- reading

struct BVSExecutionImage::Reader {
  BVSExecutionImage& image;
  BMCFile& file;
  // Set by the first value of "global  " or "data    ": the form it was read in. The writer
  // stores every value in the form of the final header, so a later "header  " record that
  // switches the form would make an image the writer cannot give back: it is refused.
  bool valuesRead = false;
  bool values64 = false;

  bool Record(const char* tag) {
    using namespace ImageFormat;
    BSLFileObject* f = &file;
    if (IsTag(tag, kHeader)) {
      // The record's bytes go over the header's: a short one (even one that ends inside a
      // word) leaves the bytes behind it as they were.
      std::uint8_t bytes[36];
      for (int w = 0; w < 9; ++w) ImageIO::StoreU32(bytes + 4 * w, image.header_.words[w]);
      f->Read(bytes, sizeof bytes);
      for (int w = 0; w < 9; ++w) image.header_.words[w] = ImageIO::LoadU32(bytes + 4 * w);
      return !valuesRead || image.header_.Uses64BitValues() == values64;
    }
    if (IsTag(tag, kImage)) return ReadBody(f, image.code_, &image.codeLength_);
    if (IsTag(tag, kGlobalImage)) {
      const std::int32_t before = image.initialGlobalData_.GetLength();
      if (!ReadBody(f, image.initialGlobalData_, nullptr)) return false;
      return image.workingGlobalData_.AppendBytes(image.initialGlobalData_.GetData() + before,
                                                  image.initialGlobalData_.GetLength() - before) == 0;
    }
    if (IsTag(tag, kConstImage)) return ReadBody(f, image.constantData_, nullptr);
    if (IsTag(tag, kShareImage)) return ReadBody(f, image.sharedData_, nullptr);
    if (IsTag(tag, kClassInfo)) return ClassRecords::Read(image, f);
    if (IsTag(tag, kGlobal)) return GlobalValues();
    if (IsTag(tag, kData)) return DataEntries();
    if (IsTag(tag, kFunction)) {
      return ImageIO::ReadNumberList(f, image.startup_[kObjectPrologue]) &&
             ImageIO::ReadNumberList(f, image.startup_[kObjectEpilogue]) &&
             ImageIO::ReadOldFunctions(f, image.functions_);
    }
    if (IsTag(tag, kInitNaked)) {
      return ImageIO::ReadNumberList(f, image.startup_[kNakedPrologue]) &&
             ImageIO::ReadNumberList(f, image.startup_[kNakedEpilogue]);
    }
    if (IsTag(tag, kFuncInfo)) return ImageIO::ReadFunctionInfo(f, image.functions_);
    if (IsTag(tag, kSymbolInfo)) return ImageIO::ReadSymbolInfo(f, image.nakedSymbols_);
    if (IsTag(tag, kConstString)) return ConstantStrings();
    if (IsTag(tag, kLinkInfo)) {
      return ImageIO::ReadNumberList(f, image.linkInfo_[0]) &&
             ImageIO::ReadNumberList(f, image.linkInfo_[1]) &&
             ImageIO::ReadNamedLists(f, image.namedLinkInfo_[0]) &&
             ImageIO::ReadNamedLists(f, image.namedLinkInfo_[1]);
    }
    if (IsTag(tag, kLinkEx64)) return LinkEx64();
    if (IsTag(tag, kRefFunc)) return ImageIO::ReadNamedLists(f, image.functionReferences_);
    if (IsTag(tag, kRefCode)) return ImageIO::ReadNumberList(f, image.codeReferences_);
    if (IsTag(tag, kRefClass)) return ImageIO::ReadNumberList(f, image.classRelocations_);
    if (IsTag(tag, kImportNative)) return Imports();
    return true;  // any other tag is skipped
  }

  // Records whose entries are script values: only an empty one can be held yet.
  // One named value into the table; the value is deleted when it cannot be added.
  int ReadValue(BVSObject** value) {
    if (!valuesRead) {
      valuesRead = true;
      values64 = image.header_.Uses64BitValues();
    }
    return BVSExecutionImage::ReadImageObject(&image, &file, value);
  }

  bool NamedValue(BVSGlobal& table) {
    EWideString name;
    BVSObject* value = nullptr;
    if (!file.ReadWideString(name) || ReadValue(&value) != 0) return false;
    if (table.AddElement(name.GetText(), value)) return true;
    delete value;
    return false;
  }

  bool GlobalValues() {
    std::uint32_t n;
    // Each entry takes at least a name length and a kind word.
    if (!ImageIO::ReadCount(&file, 8, n)) return false;
    for (std::uint32_t i = 0; i < n; ++i) {
      if (!NamedValue(image.globalPrototypes_)) return false;
    }
    return true;
  }

  bool DataEntries() {
    std::uint32_t n;
    if (!ImageIO::ReadCount(&file, 8, n)) return false;
    for (std::uint32_t i = 0; i < n; ++i) {
      EWideString name;
      std::uint32_t k;
      if (!file.ReadWideString(name) || !ImageIO::ReadU32(&file, k)) return false;
      if ((k & 0x80000000u) != 0) {
        BVSObject* value = nullptr;
        if (ReadValue(&value) != 0) return false;
        if (!image.dataTable_.AddElement(name.GetText(), value)) {
          delete value;
          return false;
        }
        continue;
      }
      // A group of members: at least a name length and a kind word each.
      if (k > file.GetLength() - file.GetPosition() || k > (file.GetLength() - file.GetPosition()) / 8) {
        return false;
      }
      auto* group = new BVSGlobal();
      bool ok = true;
      for (std::uint32_t m = 0; m < k && ok; ++m) ok = NamedValue(*group);
      if (!ok || !image.dataTable_.AddElement(name.GetText(), group)) {
        delete group;
        return false;
      }
    }
    return true;
  }

  bool ConstantStrings() {
    // The texts in file order, then the lists in name order.
    std::uint32_t n;
    if (!ImageIO::ReadCount(&file, 8, n)) return false;
    for (std::uint32_t i = 0; i < n; ++i) {
      EWideString text;
      if (!file.ReadWideString(text)) return false;
      image.constantStrings_.Add(new BVSString(text.GetText()));
      auto* list = new ImageNumberList;
      if (!ImageIO::ReadNumberList(&file, *list)) {
        delete list;
        return false;
      }
      image.constantStringReferences_.InsertElement(text.GetText(), text.GetLength(), list);
    }
    return true;
  }

  bool LinkEx64() {
    std::uint32_t flags = 0;
    ImageIO::ReadU32(&file, flags);  // a short record leaves 0
    const int lists = (flags & ImageFormat::kLinkEx64FourthList) != 0 ? 4 : 3;
    const int named = (flags & ImageFormat::kLinkEx64FourthNamedList) != 0 ? 4 : 3;
    for (int i = 0; i < lists; ++i) {
      if (!ImageIO::ReadNumberList(&file, image.linkEx64_[i])) return false;
    }
    for (int i = 0; i < named; ++i) {
      if (!ImageIO::ReadNamedLists(&file, image.namedLinkEx64_[i])) return false;
    }
    return true;
  }

  bool Imports() {
    while (file.DescendRecord(nullptr) == 0) {
      const char* tag = file.GetCurrentRecord()->tag;
      bool ok = true;
      if (ImageFormat::IsTag(tag, ImageFormat::kNativeFunctions)) {
        ok = ReadNames(&file, &image.importedNatives_, nullptr) &&
             ImageIO::ReadNumberList(&file, image.importedNativeNumbers_);
      } else if (ImageFormat::IsTag(tag, ImageFormat::kNakedFunctions)) {
        ok = ReadNames(&file, nullptr, &image.systemCallImports_) &&
             ImageIO::ReadNumberList(&file, image.nakedFunctionNumbers_);
      }
      file.AscendRecord();
      if (!ok) return false;
    }
    return true;
  }
};

int BVSExecutionImage::ReadExecution(BSLFileObject* source) {
  ClearImage();
  BMCFile file;
  if (source == nullptr || file.Open(source, nullptr) != 0) return 1;
  header_ = ImageHeader::ReaderDefaults();
  Reader reader{*this, file};
  // A head that cannot be read in full ends the records.
  while (file.DescendRecord(nullptr) == 0) {
    char tag[8];
    std::memcpy(tag, file.GetCurrentRecord()->tag, 8);
    if (!reader.Record(tag)) return 1;
    file.AscendRecord();
  }
  return 0;
}

// ---- writing

struct BVSExecutionImage::Writer {
  const BVSExecutionImage& image;
  BMCFile& file;
  // The file under the records: the large blocks go into it in place, and the class records
  // straight, since it takes no lock.
  UnlockedMemoryFile& built;

  bool Record(const char* tag, bool (Writer::*body)()) {
    if (file.DescendRecord(tag) != 0) return false;
    const bool ok = (this->*body)();
    return file.AscendRecord() == 0 && ok;
  }

  bool Header() {
    std::uint8_t bytes[36];
    for (int w = 0; w < 9; ++w) ImageIO::StoreU32(bytes + 4 * w, image.header_.words[w]);
    return WriteBytes(&file, bytes, sizeof bytes);
  }
  // The image lives until the built file has been handed over: its blocks are not copied.
  bool InPlace(const std::uint8_t* data, std::uint64_t n) { return n == 0 || built.WriteInPlace(data, n) == n; }
  bool Buffer(const BVSBuffer& buffer) {
    return InPlace(buffer.GetData(), static_cast<std::uint64_t>(buffer.GetLength()));
  }
  bool Code() { return InPlace(image.code_.GetData(), image.codeLength_); }
  bool Globals() { return Buffer(image.workingGlobalData_); }
  bool Constants() { return Buffer(image.constantData_); }
  bool Shared() { return Buffer(image.sharedData_); }
  bool Empty() { return ImageIO::WriteU32(&file, 0); }
  bool NamedValue(const wchar_t* name, BVSObject* value) {
    return file.WriteWideString(EWideString(name != nullptr ? name : L"")) &&
           WriteValue(value);
  }
  // In the form the header selects.
  bool WriteValue(BVSObject* value) {
    return (image.GetHeader().Uses64BitValues() ? ImageObjects::Write64(&file, value)
                                                : ImageObjects::Write32(&file, value)) == 0;
  }
  bool GlobalValues() {
    // Read only; the tables hand out their elements through non-const access.
    auto& table = const_cast<BVSGlobal&>(image.globalPrototypes_);
    if (!ImageIO::WriteU32(&file, table.GetCount())) return false;
    for (std::uint32_t i = 0; i < table.GetCount(); ++i) {
      if (!NamedValue(table.GetElementName(i), table.Elements().items[i])) return false;
    }
    return true;
  }
  bool DataEntries() {
    auto& table = const_cast<BVSGlobal&>(image.dataTable_);
    if (!ImageIO::WriteU32(&file, table.GetCount())) return false;
    for (std::uint32_t i = 0; i < table.GetCount(); ++i) {
      BVSObject* entry = table.Elements().items[i];
      if (!file.WriteWideString(EWideString(table.GetElementName(i) != nullptr ? table.GetElementName(i) : L""))) {
        return false;
      }
      auto* group = entry != nullptr ? BSLCast<BVSGlobal>(entry) : nullptr;
      if (group == nullptr) {
        if (!ImageIO::WriteU32(&file, 0x80000000u) || !WriteValue(entry)) {
          return false;
        }
        continue;
      }
      if (!ImageIO::WriteU32(&file, group->GetCount())) return false;
      for (std::uint32_t m = 0; m < group->GetCount(); ++m) {
        if (!NamedValue(group->GetElementName(m), group->Elements().items[m])) return false;
      }
    }
    return true;
  }
  bool Classes() { return ClassRecords::Write(image, &built); }
  bool Functions() {
    return ImageIO::WriteNumberList(&file, image.startup_[kObjectPrologue]) &&
           ImageIO::WriteNumberList(&file, image.startup_[kObjectEpilogue]) && Empty();
  }
  bool NakedStartup() {
    return ImageIO::WriteNumberList(&file, image.startup_[kNakedPrologue]) &&
           ImageIO::WriteNumberList(&file, image.startup_[kNakedEpilogue]);
  }
  bool FunctionInfo() { return ImageIO::WriteFunctionInfo(&file, image.functions_); }
  bool Symbols() { return ImageIO::WriteSymbolInfo(&file, image.nakedSymbols_); }
  bool ConstantStrings() {
    image.SortConstantStrings();
    return ImageIO::WriteNamedLists(&file, image.constantStringReferences_);
  }
  bool LinkInfo() {
    return ImageIO::WriteNumberList(&file, image.linkInfo_[0]) &&
           ImageIO::WriteNumberList(&file, image.linkInfo_[1]) &&
           ImageIO::WriteNamedLists(&file, image.namedLinkInfo_[0]) &&
           ImageIO::WriteNamedLists(&file, image.namedLinkInfo_[1]);
  }
  bool LinkEx64() {
    if (!ImageIO::WriteU32(&file, ImageFormat::kLinkEx64Flags)) return false;
    for (const ImageNumberList& list : image.linkEx64_) {
      if (!ImageIO::WriteNumberList(&file, list)) return false;
    }
    for (const ImageNamedLists& lists : image.namedLinkEx64_) {
      if (!ImageIO::WriteNamedLists(&file, lists)) return false;
    }
    return true;
  }
  bool FunctionReferences() { return ImageIO::WriteNamedLists(&file, image.functionReferences_); }
  bool CodeReferences() { return ImageIO::WriteNumberList(&file, image.codeReferences_); }
  bool ClassRelocations() { return ImageIO::WriteNumberList(&file, image.classRelocations_); }
  bool NativeFunctions() {
    if (!ImageIO::WriteU32(&file, image.importedNatives_.GetLength())) return false;
    for (const EWideString* name : image.importedNatives_) {
      if (!file.WriteWideString(*name)) return false;
    }
    return ImageIO::WriteNumberList(&file, image.importedNativeNumbers_);
  }
  bool NakedFunctions() {
    const BVSMovena2::ImportTable& names = image.systemCallImports_;
    if (!ImageIO::WriteU32(&file, names.GetCount())) return false;
    for (std::uint32_t i = 0; i < names.GetCount(); ++i) {
      const SSystem::SString* name = names.GetName(i);
      const std::uint32_t n = name != nullptr ? name->GetLength() : 0;
      if (!ImageIO::WriteU32(&file, n)) return false;
      std::vector<std::uint8_t> bytes(std::size_t{n} * 2);
      for (std::uint32_t u = 0; u < n; ++u) {
        bytes[2 * u] = static_cast<std::uint8_t>(name->GetText()[u]);
        bytes[2 * u + 1] = static_cast<std::uint8_t>(name->GetText()[u] >> 8);
      }
      if (!WriteBytes(&file, bytes.data(), bytes.size())) return false;
    }
    return ImageIO::WriteNumberList(&file, image.nakedFunctionNumbers_);
  }
  bool Imports() {
    return Record(ImageFormat::kNativeFunctions, &Writer::NativeFunctions) &&
           Record(ImageFormat::kNakedFunctions, &Writer::NakedFunctions);
  }

  bool All() {
    using namespace ImageFormat;
    using W = Writer;
    return Record(kHeader, &W::Header) && Record(kImage, &W::Code) &&
           (image.workingGlobalData_.GetLength() == 0 || Record(kGlobalImage, &W::Globals)) &&
           (image.constantData_.GetLength() == 0 || Record(kConstImage, &W::Constants)) &&
           (image.sharedData_.GetLength() == 0 || Record(kShareImage, &W::Shared)) &&
           Record(kClassInfo, &W::Classes) && Record(kFunction, &W::Functions) &&
           Record(kInitNaked, &W::NakedStartup) && Record(kFuncInfo, &W::FunctionInfo) &&
           Record(kSymbolInfo, &W::Symbols) && Record(kGlobal, &W::GlobalValues) &&
           Record(kData, &W::DataEntries) && Record(kConstString, &W::ConstantStrings) &&
           Record(kLinkInfo, &W::LinkInfo) && Record(kLinkEx64, &W::LinkEx64) &&
           Record(kRefFunc, &W::FunctionReferences) && Record(kRefCode, &W::CodeReferences) &&
           Record(kRefClass, &W::ClassRelocations) && Record(kImportNative, &W::Imports);
  }
};

int BVSExecutionImage::WriteExecution(BSLFileObject* target) {
  BMC_FILE_HEADER header;
  BMCFile::MakeFileHeader(header, BMCFile::kScriptFileID, ImageFormat::kDescription);
  if (target == nullptr || (target->GetOpenFlags() & 1u) == 0) return 1;
  // The records are built in memory without the target's lock on every small write, then
  // written in one pass with the code and data blocks from where they lie (the record
  // lengths are relative, so the bytes are the same).
  UnlockedMemoryFile built;
  BMCFile file;
  if (file.Open(&built, &header) != 0) return 1;
  Writer writer{*this, file, built};
  const bool ok = writer.All();
  // On failure the records written so far are closed, so the file holds a valid tree.
  const bool closed = file.Close() == 0;
  const bool written = built.WriteTo(target);
  return ok && closed && written ? 0 : 1;
}

namespace {

int ReadImage(void* image, BSLFileObject* file, bool legacyPointerLayout) {
  auto* target = static_cast<BVSExecutionImage*>(image);
  target->SetLegacyPointerLayout(legacyPointerLayout);
  return target->ReadExecution(file);
}

}  // namespace

int LoadExecutionImage(BVSExecutionImage& image, BSLFileObject* file) {
  bool legacy = false;
  const int result = ReadWithLegacyPointerRetry(&image, ReadImage, file, &legacy);
  image.SetLegacyPointerLayout(legacy);
  return result;
}
