// The thirteen system natives, called through the native binding as script code calls them.
#include <gtest/gtest.h>

#include <SDL3/SDL_log.h>

#include <cstring>
#include <memory>

#include "base/bsl_sync_object.h"
#include "lindrel/runtime/buffers/bvs_buffer.h"
#include "lindrel/runtime/context/natives/system_native_table.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_buffer_structure.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_type_info.h"
#include "sdl3/internal/sdl_clock.h"
#include "tests/lindrel/runtime/context/natives/natives_fixture.h"
#include "tests/lindrel/runtime/support/log_capture.h"

namespace {

using natives_test::NativesFixture;

const char kCount[] = "関数の引数の数が一致しません。";

BVSInteger *Int(int64_t value) { return new BVSInteger(value); }

class SystemNatives : public ::testing::Test, protected NativesFixture {
 protected:
  // Calls the system native of that name with the arguments; the result.
  const char *Call(const wchar_t *name, std::initializer_list<BVSObject *> objects) {
    SetArguments(objects);
    const int32_t number = BVSNatives::FindSystemNative(name);
    EXPECT_GE(number, 0) << "no native";
    return (context.*BVSNatives::SystemNativeAt(number))(context.arguments);
  }
};

TEST_F(SystemNatives, NamesFindTheirNumbers) {
  const wchar_t *names[] = {L"GetSystemPerformance", L"SetSystemPerformance", L"GetCurrentTime",
                            L"GetLocalTime", L"GetMemoryStatus", L"AddModule",
                            L"OpenToAddArchiveFile", L"EnableArchiveFilePath", L"Sleep",
                            L"Suspend", L"Exit", L"Trace", L"memmove"};
  for (int32_t i = 0; i < BVSNatives::kSystemNativeCount; ++i) {
    EXPECT_EQ(BVSNatives::FindSystemNative(names[i]), i) << i;
  }
  for (const wchar_t *other : {L"sleep", L"", L"Sleeps", L"Memmove"}) {
    EXPECT_EQ(BVSNatives::FindSystemNative(other), -1);
  }
  EXPECT_EQ(BVSNatives::FindSystemNative(nullptr), -1);
  EXPECT_EQ(BVSNatives::SystemNativeAt(13), nullptr);
}

TEST_F(SystemNatives, PerformanceFlagRoundTripsThroughTheEnvironment) {
  Bind({});
  AttachEnvironment();
  BVSObject *nothing = new BVSReference();  // a reference to nothing reads as 0
  ASSERT_EQ(Call(L"SetSystemPerformance", {Int(2), Int(5)}), nullptr);
  EXPECT_EQ(PopInteger(), 5);
  EXPECT_TRUE(environment.GetAcceptOtherDirectories());
  ASSERT_EQ(Call(L"GetSystemPerformance", {Int(2)}), nullptr);
  EXPECT_EQ(PopInteger(), 1);
  ASSERT_EQ(Call(L"GetSystemPerformance", {Int(1)}), nullptr);
  EXPECT_EQ(PopInteger(), -1);
  ASSERT_EQ(Call(L"GetSystemPerformance", {}), nullptr);
  EXPECT_EQ(PopInteger(), 0);
  ASSERT_EQ(Call(L"SetSystemPerformance", {Int(2), nothing}), nullptr);
  EXPECT_EQ(PopInteger(), 0);
  EXPECT_FALSE(environment.GetAcceptOtherDirectories());

  EXPECT_STREQ(Call(L"SetSystemPerformance", {Int(0), Int(1)}),
               "Windows processor feature control is unavailable on ARM64");
  EXPECT_STREQ(Call(L"SetSystemPerformance", {Int(2)}), kCount);
  EXPECT_STREQ(Call(L"GetSystemPerformance", {Int(1), Int(1)}), kCount);
  EXPECT_STREQ(Call(L"SetSystemPerformance", {Int(2), new BVSBuffer()}),
               "整数型引数に不正な型のオブジェクトが渡されました。");
  EXPECT_EQ(context.objectStack.GetCount(), 0u);  // a failing native pushes nothing
}

uint64_t g_fakeNs = 0;
Uint64 FakeNow() { return g_fakeNs; }
void FakeDelay(Uint64 ns) { g_fakeNs += ns; }

TEST_F(SystemNatives, CurrentTimeCountsAcrossTheClockWrap) {
  static const sdl3::ClockSource kFake = {FakeNow, FakeDelay};
  const sdl3::ClockSource *previous = sdl3::SetClockSourceForTesting(&kFake);
  constexpr uint64_t kMs = 1000000;
  g_fakeNs = (0xFFFFFFFFull - 9) * kMs;
  context.lastSampleTime = 0xFFFFFFFFu - 29;  // 20 ms before the first reading
  context.elapsedTime = 1000;
  ASSERT_EQ(Call(L"GetCurrentTime", {}), nullptr);
  EXPECT_EQ(PopInteger(), 1020);
  g_fakeNs += 25 * kMs;  // past the 32-bit wrap
  ASSERT_EQ(Call(L"GetCurrentTime", {}), nullptr);
  EXPECT_EQ(PopInteger(), 1045);
  sdl3::SetClockSourceForTesting(previous);
}

TEST_F(SystemNatives, SleepReturnsAtOnceWhenThereIsNothingToWaitFor) {
  static const sdl3::ClockSource kFake = {FakeNow, FakeDelay};
  const sdl3::ClockSource *previous = sdl3::SetClockSourceForTesting(&kFake);
  g_fakeNs = 0;
  ASSERT_EQ(context.GetExecutionState(), BVSContext::kHalt);
  for (int32_t ms : {5000, 0, -5}) {
    ASSERT_EQ(Call(L"Sleep", {Int(ms)}), nullptr) << ms;
    EXPECT_EQ(PopInteger(), 0);
  }
  EXPECT_EQ(g_fakeNs, 0u);  // no time passed
  sdl3::SetClockSourceForTesting(previous);
}

TEST_F(SystemNatives, SuspendAndExitSetTheState) {
  ASSERT_EQ(Call(L"Suspend", {Int(0)}), nullptr);
  EXPECT_EQ(context.GetExecutionState(), BVSContext::kInterrupt);
  EXPECT_EQ(PopInteger(), 0);
  ASSERT_EQ(Call(L"Exit", {}), nullptr);
  EXPECT_EQ(context.GetExecutionState(), BVSContext::kHalt);
  EXPECT_EQ(PopInteger(), 0);
  EXPECT_STREQ(Call(L"Suspend", {}), kCount);
}

TEST_F(SystemNatives, TraceEndsEveryTextWithALineFeed) {
  SDL_SetLogPriorities(SDL_LOG_PRIORITY_TRACE);
  LogCapture log;
  ASSERT_EQ(Call(L"Trace", {new BVSString(L"hi")}), nullptr);
  ASSERT_EQ(Call(L"Trace", {new BVSString(L"%s\n")}), nullptr);
  // The log output drops a line's final line feed: the second entry is the line feed alone.
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[0], "LegacyLindrel: hi");
  EXPECT_EQ(log.lines[1], "LegacyLindrel: ");
  EXPECT_EQ(log.lines[2], "LegacyLindrel: %s");
}

TEST_F(SystemNatives, MemMoveCopiesAndPushesTheDestination) {
  auto *to = new BVSBuffer();
  auto *from = new BVSBuffer();
  ASSERT_EQ(to->Resize(4, 0), 0);
  ASSERT_EQ(from->Resize(4, 0), 0);
  std::memcpy(from->GetData(), "abcd", 4);
  ASSERT_EQ(Call(L"memmove", {to, from, Int(3)}), nullptr);
  EXPECT_EQ(std::memcmp(to->GetData(), "abc\0", 4), 0);
  EXPECT_EQ(context.arguments.GetCount(), 2u);  // the destination left the arguments
  std::unique_ptr<BVSObject> pushed(Pop());
  EXPECT_EQ(pushed.get(), to);

  auto *small = new BVSBuffer();
  ASSERT_EQ(small->Resize(2, 0), 0);
  auto *source = new BVSBuffer();
  ASSERT_EQ(source->Resize(4, 0), 0);
  const char kNull[] = "memmove で引数がヌルです";
  EXPECT_STREQ(Call(L"memmove", {small, source, Int(4)}), kNull);  // beyond the destination
  EXPECT_STREQ(Call(L"memmove", {new BVSBuffer(), nullptr, Int(0)}), kNull);
  for (int32_t size : {-1, 0}) {
    auto *a = new BVSBuffer();
    auto *b = new BVSBuffer();
    ASSERT_EQ(a->Resize(4, 0), 0);
    ASSERT_EQ(b->Resize(4, 0), 0);
    const char *result = Call(L"memmove", {a, b, Int(size)});
    if (size < 0) {
      EXPECT_STREQ(result, kNull);
      continue;
    }
    ASSERT_EQ(result, nullptr);
    std::unique_ptr<BVSObject> same(Pop());
    EXPECT_EQ(same.get(), a);
  }
}

TEST_F(SystemNatives, EnvironmentNativesWithoutAnEnvironment) {
  ASSERT_EQ(Call(L"AddModule", {new BVSString(L"user32")}), nullptr);
  EXPECT_EQ(PopInteger(), 0);
  ASSERT_EQ(Call(L"OpenToAddArchiveFile", {new BVSString(L"a.arc")}), nullptr);
  EXPECT_EQ(PopInteger(), 1);
  ASSERT_EQ(Call(L"EnableArchiveFilePath", {new BVSString(L"a.arc"), Int(1)}), nullptr);
  EXPECT_EQ(PopInteger(), 1);
  EXPECT_STREQ(Call(L"OpenToAddArchiveFile", {new BVSString(L"a"), new BVSString(L"b"),
                                              new BVSString(L"c"), new BVSString(L"d")}),
               kCount);
}

TEST_F(SystemNatives, LocalTimeIsADynamicTimeRecordWithoutAClass) {
  Bind({});
  ASSERT_EQ(Call(L"GetLocalTime", {}), nullptr);
  std::unique_ptr<BVSObject> top(Pop());
  auto *record = BSLCast<BVSStructure>(top.get());
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->GetTypeName(), L"Time");
  EXPECT_GE(record->GetMemberInteger(L"nYear", 0), 2024);
  const int32_t month = record->GetMemberInteger(L"nMonth", 0);
  EXPECT_TRUE(month >= 1 && month <= 12);
  EXPECT_LE(record->GetMemberInteger(L"nWeek", 9), 6);
}

// A program whose "Time" is a naked class reads the record's members from its naked memory:
// the record is an instance of that class, laid out as the class says.
TEST_F(SystemNatives, LocalTimeIsAnInstanceOfTheProgramsNakedTimeClass) {
  Bind({});
  auto *info = new BVSClassInfo();
  info->SetFullName(L"Time");
  info->Flags = BVSClassInfo::kNakedClass;
  const wchar_t *const names[] = {L"nYear", L"nMonth", L"nDay", L"nWeek", L"nHour", L"nMinute", L"nSecond"};
  for (int i = 0; i < 7; ++i) {
    info->AddMemberVariable(names[i], new BVSTypeInfo(0, new BVSInteger(0, BVSInteger::kInt16)));
    info->MemberOffsets.SetAt(info->MemberTypes.GetLength() - 1, 2 * i);
  }
  info->InstanceSize = 14;
  info->InitialImageAddress = 0;
  image.AddClassInfo(info);

  ASSERT_EQ(Call(L"GetLocalTime", {}), nullptr);
  std::unique_ptr<BVSObject> top(Pop());
  auto *record = BSLCast<BVSBufferStructure>(top.get());
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->GetLength(), 14);
  int16_t year = 0;
  std::memcpy(&year, record->GetData(), 2);
  EXPECT_GE(year, 2024);
  int16_t month = 0;
  std::memcpy(&month, record->GetData() + 2, 2);
  EXPECT_TRUE(month >= 1 && month <= 12);
}

}  // namespace
