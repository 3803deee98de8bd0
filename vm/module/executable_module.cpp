/*
 * Holds a module's code, data images and name tables, and patches the code so that it can run
 * beside other modules. Relocate writes the module's number into its addresses and turns local
 * import indexes into the machine's. Link then fills in references to functions and symbols by
 * name. Link copies symbol addresses out of the other modules, so all of them must be relocated
 * before any is linked. The name tables stay sorted because lookups are binary searches.
 */
#include "vm/module/executable_module.h"

#include <algorithm>
#include <cstring>

#include "vm/natives/import_table.h"
#include "system/file/s_file_opener.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::ExecutableModule, "BVSMovena2::ExecutableModule",
                            BSLObject)

namespace BVSMovena2 {
namespace {

// Copies with memcpy because a patch offset need not be aligned for a 32-bit access. Byte order is
// the host's.
uint32_t LoadWord(const uint8_t *at) {
  uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}
void StoreWord(uint8_t *at, uint32_t v) { std::memcpy(at, &v, 4); }
void StoreQuad(uint8_t *at, uint64_t v) { std::memcpy(at, &v, 8); }

int32_t CompareName(const std::u16string &stored, const char16_t *key, uint32_t length) {
  return CompareUnits(stored.data(), static_cast<uint32_t>(stored.size()), key, length);
}

// Binary search of a name-sorted vector; the index of the entry, or -1.
template <class Entry>
int64_t Search(const std::vector<Entry> &table, const char16_t *key, uint32_t length) {
  int64_t low = 0;
  // Signed indexes let an empty table give high = -1, which skips the loop.
  int64_t high = static_cast<int64_t>(table.size()) - 1;
  while (low <= high) {
    const int64_t middle = (low + high) / 2;
    // A positive result means the stored name sorts after the key, so the search goes on in the
    // lower half.
    const int32_t c = CompareName(table[middle].name, key, length);
    if (c > 0) {
      high = middle - 1;
    } else if (c < 0) {
      low = middle + 1;
    } else {
      return middle;
    }
  }
  return -1;
}

// Inserts keeping the name order; an existing name is replaced.
template <class Entry>
void InsertSorted(std::vector<Entry> &table, Entry entry) {
  // The order must be the one Search uses, or existing names would no longer be found.
  auto at = std::lower_bound(table.begin(), table.end(), entry, [](const Entry &a, const Entry &b) {
    return CompareName(a.name, b.name.data(), static_cast<uint32_t>(b.name.size())) < 0;
  });
  if (at != table.end() && at->name == entry.name) {
    *at = std::move(entry);
  } else {
    table.insert(at, std::move(entry));
  }
}

}  // namespace

ExecutableModule::ExecutableModule() { ResetHeader(); }

ExecutableModule::~ExecutableModule() { delete opener_; }

void ExecutableModule::ResetHeader() {
  // The fill comes first, as the lines below overwrite some of the words it zeroes.
  std::fill(std::begin(header_), std::end(header_), 0u);
  header_[kStackSizeWord] = 4096;
  header_[kHeapSizeWord] = 4096;
  header_[6] = header_[7] = header_[8] = kNoEntry;
}

void ExecutableModule::SetFileOpener(SSystem::SFileOpener *opener) {
  // The module owns its opener. Passing the current one again must not delete it, since it is
  // kept.
  if (opener_ != opener) delete opener_;
  opener_ = opener;
}

// The returned image is a member of the module, so the caller must not delete it. Other kinds give
// null.
Object *ExecutableModule::GetImage(uint32_t kind) {
  switch (kind) {
    case 0x01: return &code_;
    case 0x04: return &globals_;
    case 0x05: return &constants_;
    case 0x06: return &shared_;
    default: return nullptr;
  }
}

// Images and tables go together, because the relocation and reference lists hold offsets into the
// code being freed. The header, number and file opener are kept.
void ExecutableModule::Unload() {
  code_.Free();
  globals_.Free();
  constants_.Free();
  shared_.Free();
  initializers_.clear();
  finalizers_.clear();
  classNames_.clear();
  nativeNames_.clear();
  functions_.clear();
  symbols_.clear();
  for (auto &list : addressRelocations_) list.clear();
  classReferences_.clear();
  nativeReferences_.clear();
  functionReferences_.clear();
  for (auto &table : symbolReferences_) table.clear();
}

// Adding may move the table's entries, so pointers from earlier FindFunction calls must not be
// used afterwards; the same holds for symbols.
void ExecutableModule::AddFunction(Function function) { InsertSorted(functions_, std::move(function)); }
void ExecutableModule::AddSymbol(Symbol symbol) { InsertSorted(symbols_, std::move(symbol)); }
void ExecutableModule::AddReference(std::vector<Reference> &table, Reference reference) {
  // A second reference with the same name replaces the first, offsets included, so all offsets for
  // one name belong in a single Reference.
  InsertSorted(table, std::move(reference));
}

const ExecutableModule::Function *ExecutableModule::FindFunction(const char16_t *name,
                                                                 uint32_t length) const {
  const int64_t at = Search(functions_, name, length);
  return at < 0 ? nullptr : &functions_[at];
}

const ExecutableModule::Symbol *ExecutableModule::FindSymbol(const char16_t *name,
                                                             uint32_t length) const {
  const int64_t at = Search(symbols_, name, length);
  return at < 0 ? nullptr : &symbols_[at];
}

// Relocate and Link silently pass over offsets that do not fit, so this is the way for a caller to
// learn of them. Addresses need 8 bytes, import indexes 4.
bool ExecutableModule::OffsetsFitCode() const {
  auto all = [this](const std::vector<uint32_t> &offsets, uint32_t width) {
    return std::all_of(offsets.begin(), offsets.end(),
                       [&](uint32_t o) { return Fits(o, width); });
  };
  for (const auto &list : addressRelocations_) {
    if (!all(list, 8)) return false;
  }
  if (!all(classReferences_, 4) || !all(nativeReferences_, 4)) return false;
  for (const Reference &ref : functionReferences_) {
    if (!all(ref.offsets, 8)) return false;
  }
  for (const auto &table : symbolReferences_) {
    for (const Reference &ref : table) {
      if (!all(ref.offsets, 8)) return false;
    }
  }
  return true;
}

// Run this once for each loaded code image: a second run would take the machine indexes already
// written for local ones and translate them again.
void ExecutableModule::Relocate(uint32_t number, ImportTable &classes, ImportTable &systemCalls) {
  number_ = number;
  uint8_t *code = code_.GetMemory();
  const uint32_t index = number & 0xFFFFFF;
  for (const auto &list : addressRelocations_) {
    for (uint32_t o : list) {
      if (!Fits(o, 8)) continue;
      // The high word of an address holds a kind byte above a 24-bit module number. With number 5
      // and a kind byte of 1, the word becomes 0x01000005; the offset in the low word stays.
      StoreWord(code + o + 4, index | static_cast<uint32_t>(code[o + 7]) << 24);
    }
  }
  auto remap = [&](const std::vector<std::u16string> &names, ImportTable &table,
                   const std::vector<uint32_t> &references) {
    std::vector<uint32_t> machine(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      // Each name is resolved once, and the vector maps its local index to the machine's. If local
      // name 1 has machine index 7, every listed reference holding 1 is rewritten to 7.
      machine[i] = table.FindOrAdd(names[i].data(), static_cast<uint32_t>(names[i].size()));
    }
    for (uint32_t o : references) {
      if (!Fits(o, 4)) continue;
      const uint32_t local = LoadWord(code + o);
      // An index beyond the name list has no translation and is left as it stands.
      if (local < machine.size()) StoreWord(code + o, machine[local]);
    }
  };
  remap(classNames_, classes, classReferences_);
  remap(nativeNames_, systemCalls, nativeReferences_);
  for (Symbol &symbol : symbols_) {
    // Only bits 32 to 55 change: with number 3, address 0x0400000000000010 becomes
    // 0x0400000300000010.
    symbol.record.address =
        (symbol.record.address & 0xFF000000FFFFFFFFull) | static_cast<uint64_t>(index) << 32;
  }
}

uint32_t ExecutableModule::Link(ExecutableModule *const *modules, uint32_t count) {
  uint8_t *code = code_.GetMemory();
  uint32_t unresolved = 0;
  for (const Reference &ref : functionReferences_) {
    const auto length = static_cast<uint32_t>(ref.name.size());
    bool found = false;
    // The first module in the array that has the name wins, so the array's order decides between
    // duplicates.
    for (uint32_t j = 0; j < count && !found; ++j) {
      const Function *function =
          modules[j] != nullptr ? modules[j]->FindFunction(ref.name.data(), length) : nullptr;
      if (function == nullptr) continue;
      found = true;
      for (uint32_t o : ref.offsets) {
        if (!Fits(o, 8)) continue;
        StoreWord(code + o, function->record.start);
        // The array position j is written as the module number, so each module must stand at the
        // position it was relocated with. The top byte 1 is the kind GetImage maps to the code
        // image.
        StoreWord(code + o + 4, (j & 0xFFFFFF) | 0x01000000);
      }
    }
    // A missing name counts once, however many offsets use it, and its code bytes stay unchanged.
    if (!found) ++unresolved;
  }
  for (const auto &table : symbolReferences_) {
    for (const Reference &ref : table) {
      const auto length = static_cast<uint32_t>(ref.name.size());
      const Symbol *symbol = nullptr;
      for (uint32_t j = 0; j < count && symbol == nullptr; ++j) {
        if (modules[j] != nullptr) symbol = modules[j]->FindSymbol(ref.name.data(), length);
      }
      if (symbol == nullptr) {
        ++unresolved;
        continue;
      }
      for (uint32_t o : ref.offsets) {
        // A symbol's address already carries its kind and module number, so all 8 bytes are copied
        // as they are.
        if (Fits(o, 8)) StoreQuad(code + o, symbol->record.address);
      }
    }
  }
  return unresolved;
}

}  // namespace BVSMovena2
