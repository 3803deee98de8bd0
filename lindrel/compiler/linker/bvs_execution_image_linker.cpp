#include "lindrel/compiler/linker/bvs_execution_image_linker.h"

#include <cstring>
#include <new>
#include <vector>

#include "lindrel/compiler/text/name_text.h"
#include "lindrel/runtime/image/constant_string_index.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/types/bvs_type_info.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSExecutionImageLinker, "BVSExecutionImageLinker", BVSExecutionImage)

namespace {

constexpr char kClassMismatch[] = "クラス情報 '";
constexpr char kClassMismatchTail[] = "' が一致しません。";
constexpr char kBadGlobal[] = "不正な大域変数を発見しました。";
constexpr char kVariableTwice[] = "変数 '";
constexpr char kDefinedTwiceTail[] = "' が異なるモジュールで二重に定義されています。";
constexpr char kSymbol[] = "シンボル '";
constexpr char kSymbolTwiceTail[] = "' が重複しています。";
constexpr char kSymbolNotRelocatableTail[] = "' をリアロケーションできません";
constexpr char kInternalError[] = "内部エラーが発生しました。";
constexpr char kFunctionTwice[] = "関数 '";
constexpr char kBadFunctionAddressTail[] = " : 不正な関数アドレスが指定されています。";
constexpr char kBadFunctionPointer[] = "不正な関数ポインタがあります";
constexpr char kBadVariablePointer[] = "不正な変数ポインタがあります";
constexpr char kBadClassReference[] = "不正なクラス情報参照があります";
constexpr char kBadNameReference[] = "不正な名前参照ポインタがあります";

// Code and data images stay addressable by signed 32-bit offsets.
constexpr std::uint64_t kMaxImageBytes = 0x7FFFFFFF;

// Appends zeros up to a multiple of `multiple`; false when the buffer cannot grow.
bool PadTo(BVSBuffer& bytes, std::uint32_t multiple) {
  static const std::uint8_t kZeros[16] = {};
  const std::uint32_t length = static_cast<std::uint32_t>(bytes.GetLength());
  const std::uint32_t padding = (multiple - length % multiple) % multiple;
  return bytes.AppendBytes(kZeros, static_cast<std::int32_t>(padding)) == 0;
}

std::uint32_t LoadWord(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

void StoreWord(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

BVSExecutionImageLinker::BVSExecutionImageLinker() = default;
BVSExecutionImageLinker::~BVSExecutionImageLinker() = default;

ImageNumberList& BVSExecutionImageLinker::OffsetListOf(BVSExecutionImage& i, OffsetList which) {
  switch (which) {
    case kCodeReferences: return i.codeReferences_;
    case kGlobalNumbers: return i.linkInfo_[0];
    case kDataNumbers: return i.linkInfo_[1];
    case kClassReferences: return i.classRelocations_;
    case kGlobalAddresses: return i.linkEx64_[0];
    case kConstantAddresses: return i.linkEx64_[1];
    case kSharedAddresses: return i.linkEx64_[2];
    case kCodeReferences64: return i.linkEx64_[3];
    case kNativeReferences: return i.importedNativeNumbers_;
    case kNakedReferences:
    default: return i.nakedFunctionNumbers_;
  }
}

ImageNamedLists& BVSExecutionImageLinker::NamedListOf(BVSExecutionImage& i, NamedList which) {
  switch (which) {
    case kNamed32First: return i.namedLinkInfo_[0];
    case kNamed32Second: return i.namedLinkInfo_[1];
    case kGlobalNames: return i.namedLinkEx64_[0];
    case kConstantNames: return i.namedLinkEx64_[1];
    case kSharedNames: return i.namedLinkEx64_[2];
    case kSymbolNames: return i.namedLinkEx64_[3];
    case kFunctionNames: return i.functionReferences_;
    case kConstantStrings:
    default:
      // Handed out to be read or changed in place: in order, and no longer the index's.
      i.SortConstantStrings();
      if (i.constantStringIndex_ != nullptr) i.constantStringIndex_->Clear();
      return i.constantStringReferences_;
  }
}

BVSBuffer& BVSExecutionImageLinker::DataImageOf(BVSExecutionImage& i, DataImage which) {
  switch (which) {
    case kGlobalData: return i.workingGlobalData_;
    case kConstantData: return i.constantData_;
    case kSharedData:
    default: return i.sharedData_;
  }
}

bool BVSExecutionImageLinker::AppendDataTo(BVSExecutionImage& i, DataImage which, const std::uint8_t* bytes,
                                           std::size_t n) {
  if (n > kMaxImageBytes) return false;
  const auto count = static_cast<std::int32_t>(n);
  if (DataImageOf(i, which).AppendBytes(bytes, count) != 0) return false;
  return which != kGlobalData || i.initialGlobalData_.AppendBytes(bytes, count) == 0;
}

std::uint32_t BVSExecutionImageLinker::FindOrAddNativeNameIn(BVSExecutionImage& i, const wchar_t* name) {
  const wchar_t* key = name != nullptr ? name : L"";
  for (std::uint32_t n = 0; n < i.importedNatives_.GetLength(); ++n) {
    if (EWideString::Compare(i.importedNatives_.GetAt(n)->GetText(), key) == 0) return n;
  }
  i.importedNatives_.Add(new EWideString(key));
  return i.importedNatives_.GetLength() - 1;
}

bool BVSExecutionImageLinker::AlignCode(BVSExecutionImage& i) {
  // The code buffer may be longer than the code: padding starts at the code's end.
  if (i.code_.Grow(i.codeLength_, i.code_.GetBase()) != 0 || !PadTo(i.code_, 8)) return false;
  i.codeLength_ = static_cast<std::uint32_t>(i.code_.GetLength());
  return true;
}

std::uint32_t BVSExecutionImageLinker::FindNakedSymbol(const wchar_t* name) {
  const std::uint32_t found = systemCallImports_.Find(name != nullptr ? name : L"");
  return found != BVSMovena2::ImportTable::kNotFound ? found : AddNakedSymbol(name);
}

std::uint32_t BVSExecutionImageLinker::AddNakedSymbol(const wchar_t* name) {
  AppendSymbolName(systemCallImports_, name != nullptr ? name : L"");
  return systemCallImports_.GetCount() - 1;
}


// One call of LinkImage: the bases and maps of the join.
struct BVSExecutionImageLinker::Join {
  BVSExecutionImage& to;
  BVSExecutionImageLinker& from;  // only read, unless taking
  std::string& errorText;
  bool taking = false;  // the named lists of `from` may move into empty ones of `to`
  std::uint32_t codeBase = 0;
  std::uint32_t dataBase[kDataImageCount] = {};
  std::uint32_t formerCount[2] = {};
  std::uint32_t classCount = 0;

  // Whether a whole operand of `width` bytes at receiving offset p lies in the code.
  bool InCode(std::uint64_t p, std::uint32_t width) const { return p + width <= to.codeLength_; }
  std::uint8_t* At(std::uint64_t p) { return to.code_.GetData() + p; }

  const char* Compose(const char* text, const wchar_t* name, const char* tail) {
    errorText = text;
    errorText += NameToUTF8(name);
    errorText += tail;
    return errorText.c_str();
  }

  const char* Run() {
    // 1-3: aligned bases.
    if (!AlignCode(to)) return kInternalError;
    codeBase = to.codeLength_;
    formerCount[0] = to.globalPrototypes_.GetCount();
    formerCount[1] = to.dataTable_.GetCount();
    for (int d = 0; d < kDataImageCount; ++d) {
      BVSBuffer& image = DataImageOf(to, static_cast<DataImage>(d));
      const std::int32_t before = image.GetLength();
      if (!PadTo(image, 16)) return kInternalError;
      if (d == kGlobalData) {
        static const std::uint8_t kZeros[16] = {};
        if (to.initialGlobalData_.AppendBytes(kZeros, image.GetLength() - before) != 0) return kInternalError;
      }
      dataBase[d] = static_cast<std::uint32_t>(image.GetLength());
    }
    if (const char* m = Classes()) return m;
    if (const char* m = MergeGlobals(to.globalPrototypes_, from.globalPrototypes_)) return m;
    if (const char* m = MergeGlobals(to.dataTable_, from.dataTable_)) return m;
    for (int d = 0; d < kDataImageCount; ++d) {
      const BVSBuffer& image = from.GetDataImage(static_cast<DataImage>(d));
      if (!AppendDataTo(to, static_cast<DataImage>(d), image.GetData(), static_cast<std::uint32_t>(image.GetLength()))) {
        return kInternalError;
      }
    }
    if (const char* m = Symbols()) return m;
    if (std::uint64_t{codeBase} + from.codeLength_ > kMaxImageBytes) return kInternalError;
    const std::uint32_t joined = from.codeLength_;
    if (!TakeCode() && to.code_.AppendBytes(from.code_.GetData(), static_cast<std::int32_t>(joined)) != 0) {
      return kInternalError;
    }
    to.codeLength_ += joined;
    if (to.codeLength_ != 0 && to.GetCodeStart() == nullptr) return kInternalError;
    for (int list = 0; list < 4; ++list) {
      for (std::uint32_t i = 0; i < from.startup_[list].GetLength(); ++i) {
        to.startup_[list].Add(from.startup_[list].GetAt(i) + codeBase);
      }
    }
    if (const char* m = Functions()) return m;
    return References();
  }

  const char* Classes() {
    const std::uint32_t names = to.GetClassImports().GetCount();
    classCount = names > to.classes_.GetLength() ? names : to.classes_.GetLength();
    const std::uint32_t shared = from.classes_.GetLength() < to.classes_.GetLength() ? from.classes_.GetLength()
                                                                                       : to.classes_.GetLength();
    for (std::uint32_t i = 0; i < shared; ++i) {
      const BVSClassInfo* mine = to.classes_.GetAt(i);
      const BVSClassInfo* theirs = from.classes_.GetAt(i);
      if (mine == nullptr && theirs == nullptr) continue;
      if (mine == nullptr || theirs == nullptr || !mine->IsSameClass(*theirs)) {
        return Compose(kClassMismatch, theirs != nullptr ? theirs->FullName.GetText() : L"", kClassMismatchTail);
      }
    }
    return nullptr;
  }

  const char* MergeGlobals(BVSGlobal& into, BVSGlobal& source) {
    for (std::uint32_t i = 0; i < source.GetCount(); ++i) {
      const wchar_t* name = source.GetElementName(i);
      BVSObject* type = source.Elements().items[i];
      if (name == nullptr || type == nullptr) return kBadGlobal;
      std::int32_t existing = -1;
      if (into.ResolveElementName(&existing, name) == nullptr && existing >= 0) {
        return Compose(kVariableTwice, name, kDefinedTwiceTail);
      }
      BVSObject* copy = DuplicateTypeObject(type);
      if (copy == nullptr || !into.AddElement(name, copy)) {
        delete copy;
        return kInternalError;
      }
    }
    return nullptr;
  }

  const char* Symbols() {
    ImageSymbolTable& symbols = from.nakedSymbols_;
    for (std::uint32_t i = 0; i < symbols.GetLength(); ++i) {
      const auto* element = symbols.GetAt(i);
      const wchar_t* name = element->GetTag().GetText();
      if (to.nakedSymbols_.FindElement(name) != nullptr) return Compose(kSymbol, name, kSymbolTwiceTail);
      NAKED_SYMBOL_INFO copy = element->GetValue() != nullptr ? *element->GetValue() : NAKED_SYMBOL_INFO{};
      const std::uint32_t tag = static_cast<std::uint32_t>(copy.words[1] >> 56);
      std::uint32_t base;
      switch (tag) {
        case 1: base = codeBase; break;
        case 4: base = dataBase[kGlobalData]; break;
        case 5: base = dataBase[kConstantData]; break;
        case 6: base = dataBase[kSharedData]; break;
        default: return Compose(kSymbol, name, kSymbolNotRelocatableTail);
      }
      copy.words[1] += base;
      to.nakedSymbols_.InsertElement(name, element->GetTag().GetLength(), new NAKED_SYMBOL_INFO(copy));
    }
    return nullptr;
  }

  // Code into an empty image, when its buffer holds the code and nothing more: the storage
  // moves over (a module's code is megabytes) and `from` is left without code. False, with
  // nothing changed, when it must be copied.
  bool TakeCode() {
    if (!taking || codeBase != 0 || from.codeLength_ == 0 ||
        static_cast<std::uint32_t>(from.code_.GetLength()) != from.codeLength_ || !to.code_.TakeStorage(from.code_)) {
      return false;
    }
    from.codeLength_ = 0;
    return true;
  }

  // Functions into an empty table at code base 0, when every entry would join as it is: the
  // entries move over. False, with nothing changed, when the copying join must decide.
  bool TakeFunctions() {
    ImageFunctionTable& functions = from.functions_;
    ImageFunctionTable& into = to.functions_;
    if (!taking || codeBase != 0 || into.GetLength() != 0) return false;
    const std::uint32_t n = functions.GetLength();
    for (std::uint32_t i = 0; i < n; ++i) {
      const auto* element = functions.GetAt(i);
      if (element == nullptr || element->GetValue() == nullptr) return false;
      if (i > 0 && ImageFunctionTable::CompareTags(functions.GetAt(i - 1)->GetTag().GetText(),
                                                   element->GetTag().GetText()) >= 0) {
        return false;
      }
      const FunctionEntry& entry = *element->GetValue();
      const std::uint64_t address = entry.entry.address;
      const bool inside = entry.entry.size == ImageHeader::kNoAddress ? address < to.codeLength_
                                                                      : address + entry.entry.size <= to.codeLength_;
      if (!inside) return false;
    }
    if (!into.SetLength(n)) throw std::bad_alloc();
    for (std::uint32_t i = 0; i < n; ++i) {
      into.SetAt(i, functions.GetAt(i));
      functions.SetAt(i, nullptr);
    }
    functions.SetLength(0);
    return true;
  }

  const char* Functions() {
    if (TakeFunctions()) return nullptr;
    ImageFunctionTable& functions = from.functions_;
    ImageFunctionTable& into = to.functions_;
    for (std::uint32_t i = 0; i < functions.GetLength(); ++i) {
      const auto* element = functions.GetAt(i);
      const wchar_t* name = element->GetTag().GetText();
      // Both tables are sorted: a name after the receiving table's last one is new there and
      // goes at its end, with neither search (a module joins its functions in name order).
      const std::uint32_t count = into.GetLength();
      const auto* last = count != 0 ? into.GetAt(count - 1) : nullptr;
      const bool afterAll =
          count == 0 || (last != nullptr && ImageFunctionTable::CompareTags(last->GetTag().GetText(), name) < 0);
      if (!afterAll) {
        if (const FunctionEntry* existing = into.FindValue(name)) {
          if ((existing->entry.flags & 0x10) != 0) continue;
          return Compose(kFunctionTwice, name, kDefinedTwiceTail);
        }
      }
      if (element->GetValue() == nullptr) continue;
      auto* copy = new FunctionEntry(*element->GetValue());
      const std::uint64_t address = std::uint64_t{copy->entry.address} + codeBase;
      const bool inside = copy->entry.size == ImageHeader::kNoAddress
                              ? address < to.codeLength_
                              : address + copy->entry.size <= to.codeLength_;
      if (!inside) {
        delete copy;
        return Compose("", name, kBadFunctionAddressTail);
      }
      copy->entry.address = static_cast<std::uint32_t>(address);
      if (!afterAll) {
        into.InsertElement(name, element->GetTag().GetLength(), copy);
        continue;
      }
      auto* entry = new ImageFunctionTable::Element(name, element->GetTag().GetLength(), copy);
      if (into.InsertAt(count, entry) == nullptr) delete entry;
    }
    return nullptr;
  }

  // Adds `delta` to the 32-bit word at each relocated offset of one list.
  const char* AddToWords(OffsetList list, std::uint32_t width, std::uint32_t delta, const char* failure) {
    const ImageNumberList& offsets = from.GetOffsetList(list);
    ImageNumberList& into = OffsetListOf(to, list);
    for (std::uint32_t i = 0; i < offsets.GetLength(); ++i) {
      const std::uint64_t p = std::uint64_t{offsets.GetAt(i)} + codeBase;
      if (!InCode(p, width)) return failure;
      StoreWord(At(p), LoadWord(At(p)) + delta);
      into.Add(static_cast<std::uint32_t>(p));
    }
    return nullptr;
  }

  // Replaces the 32-bit number at each relocated offset through `map`.
  const char* MapWords(OffsetList list, const std::vector<std::uint32_t>& map, const char* failure) {
    const ImageNumberList& offsets = from.GetOffsetList(list);
    ImageNumberList& into = OffsetListOf(to, list);
    for (std::uint32_t i = 0; i < offsets.GetLength(); ++i) {
      const std::uint64_t p = std::uint64_t{offsets.GetAt(i)} + codeBase;
      if (!InCode(p, 4)) return failure;
      const std::uint32_t number = LoadWord(At(p));
      if (number >= map.size()) return failure;
      StoreWord(At(p), map[number]);
      into.Add(static_cast<std::uint32_t>(p));
    }
    return nullptr;
  }

  // Appends each relocated offset of every name to the receiving list of that name.
  const char* MergeNamed(NamedList list, std::uint32_t width) {
    if (MergeSortedNames(list, width)) return nullptr;
    const ImageNamedLists& names = from.GetNamedList(list);
    ImageNamedLists& into = NamedListOf(to, list);
    for (std::uint32_t i = 0; i < names.GetLength(); ++i) {
      const auto* element = names.GetAt(i);
      ImageNumberList* target = list == kConstantStrings
                                    ? &FindOrAddConstantStringIn(to, element->GetTag().GetText(),
                                                                  element->GetTag().GetLength(), nullptr)
                                    : into.FindValue(element->GetTag().GetText());
      if (target == nullptr) {
        target = new ImageNumberList;
        into.InsertElement(element->GetTag().GetText(), element->GetTag().GetLength(), target);
      }
      const ImageNumberList* offsets = element->GetValue();
      for (std::uint32_t k = 0; offsets != nullptr && k < offsets->GetLength(); ++k) {
        const std::uint64_t p = std::uint64_t{offsets->GetAt(k)} + codeBase;
        if (!InCode(p, width)) return kBadVariablePointer;
        target->Add(static_cast<std::uint32_t>(p));
      }
    }
    return nullptr;
  }

  // MergeNamed's result in one walk over both tables, which are sorted by tag: searching and
  // inserting name by name moves the rest of the receiving table for every new name, and a
  // program's constant strings number in the thousands. Taken only when the incoming tags
  // ascend strictly and every offset lies in the code, so that the outcome is the one of the
  // name-by-name join (a bad offset must leave the tables as that join leaves them); false
  // when not taken, with nothing changed.
  bool MergeSortedNames(NamedList list, std::uint32_t width) {
    using Element = ImageNamedLists::Element;
    const ImageNamedLists& names = from.GetNamedList(list);
    ImageNamedLists& into = NamedListOf(to, list);
    const bool strings = list == kConstantStrings;
    if (names.GetLength() == 0) return true;
    if (strings) to.SettleConstantStrings();
    if (strings && to.constantStrings_.GetLength() != into.GetLength()) return false;
    for (std::uint32_t i = 0; i < names.GetLength(); ++i) {
      const Element* element = names.GetAt(i);
      if (element == nullptr) return false;
      if (i > 0 && ImageNamedLists::CompareTags(names.GetAt(i - 1)->GetTag().GetText(),
                                                element->GetTag().GetText()) >= 0) {
        return false;
      }
      const ImageNumberList* offsets = element->GetValue();
      for (std::uint32_t k = 0; offsets != nullptr && k < offsets->GetLength(); ++k) {
        if (!InCode(std::uint64_t{offsets->GetAt(k)} + codeBase, width)) return false;
      }
    }
    for (std::uint32_t a = 0; a < into.GetLength(); ++a) {
      if (into.GetAt(a) == nullptr) return false;
    }
    if (taking && into.GetLength() == 0 && codeBase == 0) {
      TakeSortedNames(list);
      return true;
    }

    const std::uint32_t kept = into.GetLength();
    std::vector<Element*> merged;
    std::vector<BVSString*> texts;  // the constant strings, in step with `merged`
    std::vector<ImageNumberList*> targets(names.GetLength());
    std::vector<Element*> made;
    std::vector<BVSString*> madeTexts;
    merged.reserve(std::size_t{kept} + names.GetLength());
    if (strings) texts.reserve(merged.capacity());
    try {
      std::uint32_t a = 0;
      const auto keep = [&] {
        merged.push_back(into.GetAt(a));
        if (strings) texts.push_back(to.constantStrings_.GetAt(a));
        ++a;
      };
      for (std::uint32_t i = 0; i < names.GetLength(); ++i) {
        const EWideString& tag = names.GetAt(i)->GetTag();
        while (a < kept && ImageNamedLists::CompareTags(into.GetAt(a)->GetTag().GetText(), tag.GetText()) < 0) keep();
        if (a < kept && ImageNamedLists::CompareTags(into.GetAt(a)->GetTag().GetText(), tag.GetText()) == 0) {
          Element* existing = into.GetAt(a);
          keep();
          if (existing->GetValue() == nullptr) existing->SetValue(new ImageNumberList);
          targets[i] = existing->GetValue();
          continue;
        }
        made.push_back(nullptr);
        made.back() = new Element(tag.GetText(), tag.GetLength(), nullptr);
        made.back()->SetValue(new ImageNumberList);
        merged.push_back(made.back());
        targets[i] = made.back()->GetValue();
        if (strings) {
          madeTexts.push_back(nullptr);
          madeTexts.back() = new BVSString(tag.GetText());
          texts.push_back(madeTexts.back());
        }
      }
      while (a < kept) keep();
      if (made.empty()) merged.clear();  // the table's order stands as it is
      if (!made.empty() && (!into.SetLength(static_cast<std::uint32_t>(merged.size())) ||
                            (strings && !to.constantStrings_.SetLength(static_cast<std::uint32_t>(texts.size()))))) {
        throw std::bad_alloc();
      }
    } catch (...) {
      // The added places are still empty: shrinking them off destroys nothing.
      into.SetLength(kept);
      if (strings) to.constantStrings_.SetLength(kept);
      for (Element* element : made) delete element;
      for (BVSString* text : madeTexts) delete text;
      throw;
    }
    for (std::uint32_t k = 0; k < merged.size(); ++k) {
      into.SetAt(k, merged[k]);
      if (strings) to.constantStrings_.SetAt(k, texts[k]);
    }  // empty when nothing was added
    for (std::uint32_t i = 0; i < names.GetLength(); ++i) {
      const ImageNumberList* offsets = names.GetAt(i)->GetValue();
      for (std::uint32_t k = 0; offsets != nullptr && k < offsets->GetLength(); ++k) {
        targets[i]->Add(static_cast<std::uint32_t>(std::uint64_t{offsets->GetAt(k)} + codeBase));
      }
    }
    return true;
  }

  // MergeSortedNames into an empty table at code base 0: the incoming entries are the merged
  // table as they stand, so they move over (a module's names number in the thousands, and
  // copying them cost as much again when both copies were freed).
  void TakeSortedNames(NamedList list) {
    using Element = ImageNamedLists::Element;
    ImageNamedLists& names = NamedListOf(from, list);
    ImageNamedLists& into = NamedListOf(to, list);
    const bool strings = list == kConstantStrings;
    const std::uint32_t n = names.GetLength();
    // What may fail comes first, so that a failure leaves both images as they were.
    const bool textsTaken = strings && from.constantStrings_.GetLength() == n;
    std::vector<BVSString*> madeTexts;
    std::vector<ImageNumberList*> madeLists;
    try {
      for (std::uint32_t i = 0; i < n; ++i) {
        Element* element = names.GetAt(i);
        if (element->GetValue() == nullptr) madeLists.push_back(new ImageNumberList);
        if (strings && !textsTaken) madeTexts.push_back(new BVSString(element->GetTag().GetText()));
      }
      if (!into.SetLength(n) || (strings && !to.constantStrings_.SetLength(n))) throw std::bad_alloc();
    } catch (...) {
      into.SetLength(0);
      if (strings) to.constantStrings_.SetLength(0);
      for (ImageNumberList* made : madeLists) delete made;
      for (BVSString* text : madeTexts) delete text;
      throw;
    }
    std::size_t nextList = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      Element* element = names.GetAt(i);
      if (element->GetValue() == nullptr) element->SetValue(madeLists[nextList++]);
      into.SetAt(i, element);
      names.SetAt(i, nullptr);
      if (strings) {
        to.constantStrings_.SetAt(i, textsTaken ? from.constantStrings_.GetAt(i) : madeTexts[i]);
        if (textsTaken) from.constantStrings_.SetAt(i, nullptr);
      }
    }
    // Only empty places are left to drop.
    names.SetLength(0);
    if (textsTaken) from.constantStrings_.SetLength(0);
  }

  const char* References() {
    if (const char* m = AddToWords(kCodeReferences, 4, codeBase, kBadFunctionPointer)) return m;
    if (const char* m = AddToWords(kCodeReferences64, 8, codeBase, kBadFunctionPointer)) return m;
    if (const char* m = AddToWords(kGlobalNumbers, 4, formerCount[0], kBadVariablePointer)) return m;
    if (const char* m = AddToWords(kDataNumbers, 4, formerCount[1], kBadVariablePointer)) return m;
    if (const char* m = AddToWords(kGlobalAddresses, 8, dataBase[kGlobalData], kBadVariablePointer)) return m;
    if (const char* m = AddToWords(kConstantAddresses, 8, dataBase[kConstantData], kBadVariablePointer)) return m;
    if (const char* m = AddToWords(kSharedAddresses, 8, dataBase[kSharedData], kBadVariablePointer)) return m;
    // Classes keep their numbers: the images' class lists match entry by entry.
    std::vector<std::uint32_t> classMap(classCount);
    for (std::uint32_t i = 0; i < classCount; ++i) classMap[i] = i;
    if (const char* m = MapWords(kClassReferences, classMap, kBadClassReference)) return m;
    std::vector<std::uint32_t> nativeMap;
    for (const EWideString* name : from.importedNatives_) {
      nativeMap.push_back(FindOrAddNativeNameIn(to, name != nullptr ? name->GetText() : L""));
    }
    if (const char* m = MapWords(kNativeReferences, nativeMap, kBadNameReference)) return m;
    std::vector<std::uint32_t> nakedMap;
    const BVSMovena2::ImportTable& naked = from.GetSystemCallImports();
    for (std::uint32_t i = 0; i < naked.GetCount(); ++i) {
      const SSystem::SString* name = naked.GetName(i);
      const std::uint32_t found = name != nullptr ? to.systemCallImports_.Find(name->GetText(), name->GetLength())
                                                  : to.systemCallImports_.Find(u"", 0);
      nakedMap.push_back(found != BVSMovena2::ImportTable::kNotFound
                             ? found
                             : to.systemCallImports_.Add(name != nullptr ? name->GetText() : u"",
                                                         name != nullptr ? name->GetLength() : 0));
    }
    if (const char* m = MapWords(kNakedReferences, nakedMap, kBadNameReference)) return m;
    static constexpr struct {
      NamedList list;
      std::uint32_t width;
    } kNamed[] = {{kNamed32First, 4}, {kNamed32Second, 4}, {kGlobalNames, 8},   {kConstantNames, 8},
                  {kSharedNames, 8},  {kFunctionNames, 4}, {kSymbolNames, 8}, {kConstantStrings, 4}};
    for (const auto& named : kNamed) {
      if (const char* m = MergeNamed(named.list, named.width)) return m;
    }
    return nullptr;
  }
};

namespace {

// Whether the table, sorted by tag, holds `key` at `place` and nowhere else: then its search
// would end there too.
bool IsOnlyPlaceOf(const ImageNamedLists& table, std::uint32_t place, const wchar_t* key) {
  const std::uint32_t n = table.GetLength();
  if (place >= n) return false;
  const auto tagAt = [&](std::uint32_t i) {
    const ImageNamedLists::Element* e = table.GetAt(i);
    return e != nullptr ? e->GetTag().GetText() : nullptr;
  };
  const wchar_t* at = tagAt(place);
  if (at == nullptr || ImageNamedLists::CompareTags(at, key) != 0) return false;
  const wchar_t* before = place > 0 ? tagAt(place - 1) : L"";
  const wchar_t* after = place + 1 < n ? tagAt(place + 1) : nullptr;
  if (before == nullptr || (place > 0 && ImageNamedLists::CompareTags(before, key) >= 0)) return false;
  return place + 1 == n || (after != nullptr && ImageNamedLists::CompareTags(after, key) > 0);
}

}  // namespace

ImageNumberList& BVSExecutionImageLinker::FindOrAddConstantStringIn(BVSExecutionImage& image, const wchar_t* text,
                                                                   std::uint32_t length, std::uint32_t* position) {
  // The text is read in place: both callers hand it zero-terminated at `length`.
  const wchar_t* key = text != nullptr ? text : L"";
  if (text == nullptr) length = 0;
  if (ImageNumberList* found = FindOrAppendConstantString(image, key, length, position)) return *found;
  image.SortConstantStrings();
  // One binary search: it ends on the equal text, or where the text belongs. A program has
  // tens of thousands of these names, and two more searches that only repeated this one were
  // most of the cost of a new name.
  ImageNamedLists& table = image.constantStringReferences_;
  std::uint32_t& hint = image.constantStringHints_[(static_cast<std::uint32_t>(key[0]) + length * 5) & 31];
  // The empty text sorts before every other: each block's unnamed name space asks for it.
  const std::uint32_t place = key[0] == 0 ? 0 : IsOnlyPlaceOf(table, hint, key) ? hint : table.FindInsertPosition(key);
  ImageNamedLists::Element* element = place < table.GetLength() ? table.GetAt(place) : nullptr;
  if (element == nullptr || ImageNamedLists::CompareTags(element->GetTag().GetText(), key) != 0) {
    element = new ImageNamedLists::Element(key, length, new ImageNumberList);
    if (table.InsertAt(place, element) == nullptr) {
      delete element;
      throw std::bad_alloc();
    }
    // The texts after the new one moved up by one.
    for (std::uint32_t& other : image.constantStringHints_) other += other >= place ? 1 : 0;
    // An image that defers its text objects owes them all until they are asked for.
    if (!image.deferConstantStrings_ || image.constantStrings_.GetLength() != 0) {
      image.constantStrings_.InsertAt(place, new BVSString(key));
    }
  }
  hint = place;
  if (position != nullptr) *position = place;
  // A joined entry may hold no list yet.
  if (element->GetValue() == nullptr) element->SetValue(new ImageNumberList);
  return *element->GetValue();
}

ImageNumberList* BVSExecutionImageLinker::FindOrAppendConstantString(BVSExecutionImage& image, const wchar_t* key,
                                                                    std::uint32_t length, std::uint32_t* position) {
  // Only an image whose texts live in its table alone may leave the table out of order.
  if (!image.deferConstantStrings_ || image.constantStrings_.GetLength() != 0 || image.constantStringsInsertedInOrder_) {
    return nullptr;
  }
  const ConstantStringIndex::Key wanted = ConstantStringIndex::KeyOf(key, length);
  ImageNamedLists& table = image.constantStringReferences_;
  if (image.constantStringIndex_ == nullptr) image.constantStringIndex_ = new ConstantStringIndex;
  ConstantStringIndex& index = *image.constantStringIndex_;
  if (!wanted.sortable || (index.GetCount() != table.GetLength() && !index.Rebuild(table))) {
    // From here on, as before the index: in order, one text at a time.
    image.SortConstantStrings();
    index.Clear();
    image.constantStringsInsertedInOrder_ = true;
    return nullptr;
  }
  std::uint32_t place = index.Find(table, wanted);
  ImageNamedLists::Element* element = nullptr;
  if (place != ConstantStringIndex::kAbsent) {
    element = table.GetAt(place);
  } else {
    place = table.GetLength();
    element = new ImageNamedLists::Element(key, length, new ImageNumberList);
    if (table.Add(element) == nullptr) {
      delete element;
      throw std::bad_alloc();
    }
    index.Add(wanted, place);
    image.constantStringsUnsorted_ = true;
  }
  // A place among the texts as they stand (the empty text's is 0 in any order); the final
  // one is written when the module ends.
  if (position != nullptr) *position = wanted.length == 0 ? 0 : place;
  if (element->GetValue() == nullptr) element->SetValue(new ImageNumberList);
  return element->GetValue();
}

void BVSExecutionImageLinker::ClearAsNew() {
  ClearImage();
  nakedSymbols_.RemoveAll();
  header_ = ImageHeader::NewImage();
  legacyPointerLayout_ = false;
  errorText_.clear();
}

void BVSExecutionImageLinker::WriteConstantStringPositionsIn(BVSExecutionImage& image) {
  image.SortConstantStrings();
  for (std::uint32_t position = 0; position < image.constantStringReferences_.GetLength(); ++position) {
    const ImageNumberList* offsets = image.constantStringReferences_.GetAt(position)->GetValue();
    for (std::uint32_t k = 0; offsets != nullptr && k < offsets->GetLength(); ++k) {
      const std::uint64_t p = offsets->GetAt(k);
      if (p + 4 <= image.codeLength_) StoreWord(image.code_.GetData() + p, position);
    }
  }
}

const char* BVSExecutionImageLinker::LinkImage(const BVSExecutionImageLinker& incoming) {
  return LinkInto(*this, incoming, errorText_);
}

const char* BVSExecutionImageLinker::LinkInto(BVSExecutionImage& target, const BVSExecutionImageLinker& incoming,
                                              std::string& errorText, std::uint32_t* codeBase) {
  return Link(target, const_cast<BVSExecutionImageLinker&>(incoming), errorText, codeBase, false);
}

const char* BVSExecutionImageLinker::LinkIntoTaking(BVSExecutionImage& target, BVSExecutionImageLinker& incoming,
                                                    std::string& errorText, std::uint32_t* codeBase) {
  return Link(target, incoming, errorText, codeBase, true);
}

const char* BVSExecutionImageLinker::Link(BVSExecutionImage& target, BVSExecutionImageLinker& incoming,
                                          std::string& errorText, std::uint32_t* codeBase, bool taking) {
  if (&incoming == &target) return kInternalError;
  try {
    Join join{target, incoming, errorText};
    join.taking = taking;
    const char* result = join.Run();
    if (codeBase != nullptr) *codeBase = join.codeBase;
    return result;
  } catch (const std::bad_alloc&) {
    return kInternalError;
  }
}
