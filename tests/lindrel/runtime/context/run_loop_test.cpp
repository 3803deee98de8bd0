// The run loop over a handler table of the test's own: script exceptions and try frames, the
// texts of result codes, instructions outside the code, the smallest runnable image through
// the real table, and the step ring's own clock refresh.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "context/context_fixture.h"
#include "lindrel/runtime/context/context_text.h"
#include "lindrel/runtime/context/instructions/legacy_instruction_support.h"
#include "lindrel/runtime/context/step_trace.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "support/image_writer.h"
#include "support/log_capture.h"

namespace context_test {
namespace {

// Test opcodes.
enum : uint8_t { kHalt, kFailWithCode, kFailWithText, kTry, kNop, kInterruptAndFail };
const char kTestFailure[] = "テストの失敗です。";

const char *Halt(BVSContext &c) {
  c.SetExecutionState(BVSContext::kHalt);
  return nullptr;
}
const char *FailWithCode(BVSContext &c) {
  int8_t code = 0;
  BVSLegacy::Operands(c).SignedByte(code);
  return BVSContext::ResultCode(code);
}
const char *FailWithText(BVSContext &) { return kTestFailure; }
// A try frame whose handler address follows as a u32.
const char *Try(BVSContext &c) {
  uint32_t handler = 0;
  if (!BVSLegacy::Operands(c).UInt32(handler)) return BVSContext::kCodeOutOfRange;
  c.objectStack.PushBlock(L"@TRY");
  BVSStack::EStackBlock *frame = c.objectStack.GetBlock(c.objectStack.GetBlockCount() - 1);
  frame->flags |= BVSStack::EStackBlock::kHasExitPosition;
  frame->exitPosition = handler;
  return nullptr;
}
const char *Nop(BVSContext &) { return nullptr; }
const char *InterruptAndFail(BVSContext &c) {
  c.SetExecutionState(BVSContext::kInterrupt);
  return BVSContext::ResultCode(1);
}
const char *Unsupported(BVSContext &) { return BVSContext::ResultCode(-1); }

const LegacyHandler kTestHandlers[BVSContext::kLegacyOpcodeCount] = {
    Halt,        FailWithCode, FailWithText, Try,         Nop,         InterruptAndFail,
    Unsupported, Unsupported,  Unsupported,  Unsupported, Unsupported, Unsupported,
    Unsupported, Unsupported,  Unsupported,  Unsupported, Unsupported, Unsupported,
    Unsupported, Unsupported,  Unsupported,  Unsupported, Unsupported, Unsupported,
    Unsupported, Unsupported,  Unsupported,  Unsupported, Unsupported, Unsupported};

class RunLoopTest : public ContextTest {
 protected:
  void BindTest(const LegacyAssembler &code) {
    Bind(code);
    context.UseLegacyHandlers(kTestHandlers);
  }
  std::wstring ArgumentText(uint32_t i) {
    auto *string = dynamic_cast<BVSString *>(context.arguments.Elements().GetAt(i));
    return string != nullptr ? string->GetText() : L"<none>";
  }
};

TEST_F(RunLoopTest, SmallestImageHaltsWithoutResult) {
  ASSERT_TRUE(LoadImage(runtime_test::SmallestMainImage()));
  ASSERT_EQ(context.InitializeContext(&image, false), nullptr);
  EXPECT_EQ(CallMain(), nullptr);
  EXPECT_EQ(context.GetExecutionState(), BVSContext::kHalt);
  EXPECT_EQ(context.resultObject, nullptr);
  EXPECT_EQ(context.codeSelector, BVSContext::kLegacyCodeSegment);
}

TEST_F(RunLoopTest, FailureInTryFrameContinuesAtHandlerWithCodeAndMessage) {
  LegacyAssembler code;
  code.Op(kTry).Address("handler");
  while (code.Position() < 0x129) code.Op(kNop);
  code.Op(kFailWithText);  // the pointer is 0x12A when it fails
  code.Op(kNop);
  code.Here("handler").Op(kHalt);
  BindTest(code);
  context.arguments.Elements().Add(new BVSInteger(5));  // replaced by the exception's two

  EXPECT_EQ(CallMain(), nullptr);

  ASSERT_EQ(context.arguments.GetCount(), 2u);
  auto *number = dynamic_cast<BVSInteger *>(context.arguments.Elements().GetAt(0));
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->GetValue(), 2147483648);
  EXPECT_EQ(number->GetMask(), BVSInteger::kFull);
  EXPECT_EQ(ArgumentText(1), L"テストの失敗です。 (ip=0000012A)");
  EXPECT_EQ(context.ip, 0x12Cu);  // past the handler's halt
  ASSERT_EQ(context.objectStack.GetBlockCount(), 1u);
  EXPECT_EQ(context.objectStack.GetBlock(0)->exitPosition, 0u);
  EXPECT_EQ(context.objectStack.GetBlock(0)->flags & 3u, 0u);
}

TEST_F(RunLoopTest, TryFrameUnwindsInnerFramesAndTheirObjects) {
  LegacyAssembler code;
  code.Op(kTry).Address("handler").Op(kFailWithText).Here("handler").Op(kHalt);
  BindTest(code);
  context.objectStack.PushBlock(L"outer");
  ASSERT_EQ(context.ExecuteInstruction(), nullptr);  // the try frame
  // Frames and objects inside the try frame, as calls would leave them.
  context.objectStack.Elements().Add(new BVSInteger(1));
  context.objectStack.PushBlock(L"inner");
  context.objectStack.Elements().Add(new BVSInteger(2));
  context.objectStack.PushBlock(L"innermost");
  context.objectStack.Elements().Add(new BVSInteger(3));

  EXPECT_TRUE(context.Execute(BVSContext::kRun).IsSuccess());

  EXPECT_EQ(context.objectStack.GetBlockCount(), 2u);  // "outer" and the try frame
  EXPECT_EQ(context.objectStack.GetCount(), 0u);       // the try frame has no named locals
}

TEST_F(RunLoopTest, UncaughtFailureEndsTheRunWithItsText) {
  struct Case {
    const char *name;
    int8_t code;
    const char *text;
  };
  const Case cases[] = {
      {"code 7", 7, "legacy runtime error"},
      {"code -1", -1, "unsupported operation"},
      {"code 2", 2, "aborted"},
      {"code 4", 4, "timeout"},
  };
  for (const Case &c : cases) {
    LegacyAssembler code;
    code.Op(kFailWithCode).U8(static_cast<uint8_t>(c.code));
    BindTest(code);
    const char *result = CallMain();
    ASSERT_NE(result, nullptr) << c.name;
    EXPECT_STREQ(BVSContext::ResultText(result), c.text) << c.name;
    EXPECT_EQ(context.GetExecutionState(), BVSContext::kHalt) << c.name;
    EXPECT_EQ(ArgumentText(1),
              std::wstring(c.text, c.text + std::strlen(c.text)) + L" (ip=00000002)")
        << c.name;
  }
}

TEST_F(RunLoopTest, InterruptStateSurvivesAFailure) {
  LegacyAssembler code;
  code.Op(kInterruptAndFail);
  BindTest(code);
  EXPECT_STREQ(CallMain(), "legacy runtime error");
  EXPECT_EQ(context.GetExecutionState(), BVSContext::kInterrupt);
}

TEST_F(RunLoopTest, InstructionsThatCannotRunEndTheRunEvenInATryFrame) {
  struct Case {
    const char *name;
    uint8_t last;  // after a try frame and a nop
    bool appendByte;
    const char *message;
    uint32_t ip;
  };
  const Case cases[] = {
      {"opcode 30", 30, true, BVSContext::kInvalidOpcode, 6},
      {"opcode 127", 127, true, BVSContext::kInvalidOpcode, 6},
      {"code ends", 0, false, BVSContext::kCodeOutOfRange, 6},
  };
  for (const Case &c : cases) {
    LegacyAssembler code;
    code.Op(kTry).Address("handler").Op(kNop);
    if (c.appendByte) {
      code.U8(c.last).Here("handler").Op(kHalt);
    } else {
      code.Here("handler");  // a handler would be there: the run still ends
    }
    BindTest(code);
    EXPECT_EQ(CallMain(), c.message) << c.name;
    EXPECT_EQ(context.ip, c.ip) << c.name;
    EXPECT_EQ(context.arguments.GetCount(), 0u) << c.name;
    EXPECT_EQ(context.GetExecutionState(), BVSContext::kHalt) << c.name;
  }
}

TEST_F(RunLoopTest, NakedFaultIsTracedAndCaughtLikeAFailedInstruction) {
  SDL_SetLogPriorities(SDL_LOG_PRIORITY_TRACE);
  LegacyAssembler code;
  code.EnterTry("handler");
  const uint32_t naked = code.Position();
  code.U8(0x88).U32(0).U16(0).U8(0);  // a machine instruction that faults here
  code.Here("handler").Return(1);
  Bind(code);
  LogCapture log;

  EXPECT_EQ(CallMain(), nullptr);  // caught by the try frame

  // The machine's fault text is the error text and the thrown message.
  const std::string fault = context.GetErrorText();
  ASSERT_FALSE(fault.empty());
  char position[16];
  std::snprintf(position, sizeof position, "%08X", naked);
  EWideString expected;
  BVSContextText::AppendUtf8(expected, (fault + " (ip=" + position + ")").c_str());
  EXPECT_EQ(ArgumentText(1), expected.GetText());
  // The trace: the heading, the text, the position and 64 lines of four registers.
  auto count = [&log](auto match) {
    return std::count_if(log.lines.begin(), log.lines.end(), match);
  };
  EXPECT_EQ(
      count([](const std::string &l) { return l.find("unhandle exception error") != l.npos; }), 1);
  EXPECT_EQ(count([&](const std::string &l) {
              return l.find(std::string("ip=01000000:") + position) != l.npos;
            }),
            1);
  EXPECT_EQ(count([](const std::string &l) {
              return l.size() > 1 && l[0] == 'r' &&
                     std::isdigit(static_cast<unsigned char>(l[1])) &&
                     std::count(l.begin(), l.end(), '=') == 4;
            }),
            64);
}

// The step ring refreshes its clock with the first of every 512 slots, whichever writer wrote it.
int g_refreshes = 0;

TEST(StepTrace, TheWriterRefreshesItsClockWithTheFirstOfEvery512SlotsWhicheverWritesIt) {
  BVSStepTrace trace;
  trace.clock_refresh = [](BVSStepTrace &) { ++g_refreshes; };
  // Each row's writes, run after the rows before it: the slot count they end at and the
  // refreshes seen by then. Extended slots are no new slots and count for nothing.
  struct Row {
    const char *name;
    void (*write)(BVSStepTrace &);
    std::uint64_t slots;
    int refreshes;
  };
  const Row rows[] = {
      {"the first slot", [](BVSStepTrace &t) { t.Record(0, 2); }, 1, 1},
      {"up to the 512th slot", [](BVSStepTrace &t) { for (std::uint32_t k = 1; k < 512; ++k) t.Record(k, 2); }, 512, 1},
      {"the 513th slot", [](BVSStepTrace &t) { t.Record(9, 2); }, 513, 2},
      {"steps joined to it",
       [](BVSStepTrace &t) { for (int k = 0; k < 200; ++k) t.ExtendNewest(9, 1, 9); }, 513, 2},
      {"512 loop rounds (a jump, its load and 7 steps)",
       [](BVSStepTrace &t) { for (std::uint32_t k = 0; k < 512; ++k) t.RecordRun<1>(k, 6, 7); }, 1025, 3},
      {"512 runs of steps",
       [](BVSStepTrace &t) { for (std::uint32_t k = 0; k < 512; ++k) t.RecordSteps(k, 2, 3, k + 2); }, 1537, 4},
      {"512 stamped steps",
       [](BVSStepTrace &t) { for (std::uint32_t k = 0; k < 512; ++k) t.RecordInstruction(k, 2, k); }, 2049, 5},
  };
  for (const Row &row : rows) {
    row.write(trace);
    EXPECT_EQ(trace.trace_counter.load(), row.slots) << row.name;
    EXPECT_EQ(g_refreshes, row.refreshes) << row.name;
  }
  EXPECT_EQ(trace.StepCount(), 513u + 200 + 512 * 9 + 512 * 3 + 512);
  // A loop round's slot: the jump's position and opcode, the 8 steps after it.
  BVSStepTrace round;
  round.RecordRun<1>(511, 6, 7);
  EXPECT_EQ(round.entries[0].load(), 511u | 0x0608ull << 32);
  EXPECT_EQ(round.StepCount(), 9u);
  // Without a refresh of the owner's the writer goes on as before.
  trace.clock_refresh = nullptr;
  for (std::uint32_t k = 0; k < 512; ++k) trace.Record(k, 2);
  EXPECT_EQ(g_refreshes, 5);
  EXPECT_EQ(trace.trace_counter.load(), 2561u);
}

}  // namespace
}  // namespace context_test
