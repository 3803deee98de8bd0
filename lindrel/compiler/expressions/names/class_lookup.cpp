// Classes by name and by type object, and the names visible from the open nests.
#include <atomic>
#include <cwchar>
#include <set>
#include <string>

#include "lindrel/compiler/declarations/declaration_codes.h"
#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "lindrel/compiler/expressions/names/prefix_set.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"

namespace {

constexpr std::int32_t kTemplateNest = 54;

// Appends a name not yet in the list; `held` holds the list's names (the deep nests of a
// namespace each carry every enclosing qualifier, so the list is walked often and long).
void AddUnique(EObjArray<EWideString>& list, PrefixSet& held, const EWideString& name) {
  if (name.GetLength() == 0 || !held.TakeNew(name)) return;
  list.Add(new EWideString(name));
}

// Depth first over public and protected parents; `seen` keeps a class (re-opened classes and
// merged images can form cycles) from being walked twice.
void CollectAncestors(BVSClassInfo* info, EObjArray<EWideString>& names, std::set<const BVSClassInfo*>& seen) {
  for (std::uint32_t i = 0; i < info->ParentClasses.GetLength(); ++i) {
    const BVSClassInfo::ParentClass* parent = info->ParentClasses.GetAt(i);
    if (parent == nullptr || parent->Class == nullptr || parent->Access > 0x100) continue;
    if (parent->Class->FullName == info->FullName) continue;
    names.Add(new EWideString(parent->Class->Name.GetLength() != 0 ? parent->Class->Name : parent->Class->FullName));
    if (!seen.insert(parent->Class).second) continue;
    CollectAncestors(parent->Class, names, seen);
  }
}

}  // namespace

std::vector<const EWideString*> BVSCompiler::VisiblePrefixes(bool* lookupsBegun) {
  const bool keep = ClassLookupState();
  if (lookupsBegun != nullptr) *lookupsBegun = keep;
  if (keep) {
    ClassLookups.Begin(ClassLookups.Scratch());
    if (const std::vector<const EWideString*>* kept = ClassLookups.FindPrefixes()) return *kept;
  }
  std::vector<const EWideString*> list;
  PrefixSet held;
  const auto add = [&](const EWideString& name) {
    if (name.GetLength() != 0 && held.TakeNew(name)) list.push_back(&name);
  };
  for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
    const EControlNest* nest = ControlNests.GetAt(i);
    if (nest == nullptr) continue;
    add(nest->ScopeName);
    add(nest->ClassName);
    for (std::uint32_t k = 0; k < nest->UsingNamespaces.GetLength(); ++k) add(*nest->UsingNamespaces.GetAt(k));
    if (nest->Kind == kTemplateNest) break;
  }
  for (std::uint32_t k = 0; k < UsingNamespaces.GetLength(); ++k) add(*UsingNamespaces.GetAt(k));
  if (keep) ClassLookups.KeepPrefixes(list);
  return list;
}

void BVSCompiler::CollectVisibleNamespaces(EObjArray<EWideString>& prefixes) {
  if (prefixes.GetLength() == 0) {
    for (const EWideString* prefix : VisiblePrefixes()) prefixes.Add(new EWideString(*prefix));
    return;
  }
  PrefixSet held;
  for (const EWideString* name : prefixes) {
    if (name != nullptr && name->GetLength() != 0) held.TakeNew(*name);
  }
  for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
    const EControlNest* nest = ControlNests.GetAt(i);
    if (nest == nullptr) continue;
    AddUnique(prefixes, held, nest->ScopeName);
    AddUnique(prefixes, held, nest->ClassName);
    for (std::uint32_t k = 0; k < nest->UsingNamespaces.GetLength(); ++k) {
      AddUnique(prefixes, held, *nest->UsingNamespaces.GetAt(k));
    }
    if (nest->Kind == kTemplateNest) break;
  }
  for (std::uint32_t k = 0; k < UsingNamespaces.GetLength(); ++k) AddUnique(prefixes, held, *UsingNamespaces.GetAt(k));
}

namespace {

// The image's class of "prefix::name", the full name composed on the stack when it is short.
BVSClassInfo* FindPrefixedClassInfo(BVSExecutionImage& image, const EWideString& prefix, const wchar_t* name,
                                    std::size_t nameLength) {
  const std::size_t prefixLength = prefix.GetLength();
  const std::size_t total = prefixLength + 2 + nameLength;
  wchar_t shortName[256];
  std::wstring longName;
  wchar_t* text = shortName;
  if (total >= sizeof shortName / sizeof shortName[0]) {
    longName.resize(total);
    text = longName.data();
  }
  std::wmemcpy(text, prefix.GetText(), prefixLength);
  text[prefixLength] = L':';
  text[prefixLength + 1] = L':';
  std::wmemcpy(text + prefixLength + 2, name, nameLength);
  text[total] = 0;
  return image.FindClassInfo(text);
}

// The image's UTF-16 form of a symbol's character (pairs above U+FFFF), appended.
void AppendSymbolUnits(std::u16string& units, wchar_t character) {
  const auto c = static_cast<std::uint32_t>(character);
  if (c >= 0x10000 && c <= 0x10FFFF) {
    units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
    units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    units.push_back(static_cast<char16_t>(c));
  }
}

}  // namespace

void BVSCompiler::AddScopedClassLastPart(const BVSClassInfo& info) {
  std::u16string full;
  for (const wchar_t* p = info.FullName.GetText(); p != nullptr && *p != 0; ++p) AppendSymbolUnits(full, *p);
  const std::size_t colon = full.rfind(u':');
  if (colon != std::u16string::npos) ScopedClassLastParts.insert(full.substr(colon + 1));
}

bool BVSCompiler::MayFindScopedClass(const wchar_t* name, std::size_t length) {
  // Only a name whose units hold no ':' is the last part of every "prefix::name".
  constexpr std::size_t kShortName = 128;
  if (length > kShortName) return true;
  char16_t units[kShortName];
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<std::uint32_t>(name[i]);
    if (c >= 0x10000 || c == L':') return true;
    units[i] = static_cast<char16_t>(c);
  }
  const EObjArray<BVSClassInfo>& classes = TargetImage->GetClasses();
  // Classes stay at their symbol's place (a class put there again has that name), so the
  // list of full names only grows while the image is the same.
  if (ScopedClassImage != TargetImage || classes.GetLength() < ScopedClassCount) {
    ScopedClassLastParts.clear();
    ScopedClassHoles.clear();
    ScopedClassImage = TargetImage;
    ScopedClassCount = 0;
  }
  for (; ScopedClassCount < classes.GetLength(); ++ScopedClassCount) {
    if (classes.GetAt(ScopedClassCount) == nullptr) {
      ScopedClassHoles.push_back(ScopedClassCount);
    } else {
      AddScopedClassLastPart(*classes.GetAt(ScopedClassCount));
    }
  }
  // An empty place may take a class later (its symbol was registered first).
  for (std::size_t i = 0; i < ScopedClassHoles.size();) {
    const BVSClassInfo* info = classes.GetAt(ScopedClassHoles[i]);
    if (info == nullptr) {
      ++i;
      continue;
    }
    AddScopedClassLastPart(*info);
    ScopedClassHoles[i] = ScopedClassHoles.back();
    ScopedClassHoles.pop_back();
  }
  return ScopedClassLastParts.count(std::u16string(units, length)) != 0;
}

std::uint64_t BVSCompiler::NextNestSerial() {
  static std::atomic<std::uint64_t> serial{0};
  return serial.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool BVSCompiler::ClassLookupState() {
  if (TargetImage == nullptr || dynamic_cast<BVSExecutionImageCompiler*>(TargetImage) != nullptr) return false;
  std::vector<std::uint64_t>& state = ClassLookups.Scratch();
  state.clear();
  const BVSMovena2::ImportTable& symbols = TargetImage->GetClassImports();
  state.push_back(reinterpret_cast<std::uintptr_t>(TargetImage));
  state.push_back(symbols.GetCount());
  state.push_back(symbols.GetChangeCount());
  state.push_back(TargetImage->GetClassChangeCount());
  state.push_back(ScopedClassLastParts.size());
  // Using lists only grow while their owner lives: their lengths tell them apart.
  state.push_back(UsingNamespaces.GetLength());
  state.push_back(ControlNests.GetLength());
  for (const EControlNest* nest : ControlNests) {
    if (nest == nullptr) {
      state.push_back(0);
      continue;
    }
    state.push_back(nest->Serial);
    state.push_back(static_cast<std::uint32_t>(nest->Kind));
    state.push_back(reinterpret_cast<std::uintptr_t>(nest->ScopeName.GetText()));
    state.push_back(nest->ScopeName.GetLength());
    state.push_back(reinterpret_cast<std::uintptr_t>(nest->ClassName.GetText()));
    state.push_back(nest->ClassName.GetLength());
    state.push_back(nest->UsingNamespaces.GetLength());
  }
  return true;
}

namespace {

// Classes opened in a block being recorded are known only to their nests until the block is
// replayed; they hide the image's class of that name. A template nest ends the search.
BVSClassInfo* FindNestClassInfo(const EObjArray<BVSCompiler::EControlNest>& nests, const wchar_t* name,
                                std::int32_t* depth) {
  std::int32_t nestDepth = 0;
  for (std::uint32_t i = nests.GetLength(); i-- > 0; ++nestDepth) {
    const BVSCompiler::EControlNest* nest = nests.GetAt(i);
    if (nest == nullptr) continue;
    if (nest->LocalClasses.GetLength() != 0) {
      if (BVSClassInfo* local = nest->LocalClasses.FindValue(name)) {
        if (depth != nullptr) *depth = nestDepth;
        return local;
      }
    }
    if (nest->Kind == kTemplateNest) break;
  }
  return nullptr;
}

}  // namespace

BVSClassInfo* BVSCompiler::FindClassInfo(const wchar_t* name, std::int32_t* depth) {
  if (depth != nullptr) *depth = 0;
  const wchar_t* plain = name != nullptr ? name : L"";
  if (BVSClassInfo* local = FindNestClassInfo(ControlNests, plain, depth)) return local;
  if (TargetImage == nullptr) return nullptr;
  // A name that is the last part of no scoped class is only the image's to answer, as the
  // search without the memo finds first: most names asked for (a function's own name, a
  // call's scope) are such, and keeping them cost more than finding them.
  if (!MayFindScopedClass(plain, std::wcslen(plain))) return TargetImage->FindClassInfo(plain);
  if (!BeginClassLookups()) return FindClassInfoWithoutMemo(plain);
  return FindKeptClassInfo(plain);
}

bool BVSCompiler::BeginClassLookups() {
  if (!ClassLookupState()) return false;
  ClassLookups.Begin(ClassLookups.Scratch());
  return true;
}

BVSClassInfo* BVSCompiler::FindKeptClassInfo(const wchar_t* name) {
  const wchar_t* plain = name != nullptr ? name : L"";
  if (BVSClassInfo* local = FindNestClassInfo(ControlNests, plain, nullptr)) return local;
  const std::size_t length = std::wcslen(plain);
  if (!MayFindScopedClass(plain, length)) return TargetImage->FindClassInfo(plain);
  BVSClassInfo* info = nullptr;
  if (ClassLookups.Find(plain, length, &info)) return info;
  info = FindClassInfoWithoutMemo(plain);
  ClassLookups.Keep(plain, length, info);
  return info;
}

BVSClassInfo* BVSCompiler::FindClassInfoWithoutMemo(const wchar_t* name) {
  const wchar_t* plain = name;
  const std::size_t plainLength = std::wcslen(plain);
  // The visible prefixes in CollectVisibleNamespaces' order, read in place: a prefix seen
  // before misses again, so repeats are skipped. An image whose symbols are its own is asked
  // only for the prefixes that some "Q::name" of its symbols holds, which the index tells
  // without composing a name.
  const ScopedQualifiers* qualifiers = nullptr;
  if (!MayFindScopedClass(plain, plainLength)) return TargetImage->FindClassInfo(plain);
  if (dynamic_cast<BVSExecutionImageCompiler*>(TargetImage) == nullptr) {
    const BVSMovena2::ImportTable& symbols = TargetImage->GetClassImports();
    ScopedSymbols.Update(symbols);
    qualifiers = ScopedSymbols.Find(symbols, plain, plainLength);
    if (qualifiers == nullptr) return TargetImage->FindClassInfo(plain);
  }
  for (const EWideString* prefix : VisiblePrefixes()) {
    if (qualifiers != nullptr && !qualifiers->Holds(prefix->GetText(), prefix->GetLength())) continue;
    if (BVSClassInfo* info = FindPrefixedClassInfo(*TargetImage, *prefix, plain, plainLength)) return info;
  }
  return TargetImage->FindClassInfo(plain);
}

namespace {

// The value kinds whose class is found by name alone, in the order of ValueClassLookups; -1 for
// the others.
int ValueClassSlot(std::int32_t kind) {
  switch (kind) {
    case BVSKind::kArray: return 0;
    case BVSKind::kHash: return 1;
    case BVSKind::kInteger: return 2;
    case BVSKind::kReal: return 3;
    case BVSKind::kString: return 4;
    default: return -1;
  }
}

constexpr const wchar_t* kValueClassNames[5] = {L"Array", L"Hash", L"Integer", L"Real", L"String"};

// The remembered answer, while the image's classes and imports are as they were when it was
// found; false when it must be looked for again. Told without a call: nearly every operator
// and assignment asks for its left operand's class.
template <class Lookup>
inline bool RememberedValueClass(BVSExecutionImage* image, const Lookup& lookup, BVSClassInfo*& out) {
  if (image == nullptr || lookup.image != image || lookup.importChanges != image->GetClassImports().GetChangeCount() ||
      lookup.classChanges != image->GetClassChangeCount()) {
    return false;
  }
  const EObjArray<BVSClassInfo>& classes = image->GetClasses();
  out = lookup.symbol < classes.GetLength() ? classes.GetAt(lookup.symbol) : nullptr;
  return true;
}

}  // namespace

BVSClassInfo* BVSCompiler::GetObjectTypeInfo(BVSObject* typeObject) {
  if (typeObject == nullptr) return nullptr;
  const std::int32_t kind = typeObject->GetKind();
  if (kind == BVSKind::kByName) {
    if (auto* structure = dynamic_cast<BVSStructure*>(typeObject)) {
      if (BVSClassInfo* info = structure->GetClassInfo()) return info;
    }
    return FindClassInfo(typeObject->GetTypeName());
  }
  const int slot = ValueClassSlot(kind);
  if (slot < 0) return nullptr;
  EValueClassLookup& lookup = ValueClassLookups[slot];
  BVSClassInfo* info = nullptr;
  if (RememberedValueClass(TargetImage, lookup, info)) return info;
  return FindValueClassInfo(lookup, kValueClassNames[slot]);
}

BVSClassInfo* BVSCompiler::FindValueClassInfo(EValueClassLookup& lookup, const wchar_t* name) {
  if (TargetImage == nullptr) return nullptr;
  BVSMovena2::ImportTable& imports = TargetImage->GetClassImports();
  BVSClassInfo* remembered = nullptr;
  if (RememberedValueClass(TargetImage, lookup, remembered)) return remembered;
  BVSClassInfo* info = FindClassInfo(name);
  lookup.image = nullptr;
  // Only the image's own symbols decide then: no prefix can find the class, and the image
  // is not one whose symbols consult other images.
  if (!MayFindScopedClass(name, std::wcslen(name)) &&
      dynamic_cast<BVSExecutionImageCompiler*>(TargetImage) == nullptr) {
    lookup.image = TargetImage;
    lookup.importChanges = imports.GetChangeCount();
    lookup.classChanges = TargetImage->GetClassChangeCount();
    lookup.symbol = TargetImage->FindSymbol(name);
  }
  return info;
}

BVSClassInfo* BVSCompiler::GetScopeClass() {
  for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
    const EControlNest* nest = ControlNests.GetAt(i);
    if (nest == nullptr) continue;
    if (nest->Kind == kTemplateNest) return nullptr;
    // A member function's nest names the function; the class its code belongs to is its
    // qualifier.
    const EWideString& scope =
        nest->Kind == declarations::kFunctionNest && nest->ClassName.GetLength() != 0 ? nest->ClassName : nest->ScopeName;
    if (scope.GetLength() != 0) {
      const EWideString name(scope);
      return FindClassInfo(name.GetText());
    }
  }
  return nullptr;
}

void BVSCompiler::CollectAncestorNames(BVSClassInfo* info, EObjArray<EWideString>& names) {
  if (info == nullptr) return;
  std::set<const BVSClassInfo*> seen{info};
  CollectAncestors(info, names, seen);
}
