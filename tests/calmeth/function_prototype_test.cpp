// Parameter lists read from prototype texts, and the overloads natives declare with them.
#include <string>
#include <vector>

#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/cm_function_prototype.h"
#include "calmeth/values/number/cm_number_class.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "calmeth/values/objects/cm_namespace.h"
#include "calmeth_fixture.h"
#include "system/string/s_parser_error_interface.h"

namespace {

using Calmeth::CMFunctionPrototype;
using Calmeth::CMObject;

// Keeps the messages it is given.
struct MessageLog : SSystem::SParserErrorInterface {
  void ReportError(SSystem::SStringParser *, const wchar_t *message) override {
    // The text is copied into errors while bytes, the conversion's buffer, is still alive. A
    // conversion that gives null is kept as an empty string, so the number of messages stays
    // right.
    SSystem::SByteArray bytes;
    const char *text = SSystem::SString(message).GetUTF8(bytes);
    errors.push_back(text != nullptr ? text : "");
  }
  std::vector<std::string> errors;
};

class FunctionPrototypes : public CalmethTest::CalmethTestBase {
 protected:
  // A parameter written without a type has a null class, shown as "-": the list "a, b" gives "-
  // a=null;- b=null;".
  std::string ClassName(Calmeth::CMClass *cls) { return cls != nullptr ? Utf8(cls->GetFullName()) : "-"; }
  // "null" stands for a missing default, so the rows cannot tell it from a default that itself
  // prints as null.
  std::string DefaultText(CMFunctionPrototype &p, uint32_t i) {
    CMObject *value = p.GetDefaultValue(i);
    return value != nullptr ? TextOf(value) : "null";
  }
};

TEST_F(FunctionPrototypes, TextsGiveTheirParametersClassesDefaultsAndTheVariadicFlag) {
  struct Row {
    const char *text;  // null: no text
    const char *parameters;  // "class name=default" per parameter
    bool variadic;
    const char *asText;
  } rows[] = {
      {nullptr, "", false, ""},
      {"", "", false, ""},
      {"void", "", false, ""},
      {"...", "", true, "..."},
      {"String fmt, ...", "String fmt=null;", true, "String fmt, ..."},
      {"ArrayBuffer buf, int iOffset = 0, int nLength = -1",
       "ArrayBuffer buf=null;int iOffset=0;int nLength=-1;", false,
       "ArrayBuffer buf, int iOffset = 0, int nLength = -1"},
      {"a, b", "- a=null;- b=null;", false, "a, b"},
      {"int a,", "int a=null;", false, "int a"},
      {"String[] targets", "String[] targets=null;", false, "String[] targets"},
      {"int[][] grid", "int[][] grid=null;", false, "int[][] grid"},
  };
  // Each row must parse without a message. "..." only sets the flag and adds no parameter, "void"
  // means an empty list, and a trailing comma is let pass, so ToText turns "int a," into "int a".
  for (const Row &row : rows) {
    CMFunctionPrototype prototype;
    MessageLog log;
    SSystem::SString text(row.text != nullptr ? row.text : "");
    // The null row passes a real null pointer, not the empty string that text holds for it; both
    // mean no parameters.
    ASSERT_EQ(prototype.ParseText(ctx_, row.text != nullptr ? text.GetWideCharArray() : nullptr, &log), 0)
        << (row.text != nullptr ? row.text : "null");
    std::string got;
    for (uint32_t i = 0; i < prototype.GetParameterCount(); ++i) {
      got += ClassName(prototype.GetParameterClass(i)) + " " + Utf8(*prototype.GetParameterName(i)) + "=" +
             DefaultText(prototype, i) + ";";
    }
    EXPECT_EQ(got, row.parameters) << row.text;
    EXPECT_EQ((prototype.flags & Calmeth::kProtoVariadic) != 0, row.variadic) << row.text;
    EXPECT_EQ(Utf8(prototype.ToText()), row.asText) << row.text;
    EXPECT_TRUE(log.errors.empty()) << row.text;
  }
}

TEST_F(FunctionPrototypes, TheDefaultsArrayCoversTheLastParameterWithADefault) {
  CMFunctionPrototype prototype;
  ASSERT_EQ(prototype.ParseText(ctx_, L"ArrayBuffer buf, int iOffset = 0, int nLength = -1", nullptr), 0);
  // The count is 3 and not 2, since defaults are found by parameter index: buf keeps an empty slot
  // 0 so that iOffset and nLength have theirs at 1 and 2.
  EXPECT_EQ(prototype.GetDefaultCount(), 3u);
  EXPECT_EQ(prototype.GetDefaultValue(0), nullptr);
  EXPECT_EQ(prototype.GetParameterClass(0), ctx_->GetCachedClass(Calmeth::kCachedArrayBuffer));
}

TEST_F(FunctionPrototypes, MalformedListsFailWithTheirMessageAndKeepWhatWasRead) {
  struct Row {
    const char *text;
    const char *message;
    uint32_t kept;
  } rows[] = {
      {"void x", "void 指定の書式が不正です", 0},
      {"..., int a", "引数が ... で終わっていません", 0},
      {"int a, ... b", "引数が ... で終わっていません", 1},
      {"int a int b", "引数が ',' で区切られていません", 0},
      {"int a, String", "引数名が指定されていません", 1},
      {"int", "引数名が指定されていません", 0},
  };
  for (const Row &row : rows) {
    CMFunctionPrototype prototype;
    MessageLog log;
    SSystem::SString text(row.text);
    EXPECT_EQ(prototype.ParseText(ctx_, text.GetWideCharArray(), &log), 1) << row.text;
    ASSERT_EQ(log.errors.size(), 1u) << row.text;
    EXPECT_EQ(log.errors[0], row.message) << row.text;
    // A parameter is kept only once its own end has been read properly. In "int a, ... b" the
    // comma closes a, so one is kept; in "int a int b" the second int stands where a comma should
    // be, and a itself is not added. A known type name standing alone, as in "int", is read as a
    // type that lacks its name, unlike the unknown "a" in the list "a, b".
    EXPECT_EQ(prototype.GetParameterCount(), row.kept) << row.text;
  }
}

TEST_F(FunctionPrototypes, AFailingDefaultIsReportedAndLeavesTheParameterWithoutOne) {
  CMFunctionPrototype prototype;
  MessageLog log;
  // The name nowhere is undefined, so its evaluation fails, yet the parse returns 0 and goes on to
  // b. The failure shows in the log and in the missing default, and no exception may stay pending
  // in the context.
  EXPECT_EQ(prototype.ParseText(ctx_, L"int a = nowhere, int b = 2", &log), 0);
  ASSERT_EQ(prototype.GetParameterCount(), 2u);
  EXPECT_EQ(prototype.GetDefaultValue(0), nullptr);
  EXPECT_EQ(DefaultText(prototype, 1), "2");
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(ctx_->GetPendingException(), nullptr);
}

TEST_F(FunctionPrototypes, DeclaredStaticFunctionsReplaceOverloadsOfEqualParameters) {
  Calmeth::CMClass *cls = ctx_->GetCachedClass(Calmeth::kCachedString);
  MessageLog log;
  CMFunctionPrototype *first = cls->DeclareFunction(ctx_, &log, L"f", L"int", L"int a", nullptr, nullptr, nullptr, nullptr);
  // Overloads are equal when their parameter classes are; the names a and b and the differing
  // result types do not matter. This call therefore replaces first, which from here on is only
  // compared with null and not read through.
  CMFunctionPrototype *second = cls->DeclareFunction(ctx_, &log, L"f", nullptr, L"int b", nullptr, nullptr, nullptr, nullptr);
  CMFunctionPrototype *third = cls->DeclareFunction(ctx_, &log, L"f", L"String[]", L"String s", nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(third, nullptr);
  // A malformed list yields null and adds nothing: it accounts for the one logged message, and the
  // overload count below stays at 2.
  EXPECT_EQ(cls->DeclareFunction(ctx_, &log, L"f", nullptr, L"int a int b", nullptr, nullptr, nullptr, nullptr), nullptr);
  CMObject *member = cls->GetMember(ctx_, L"f");
  ASSERT_NE(member, nullptr);
  ASSERT_EQ(member->GetKind(), Calmeth::kKindFunction);
  auto *function = static_cast<Calmeth::CMFunctionObject *>(member);
  ASSERT_EQ(function->GetPrototypeCount(), 2u);
  EXPECT_EQ(function->GetPrototype(0), second);
  EXPECT_EQ(second->resultClass, nullptr);
  EXPECT_EQ(ClassName(third->resultClass), "String[]");
  ctx_->ReleaseObject(member);
  EXPECT_EQ(log.errors.size(), 1u);
}

TEST_F(FunctionPrototypes, AMethodDeclaredWithARefusedResultTypeIsNotDeclared) {
  auto *cls = new Calmeth::CMClass(ctx_->GetCachedClass(Calmeth::kCachedClass), L"Probe");
  MessageLog log;
  // A result type with a length is refused with a message and null. The class stays usable: the
  // same method declared with a plain "int" succeeds next and is its only overload.
  EXPECT_EQ(cls->DeclareMethod(ctx_, &log, L"m", L"int[3]", L"int a", nullptr, nullptr, nullptr, 0, nullptr),
            nullptr);
  CMFunctionPrototype *made = cls->DeclareMethod(ctx_, &log, L"m", L"int", L"int a", nullptr, nullptr, nullptr,
                                                 Calmeth::kProtoConst, L"doc");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(made->ownerClass, cls);
  EXPECT_NE(made->flags & Calmeth::kProtoConst, 0u);
  ASSERT_NE(made->documentation, nullptr);
  EXPECT_EQ(Utf8(*made->documentation), "doc");
  Calmeth::CMFunctionObject *method = cls->FindMethodFunction(L"m");
  ASSERT_NE(method, nullptr);
  EXPECT_EQ(method->GetPrototypeCount(), 1u);
  ctx_->ReleaseObject(method);
  // The members go while the test still holds cls, so the prototype, whose ownerClass points at
  // the class, is let go before it.
  cls->ReleaseMembers();
  ctx_->ReleaseObject(cls);
}

// A name that the namespace sees through its scope with some other value does not take the
// overload: the namespace gets a function object of its own under that name.
TEST_F(FunctionPrototypes, ADeclaredFunctionShadowsAValueSeenThroughTheScope) {
  auto *scope = new Calmeth::CMGenericObject(nullptr);
  ctx_->ReleaseObject(scope->DefineMember(ctx_, L"g", ctx_->NewInteger(1, 7)));
  Calmeth::CMNamespace *space = ctx_->NewScopeLink(scope, 3, nullptr);
  CMObject *seen = space->GetMember(ctx_, L"g");
  ASSERT_NE(seen, nullptr);
  EXPECT_NE(seen->GetKind(), Calmeth::kKindFunction);
  ctx_->ReleaseObject(seen);
  MessageLog log;
  ASSERT_NE(space->DeclareFunction(ctx_, &log, L"g", nullptr, L"int a", nullptr, nullptr, nullptr, nullptr), nullptr);
  // The lookup now stops at the namespace's own g and no longer reaches the integer in the scope.
  CMObject *member = space->GetMember(ctx_, L"g");
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->GetKind(), Calmeth::kKindFunction);
  ctx_->ReleaseObject(member);
  CMObject *kept = scope->GetMember(ctx_, L"g");
  ASSERT_NE(kept, nullptr);
  EXPECT_NE(kept->GetKind(), Calmeth::kKindFunction) << "the scope keeps its value";
  ctx_->ReleaseObject(kept);
  EXPECT_TRUE(log.errors.empty());
  EXPECT_EQ(ctx_->GetPendingException(), nullptr);
  ctx_->ReleaseObject(space);
  ctx_->ReleaseObject(scope);
}

TEST_F(FunctionPrototypes, NumberClassesConvertBitPatterns) {
  struct Row {
    Calmeth::CMCachedClass slot;
    const wchar_t *function;
    CMObject *(Calmeth::CMContext::*make)(double);
    double argument;
    const char *result;
  };
  // Looks up a conversion on the given class and calls it without a this object on one argument.
  // It takes over the argument's reference, so callers pass a fresh value and release nothing.
  auto call = [&](Calmeth::CMCachedClass slot, const wchar_t *name, CMObject *argument) {
    CMObject *member = ctx_->GetCachedClass(slot)->GetMember(ctx_, name);
    EXPECT_NE(member, nullptr) << Utf8(SSystem::SString(name));
    // A lambda that returns a value cannot use ASSERT_NE, so the missing member is recorded above
    // and the call is skipped here.
    if (member == nullptr) return std::string("<missing>");
    CMObject *result = ctx_->CallFunctionObject(static_cast<Calmeth::CMFunctionObject *>(member), nullptr,
                                                &argument, 1);
    std::string text = TextOf(result);
    ctx_->ReleaseObject(result);
    ctx_->ReleaseObject(member);
    ctx_->ReleaseObject(argument);
    return text;
  };
  // The double 1.0 has the bits 0x3FF0000000000000, which is 4607182418800017408 as a 64-bit
  // integer.
  EXPECT_EQ(call(Calmeth::kCachedDouble, L"doubleToLongBits", ctx_->NewNumber(1.0)), "4607182418800017408");
  // As a float, -2.0 is 0xC0000000. Its top bit is set, so read as a signed 32-bit value it is
  // 3221225472 - 4294967296 = -1073741824.
  EXPECT_EQ(call(Calmeth::kCachedNumber, L"floatToIntBits", ctx_->NewNumber(-2.0)), "-1073741824");
  // The way back gives 1.0, and the text of a whole double ends at its point.
  EXPECT_EQ(call(Calmeth::kCachedLong, L"longBitsToDouble", ctx_->NewInteger(4607182418800017408LL, 7)), "1.");
  EXPECT_EQ(call(Calmeth::kCachedInt, L"intBitsToFloat", ctx_->NewInteger(0x3FC00000, 7)), "1.5");
  CMObject *none = ctx_->GetCachedClass(Calmeth::kCachedBoolean)->GetMember(ctx_, L"intBitsToFloat");
  EXPECT_EQ(none, nullptr);
  ctx_->ReleaseObject(none);
}

}  // namespace
