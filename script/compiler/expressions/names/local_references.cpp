#include "script/compiler/expressions/names/local_references.h"

const BVSTypeInfo& BVSLocalReferences::ReferenceTo(const BVSTypeInfo& declared) {
  Recent& recent = recent_[(reinterpret_cast<std::uintptr_t>(&declared) >> 4) % kRecentSlots];
  if (recent.declared != &declared) {
    recent.declared = &declared;
    recent.entry = &entries_[&declared];
  }
  Entry& entry = *recent.entry;
  if (entry.reference.TypeObject == nullptr || entry.witness.TypeObject != declared.TypeObject) {
    entry.witness.ShareTypeObjectOf(declared);
    entry.reference.SetReference(declared);
  }
  return entry.reference;
}
