// "Exception" with the exception classes made by name, and "NativeObject" as the base of the
// classes that wrap engine objects.
#include <gtest/gtest.h>

#include "calmeth/corelib/cm_exception_class.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/native/cm_generic_native_object_class.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/values/native/cm_native_object.h"
#include "program_fixture.h"
#include "system/object/s_smart_object.h"

namespace CalmethTest {
namespace {

using Calmeth::CMContext;
using Calmeth::CMObject;

class ExceptionClasses : public ProgramTest {};

TEST_F(ExceptionClasses, NewTakesNoneOrOneTextArgument) {
  const Row rows[] = {
      {"try { throw new Exception(\"boom\"); } catch (Exception e) { return \"caught \" + e; }", "caught boom"},
      {"try { throw new IOException(\"disk\"); } catch (NullPointerException e) { return 1; }"
       " catch (IOException e) { return \"io \" + e; }",
       "io disk"},
      {"var e = new Exception(\"a\", \"b\"); return 0;", "!Exception の構築引数が多すぎます"},
      {"var e = new IOException(1, 2); return 0;", "!IOException の構築引数が多すぎます"},
      {"var e = new Exception(null); return 0;", "!Exception の初期値が不正です"},
      {"var e = new Exception(3); return e;", "3"},
      {"throw new Exception();", "!"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(ExceptionClasses, ClassesNamedByThrowsAreMadeOnceAndDeriveFromException) {
  CMContext *ctx = machine_->GetMainContext();
  Calmeth::CMClass *exception = machine_->FindClass(L"Exception");
  Calmeth::CMClass *npe = machine_->FindClass(L"NullPointerException");
  ASSERT_NE(BSLCast<Calmeth::CMExceptionClass>(static_cast<CMObject *>(npe)), nullptr);
  ctx->ThrowException(L"m", L"NullPointerException");
  EXPECT_EQ(ctx->GetPendingException()->GetClassField(), npe);
  ctx->ClearPendingException();

  EXPECT_EQ(machine_->FindClass(L"BrandNewException"), nullptr);
  ctx->ThrowException(L"m", L"BrandNewException");
  Calmeth::CMClass *made = ctx->GetPendingException()->GetClassField();
  ctx->ClearPendingException();
  ASSERT_NE(BSLCast<Calmeth::CMExceptionClass>(static_cast<CMObject *>(made)), nullptr);
  EXPECT_EQ(made->GetBaseClass(), exception);
  ctx->ThrowException(L"again", L"BrandNewException");
  EXPECT_EQ(ctx->GetPendingException()->GetClassField(), made);
  ctx->ClearPendingException();
  // A script catches it by its class and reaches the shared constructor.
  EXPECT_EQ(Run("try { throw new BrandNewException(\"x\"); } catch (BrandNewException e) { return e; }"), "x");
}

// An exception names itself "Exception" whatever class made it, and still answers to that
// class's name: a failed cast reports the name it gives.
TEST_F(ExceptionClasses, ExceptionsNameThemselvesExceptionAndAnswerToTheirClass) {
  CMContext *ctx = machine_->GetMainContext();
  CMObject *npe = ctx->NewExceptionByClassName(L"m", L"NullPointerException");
  ASSERT_NE(npe, nullptr);
  EXPECT_EQ(npe->GetClassField(), machine_->FindClass(L"NullPointerException"));
  EXPECT_STREQ(npe->GetScriptClassName(), L"Exception");
  EXPECT_STREQ(npe->GetClassName(), "Calmeth::CMException");
  EXPECT_EQ(npe->IsInstanceOfName(L"NullPointerException"), npe);
  EXPECT_EQ(npe->IsInstanceOfName(L"Exception"), npe);
  EXPECT_EQ(npe->IsInstanceOfName(L"IOException"), nullptr);
  ctx->ReleaseObject(npe);
  const Row rows[] = {
      {"class Foo { } var e = new NullPointerException(\"x\"); Foo g = (Foo)e; return 0;",
       "!Exception から Foo へキャストできません"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(ExceptionClasses, BothClassesCarryTheirDescriptions) {
  Calmeth::CMClass *exception = machine_->FindClass(L"Exception");
  ASSERT_EQ(exception->GetDocumentationCount(), 1u);
  EXPECT_EQ(Utf8(*exception->GetDocumentationAt(0)),
            "　Exception は標準的な例外の基底クラスです。\n"
            "　構築関数に渡した文字列は、(String）キャストか、toString 関数で取り出すことが出来ます。");
  Calmeth::CMClass *native = machine_->FindClass(L"NativeObject");
  ASSERT_EQ(native->GetDocumentationCount(), 1u);
  const std::string text = Utf8(*native->GetDocumentationAt(0));
  EXPECT_EQ(text.rfind("　ネイティブなオブジェクトコンテナの基底クラスです。\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n　ネイティブオブジェクトの実体が破棄された場合 equals(null) が true を評価します。"),
            std::string::npos);
}

TEST_F(ExceptionClasses, TheConstructorWithNullClearsTheMessage) {
  CMContext *ctx = machine_->GetMainContext();
  auto *value = static_cast<Calmeth::CMExceptionValue *>(ctx->NewException(L"old"));
  Calmeth::CMFunctionObject *init = machine_->FindClass(L"Exception")->FindMethodFunction(L"<init>");
  ASSERT_NE(init, nullptr);
  CMObject *arguments[1] = {nullptr};
  ctx->ReleaseObject(ctx->CallFunctionObject(init, value, arguments, 1));
  EXPECT_TRUE(value->GetMessage().IsNull());
  CMObject *text = ctx->NewString(L"new");
  arguments[0] = text;
  ctx->ReleaseObject(ctx->CallFunctionObject(init, value, arguments, 1));
  EXPECT_EQ(Utf8(value->GetMessage()), "new");
  EXPECT_EQ(ctx->GetPendingException(), nullptr);
  ctx->ReleaseObject(text);
  ctx->ReleaseObject(init);
  ctx->ReleaseObject(value);
}

int g_engineDeletions = 0;
class Engine : public SSystem::SObject {
 public:
  ~Engine() override { ++g_engineDeletions; }
};

// new Gadget() wraps a new engine object of its own.
CMObject *MakeGadget(CMContext *, void *, CMObject *thisValue, CMObject **, uint32_t) {
  if (auto *wrapper = BSLCast<Calmeth::CMNativeObject>(thisValue)) {
    wrapper->AttachNativeObject(new SSystem::SSmartObject(static_cast<SSystem::SObject *>(new Engine)));
  }
  return nullptr;
}

class GadgetClass : public Calmeth::CMGenericNativeObjectClass {
 public:
  using CMGenericNativeObjectClass::CMGenericNativeObjectClass;
  void DeclareMembers(CMContext *ctx) override {
    MakeNativeTemplate(ctx);
    Calmeth::CMNativeDeclarer(ctx, this).Constructor(L"", &MakeGadget);
  }
};

class NativeObjectClass : public ProgramTest {
 protected:
  NativeObjectClass() {
    g_engineDeletions = 0;
    Prepare();
  }
  void Prepare() override {
    auto *gadget = new GadgetClass(machine_->GetMainContext()->GetCachedClass(Calmeth::kCachedClass), L"Gadget");
    machine_->RegisterClass(gadget, false);
    CMObject::ReleaseDirect(gadget);
    machine_->SetUpQueuedClasses();
  }
};

TEST_F(NativeObjectClass, DisposeLetsGoOfTheEngineObjectOnce) {
  const Row rows[] = {
      {"Gadget g = new Gadget(); return g instanceof NativeObject;", "true"},
      {"Gadget g = new Gadget(); long p = g.getNativePointer(); g.dispose(); long q = g.getNativePointer();"
       " g.dispose(); return \"\" + (p != 0) + q;",
       "true0"},
      {"NativeObject n = new NativeObject(); return n.getNativePointer();", "0"},
  };
  RunRows(rows, std::size(rows));
  EXPECT_EQ(g_engineDeletions, 2);
  EXPECT_EQ(machine_->FindClass(L"Gadget")->GetBaseClass(), machine_->FindClass(L"NativeObject"));
}

TEST_F(NativeObjectClass, WrappersOfOneEngineObjectShowOneAddress) {
  CMContext *ctx = machine_->GetMainContext();
  Calmeth::CMClass *gadget = machine_->FindClass(L"Gadget");
  CMObject *first = gadget->NewInstance(ctx, nullptr);
  ASSERT_NE(first, nullptr);
  CMObject *second = first->Clone(ctx);
  Calmeth::CMFunctionObject *pointer = gadget->FindMethodFunction(L"getNativePointer");
  CMObject *a = ctx->CallFunctionObject(pointer, first, nullptr, 0);
  CMObject *b = ctx->CallFunctionObject(pointer, second, nullptr, 0);
  int64_t x = 0, y = 0;
  ASSERT_TRUE(a->GetInteger(x));
  ASSERT_TRUE(b->GetInteger(y));
  EXPECT_NE(x, 0);
  EXPECT_EQ(x, y);
  for (CMObject *value : {a, b, first, second}) ctx->ReleaseObject(value);
  ctx->ReleaseObject(pointer);
  EXPECT_EQ(g_engineDeletions, 1);
}

}  // namespace
}  // namespace CalmethTest
