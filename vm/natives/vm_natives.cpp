// Native look-up and calls of the standard machine: the import tables resolve a name once per
// number (registered natives and the host resolver first, then the built-in tables, then the
// runtime table) and cache the function; the native itself runs after the machine lock is
// released.
#include <atomic>
#include <memory>
#include <string>

#include "vm/core/runtime.h"
#include "vm/machine/standard_vm.h"
#include "vm/natives/native_tables.h"
#include "system/platform/system_paths.h"

namespace BVSMovena2 {
namespace {

// Code point by code point; the signed difference at the first difference or terminator.
int32_t CompareWide(const wchar_t *stored, const wchar_t *key) {
  for (;; ++stored, ++key) {
    // Equal characters end the loop only at the terminator, where the difference is 0. A name that
    // is a prefix of the other sorts first, as its terminator is the smaller value.
    if (*stored != *key || *stored == 0) {
      return static_cast<int32_t>(static_cast<uint32_t>(*stored) - static_cast<uint32_t>(*key));
    }
  }
}

// Binary search that needs the rows sorted by name in ascending CompareWide order; a row out of
// place may not be found. An empty table starts with high at -1 and gives null.
template <class Row>
const Row *SearchRows(const Row *rows, uint32_t count, const wchar_t *name) {
  int64_t low = 0;
  int64_t high = static_cast<int64_t>(count) - 1;
  while (low <= high) {
    const int64_t middle = (low + high) / 2;
    const int32_t c = CompareWide(rows[middle].name, name);
    if (c > 0) {
      high = middle - 1;
    } else if (c < 0) {
      low = middle + 1;
    } else {
      return &rows[middle];
    }
  }
  return nullptr;
}

// UTF-16 stored name against a UTF-32 key, over the stored name's length.
int32_t CompareStored(const std::u16string &stored, const wchar_t *key) {
  size_t i = 0;
  for (; i < stored.size(); ++i) {
    // The terminator test comes first so that a key shorter than the stored name is never read
    // past its end.
    if (key[i] == 0 || static_cast<uint32_t>(stored[i]) != static_cast<uint32_t>(key[i])) {
      return static_cast<int32_t>(stored[i]) - static_cast<int32_t>(key[i]);
    }
  }
  // A key that goes on past the stored name makes the stored one smaller: "ab" against "abc" gives
  // -1, and the search moves up.
  return key[i] == 0 ? 0 : -1;
}

std::wstring ClassRowName(const wchar_t *name) {
  // Saved objects name their class by type name ("SSystem::Buffer"); rows spell the
  // namespace separator as an underscore.
  std::wstring row;
  for (const wchar_t *p = name; *p != 0; ++p) {
    if (p[0] == L':' && p[1] == L':') {
      row.push_back(L'_');
      // Together with the loop's own step this skips both colons, so "SSystem::Buffer" becomes
      // "SSystem_Buffer". A single colon is copied as it is.
      ++p;
    } else {
      row.push_back(*p);
    }
  }
  return row;
}

std::wstring WideOf(const SSystem::SString *name) {
  std::wstring text;
  if (name == nullptr) return text;
  // Each stored unit becomes one wide character and surrogate pairs are not joined, which is also
  // how CompareStored compares names. A null name gives an empty text.
  for (uint32_t i = 0; i < name->GetLength(); ++i) text.push_back(name->GetText()[i]);
  return text;
}

}  // namespace

namespace {

// Functions installed into rows that the tables leave empty, by row index.
std::atomic<ClassNativeFunction> installedClassRows[kClassNativeCount];
// Static storage starts out null, which stands for nothing installed. The index is the row's
// position in the sorted table, so both arrays must keep the size of their tables.
std::atomic<SystemCallNative> installedSystemCallRows[kSystemCallCount];

}  // namespace

// True means that the name has a row. FindClassNativeRow reads the installed function only when
// the row has none of its own.
bool InstallClassNativeRow(const wchar_t *name, ClassNativeFunction function) {
  const ClassNativeRow *row = name != nullptr ? SearchRows(kClassNativeTable, kClassNativeCount, name) : nullptr;
  if (row == nullptr) return false;
  installedClassRows[row - kClassNativeTable].store(function);
  return true;
}

bool InstallSystemCallRow(const wchar_t *name, SystemCallNative function) {
  const SystemCallRow *row = name != nullptr ? SearchRows(kSystemCallTable, kSystemCallCount, name) : nullptr;
  if (row == nullptr) return false;
  installedSystemCallRows[row - kSystemCallTable].store(function);
  return true;
}

ClassNativeFunction FindClassNativeRow(const wchar_t *name) {
  const ClassNativeRow *row = SearchRows(kClassNativeTable, kClassNativeCount, name);
  if (row == nullptr) return nullptr;
  return row->function != nullptr ? row->function : installedClassRows[row - kClassNativeTable].load();
}

SystemCallNative FindSystemCallRow(const wchar_t *name) {
  const SystemCallRow *row = SearchRows(kSystemCallTable, kSystemCallCount, name);
  if (row == nullptr) return nullptr;
  // The table's own function goes first. The installed one is read atomically, so a row can be
  // filled while other threads look it up.
  return row->function != nullptr ? row->function : installedSystemCallRows[row - kSystemCallTable].load();
}

void StandardVM::RegisterNative(const wchar_t *name, void *function) {
  SSystem::SString text(name);
  // Name and units are built before the lock is taken, which keeps the locked part to the search
  // and the insertion.
  std::u16string units(text.GetText(), text.GetLength());
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  auto at = registered_.begin();
  while (at != registered_.end() && at->name < units) ++at;
  // The list stays sorted by code unit, as the binary search in FindRegisteredNative requires. A
  // name registered again replaces its function; one already cached in an import table stays in
  // use there.
  if (at != registered_.end() && at->name == units) {
    at->function = function;
  } else {
    registered_.insert(at, RegisteredNative{units, function});
  }
}

void *StandardVM::FindRegisteredNative(const wchar_t *name) {
  {
    // InvokeImportedNative and ResolveSystemCall arrive here with lock_ already held, so the lock
    // has to allow re-entry by the same thread.
    SSystem::SCriticalSection::ScopedLock hold(&lock_);
    int64_t low = 0;
    int64_t high = static_cast<int64_t>(registered_.size()) - 1;
    while (low <= high) {
      const int64_t middle = (low + high) / 2;
      const int32_t c = CompareStored(registered_[middle].name, name);
      if (c > 0) {
        high = middle - 1;
      } else if (c < 0) {
        low = middle + 1;
      } else {
        return registered_[middle].function;
      }
    }
  }
  // The host resolver is asked only when no registered name matches, so a registration overrides a
  // host symbol of the same name.
  return SSystem::LookupSymbol(name, nullptr);
}

ClassNativeFunction StandardVM::FindClassNative(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  const std::wstring row = ClassRowName(name);
  // For "SSystem::Buffer" the key is "bvs_new_object_SSystem_Buffer", while the built-in table is
  // searched with the bare "SSystem_Buffer".
  const std::wstring key = L"bvs_new_object_" + row;
  if (void *found = FindRegisteredNative(key.c_str())) {
    return reinterpret_cast<ClassNativeFunction>(found);
  }
  return FindClassNativeRow(row.c_str());
}

SystemCallNative StandardVM::FindSystemCall(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  // Only registered natives and host symbols carry this prefix. The built-in and runtime tables
  // are searched with the plain name.
  const std::wstring key = std::wstring(L"bvs_nakedcall_") + name;
  if (void *found = FindRegisteredNative(key.c_str())) {
    return reinterpret_cast<SystemCallNative>(found);
  }
  if (SystemCallNative row = FindSystemCallRow(name)) return row;
  // The runtime table holds ASCII names; a key with other characters cannot match.
  std::string narrow;
  for (const wchar_t *p = name; *p != 0; ++p) {
    if (static_cast<uint32_t>(*p) > 0x7F) return nullptr;
    narrow.push_back(static_cast<char>(*p));
  }
  return reinterpret_cast<SystemCallNative>(FindRuntimeNative(narrow.c_str()));
}

uint32_t StandardVM::FindClassImport(const wchar_t *name) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  return classImports_.Find(name);
}

void StandardVM::AddClassImport(const wchar_t *name) {
  SSystem::SString text(name);
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  // The look-up and the addition share one lock, so two threads saving objects of the same class
  // cannot both add the name.
  if (classImports_.Find(name) == ImportTable::kNotFound) classImports_.Add(&text);
}

Object *StandardVM::InvokeImportedNative(ProcessorContext *context, uint32_t index) {
  ClassNativeFunction function;
  {
    SSystem::SCriticalSection::ScopedLock hold(&lock_);
    // A null function in the cache means not resolved yet. A failed look-up stores null again, so
    // the next call searches anew and can find a native registered in the meantime.
    function = reinterpret_cast<ClassNativeFunction>(classImports_.GetCached(index));
    if (function == nullptr) {
      const SSystem::SString *name = classImports_.GetName(index);
      if (name == nullptr) return nullptr;
      function = FindClassNative(WideOf(name).c_str());
      classImports_.SetCached(index, reinterpret_cast<void *>(function));
    }
  }
  // The lock is released by now, so a slow native does not hold up other threads. A null result
  // can mean an unknown index, an unresolved name or the native's own null.
  return function != nullptr ? function(context, index) : nullptr;
}

// Called under the machine lock.
const wchar_t *StandardVM::SystemCallFailure(const SSystem::SString *name) {
  const std::wstring text = L"system call empty vector (" + WideOf(name) + L")";
  for (const auto &message : systemCallMessages_) {
    // An existing text is reused, so a script that keeps failing on the same call does not grow
    // the list.
    if (*message == text) return message->c_str();
  }
  // Each text has its own allocation, so pointers handed out earlier stay valid when the vector
  // grows.
  systemCallMessages_.push_back(std::make_unique<const std::wstring>(text));
  return systemCallMessages_.back()->c_str();
}

// Gives the function for an import number, or null with a text in failure. The caller may pass
// null for failure if it needs no text; on success failure is left alone.
SystemCallNative StandardVM::ResolveSystemCall(uint32_t index, const wchar_t **failure) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  auto function = reinterpret_cast<SystemCallNative>(systemCallImports_.GetCached(index));
  if (function == nullptr) {
    const SSystem::SString *found = systemCallImports_.GetName(index);
    if (found != nullptr) {
      function = FindSystemCall(WideOf(found).c_str());
      systemCallImports_.SetCached(index, reinterpret_cast<void *>(function));
    }
    // The text is made while the name is certain to live: a reload may replace the names.
    if (function == nullptr && failure != nullptr) *failure = SystemCallFailure(found);
  }
  return function;
}

const wchar_t *StandardVM::InvokeSystemCall(ProcessorContext *context, uint32_t index,
                                            uint64_t *arguments) {
  const wchar_t *failure = nullptr;
  SystemCallNative function = ResolveSystemCall(index, &failure);
  // The caller gets the failure text in place of the native's result. Natives return null when
  // they have nothing to report, so a non-null return means failure in both cases.
  if (function == nullptr) return failure;
  return function(context, arguments);
}

}  // namespace BVSMovena2
