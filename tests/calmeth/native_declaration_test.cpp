// The scaffold every native class is declared with, seen from scripts: methods with their
// prototypes and defaults, constants, nested classes, the wrong-`this` message and how
// arguments fall back.
#include <gtest/gtest.h>

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/values/native/cm_native_object.h"
#include "system/object/s_smart_object.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/objects/cm_dynamic_object.h"
#include "program_fixture.h"

namespace CalmethTest {
namespace {

using Calmeth::CMContext;
using Calmeth::CMNativeArguments;
using Calmeth::CMObject;

// describe(a, b, c): how each argument reads, as "integer|text" joined by ','.
CMObject *Describe(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  CMNativeArguments args(arguments, count);
  SSystem::SString out(L"");
  for (uint32_t i = 0; i < 3; ++i) {
    if (i > 0) out += L",";
    out += SSystem::SString(args.GetInteger(i, -7), 0, 10);
    out += L"|";
    SSystem::SString text;
    out += args.GetText(i, text) ? text : SSystem::SString(L"-");
  }
  return Calmeth::NewStringResult(ctx, out);
}

// A method of a class whose instances are dynamic objects.
CMObject *Tag(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  if (BSLCast<Calmeth::CMDynamicObject>(thisValue) == nullptr) return Calmeth::RaiseWrongThis(ctx, L"Probe", L"tag");
  return ctx->NewString(L"tag");
}

CMObject *OwnText(CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) { return ctx->NewString(L"own"); }

class ProbeClass : public Calmeth::CMClass {
 public:
  using CMClass::CMClass;
  void DeclareMembers(CMContext *ctx) override {
    Calmeth::CMNativeDeclarer d(ctx, this);
    d.IntegerConstant(L"LIMIT", 40);
    d.IntegerConstant(L"LIMIT", 99);  // a second definition keeps the first
    d.NestedClass(new Calmeth::CMClass(ctx->GetCachedClass(Calmeth::kCachedClass), L"Inner"));
    d.Method(L"tag", L"String", L"", &Tag, Calmeth::kNativeConst);
    d.Method(L"toString", L"String", L"", &OwnText, Calmeth::kNativeConst);
    d.Method(L"broken", L"String", L"int a = ", &OwnText);  // refused, nothing else lost
    d.Function(L"describe", L"String", L"Object a = 5, Object b = 6, Object c = 7", &Describe);
  }
};

class NativeDeclaration : public ProgramTest {
 protected:
  NativeDeclaration() { Prepare(); }
  void Prepare() override {
    auto *probe = new ProbeClass(machine_->GetMainContext()->GetCachedClass(Calmeth::kCachedClass), L"Probe");
    machine_->RegisterClass(probe, false);
    CMObject::ReleaseDirect(probe);
    machine_->SetUpQueuedClasses();
    probe_ = probe;
  }
  Calmeth::CMClass *probe_;
};

TEST_F(NativeDeclaration, MembersReachScriptsAsDeclared) {
  EXPECT_EQ(machine_->GetMainContext()->GetPendingException(), nullptr);
  const Row rows[] = {
      {"return Probe.LIMIT;", "40"},
      {"Probe.LIMIT = 3; return Probe.LIMIT;", "!const オブジェクトへの代入です"},
      {"Probe.Inner i = new Probe.Inner(); return i instanceof Probe.Inner;", "true"},
      {"Probe p = new Probe(); return p.tag();", "tag"},
      // The own toString replaces the inherited overload instead of adding a second one.
      {"Probe p = new Probe(); return p.toString();", "own"},
      // Natives see the arguments as passed; the fallbacks are theirs.
      {"return Probe.describe();", "-7|-,-7|-,-7|-"},
      {"return Probe.describe(\"12\", null, 3.25);", "12|12,-7|-,3|3.25"},
  };
  RunRows(rows, std::size(rows));
  CMObject *found = probe_->GetMember(machine_->GetMainContext(), L"broken");
  EXPECT_EQ(found, nullptr);
  machine_->GetMainContext()->ReleaseObject(found);
  Calmeth::CMFunctionObject *toString = probe_->FindMethodFunction(L"toString");
  ASSERT_NE(toString, nullptr);
  machine_->GetMainContext()->ReleaseObject(toString);
  CMObject *inner = probe_->GetMember(machine_->GetMainContext(), L"Inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(static_cast<Calmeth::CMClass *>(inner)->GetEnclosingClass(), probe_);
  machine_->GetMainContext()->ReleaseObject(inner);
}

TEST_F(NativeDeclaration, AMethodOnAValueOfAnotherClassNamesBothInItsMessage) {
  // The class's function value called with a String as this, as a function value taken from
  // the class can be.
  CMContext *ctx = machine_->GetMainContext();
  Calmeth::CMFunctionObject *tag = probe_->FindMethodFunction(L"tag");
  ASSERT_NE(tag, nullptr);
  CMObject *text = ctx->NewString(L"x");
  EXPECT_EQ(ctx->CallFunctionObject(tag, text, nullptr, 0), nullptr);
  auto *exception = BSLCast<Calmeth::CMExceptionValue>(ctx->GetPendingException());
  ASSERT_NE(exception, nullptr);
  EXPECT_EQ(Utf8(exception->GetMessage()), "Probe.tag 関数の this が Probe ではありません");
  // A second error leaves the first in place.
  Calmeth::RaiseOnce(ctx, L"later");
  EXPECT_EQ(Utf8(BSLCast<Calmeth::CMExceptionValue>(ctx->GetPendingException())->GetMessage()),
            "Probe.tag 関数の this が Probe ではありません");
  ctx->ClearPendingException();
  ctx->ReleaseObject(text);
  ctx->ReleaseObject(tag);
}

// The engine object behind a wrapper, as methods of wrapping classes resolve their this.
class Lamp : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(Lamp)
};
BSL_IMPLEMENT_RUNTIME_CLASS(Lamp, "Lamp", SSystem::SObject)
class Stone : public SSystem::SObject {};

TEST_F(NativeDeclaration, WrappersResolveTheirEngineObjectOrNameTheirClass) {
  CMContext *ctx = machine_->GetMainContext();
  auto *lamp = new Lamp;
  auto *owned = new Calmeth::CMNativeObject(nullptr, new SSystem::SSmartObject(static_cast<SSystem::SObject *>(lamp)));
  auto *other = new Calmeth::CMNativeObject(nullptr, new SSystem::SSmartObject(new Stone));
  CMObject *text = ctx->NewString(L"x");
  using Calmeth::CMThisForm;
  EXPECT_EQ(Calmeth::ResolveEngineThis<Lamp>(ctx, owned, CMThisForm::kPlain, L"Lamp", L"on"), lamp);
  EXPECT_EQ(ctx->GetPendingException(), nullptr);
  const struct {
    CMObject *value;
    CMThisForm form;
    const char *message;
  } rows[] = {
      {other, CMThisForm::kPlain, "this が Lamp ではありません"},
      {text, CMThisForm::kMethod, "Lamp.on の this が Lamp ではありません"},
      {nullptr, CMThisForm::kFunction, "Lamp.on 関数の this が Lamp ではありません"},
      {owned, CMThisForm::kNamed, "on の this が Lamp ではありません"},  // after dispose
  };
  owned->AddRef();
  for (const auto &row : rows) {
    if (row.form == CMThisForm::kNamed) owned->ReleaseNativeObject();
    EXPECT_EQ(Calmeth::ResolveEngineThis<Lamp>(ctx, row.value, row.form, L"Lamp", L"on"), nullptr);
    auto *exception = BSLCast<Calmeth::CMExceptionValue>(ctx->GetPendingException());
    ASSERT_NE(exception, nullptr) << row.message;
    EXPECT_EQ(Utf8(exception->GetMessage()), row.message);
    ctx->ClearPendingException();
  }
  ctx->ReleaseObject(owned);
  ctx->ReleaseObject(owned);
  ctx->ReleaseObject(other);
  ctx->ReleaseObject(text);
}

}  // namespace
}  // namespace CalmethTest
