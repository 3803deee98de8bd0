// A function opened on a fresh module, statements compiled into it line by line, and (naked
// functions) the code run on a test machine: a call into the function, then a break.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"
#include "vm/core/processor_context.h"
#include "tests/lindrel/compiler/support/code_bytes.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"
#include "tests/vm/core/test_machine.h"

namespace flowtest {

using compilertest::Hex;

struct FlowFixture {
  BVSExecutionImage image;
  compilertest::RecordingCompiler c;
  BVSPrototypeInfo prototype;
  EObjArray<EWideString> names;
  std::uint32_t bodyStart = 0;
  std::string lastError;

  // A naked function is compiled as a piece of its own, so its code starts at offset 0.
  explicit FlowFixture(bool naked, const wchar_t* head = L"Integer f()") {
    AddNativeInteger();
    c.BeginModule(&image, "m");
    c.WarningLevel = 0;
    BVSSourceStream stream(head);
    EXPECT_EQ(c.ParsePrototype(prototype, stream), nullptr);
    for (const EWideString* n : prototype.ArgumentNames) names.Add(new EWideString(*n));
    if (naked) prototype.Flags |= BVSPrototypeInfo::kInline | 0x40;
    EXPECT_EQ(c.BeginFunction(nullptr, prototype, names, 0), nullptr);
    bodyStart = c.Output->GetCodeSize();
  }

  // The native Integer class with the operators the tests' programs use, as the prelude
  // declares it.
  void AddNativeInteger() {
    auto* info = new BVSClassInfo;
    info->SetName(L"Integer");
    info->SetFullName(L"Integer");
    info->Flags |= BVSClassInfo::kNative;
    info->AddCastInfo(L"Integer", new BVSClassInfo::CastInfo{0, 0, -1, 0, 0, nullptr, 0});
    image.AddClassInfo(info);
    const wchar_t* const operators[] = {L":=", L"+", L"-", L"*", L"/", L"mod", L"+=", L"-=",
                                        L"!=", L"==", L"<", L"<=", L">", L">="};
    for (const wchar_t* op : operators) {
      const bool comparison = op[0] == L'!' || op[0] == L'<' || op[0] == L'>' || (op[0] == L'=' && op[1] == L'=');
      std::wstring head = std::wstring(comparison ? L"Boolean" : L"Integer") + L" operator " + op + L" ( Integer a )";
      BVSSourceStream stream(head.c_str());
      BVSPrototypeInfo prototype;
      EXPECT_EQ(c.ParsePrototype(prototype, stream), nullptr) << NameToUTF8(head.c_str());
      prototype.Flags |= BVSPrototypeInfo::kNative | BVSPrototypeInfo::kNakedCall;
      EXPECT_EQ(info->DefineMemberFunction(prototype), nullptr);
    }
  }

  BVSCompiler::EControlNest* Function() { return c.ControlNests.GetAt(0); }

  // Declares an Integer local of the innermost block.
  void Local(const wchar_t* name) {
    c.AddLocalVariable(c.ControlNests.GetAt(c.ControlNests.GetLength() - 1), name,
                       new BVSTypeInfo(0, new BVSInteger(0, BVSInteger::kFull)));
  }

  // Compiles each line; the first failure's message (empty: none).
  std::string Lines(std::initializer_list<const wchar_t*> lines) {
    std::string first;
    std::int32_t line = 1;
    for (const wchar_t* text : lines) {
      BVSSourceStream statement(text);
      const char* m = BVSCompiler::ResultText(c.CompileStatement(statement, line++, "test", true));
      if (m != nullptr && first.empty()) first = m;
    }
    return first;
  }

  std::vector<std::uint8_t> Body() const {
    const std::uint8_t* data = c.Output->GetCode().GetData();
    const std::uint32_t end = c.Output->GetCodeSize();
    if (data == nullptr || end <= bodyStart) return {};
    return std::vector<std::uint8_t>(data + bodyStart, data + end);
  }

  // Runs the naked function; its register 0, or -999 when the machine did not come back.
  std::int64_t Run() {
    BVSCompiler::EControlNest* function = Function();
    c.Output->PatchDword(static_cast<std::uint32_t>(function->FrameSizeOffset),
                         static_cast<std::uint32_t>(-function->FrameSize));
    std::vector<std::uint8_t> code = {0xD4, 0x06, 0x00, 0x00, 0x00, 0xFD};
    const std::uint8_t* data = c.Output->GetCode().GetData();
    code.insert(code.end(), data, data + c.Output->GetCodeSize());
    ruxal_test::TestMachine machine(1 << 16);
    machine.Load(code);
    const std::uint32_t status = machine.Run();
    if (status != BVSMovena2Processor::Status::kBreak) return -999;
    return static_cast<std::int64_t>(machine.registers[0]);
  }
};

}  // namespace flowtest
