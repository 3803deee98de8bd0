// Types as scripts and natives name them: class paths in text, types in the code tree, and
// the factories and argument lists built on them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "calmeth/corelib/cm_structured_pointer_class.h"
#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_typed_array_pointer.h"
#include "calmeth_fixture.h"
#include "code_dump.h"

namespace CalmethTest {
namespace {

using Calmeth::CMClass;
using Calmeth::CMObject;

// Checks how type names are resolved, from plain text by FindClass and the factories and from code
// nodes through a CMCodeStream. The constructor registers two classes for this: the structure
// Vector3D, with three doubles that start at 1.5, and Outer, which holds the nested class Inner
// and the integer member value. Parse() keeps its script in script_, which the streams read from,
// so a stream must not be used after the next Parse(). Failed reads leave a pending exception on
// ctx_, which the loops clear before the next row.
class TypeNames : public CalmethTestBase {
 protected:
  TypeNames() {
    CMClass *meta = ctx_->GetCachedClass(Calmeth::kCachedClass);
    auto *vector = new Calmeth::CMStructuredPointerClass(meta, L"Vector3D");
    // The order matters: base structure, Initialize, the fields, then FinishLayout, and only then
    // is the class registered.
    vector->SetBaseStructure(ctx_, ctx_->GetCachedClass(Calmeth::kCachedStructure));
    vector->Initialize(ctx_);
    for (const wchar_t *field : {L"x", L"y", L"z"}) {
      CMObject *initial = ctx_->NewNumber(1.5);
      vector->DeclareField(ctx_, field, ctx_->GetCachedClass(Calmeth::kCachedDouble), 0, 0, initial, nullptr);
      ctx_->ReleaseObject(initial);
    }
    // Three double fields make an element of 24 bytes, the size the factory test reckons with.
    vector->FinishLayout(ctx_);
    Register(vector);
    outer_ = new CMClass(meta, L"Outer");
    outer_->Initialize(ctx_);
    inner_ = new CMClass(meta, L"Inner");
    inner_->Initialize(ctx_);
    // The object DefineMember returns is released, whereas the reference that came with inner_ is
    // passed on with the call.
    ctx_->ReleaseObject(outer_->DefineMember(ctx_, L"Inner", inner_));
    // A member that is no class, for the lookups that must tell the two apart.
    ctx_->ReleaseObject(outer_->DefineMember(ctx_, L"value", ctx_->NewInteger(4, 7)));
    Register(outer_);
  }
  void Register(CMClass *cls) {
    machine_->RegisterClass(cls, true);
    // Drops the reference that came from new, so that from here on the registration keeps the
    // class alive.
    CMObject::ReleaseDirect(cls);
  }
  // A script of the text, tokenised where the machine tokenises.
  Calmeth::CMScript *Parse(const char *utf8) {
    // Replacing the script frees the previous one, and any stream over it must be done by then.
    script_ = std::make_unique<Calmeth::CMScript>();
    SSystem::SString text;
    text.AssignUTF8(utf8);
    // The text is tokenised in the machine's compile context, while the tests read the nodes with
    // ctx_. No sink is passed, so messages are not collected.
    script_->ParseString(machine_->GetCompileContext(), text, nullptr);
    return script_.get();
  }
  // Tells three results apart: nothing found, a value of another kind, and a class by its full
  // name. The kind is tested first because the cast below does no check of its own.
  std::string NameOf(CMObject *value) {
    if (value == nullptr) return "null";
    if (value->GetKind() != Calmeth::kKindClass) return "not a class";
    return Utf8(static_cast<CMClass *>(value)->GetFullName());
  }

  // Plain pointers without a reference of their own.
  CMClass *outer_;
  CMClass *inner_;
  std::unique_ptr<Calmeth::CMScript> script_;
};

TEST_F(TypeNames, ClassPathsInTextFindNestedClasses) {
  struct Row {
    const wchar_t *text;
    const char *found;
  } rows[] = {
      {L"Vector3D", "Vector3D"},      {L"  Vector3D ", "Vector3D"},      {L"", "null"},
      {L"   ", "null"},               {L"Outer.Inner", "Outer.Inner"},   {L"Outer::Inner", "Outer.Inner"},
      {L" Outer . Inner", "Outer.Inner"}, {L"Outer..Inner", "null"},     {L"Outer.", "null"},
      {L"Outer::", "null"},           {L"Outer.value", "null"},          {L"Missing.Inner", "null"},
      {L"Outer + Inner", "null"},
  };
  // Both separators lead to the same class, and its full name is written with a dot. An empty
  // part, as in "Outer..Inner" or "Outer.", fails the whole path, and so does a path that ends at
  // a value instead of a class.
  for (const Row &row : rows) {
    EXPECT_EQ(NameOf(ctx_->FindClass(row.text)), row.found) << Utf8(SSystem::SString(row.text));
  }
  // A failed lookup answers null and raises nothing, unlike the factories below.
  EXPECT_EQ(ctx_->GetPendingException(), nullptr);
}

TEST_F(TypeNames, TypesReadFromTheCodeTreeWithTheirDimensions) {
  struct Row {
    const char *source;
    const char *type;
    const char *rest;  // what the cursor stands on afterwards
    const char *message;
  } rows[] = {
      {"int[ ][ ] a", "int[][]", "a", ""},
      {"int[3] a", "int[]", "a", "配列型の記述に配列長が含まれています"},
      {"Outer.Inner[] b", "Outer.Inner[]", "b", ""},
      {"Outer::Inner c", "Outer.Inner", "c", ""},
      {"void d", "null", "kw(void)", ""},
      {"this d", "null", "kw(this)", ""},  // the word after the last type word
      {"Outer.value e", "not a class", "e", ""},
      {"Outer. 1", "null", "Outer", ""},
      {"Nowhere f", "null", "Nowhere", ""},
  };
  for (const Row &row : rows) {
    Calmeth::CMCodeStream stream(Parse(row.source));
    CMObject *read = ctx_->ReadTypeName(stream);
    CMObject *type = read;
    // "Outer.value" reads as an integer, which has no dimensions to take, so only a class goes on.
    // For "int[ ][ ] a" the first call reads int and the second takes both bracket pairs, leaving
    // the cursor on a.
    if (read != nullptr && read->GetKind() == Calmeth::kKindClass) {
      type = ctx_->ReadArrayDimensions(stream, static_cast<CMClass *>(read));
    }
    EXPECT_EQ(NameOf(type), row.type) << row.source;
    ASSERT_NE(stream.Peek(0), nullptr) << row.source;
    // On failure the cursor goes back to the first word, as "Outer. 1" shows, or never leaves it.
    EXPECT_EQ(Dump(stream.Peek(0)), row.rest) << row.source;
    // A length in the brackets is reported, yet the array type is still returned: "int[3] a" gives
    // int[] along with the message.
    EXPECT_EQ(PendingMessage(), row.message) << row.source;
    // Only the object from ReadTypeName is released; the array class is treated as borrowed.
    ctx_->ReleaseObject(read);
    // Otherwise the message of "int[3] a" would still be pending in the next row.
    ctx_->ClearPendingException();
  }
}

TEST_F(TypeNames, FactoriesMakeWhatATypeTextNames) {
  CMObject *array = ctx_->NewObjectByTypeName(L"int[]");
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(NameOf(array->GetClassField()), "int[]");
  EXPECT_EQ(array->GetElementCount(), 0u);
  ctx_->ReleaseObject(array);

  CMObject *structure = ctx_->NewStructure(L"Vector3D", 4);
  auto *pointer = BSLCast<Calmeth::CMTypedArrayPointer>(structure);
  ASSERT_NE(pointer, nullptr);
  // Four elements of three doubles, 96 bytes in all.
  EXPECT_EQ(pointer->GetByteLength(), 4u * 24u);
  const double *values = reinterpret_cast<const double *>(pointer->GetBuffer()->GetViewAddress());
  EXPECT_EQ(values[0], 1.5);
  // Index 11 is field z of the last element, 3*3+2, so the initial values reach every element and
  // not just the first.
  EXPECT_EQ(values[11], 1.5);
  ctx_->ReleaseObject(structure);

  CMObject *made = ctx_->NewObjectByClassName(L"Outer");
  ASSERT_NE(made, nullptr);
  // An instance of a script class is handed out as a pointer object.
  EXPECT_EQ(made->GetKind(), Calmeth::kKindPointer);
  ctx_->ReleaseObject(made);
  EXPECT_EQ(ctx_->GetPendingException(), nullptr);

  // Lambdas without captures convert to this plain function pointer, so one loop can run different
  // factories.
  struct Row {
    CMObject *(*make)(Calmeth::CMContext *);
    const char *message;
  } rows[] = {
      {[](Calmeth::CMContext *c) { return c->NewObjectByTypeName(L"Nope[]"); }, "Nope[] クラスは未定義です"},
      {[](Calmeth::CMContext *c) { return c->NewStructure(L"String", 1); }, "String は構造体ではありません"},
      // Only registered names: no array forms.
      {[](Calmeth::CMContext *c) { return c->NewObjectByClassName(L"double[]"); }, "double[] クラスは未定義です"},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(row.make(ctx_), nullptr) << row.message;
    EXPECT_EQ(PendingMessage(), row.message);
    ctx_->ClearPendingException();
  }
}

TEST_F(TypeNames, ArgumentListsFillElementsInOrder) {
  struct Row {
    const char *source;
    const char *elements;
    const char *message;
  } rows[] = {
      {"(1, 2 + 3)", "1 5", ""},
      {"()", "", ""},
      {"(1 ; 2)", "1", "引数の書式が不正です"},
      // Two terms in a row: the evaluator's own error comes first.
      {"(1 2)", "1", "数式の書式エラー：項間に演算子がありません"},
      {"(7,)", "7", ""},
  };
  for (const Row &row : rows) {
    Calmeth::CMScript *script = Parse(row.source);
    ASSERT_EQ(script->GetChildCount(), 1u) << row.source;
    // The stream runs over the inside of the parenthesis, the script's only child.
    Calmeth::CMCodeStream stream(static_cast<Calmeth::CMParenthesis *>(script->GetChildAt(0)));
    CMObject *arguments = ctx_->NewArray(0x7FFFFFFF, nullptr);
    // Elements are appended as they are evaluated, so those before an error stay: "(1 ; 2)" leaves
    // 1 in the list. A trailing comma, as in "(7,)", adds no element.
    ctx_->EvaluateArguments(arguments, stream);
    std::string elements;
    for (uint32_t i = 0; i < arguments->GetElementCount(); ++i) {
      CMObject *element = arguments->GetElement(ctx_, static_cast<int32_t>(i));
      // The text is taken before the release, while the element is still held.
      elements += (i != 0 ? " " : "") + TextOf(element);
      ctx_->ReleaseObject(element);
    }
    EXPECT_EQ(elements, row.elements) << row.source;
    EXPECT_EQ(PendingMessage(), row.message) << row.source;
    ctx_->ClearPendingException();
    ctx_->ReleaseObject(arguments);
  }
}

}  // namespace
}  // namespace CalmethTest
