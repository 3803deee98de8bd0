// Taking a class from another image: a copy whose references to classes are bound again, by
// full name, to this image's classes.
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_function.h"

// Starts at depth 0 without looking for a class of that name first: AddClassInfo puts one already
// here aside, while classes met by reference are reused by ImportNamed.
std::uint32_t BVSExecutionImage::ImportClassInfo(const BVSClassInfo* other) { return ImportAt(other, 0); }

// Gives the class to point at in place of other: this image's own of that full name, else a new
// import. The lookup comes before the depth test, so a class already here is found at any depth;
// past kMaxAncestry a missing one gives null, which the caller stores.
BVSClassInfo* BVSExecutionImage::ImportNamed(BVSClassInfo* other, std::uint32_t depth) {
  if (other == nullptr) return nullptr;
  if (BVSClassInfo* own = FindClassInfo(other->FullName.GetText())) return own;
  if (depth > BVSClassInfo::kMaxAncestry) return nullptr;
  const std::uint32_t index = ImportAt(other, depth + 1);
  return index < classes_.GetLength() ? classes_.GetAt(index) : nullptr;
}

// Follows a type to the class it names, through at most 256 links: an array of references to a
// by-name object takes two steps, then the object's class is swapped. A function type ends the
// loop and branches into its owning class, result and arguments. The depth is passed on unchanged,
// since it counts nested imports and not type links.
void BVSExecutionImage::RebindTypeObject(BVSObject* object, std::uint32_t depth) {
  for (std::uint32_t steps = 0; object != nullptr && steps < 256; ++steps) {
    if (object->GetKind() == BVSKind::kByName && object->GetClassInfo() != nullptr) {
      object->SetClassInfo(ImportNamed(object->GetClassInfo(), depth));
      return;
    }
    if (object->GetKind() == kFunctionKind) {
      auto* function = static_cast<BVSFunction*>(object);
      function->SetOwningClass(ImportNamed(function->GetOwningClass(), depth));
      BVSPrototypeInfo& prototype = function->GetPrototype();
      RebindTypeObject(prototype.ResultType.TypeObject, depth);
      for (BVSTypeInfo* type : prototype.ArgumentTypes) {
        if (type != nullptr) RebindTypeObject(type->TypeObject, depth);
      }
      return;
    }
    // Through what a type leads to: the target of a reference or pointer, the element type of
    // an array or hash.
    switch (object->GetKind()) {
      case BVSKind::kReference: object = static_cast<BVSReference*>(object)->GetTarget(); break;
      case BVSKind::kPointer: object = static_cast<BVSPointer*>(object)->GetTarget(); break;
      case BVSKind::kArray: object = static_cast<BVSArray*>(object)->GetTemplate(); break;
      case BVSKind::kHash: object = static_cast<BVSHash*>(object)->GetTemplate(); break;
      default: return;
    }
  }
}

// If A has parent B and B has a member of class A, importing A registers its copy, imports B at
// depth 1, and B's member then finds A's copy, which ends the recursion.
std::uint32_t BVSExecutionImage::ImportAt(const BVSClassInfo* other, std::uint32_t depth) {
  auto* copy = new BVSClassInfo(*other);
  // Registered first, so a class that names itself on the way finds the copy.
  const std::uint32_t index = AddClassInfo(copy);
  for (BVSClassInfo::ParentClass* parent : copy->ParentClasses) {
    if (parent != nullptr) parent->Class = ImportNamed(parent->Class, depth);
  }
  for (auto* element : copy->CastTable) {
    BVSClassInfo::CastInfo* cast = element->GetValue();
    // A cast entry that leads to the class itself is known by its pointer and goes straight to the
    // copy.
    cast->Class = cast->Class == other ? copy : ImportNamed(cast->Class, depth);
  }
  for (BVSTypeInfo* type : copy->MemberTypes) {
    if (type != nullptr) RebindTypeObject(type->TypeObject, depth);
  }
  for (BVSClassInfo::MemberFunction* function : copy->MemberFunctions) {
    if (function == nullptr) continue;
    RebindTypeObject(function->ResultType.TypeObject, depth);
    for (BVSTypeInfo* type : function->ArgumentTypes) {
      if (type != nullptr) RebindTypeObject(type->TypeObject, depth);
    }
  }
  return index;
}
