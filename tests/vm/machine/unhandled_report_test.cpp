#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/vm/support/dialog_recorder.h"
#include "vm/memory/buffer_object.h"
#include "vm/objects/vm_text.h"
#include "tests/vm/support/machine_fixture.h"
#include "tests/system/log_capture.h"

namespace {

using BVSMovena2::MakeAddress;
using vmtest::Program;

class UnhandledReportTest : public vmtest::MachineTest {
 protected:
  uint64_t Run(const Program &program) {
    BVSMovena2::ExecutableModule *module = Module(program.Spec());
    EXPECT_EQ(machine_->AddModule(module, -1), nullptr);
    return machine_->CallFunction(MakeAddress(module->GetCode().GetSelector(), 0), nullptr, 0);
  }
  vmtest::DialogRecorder dialogs_;
  const std::vector<std::string> &g_boxes = vmtest::DialogRecorder::Texts();
};

// Points the call instruction at `call` to the code offset `target`.
void PatchCall(Program &program, uint32_t call, uint32_t target) {
  for (int i = 0; i < 4; ++i) program.bytes[call + 1 + i] = static_cast<uint8_t>(target >> (8 * i));
}

// The faulting function, with a frame: push bp; bp = sp; read address 0.
void Faulting(Program &program, const std::u16string &name) {
  program.Function(name);
  program.Push(9).Move(9, 8).MoveImm(1, 0).Load(0, 1, 0).Pop(9).Ret();
  program.End();
}

// "main" runs `setUp`, calls the faulting "g" (whose start goes to *g) and then releases
// `released` bytes of arguments when that is not 0.
Program MainCallingFaultingG(const std::function<void(Program &)> &setUp, int32_t released, uint32_t *g) {
  Program program;
  program.Function(u"main");
  setUp(program);
  const uint32_t call = program.Here();
  program.Call(0);
  if (released != 0) program.AddSp(released);
  program.Ret();
  program.End();
  *g = program.Here();
  Faulting(program, u"g");
  PatchCall(program, call, *g);
  return program;
}

TEST_F(UnhandledReportTest, FramesShowTheirArgumentsFromTheCallersStackRelease) {
  uint32_t target = 0;
  const Program program = MainCallingFaultingG(
      [](Program &main) { main.MoveImm(1, 2050624).Push(1).MoveImm(1, 1).Push(1); }, 16, &target);

  ruxal_test::LogCapture log;
  EXPECT_EQ(Run(program), 0u);
  const std::vector<std::string> lines = log.Texts();
  const std::string frame = "g( 1, 0x1F4A40 ) at 01000000:" + [&] {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", target + 2 + 3 + 10 + 7);
    return std::string(hex);
  }();
  std::string all;
  for (const auto &l : lines) all += l + "\n";
  EXPECT_NE(std::find(lines.begin(), lines.end(), frame), lines.end()) << frame << all;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "unhandle exception error"), lines.end());
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string &l) { return l.rfind("r252=", 0) == 0; }),
            1);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].find(frame), std::string::npos);
}

// A function that builds its frame with one block push of r9..r11 keeps its return address
// three words above the frame, not one.
TEST_F(UnhandledReportTest, AFrameBuiltByABlockPushFindsItsReturnAddressAboveTheBlock) {
  Program program;
  program.Function(u"main");
  program.MoveImm(1, 2050624).Push(1).MoveImm(1, 1).Push(1);
  program.MoveImm(10, 0x0700000200000010ull).MoveImm(11, 5);  // what the block push saves above r9
  const uint32_t call = program.Here();
  program.Call(0).AddSp(16).Ret();
  program.End();
  const uint32_t target = program.Here();
  program.Function(u"h");
  program.PushBlock(9, 3).Move(9, 8).MoveImm(1, 0).Load(0, 1, 0).Ret();
  program.End();
  PatchCall(program, call, target);

  ruxal_test::LogCapture log;
  EXPECT_EQ(Run(program), 0u);
  const std::vector<std::string> lines = log.Texts();
  const auto starts = [&](const std::string &prefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; });
  };
  EXPECT_TRUE(starts("h( 1, 0x1F4A40 ) at 01000000:"));
}

// Code the function table does not name (a stub, say) faults: the walk starts again from the
// return address at the stack pointer, in the caller's frame.
TEST_F(UnhandledReportTest, AFaultOutsideTheFunctionTableStartsAtTheCaller) {
  Program program;
  program.Function(u"main");
  const uint32_t call_g = program.Here();
  program.Call(0).Ret();
  program.End();
  const uint32_t g = program.Here();
  program.Function(u"g");
  program.Push(9).Move(9, 8);
  const uint32_t call_k = program.Here();
  program.Call(0).Pop(9).Ret();
  program.End();
  const uint32_t k = program.Here();
  program.MoveImm(1, 0).Load(0, 1, 0).Ret();
  PatchCall(program, call_g, g);
  PatchCall(program, call_k, k);
  ruxal_test::LogCapture log;
  EXPECT_EQ(Run(program), 0u);
  const std::vector<std::string> lines = log.Texts();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &l) { return l.rfind("g(  ) at 01000000:", 0) == 0; }));
}

TEST_F(UnhandledReportTest, TheMessageBoxShowsEightFrames) {
  // f0 calls f1 ... f9 faults; f0 returns to the marker and is not a frame of its own.
  Program program;
  std::vector<uint32_t> calls;
  std::vector<uint32_t> starts;
  for (int i = 0; i < 10; ++i) {
    starts.push_back(program.Here());
    std::u16string name = u"f";
    name.push_back(static_cast<char16_t>(u'0' + i));
    if (i == 9) {
      Faulting(program, name);
      break;
    }
    program.Function(name);
    program.Push(9).Move(9, 8);
    calls.push_back(program.Here());
    program.Call(0).Pop(9).Ret();
    program.End();
  }
  for (size_t i = 0; i < calls.size(); ++i) PatchCall(program, calls[i], starts[i + 1]);
  ruxal_test::LogCapture log;
  EXPECT_EQ(Run(program), 0u);
  ASSERT_EQ(g_boxes.size(), 1u);
  const std::string &box = g_boxes[0];
  EXPECT_EQ(box.rfind("RuxalTez4 - Movena2VM|", 0), 0u);
  EXPECT_NE(box.find("f9( "), std::string::npos);
  EXPECT_NE(box.find("f2( "), std::string::npos);
  EXPECT_EQ(box.find("f1( "), std::string::npos);  // the ninth frame is only in the trace
  EXPECT_NE(box.find("..."), std::string::npos);
  const std::vector<std::string> lines = log.Texts();
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string &l) { return l.rfind("f1(  ) at ", 0) == 0; }),
            lines.end());
}

// A value that points into an object is described with the object's block and the 64 bytes
// from the value, "??" past the block; a value that names no object is not described. The
// report's message box carries the description of the this pointer.
TEST_F(UnhandledReportTest, ValuesInsideAnObjectAreDescribedWithTheirBytes) {
  auto *buffer = new BVSMovena2::BufferObject;
  ASSERT_EQ(buffer->Allocate(20, 0x100), 0);
  for (uint8_t i = 0; i < 20; ++i) buffer->GetMemory()[i] = i;
  const uint32_t selector = BVSMovena2::SelectorOf(machine_->AddObject(buffer, 1));
  const uint64_t value = MakeAddress(selector, 0x100);
  SSystem::SString text;
  ASSERT_TRUE(machine_->DescribeValue(SSystem::SString("tp"), value, text));
  char head[96];
  std::snprintf(head, sizeof head, "tp=%08X:00000100\nObject #%08X : ", selector, selector);
  std::string unknown = "??";
  for (int i = 1; i < 16; ++i) unknown += " ??";
  SSystem::SByteArray bytes;
  const std::string expected = std::string(head) + BVSMovena2::ToUtf8(SSystem::SString(buffer->GetTypeName())) +
                               "; 00000100-00000114"
                               "\ntp+00 : 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"
                               "\ntp+01 : 10 11 12 13 ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ??"
                               "\ntp+02 : " + unknown + "\ntp+03 : " + unknown + "\n";
  EXPECT_EQ(std::string(text.GetUTF8(bytes)), expected);
  EXPECT_FALSE(machine_->DescribeValue(SSystem::SString("x"), 5, text)) << "no object";

  uint32_t target = 0;
  const Program program = MainCallingFaultingG([value](Program &main) { main.MoveImm(10, value); }, 0, &target);
  ruxal_test::LogCapture log;
  EXPECT_EQ(Run(program), 0u);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].find(expected), std::string::npos) << g_boxes[0];
}

TEST_F(UnhandledReportTest, ArgumentsAreFormattedByKind) {
  struct Row {
    uint64_t value;
    const char *text;
  } rows[] = {
      {0xFFFFFFFFFFFFFFF0ull, "-16"},  // small negative numbers stay decimal
      {0xFFFFFFFFFF000000ull, "-0x1000000"},
      {0x0000000080000000ull, "0x80000000"},
      {0x0700000200000010ull, "0x07000002:00000010"},
      {1000000, "1000000"},
      {static_cast<uint64_t>(-1000000), "-1000000"},
      {0x4004000000000000ull, "2.5"},                  // a double of moderate size
      {0x412E848200000000ull, "0x412E8482:00000000"},  // 1000001.0: too large for a number
      {0x3F747AE147AE147Bull, "0x3F747AE1:47AE147B"},  // 0.005: too small for a number
      {0x3F847AE147AE147Bull, "0.01"},
  };
  for (const Row &row : rows) {
    SSystem::SString text;
    machine_->FormatArgument(row.value, text);
    SSystem::SByteArray bytes;
    EXPECT_STREQ(text.GetUTF8(bytes), row.text);
  }
}

}  // namespace
