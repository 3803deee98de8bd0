#include "script/compiler/expressions/names/local_references.h"

const BVSTypeInfo& BVSLocalReferences::ReferenceTo(const BVSTypeInfo& declared) {
  Entry& entry = entries_[&declared];
  if (entry.reference.TypeObject == nullptr || entry.witness.TypeObject != declared.TypeObject) {
    entry.witness.ShareTypeObjectOf(declared);
    entry.reference.SetReference(declared);
  }
  return entry.reference;
}
