// Each thread's table of named pointer values: a sorted array searched by bisection.
#include <cstdint>

#include "system/object/s_array.h"
#include "system/string/s_string.h"
#include "system/thread/s_thread.h"

namespace SSystem {

namespace {

struct LocalEntry {
  SString name;
  void *value;
};

using LocalTable = SPointerArray<LocalEntry>;

void FreeTable(LocalTable *table) {
  if (table == nullptr) return;
  for (uint32_t i = 0; i < table->count; ++i) delete table->items[i];
  delete table;
}

// Frees the table of a thread that never released it (threads not started by SThread).
struct TableHolder {
  LocalTable *table = nullptr;
  ~TableHolder() { FreeTable(table); }
};

thread_local TableHolder t_table;

// Entry name units against the name's characters, each character taken as the UTF-16
// units it was stored as (a character beyond U+FFFF as its surrogate pair, so such a name
// finds its own entry): unit minus unit at the first difference; a longer text sorts after
// its prefix.
int64_t CompareName(const SString &entry, const wchar_t *name) {
  const char16_t *units = entry.GetText();
  const uint32_t n = entry.GetLength();
  const wchar_t *c = name != nullptr ? name : L"";
  char16_t low = 0;  // the second unit of a character beyond U+FFFF, still to compare
  for (uint32_t i = 0; i < n; ++i) {
    int64_t unit = low;
    if (low != 0) {
      low = 0;
    } else {
      const auto code = static_cast<uint32_t>(*c);
      if (code == 0) return 1;
      ++c;
      unit = code;
      if (code > 0xFFFF && code <= 0x10FFFF) {
        unit = 0xD800 + ((code - 0x10000) >> 10);
        low = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
      }
    }
    const int64_t d = static_cast<int64_t>(units[i]) - unit;
    if (d != 0) return d;
  }
  return low != 0 || *c != 0 ? -1 : 0;
}

// Index of the entry, or the insertion point encoded as -(index + 1).
int64_t Find(const LocalTable &table, const wchar_t *name) {
  uint32_t lo = 0, hi = table.count;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    int64_t d = CompareName(table.items[mid]->name, name);
    if (d == 0) return mid;
    if (d < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return -static_cast<int64_t>(lo) - 1;
}

}  // namespace

void *SThread::SetLocalStorage(const wchar_t *name, void *value) {
  if (t_table.table == nullptr) t_table.table = new LocalTable;
  LocalTable &table = *t_table.table;
  int64_t at = Find(table, name);
  if (at >= 0) {
    void *previous = table.items[at]->value;
    table.items[at]->value = value;
    return previous;
  }
  auto *entry = new LocalEntry{SString(name != nullptr ? name : L""), value};
  if (!table.InsertAt(static_cast<uint32_t>(-at - 1), entry)) delete entry;
  return nullptr;
}

void *SThread::GetLocalStorage(const wchar_t *name) {
  if (t_table.table == nullptr) return nullptr;
  int64_t at = Find(*t_table.table, name);
  return at >= 0 ? t_table.table->items[at]->value : nullptr;
}

void SThread::ReleaseThreadLocalStorage() {
  FreeTable(t_table.table);
  t_table.table = nullptr;
}

}  // namespace SSystem
