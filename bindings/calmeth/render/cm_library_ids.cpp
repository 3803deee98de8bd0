/*
 * Orders ids by their UTF-16 units, fetches optional text arguments, and removes one id from a
 * sorted library table by bisection built on that order.
 */
#include "bindings/calmeth/render/cm_library_ids.h"

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "scene3d/model/s3d_library_entry_table.h"

namespace Calmeth {

namespace library_ids {

// UTF-16 units compared as unsigned numbers; a prefix comes first.
int CompareIds(const SSystem::SString &a, const SSystem::SString &b) {
  // A null text gets length zero, so it compares equal to the empty id.
  const uint32_t na = a.GetText() != nullptr ? a.GetLength() : 0;
  const uint32_t nb = b.GetText() != nullptr ? b.GetLength() : 0;
  for (uint32_t i = 0; i < na && i < nb; ++i) {
    const auto ua = static_cast<uint16_t>(a.GetText()[i]);
    const auto ub = static_cast<uint16_t>(b.GetText()[i]);
    if (ua != ub) return ua < ub ? -1 : 1;
  }
  return na == nb ? 0 : (na < nb ? -1 : 1);
}

}  // namespace library_ids

CMTextArgument::CMTextArgument(const CMNativeArguments &arguments, uint32_t i) { present_ = arguments.GetText(i, text_); }

void RemoveLibraryEntry(MovenaGL::S3DLibraryEntryTable &table, const SSystem::SString &id) {
  int64_t low = 0;
  // With an empty table high starts at -1, so the bounds are signed and the loop never runs.
  int64_t high = static_cast<int64_t>(table.GetCount()) - 1;
  while (low <= high) {
    const int64_t middle = (low + high) / 2;
    const MovenaGL::S3DLibraryEntry *entry = table.GetAt(static_cast<uint32_t>(middle));
    // A null entry counts as smaller than the id, so the search moves on to its right.
    const int order = entry != nullptr ? library_ids::CompareIds(entry->id, id) : -1;
    if (order > 0) {
      high = middle - 1;
    } else if (order < 0) {
      low = middle + 1;
    } else {
      table.RemoveRange(static_cast<uint32_t>(middle), 1);
      return;
    }
  }
}

}  // namespace Calmeth
