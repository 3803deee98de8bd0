// The three tests by which class information brings user-defined conversions into argument
// scores: conversion operators, assignment operators and enumeration constants.
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/types/bvs_class_info.h"

namespace {

// Answers yes or no from the class's own tables, without ranking the matches or changing the
// class. Conversion to a parameter type tries the cast table first and then operators looked up by
// a name built from the type's text, through the class and its ancestors. The assignment test
// scans the member functions directly, and the constant test compares values held as the type
// objects of an enumeration's members.
bool FoundOperator(const BVSClassInfo& c, const EWideString& name) {
  const EObjArray<BVSTypeInfo> none;
  for (std::uint32_t mode : {0u, static_cast<std::uint32_t>(BVSPrototypeInfo::kNakedCall)}) {
    EPtrObjArray<BVSClassInfo::MemberFunction> list;
    // Each mode starts with an empty list, so the count covers one mode alone. Two candidates in a
    // script class are ambiguous and count as not found, while a native class accepts any number
    // above zero.
    if (c.SearchMemberFunctions(list, name.GetText(), none, mode, 0, false, &c) > 0 &&
        (list.GetLength() == 1 || c.IsNativeClass())) {
      return true;
    }
  }
  return false;
}

// An Array or a Hash with an element type: a class seen as one gives no elements of that type.
bool IsTypedContainer(BVSObject* type) {
  if (type == nullptr) return false;
  if (type->GetKind() == BVSKind::kArray) return static_cast<BVSArray*>(type)->GetTemplate() != nullptr;
  if (type->GetKind() == BVSKind::kHash) return static_cast<BVSHash*>(type)->GetTemplate() != nullptr;
  return false;
}

}  // namespace

bool BVSClassInfo::HasConversionTo(const BVSTypeInfo& parameter) const {
  BVSObject* target = SkipTypeReferences(parameter.TypeObject);
  // A target refused here is not a final no: the operator search below still runs for it.
  if (target != nullptr && target->GetKind() != BVSKind::kReference && !IsTypedContainer(target)) {
    // The cast table holds the class and its ancestors, so converting to a parent needs no
    // operator.
    if (FindCastInfo(target->GetTypeName()) != nullptr ||
        EWideString::Compare(target->GetTypeName(), FullName.GetText()) == 0) {
      return true;
    }
  }
  EWideString name(L"operator ");
  parameter.GetTypeText(name);
  if (FoundOperator(*this, name)) return true;
  BVSObject* direct = parameter.TypeObject;
  const bool typedReference = direct != nullptr && direct->GetKind() == BVSKind::kReference &&
                              SkipTypeReferences(direct) != direct;
  // The second try finds an operator declared with a reference result. A parameter that is already
  // a reference to a type skips it.
  if (!typedReference) {
    name += L"&";
    if (FoundOperator(*this, name)) return true;
  }
  return false;
}

bool BVSClassInfo::HasAssignmentFrom(BVSObject* argument) const {
  EObjArray<BVSTypeInfo> arguments;
  arguments.Add(new BVSTypeInfo(0, DuplicateTypeObject(argument)));
  for (const MemberFunction* f : MemberFunctions) {
    // Only level 0 passes. Inherited operators count too, and naked and object ones are treated
    // alike.
    if (f != nullptr && f->Name == L"operator :=" && f->MatchArguments(arguments, 1) == 0) return true;
  }
  return false;
}

bool BVSClassInfo::HasConstantValue(BVSObject* argument) const {
  if ((Flags & kEnumeration) == 0 || MemberTypes.GetLength() == 0 || argument == nullptr) return false;
  const std::int32_t kind = argument->GetKind();
  for (const BVSTypeInfo* type : MemberTypes) {
    BVSObject* constant = type != nullptr ? type->TypeObject : nullptr;
    // Kinds must agree before values are compared: Integer 1 does not match a Real constant 1.0.
    if (constant == nullptr || constant->GetKind() != kind) continue;
    if (kind == BVSKind::kInteger &&
        static_cast<BVSInteger*>(constant)->GetValue() == static_cast<BVSInteger*>(argument)->GetValue()) {
      return true;
    }
    if (kind == BVSKind::kReal &&
        static_cast<BVSReal*>(constant)->GetValue() == static_cast<BVSReal*>(argument)->GetValue()) {
      return true;  // a NaN equals nothing
    }
    if (kind == BVSKind::kString &&
        EWideString::Compare(static_cast<BVSString*>(constant)->GetText(),
                             static_cast<BVSString*>(argument)->GetText()) == 0) {
      return true;
    }
  }
  return false;
}
