// An image compiler emptied for another use answers and writes exactly as a new one: the
// argument trials reuse one scratch image per level on this promise.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "base/e_memory_file.h"
#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"

namespace {

// Leaves state in every part of the image a compilation touches.
void UseAsACompilationDoes(BVSExecutionImageCompiler& c, BVSExecutionImageCompiler& parent,
                           BVSExecutionImage& classes) {
  c.SetParentImage(&parent);
  c.SetClassImage(&classes);
  std::int32_t reg = 3;
  ASSERT_EQ(c.AccessFrameSlot(true, false, 0, reg, 8, 0, 0, false), nullptr);  // a dirty cache entry
  ASSERT_EQ(c.EmitMoveImmediate(16, 5), nullptr);
  ASSERT_EQ(c.EmitMoveStringAddress(17, u"ab", 2), nullptr);
  ASSERT_EQ(c.WriteSymbolReference(L"used"), nullptr);
  ASSERT_EQ(c.EmitCall(L"callee"), nullptr);
  ASSERT_EQ(c.EmitMoveGlobalAddress(18, L"global"), nullptr);
  ASSERT_EQ(c.EmitMoveClassIndex(19, L"Shared"), nullptr);
  c.AddClassName(L"Own");
  ASSERT_EQ(c.AddFunction(L"f", 0, 0), nullptr);
  const std::uint8_t data[3] = {1, 2, 3};
  c.AppendData(BVSExecutionImageLinker::kConstantData, data, sizeof data);
  c.ConditionMark = 4;
  c.GetHeader().words[4] = 77;
  c.SetLegacyPointerLayout(true);
  ASSERT_EQ(c.EmitAddImmediate(16, 17, 1), nullptr);  // the last-instruction record
}

// What a trial does with the image, then everything the image answers and the bytes it writes.
std::string Probe(BVSExecutionImageCompiler& c) {
  std::ostringstream out;
  const auto lastInstruction = [&] {
    const auto& last = c.GetLastInstruction();
    out << " last " << last.offset << ' ' << last.opcode << ' ' << last.output << ' ' << last.input;
  };
  lastInstruction();
  std::int32_t reg = 3;
  // With a cached slot 8 this would be a move instead of a load.
  EXPECT_EQ(c.AccessFrameSlot(false, false, 0, reg, 8, 0, 0, false), nullptr);
  EXPECT_EQ(c.EmitAddImmediate(16, 16, 2), nullptr);  // merges with a last instruction left over
  EXPECT_EQ(c.WriteSymbolReference(L"probe"), nullptr);
  out << "class " << c.FindClassIndex(L"Shared") << ' ' << c.FindClassIndex(L"Own") << ' ' << c.AddClassName(L"Next");
  out << " symbols " << c.FindSymbol(L"used") << ' ' << c.FindSymbol(L"probe");
  out << " parent " << (c.GetParentImage() != nullptr) << " mark " << c.ConditionMark;
  out << " layout " << c.UsesLegacyPointerLayout() << " functions " << c.GetFunctions().GetLength();
  lastInstruction();
  for (const auto& e : c.GetRegisterCache()) {
    out << " [" << int(e.mapped) << int(e.reloadPending) << int(e.dirty) << ' ' << e.referenceCount << ' '
        << e.age << ' ' << e.displacement << ' ' << e.width << ']';
  }
  out << " header";
  for (std::uint32_t w : c.GetHeader().words) out << ' ' << w;
  EMemoryFile file;
  EXPECT_EQ(file.SetBufferLength(256), 0);
  EXPECT_EQ(c.WriteExecution(&file), 0);
  out << " image";
  for (std::uint64_t i = 0; i < file.GetLength(); ++i) out << ' ' << int(file.GetData()[i]);
  return out.str();
}

}  // namespace

TEST(ClearAsNew, AnEmptiedImageAnswersAndWritesAsANewOne) {
  BVSExecutionImageCompiler parent;
  parent.AddClassName(L"Shared");
  BVSExecutionImage classes;
  BVSExecutionImageCompiler used;
  UseAsACompilationDoes(used, parent, classes);
  used.ClearAsNew();
  BVSExecutionImageCompiler fresh;
  EXPECT_EQ(Probe(used), Probe(fresh));
  // Emptied twice, after a use that left only what the probe writes, it still holds.
  used.ClearAsNew();
  BVSExecutionImageCompiler second;
  EXPECT_EQ(Probe(used), Probe(second));
}
