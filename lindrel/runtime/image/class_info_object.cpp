/*
 * Builds the structure object for a class and copies it by reference: the copy has the same name,
 * class information and element order, but its elements are references to the original's elements.
 * With class information they are added by position alone; without it each goes in through
 * AddMember under its name.
 */
#include "lindrel/runtime/image/class_info_object.h"

#include <new>

#include "lindrel/runtime/references/bvs_reference.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSExecutionImage::BVSClassInfoObject, "BVSExecutionImage::BVSClassInfoObject",
                            BVSStructure)

BVSExecutionImage::BVSClassInfoObject::BVSClassInfoObject(const wchar_t *fullName, BVSClassInfo *classInfo)
    : fullName_(fullName != nullptr ? fullName : L"") {
  SetClassInfo(classInfo);
  // The name lives as long as the object.
  SetTypeName(fullName_.GetText());
}

BVSExecutionImage::BVSClassInfoObject::~BVSClassInfoObject() = default;

BVSObject *BVSExecutionImage::BVSClassInfoObject::Duplicate() {
  auto *copy = new (std::nothrow) BVSClassInfoObject(fullName_.GetText(), GetClassInfo());
  if (copy == nullptr) return nullptr;
  const BVSStrTagArray &names = GetNameTable();
  ObjectList &elements = Elements();
  for (uint32_t i = 0; i < elements.count; ++i) {
    BVSObject *element = elements.items[i];
    // A null element stays null, so positions agree. A reference belongs to this loop until it is
    // stored, so a failed store deletes it together with the half-built copy.
    BVSObject *reference = element != nullptr ? new (std::nothrow) BVSReference(element) : nullptr;
    if (element != nullptr && reference == nullptr) {
      delete copy;
      return nullptr;
    }
    if (GetClassInfo() == nullptr) {
      const wchar_t *name = names.GetAt(i);
      if (copy->AddMember(name != nullptr ? name : L"", reference) != nullptr) {
        delete reference;
        delete copy;
        return nullptr;
      }
    } else if (copy->Elements().Add(reference) < 0) {
      delete reference;
      delete copy;
      return nullptr;
    }
  }
  return copy;
}
