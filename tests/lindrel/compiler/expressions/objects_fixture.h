// A compiler on a fresh module with an image to hold classes, helpers that make naked classes
// and member functions, and the code written since the fixture was made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "tests/lindrel/compiler/expressions/expression_support.h"
#include "tests/lindrel/compiler/support/code_bytes.h"

namespace objectstest {

using compilertest::CodeFrom;
using compilertest::Hex;

struct Fixture {
  explicit Fixture(bool naked) {
    c.BeginModule(&image, "m");
    c.NakedMode = naked ? 1 : 0;
    start = c.Output->GetCodeLength();
  }
  std::vector<std::uint8_t> Code() { return CodeFrom(*c.Output, start); }
  std::string Bytes() { return Hex(Code()); }
  // Opens a Function nest (and, with `tryBlock`, a Try nest inside it).
  void OpenFunction(bool tryBlock) {
    auto* function = new BVSCompiler::EControlNest;
    function->Kind = 26;
    c.ControlNests.Add(function);
    if (tryBlock) {
      auto* block = new BVSCompiler::EControlNest;
      block->Kind = 39;
      c.ControlNests.Add(block);
    }
  }

  BVSExecutionImage image;
  compilertest::RecordingCompiler c;
  std::uint32_t start = 0;
};

// A class the image owns.
inline BVSClassInfo* AddClass(BVSExecutionImage& image, const wchar_t* name, std::uint32_t flags, std::int32_t size) {
  auto* info = new BVSClassInfo;
  info->SetName(name);
  info->SetFullName(name);
  info->Flags = flags;
  info->InstanceSize = size;
  image.AddClassInfo(info);
  return info;
}

// A member function without arguments defined by `definer` (the class itself when null).
inline BVSClassInfo::MemberFunction* AddMember(BVSClassInfo& info, const wchar_t* name, bool naked,
                                               const wchar_t* definer = nullptr) {
  auto* f = new BVSClassInfo::MemberFunction;
  f->SetName(name);
  const std::wstring owner = definer != nullptr ? definer : info.FullName.GetText();
  f->SetFullName((owner + L"::" + name).c_str());
  f->DefiningClass = owner.c_str();
  f->Flags = BVSPrototypeInfo::kMember | (naked ? BVSPrototypeInfo::kNakedCall : 0);
  info.MemberFunctions.Add(f);
  info.MemberFunctionNames.AddTag(name);
  return f;
}

}  // namespace objectstest
