// Naked classes made by hand for the declaration tests: parents, members, destructors and
// constructors, registered in an image the compiler targets.
#pragma once

#include <initializer_list>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

namespace declarationtest {

// A naked class named `name` with the parents in order, registered in the image.
inline BVSClassInfo* NakedClass(BVSExecutionImage& image, const wchar_t* name,
                                std::initializer_list<BVSClassInfo*> parents = {}, bool naked = true) {
  auto* c = new BVSClassInfo;
  c->SetName(name);
  c->SetFullName(name);
  c->Flags = naked ? BVSClassInfo::kNakedClass : 0;
  for (BVSClassInfo* p : parents) c->AddParentClass(new BVSClassInfo::ParentClass{0, p});
  c->BuildInheritance();
  image.AddClassInfo(c);
  return c;
}

// A member function of the class: `name` as written ("~X" for the destructor, "X" for the
// constructor), no arguments.
inline const char* AddFunction(BVSClassInfo* c, const wchar_t* name, std::uint32_t flags,
                               BVSObject* result = nullptr) {
  BVSPrototypeInfo p;
  p.Name = name;
  EWideString full = c->FullName + L"::" + name;
  p.SetFullName(full.GetText());
  p.Flags = flags | BVSPrototypeInfo::kMember;
  p.ResultType.SetTypeObject(result);
  return c->DefineMemberFunction(p);
}

inline BVSObject* TypeOf(BVSClassInfo* c) { return new BVSStructure(c); }

// An array type of the given lengths over the element type (taken).
inline BVSObject* ArrayOf(BVSObject* element, std::initializer_list<std::int32_t> lengths) {
  BVSObject* t = element;
  for (auto it = lengths.end(); it != lengths.begin();) {
    --it;
    auto* a = new BVSArray;
    const std::int32_t size = *it;
    a->SetDimensions(&size, 1, t);
    t = a;
  }
  return t;
}

}  // namespace declarationtest
