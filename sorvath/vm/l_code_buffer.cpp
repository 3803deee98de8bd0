/*
 * Keeps the objects whose addresses the code carries alive as long as the code, and keeps its
 * debug, item and local ranges in step when a word is inserted.
 */
#include "sorvath/vm/l_code_buffer.h"

#include "sorvath/objects/l_object.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/text/l_source_file.h"

namespace Sorvath {

LCodeBuffer::~LCodeBuffer() {
  m_localScopes.clear();
  m_itemRanges.clear();
  m_debugRanges.clear();
  m_spSource.reset();
  for (LObject *&object : m_held) LObject::ReleaseRef(&object);
  m_held.clear();
  m_records.clear();
}

void LCodeBuffer::HoldObject(LObject *object) {
  if (object == nullptr) return;
  // One count a call: an object held twice is listed twice and released twice.
  object->AddRef();
  m_held.push_back(object);
}

void LCodeBuffer::ShiftRangesForInsert(uint64_t index) {
  // Statements are recorded as they end, so their ranges come in order of their end: those an
  // insertion reaches are a tail. The order is checked as the table grows.
  if (m_nOrderedRanges > m_debugRanges.size()) m_nOrderedRanges = 0;
  for (; !m_bRangesUnordered && m_nOrderedRanges < m_debugRanges.size(); ++m_nOrderedRanges) {
    const DebugRange &range = m_debugRanges[m_nOrderedRanges];
    if (range.first > range.end ||
        (m_nOrderedRanges > 0 && m_debugRanges[m_nOrderedRanges - 1].end > range.end)) {
      m_bRangesUnordered = true;
    }
  }
  if (m_bRangesUnordered) {
    for (DebugRange &range : m_debugRanges) {
      // Ends are inclusive: the range 3 to 5 becomes 3 to 6 for an insertion at 3 or 5, and 4 to 6
      // at 2; at 6 it stays.
      if (range.first > index) ++range.first;
      if (range.end >= index) ++range.end;
    }
  } else {
    // Once an end lies below index, so do its first and all earlier ranges. Raising the whole tail
    // by one keeps the order.
    for (auto range = m_debugRanges.rbegin(); range != m_debugRanges.rend() && range->end >= index; ++range) {
      if (range->first > index) ++range->first;
      ++range->end;
    }
  }
  for (ItemRange &range : m_itemRanges) {
    if (range.first > index) ++range.first;
    if (range.end >= index) ++range.end;
  }
  for (LocalScope &scope : m_localScopes) {
    if (scope.first > index) ++scope.first;
    if (scope.end >= index) ++scope.end;
  }
}

}  // namespace Sorvath
