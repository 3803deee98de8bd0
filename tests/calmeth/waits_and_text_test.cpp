// What natives rely on from a context: waits and sleeps a stop ends, the stack dump of
// "dumpStack", printf-style texts from script values, and the holder of a host's program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/interpreter/loading/cm_script_code.h"
#include "calmeth_fixture.h"
#include "sdl3/internal/sdl_clock.h"
#include "system/thread/s_synchronism.h"
#include "tests/system/log_capture.h"

namespace CalmethTest {
namespace {

using Calmeth::CMClass;
using Calmeth::CMObject;

// Plain globals, because the clock source is a pair of function pointers that carry no state; the
// fixture resets them for each case.
uint64_t g_nowNs = 0;
std::vector<uint64_t> g_delaysMs;
Uint64 FakeNow() { return g_nowNs; }
// Nothing really sleeps: the delay is noted in whole milliseconds and the clock jumps ahead by the
// full time.
void FakeDelay(Uint64 ns) {
  g_delaysMs.push_back(ns / SDL_NS_PER_MS);
  g_nowNs += ns;
}
const sdl3::ClockSource kFakeClock = {FakeNow, FakeDelay};

// An object nobody signals: each wait passes its time on the fake clock, and the context is
// stopped (or the object signalled) once the clock reaches the set moment.
class ScriptedWait : public SSystem::SSynchronism {
 public:
  ScriptedWait(Calmeth::CMContext *ctx, uint64_t stopAtMs, uint64_t signalAtMs)
      : ctx_(ctx), stopAtMs_(stopAtMs), signalAtMs_(signalAtMs) {}
  int32_t Wait(int64_t timeoutMs) override {
    waits.push_back(timeoutMs);
    g_nowNs += static_cast<uint64_t>(timeoutMs) * SDL_NS_PER_MS;
    const uint64_t now = g_nowNs / SDL_NS_PER_MS;
    // The stop is set from inside the wait, so the context can notice it only when this call
    // returns.
    if (now >= stopAtMs_) ctx_->SetCompletionCode(1);
    // 0 stands for signalled and 4 for timed out, the values WaitFor is expected to pass on.
    return now >= signalAtMs_ ? 0 : 4;
  }
  std::vector<int64_t> waits;

 private:
  Calmeth::CMContext *ctx_;
  // A moment on the fake clock, not a duration; UINT64_MAX in either field means it never comes.
  uint64_t stopAtMs_;
  uint64_t signalAtMs_;
};

class WaitsAndText : public CalmethTestBase {
 protected:
  WaitsAndText() {
    g_nowNs = 0;
    g_delaysMs.clear();
    sdl3::SetClockSourceForTesting(&kFakeClock);
  }
  // The source is process-wide, so it has to be taken out again for later cases.
  ~WaitsAndText() override { sdl3::SetClockSourceForTesting(nullptr); }
  static uint64_t NowMs() { return g_nowNs / SDL_NS_PER_MS; }
};

TEST_F(WaitsAndText, LongWaitsSeeAStopWithinOneSlice) {
  ScriptedWait stopped(ctx_, 100, UINT64_MAX);
  // Slices of 10 ms bring the clock to 100, where the stop is set, and WaitFor answers 2 for a
  // stopped context. The upper bound of 110 leaves room for one more slice.
  EXPECT_EQ(ctx_->WaitFor(&stopped, 1000), 2);
  EXPECT_GE(NowMs(), 100u);
  EXPECT_LE(NowMs(), 110u);
  for (int64_t slice : stopped.waits) EXPECT_LE(slice, 10);

  // The completion code lasts until it is cleared, and the moments are absolute, so both it and
  // the clock go back to zero before the next wait.
  ctx_->SetCompletionCode(0);
  g_nowNs = 0;
  ScriptedWait forever(ctx_, 35, UINT64_MAX);
  // -1 waits without limit, so the stop is what ends it.
  EXPECT_EQ(ctx_->WaitFor(&forever, -1), 2);

  ctx_->SetCompletionCode(0);
  g_nowNs = 0;
  ScriptedWait signalled(ctx_, UINT64_MAX, 30);
  // The object's signal at 30 ms ends the wait long before its limit.
  EXPECT_EQ(ctx_->WaitFor(&signalled, 1000), 0);

  // Without a stop a limited wait times out, its last slice only what is left.
  g_nowNs = 0;
  ScriptedWait quiet(ctx_, UINT64_MAX, UINT64_MAX);
  EXPECT_EQ(ctx_->WaitFor(&quiet, 105), 4);
  EXPECT_EQ(NowMs(), 105u);
  ASSERT_FALSE(quiet.waits.empty());
  // 105 is ten slices of 10 and a rest of 5.
  EXPECT_EQ(quiet.waits.back(), 5);

  // A short wait (100 ms at most) is the object's own, whatever the completion code says.
  ctx_->SetCompletionCode(1);
  ScriptedWait brief(ctx_, UINT64_MAX, UINT64_MAX);
  EXPECT_EQ(ctx_->WaitFor(&brief, 50), 4);
  EXPECT_EQ(ctx_->WaitFor(&brief, 100), 4);
  // Each short wait reaches the object as one call with its full time, not in slices; 100 itself
  // still counts as short.
  EXPECT_EQ(brief.waits, (std::vector<int64_t>{50, 100}));
}

TEST_F(WaitsAndText, SleepsGoInSlicesAndEndAtAStop) {
  EXPECT_EQ(ctx_->Sleep(0), 0);
  // A sleep of zero does not touch the clock at all.
  EXPECT_TRUE(g_delaysMs.empty());
  EXPECT_EQ(ctx_->Sleep(25), 0);
  EXPECT_EQ(g_delaysMs, (std::vector<uint64_t>{10, 10, 5}));
  ctx_->SetCompletionCode(1);
  g_delaysMs.clear();
  EXPECT_EQ(ctx_->Sleep(1000), 2);
  // The stop is looked at before the first slice, so an already stopped context does not sleep.
  EXPECT_TRUE(g_delaysMs.empty());
}

TEST_F(WaitsAndText, TheStackDumpNamesTheMethodThroughItsClasses) {
  CMClass *meta = ctx_->GetCachedClass(Calmeth::kCachedClass);
  auto *outer = new CMClass(meta, L"Outer");
  auto *inner = new CMClass(meta, L"Inner");
  // DefineMember takes over one reference; this second one is dropped at the end of the case.
  inner->AddRef();
  ctx_->ReleaseObject(outer->DefineMember(ctx_, L"Inner", inner));
  auto *method = new Calmeth::CMFunctionObject(ctx_->GetCachedClass(Calmeth::kCachedFunction), L"m");
  // The dump builds "Outer.Inner.m" from the method's owner and the class that one is a member of.
  method->SetOwnerClass(inner);
  auto *prototype = new Calmeth::CMFunctionPrototype;
  prototype->AddParameter(ctx_->GetCachedClass(Calmeth::kCachedInt), L"a");
  method->AddPrototype(prototype, true);

  // The prototype is what makes this record a call, and its one parameter gives the "(int a)" of
  // the line.
  ctx_->PushScope(nullptr, nullptr, 0, 1, method->GetPrototype(0));
  std::vector<uint8_t> bytes(4096);
  SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
  // A record inside the call: its this object and its scope object follow the call line.
  CMObject *self = ctx_->NewInteger(5, 7);
  ctx_->PushScope(self, ctx_->NewInteger(6, 7), 0, 0, nullptr);
  ctx_->DumpCallStack(&file, nullptr);
  char address[24];
  // The dump shows the address of the this object as 16 upper-case hexadecimal digits.
  std::snprintf(address, sizeof address, "%016llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(self)));
  // One pop for each push, the inner record first.
  ctx_->PopScope();
  ctx_->PopScope();
  std::string text(reinterpret_cast<const char *>(bytes.data()), file.GetPosition());
  EXPECT_EQ(text, "function Outer.Inner.m(int a)\r\nthis #" + std::string(address) +
                      ": 5\r\nwith 6\r\n");

  CMObject::ReleaseDirect(method);
  inner->ReleaseMembers();
  // Makes the outer class give up its reference to the inner one before the test drops its own.
  outer->ReleaseMembers();
  CMObject::ReleaseDirect(inner);
  CMObject::ReleaseDirect(outer);
}

TEST_F(WaitsAndText, FormatDirectivesTakeTheArgumentsInTurn) {
  struct Row {
    const wchar_t *format;
    std::vector<CMObject *> arguments;
    const char *text;
  } rows[] = {
      {L"%d and %d", {ctx_->NewInteger(5, 7)}, "5 and 0"},
      {L"[%s][%s]", {ctx_->NewInteger(7, 7)}, "[7][(null)]"},
      {L"%c%c", {ctx_->NewInteger(65, 7), nullptr}, "A"},
      {L"%%%d", {ctx_->NewInteger(3, 7)}, "%3"},
      {L"%.2f %X", {ctx_->NewNumber(1.5), ctx_->NewInteger(255, 7)}, "1.50 FF"},
      {L"%s", {ctx_->NewString(L"ok"), ctx_->NewString(L"extra")}, "ok"},
  };
  for (Row &row : rows) {
    SSystem::SString out;
    ctx_->FormatText(out, row.format, row.arguments.data(), row.arguments.size());
    // c_str ends the comparison at the first NUL, so the "%c%c" row passes whether its null
    // argument writes a NUL or nothing.
    EXPECT_EQ(Utf8(out).c_str(), std::string(row.text)) << row.text;
    for (CMObject *value : row.arguments) ctx_->ReleaseObject(value);
  }
}

TEST_F(WaitsAndText, ArgumentsByIndexFallBackToTheirDefaults) {
  // In order: a plain value, a null, a Pointer to nothing and a text. Index 7 used below lies past
  // the end.
  CMObject *values[] = {ctx_->NewInteger(12, 7), nullptr, ctx_->NewPointer(nullptr, nullptr), ctx_->NewString(L"t")};
  Calmeth::CMContext::SArgList list(values, 4);
  EXPECT_EQ(list.GetInteger(0, 9), 12);
  // A null entry gives the default just as a missing one does.
  EXPECT_EQ(list.GetInteger(1, 9), 9);
  EXPECT_EQ(list.GetInteger(7, -1), -1);  // sign-extended
  SSystem::SString text;
  EXPECT_EQ(Utf8(list.GetArgumentText(text, 3, L"d")), "t");
  EXPECT_EQ(Utf8(list.GetArgumentText(text, 2, L"d")), "d");  // a Pointer to nothing
  // With a null default the text comes out empty.
  EXPECT_EQ(Utf8(list.GetArgumentText(text, 1, nullptr)), "");
  // Reads by index do not move the supply order.
  EXPECT_EQ(list.NextInteger(), 12);  // the supply order starts at the first
  for (CMObject *value : values) ctx_->ReleaseObject(value);
}

TEST_F(WaitsAndText, TheCodeHolderKeepsOnlyATextThatTokenises) {
  Calmeth::CMScriptCode code;
  // An empty text is a valid program of length zero, which is different from no program.
  EXPECT_EQ(code.Compile(machine_, L""), 0);
  EXPECT_TRUE(code.IsValid());
  EXPECT_EQ(code.GetStream().GetEnd(), 0u);
  // The same holder is compiled again, and the new text replaces the old one.
  EXPECT_EQ(code.Compile(machine_, L"1 + 2"), 0);
  CMObject *value = ctx_->Execute(code.GetStream(), nullptr);
  EXPECT_EQ(TextOf(value), "3");
  ctx_->ReleaseObject(value);
  // Set up only now, so the captured lines start with the failing compile.
  ruxal_test::LogCapture log;
  EXPECT_NE(code.Compile(machine_, L"f("), 0);
  const std::vector<std::string> lines = log.Texts();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string &line) { return line.find("括弧が閉じられていません") != std::string::npos; }))
      << "the tokenizer's message goes to the trace";
  // The failed compile leaves the holder empty; the working "1 + 2" from before is not kept.
  EXPECT_FALSE(code.IsValid());
  EXPECT_EQ(code.GetScript(), nullptr);
  EXPECT_EQ(code.GetStream().GetOwner(), nullptr);
}

}  // namespace
}  // namespace CalmethTest
