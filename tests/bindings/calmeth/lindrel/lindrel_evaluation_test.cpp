// String.Execute's evaluation on a context without image: the value's Lindrel form, the
// exception's text in the error argument, and the wrappers given back before it returns.
#include <chrono>
#include <string>
#include <thread>

#include "bindings/calmeth/lindrel/cm_lindrel_evaluation.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "system/memory/script_limits.h"
#include "system/thread/s_sharable_mutex.h"
#include "system/thread/script_system_lock.h"
#include "system/thread/system_locks.h"
#include "tests/bindings/calmeth/lindrel/lindrel_view_fixture.h"
#include "tests/support/system_lock_probe.h"

namespace CalmethBindingsTest {
namespace {

TEST_F(LindrelViewTest, AnEvaluationGivesTheValuesLindrelFormAndTheExceptionsText) {
  const struct {
    const wchar_t *source;
    int32_t kind;
    const wchar_t *text;   // the value's ToString; null: a reference to nothing
    const char *error;     // "" when no exception is left
  } rows[] = {
      {L"1 + 2", BVSKind::kInteger, L"3", ""},
      {L"\"abc\" + \"d\"", BVSKind::kString, L"abcd", ""},
      {L"true", BVSKind::kInteger, L"-1", ""},
      {L"1.5 * 2", BVSKind::kReal, nullptr, ""},
      {L"[1, 2]", BVSKind::kReference, nullptr, ""},
      {L"noSuchName + 1", BVSKind::kReference, nullptr, "*"},
  };
  for (const auto &row : rows) {
    BVSString source(row.source);
    BVSString error(L"old");
    BVSObject *value = Calmeth::EvaluateCalmethSource(&source, &context_, &error);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetKind(), row.kind) << Utf8(SSystem::SString(row.source));
    if (row.text != nullptr) {
      EWideString text;
      ASSERT_EQ(value->ToString(&text), nullptr);
      EXPECT_EQ(std::wstring(text.GetText()), row.text);
    }
    if (row.kind == BVSKind::kInteger) {
      // Numbers and truth values alike come back as Integers of the full 64-bit kind.
      EXPECT_EQ(static_cast<BVSInteger *>(value)->GetMask(), BVSInteger::kFull) << Utf8(SSystem::SString(row.source));
    }
    if (row.kind == BVSKind::kReference) {
      EXPECT_EQ(static_cast<BVSReference *>(value)->GetTarget(), nullptr);
    }
    if (row.kind == BVSKind::kReal) {
      double number = 0;
      ASSERT_EQ(value->ToReal(&number), nullptr);
      EXPECT_EQ(number, 3.0);
    }
    if (row.kind == BVSKind::kString) {
      EXPECT_EQ(static_cast<BVSString *>(value)->Stream().GetPosition(), 0u);
    }
    const std::wstring message = error.GetText() != nullptr ? error.GetText() : L"";
    if (*row.error == 0) {
      EXPECT_TRUE(message.empty()) << Utf8(SSystem::SString(row.source));
    } else {
      EXPECT_FALSE(message.empty()) << Utf8(SSystem::SString(row.source));
    }
    context_.ReleaseTemporary(value);
  }
  // Nothing of the evaluations points into the context any more.
  EXPECT_EQ(count_->GetReferrers(), nullptr);
}

}  // namespace
}  // namespace CalmethBindingsTest

namespace CalmethBindingsTest {
namespace {

// The game's stop reaches a text that would loop for ever.
TEST_F(LindrelViewTest, TheGamesStopEndsAnEvaluationThatLoops) {
  SSystem::RequestScriptStop();
  BVSString source(L"(function() { while (true) { } return 1; })()");
  BVSObject *value = Calmeth::EvaluateCalmethSource(&source, &context_, nullptr);
  SSystem::ClearScriptStop();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->GetKind(), BVSKind::kReference);
  context_.ReleaseTemporary(value);
}

// The stop asked while the text loops, from the thread that stops the game, reaches it too.
TEST_F(LindrelViewTest, TheGamesStopAskedDuringAnEvaluationEndsIt) {
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SSystem::RequestScriptStop();
  });
  BVSString source(L"(function() { while (true) { } return 1; })()");
  const auto start = std::chrono::steady_clock::now();
  BVSObject *value = Calmeth::EvaluateCalmethSource(&source, &context_, nullptr);
  const auto took = std::chrono::steady_clock::now() - start;
  stopper.join();
  SSystem::ClearScriptStop();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->GetKind(), BVSKind::kReference);
  EXPECT_LT(took, std::chrono::seconds(5));
  context_.ReleaseTemporary(value);
}

}  // namespace
}  // namespace CalmethBindingsTest

namespace CalmethBindingsTest {
namespace {

// A thread the text starts runs the text's own code after the evaluation has returned: that
// code stays until the evaluation's end has stopped the thread (the sanitizer build sees a
// read of freed code otherwise). The thread's loop names only its own local: the evaluation's
// scopes are the game's, which only the game's thread may use; and it does work, since an empty
// loop runs compiled, off the text's code.
TEST_F(LindrelViewTest, AThreadTheTextStartedRunsOnCodeThatStaysUntilItEnds) {
  BVSString source(
      L"(function() {"
      L"  class Spin implements Runnable { function run() { var n = 0; for (;;) { n = n + 1; if (n < 0) { n = 0; } } } }"
      L"  var t = new Thread(new Spin()); t.start(); t.join(20);"
      L"  return 7; })()");
  BVSString error;
  BVSObject *value = Calmeth::EvaluateCalmethSource(&source, &context_, &error);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(std::wstring(error.GetText() != nullptr ? error.GetText() : L""), L"");
  EWideString text;
  ASSERT_EQ(value->ToString(&text), nullptr);
  EXPECT_EQ(std::wstring(text.GetText()), L"7");
  context_.ReleaseTemporary(value);
}

}  // namespace
}  // namespace CalmethBindingsTest

namespace CalmethBindingsTest {
namespace {

// A text that takes a window's lock and ends holding it gives the level back as it ends: the
// game's script (which runs on for as long as its main function does) keeps none of it, and
// every other thread takes the lock again. A level the game held before stays its own.
TEST_F(LindrelViewTest, AWindowLockTheTextKeepsGoesBackAtItsEnd) {
  ASSERT_NE(SSystem::SystemLock, nullptr);
  for (const bool gameHolds : {false, true}) {
    SCOPED_TRACE(gameHolds ? "the game holds a level" : "the game holds none");
    if (gameHolds) SSystem::SystemLock->Lock(-1);
    const int32_t levels = SSystem::ScriptSystemLockLevels();
    BVSString source(L"(function() { WindowSprite w = new WindowSprite(); w.lock(); w.lock(); return w.testLocked(); })()");
    BVSString error(L"");
    BVSObject *value = Calmeth::EvaluateCalmethSource(&source, &context_, &error);
    ASSERT_NE(value, nullptr);
    EWideString text;
    ASSERT_EQ(value->ToString(&text), nullptr) << Utf8(SSystem::SString(error.GetText() ? error.GetText() : L""));
    EXPECT_EQ(std::wstring(text.GetText()), gameHolds ? L"3" : L"2");  // the text held its levels
    context_.ReleaseTemporary(value);
    EXPECT_EQ(SSystem::ScriptSystemLockLevels(), levels);
    // The game's own level stays with it; the text's went.
    EXPECT_EQ(RuxalTest::SystemLockFreeElsewhere(), !gameHolds);
    if (gameHolds) SSystem::SystemLock->Unlock();
    EXPECT_TRUE(RuxalTest::SystemLockFreeElsewhere());
  }
}

}  // namespace
}  // namespace CalmethBindingsTest
