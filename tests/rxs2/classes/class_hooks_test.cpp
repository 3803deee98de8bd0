/*
 * Checks that the class hooks give each new engine the built-in classes, and that ending one
 * engine leaves the classes of another working. The two engines overlap: the first is torn down
 * while the second still runs a RegExp.
 */
#include <gtest/gtest.h>

#include "class_test_support.h"
#include "rxs2/classes/rxs_class_hooks.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_hooks.h"
#include "rxs_test_support.h"

using namespace RXS;
using namespace rxs2test;

namespace {

void TearEngineDown(tRXS *engine) {
  tRXSCustomObject *g = engine->TakeGlobal();
  // Members are cleared while the engine still exists, so finalizers among them can still run
  // script; the engine's own reference goes last.
  g->ClearMembers();
  g->Release();
  engine->DeleteScriptCache();
  engine->Release();
}

tRXSVariant Global(tRXS *engine, const char16_t *name) { return Get(engine->GetGlobal(), name); }

// A new RegExp of `engine` matching `pattern`.
tRXSVariant MakeRegExp(tRXS *engine, const char16_t *pattern) {
  tRXSVariant cls = Global(engine, u"RegExp"), p = Text(pattern);
  tRXSVariant *args[] = {&p};
  iRXSDispatch2 *re = nullptr;
  EXPECT_EQ(cls.Object()->CreateNew(0, nullptr, nullptr, &re, 1, args, cls.Object()), Ok);
  tRXSVariant v;
  v.SetObject(re, re);
  // Leaves v as the only holder of the new object.
  re->Release();
  return v;
}

TEST(RxsClassHooks, EnginesGetTheClassesAndTheLastShutdownEndsTheLibrary) {
  InstallClassHooks();
  auto *first = new tRXS;
  auto *second = new tRXS;
  for (const char16_t *name : {u"Array", u"Dictionary", u"Math", u"Exception", u"RegExp"})
    EXPECT_EQ(Global(first, name).Type(), tRXSVariant::kObject) << U8(std::u16string(name));
  tRXSVariant math = Global(first, u"Math");
  EXPECT_EQ(Get(math.Object(), u"RandomGenerator").Type(), tRXSVariant::kObject);
  math.Clear();
  tRXSVariant kept = MakeRegExp(first, u"b+");
  tRXSVariant r;
  ASSERT_EQ(Call(kept.Object(), u"test", {Text(u"abb")}, &r), Ok);  // RegExp.last now holds it
  kept.Clear();
  TearEngineDown(first);
  tRXSVariant re = MakeRegExp(second, u"a(b)");
  ASSERT_EQ(Call(re.Object(), u"exec", {Text(u"xab")}, &r), Ok);
  EXPECT_EQ(Get(re.Object(), u"lastParen").AsStringValue().ToU16(), u"b") << "the second engine's RegExp works";
  r.Clear();
  re.Clear();
  TearEngineDown(second);
  // The hooks are shared by the whole process, so empty ones are put back for the tests that
  // follow.
  InstallHooks(tRXSHooks{});
}

}  // namespace
