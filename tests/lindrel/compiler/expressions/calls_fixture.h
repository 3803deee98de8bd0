// A module with declared functions and classes for the call tests, and the code a call wrote.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"
#include "tests/lindrel/compiler/expressions/expression_support.h"
#include "tests/lindrel/compiler/support/code_bytes.h"

namespace compilertest {

using P = BVSPrototypeInfo;

inline BVSObject* IntegerType() { return new BVSInteger(0, BVSInteger::kFull); }
inline BVSObject* RealType() { return new BVSReal(0.0); }
inline BVSObject* StringType() { return new BVSString(L""); }

// A prototype (not registered anywhere) with one unnamed parameter per type.
inline P* MakePrototype(const wchar_t* name, std::initializer_list<BVSObject*> parameters, BVSObject* result,
                        std::uint32_t flags) {
  auto* p = new P;
  p->Flags = flags;
  p->SetName(name);
  p->SetFullName(name);
  for (BVSObject* type : parameters) p->AddArgument(new BVSTypeInfo(0, type), L"a");
  if (result != nullptr) {
    BVSTypeInfo r(0, result);
    p->SetResultType(r);
  }
  return p;
}

struct CallModule {
  BVSExecutionImage image;
  RecordingCompiler c;

  explicit CallModule(bool naked = false) {
    c.BeginModule(&image, "m");
    c.NakedMode = naked ? 1 : 0;
  }
  // A global function in the table of its back end.
  P* Declare(const wchar_t* name, std::initializer_list<BVSObject*> parameters, BVSObject* result = nullptr,
             std::uint32_t flags = 0) {
    P* p = MakePrototype(name, parameters, result, flags);
    ((flags & P::kNakedCall) != 0 ? c.NakedFunctions : c.ObjectFunctions).InsertElement(name, p);
    return p;
  }
  // A class of the image (flags as given) with its own cast entry.
  BVSClassInfo* Class(const wchar_t* name, std::uint32_t flags = 0, BVSClassInfo* parent = nullptr) {
    auto* info = new BVSClassInfo;
    info->SetName(name);
    info->SetFullName(name);
    info->Flags = flags;
    if (parent != nullptr) info->AddParentClass(new BVSClassInfo::ParentClass{0, parent});
    info->BuildInheritance();
    image.AddClassInfo(info);
    return image.FindClassInfo(name);
  }
  // A member function of the class; the entry the class keeps.
  BVSClassInfo::MemberFunction* Member(BVSClassInfo* info, const wchar_t* name, std::initializer_list<BVSObject*> parameters,
                                       BVSObject* result = nullptr, std::uint32_t flags = P::kMember) {
    P* p = MakePrototype(name, parameters, result, flags);
    EWideString full(info->FullName);
    full += L"::";
    full += name;
    p->SetFullName(full.GetText());
    info->DefineMemberFunction(*p);
    delete p;
    BVSClassInfo::MemberFunction* last = nullptr;
    for (BVSClassInfo::MemberFunction* f : info->MemberFunctions) {
      if (f != nullptr && f->Name == name) last = f;
    }
    return last;
  }
  Compiled Run(const wchar_t* text) { return CompileExpression(c, text); }
};

// The naked code an encoder writes for a sequence, to compare with a call's code.
struct Expected {
  BVSExecutionImageCompiler out;
  std::vector<std::uint8_t> Bytes() { return CodeFrom(out, 0); }
};

}  // namespace compilertest
