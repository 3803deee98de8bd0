// Class objects: derivation and its refusals, the method table's overload order, instances,
// casts and the declaration text.
#include <string>
#include <vector>

#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "calmeth/values/reference/cm_reference.h"
#include "calmeth_fixture.h"

namespace {

using Calmeth::CMClass;
using Calmeth::CMFunctionObject;
using Calmeth::CMFunctionPrototype;
using Calmeth::CMObject;

// Remembers each class it makes, so that a test can derive and link classes freely without
// releasing them itself.
class ClassObjects : public CalmethTest::CalmethTestBase {
 protected:
  ~ClassObjects() override {
    // Runs before the base fixture's destructor deletes the context and the machine, so the
    // classes are released while both still exist. Each class lets go of its members before its
    // own reference goes.
    for (CMClass *cls : made_) {
      cls->ReleaseMembers();
      CMObject::ReleaseDirect(cls);
    }
  }

  // A class set up as the machine does it: derived from "Object" unless a base is given.
  CMClass *MakeClass(const wchar_t *name, CMClass *base = nullptr, bool initialize = true) {
    auto *cls = new CMClass(ctx_->GetCachedClass(Calmeth::kCachedClass), name);
    made_.push_back(cls);
    // The base must be set before Initialize, since a class initialized without one is derived
    // from "Object" and then refuses a second base. Passing false for initialize leaves the class
    // unfinished, so that a test can still add a base or interfaces, or see it refused as a base.
    if (base != nullptr) cls->SetBaseClass(ctx_, base);
    if (initialize) cls->Initialize(ctx_);
    return cls;
  }

  // Builds one overload for AddMethodPrototype, which is handed the prototype; the tests do not
  // release it. The callback value reaches the native callback unchanged, which is how a
  // ConstructorLog gets there.
  static CMFunctionPrototype *Overload(CMClass *owner, std::vector<CMClass *> parameters,
                                       Calmeth::CMNativeCallback callback = nullptr,
                                       void *value = nullptr) {
    auto *prototype = new CMFunctionPrototype;
    prototype->ownerClass = owner;
    prototype->callback = callback;
    prototype->callbackValue = value;
    int i = 0;
    for (CMClass *cls : parameters) {
      // Parameters are named by position, p0, p1 and so on, and these names appear in the
      // declaration text.
      const std::wstring name = L"p" + std::to_wstring(i++);
      prototype->AddParameter(cls, name.c_str());
    }
    return prototype;
  }

  // The owner classes' names of a method's overloads, with each first parameter's class.
  std::string OverloadList(CMClass *cls, const wchar_t *name) {
    // The lookup hands over a reference to the function, released below once the list is built. An
    // overload without parameters is written with empty brackets, so "B(Integer)" and "T()" are
    // both possible.
    CMFunctionObject *function = cls->FindMethodFunction(name);
    if (function == nullptr) return "none";
    std::string out;
    for (uint32_t i = 0; i < function->GetPrototypeCount(); ++i) {
      CMFunctionPrototype *each = function->GetPrototype(i);
      out += Utf8(each->ownerClass->GetName()) + "(";
      if (each->GetParameterCount() > 0) out += Utf8(each->GetParameterClass(0)->GetName());
      out += ")";
    }
    CMObject::ReleaseDirect(function);
    return out;
  }

  CMClass *Cached(int32_t slot) { return ctx_->GetCachedClass(slot); }

  std::vector<CMClass *> made_;
};

TEST_F(ClassObjects, DerivationRefusesCyclesSecondBasesAndUnfinishedClasses) {
  // Left unfinished on purpose: an initialized class already has a base, and the rows that use it
  // would then stop at the wrong refusal.
  CMClass *a = MakeClass(L"A", nullptr, false);
  CMClass *b = MakeClass(L"B");
  CMClass *c = MakeClass(L"C", b);
  CMClass *open = MakeClass(L"Open", nullptr, false);
  CMClass *withField = MakeClass(L"WithField");
  auto *fields = new Calmeth::CMGenericObject(withField);
  ctx_->ReleaseObject(fields->DefineMember(ctx_, L"x", ctx_->NewInteger(1, 7)));
  // The field sits in the instance template, which makes it a member variable of instances. That
  // is what bars this class from serving as an interface.
  withField->SetInstanceTemplate(ctx_, fields);

  struct Row {
    const char *name;
    CMClass *cls;
    CMClass *other;
    bool interface;
    const char *message;
  } rows[] = {
      {"itself as base", a, a, false, "派生元クラスが循環しています"},
      {"a derived class as base", b, c, false, "クラスの多重派生は出来ません"},
      {"an unfinished base", a, open, false, "派生元クラスが未定義です"},
      {"a derived class as interface", b, c, true, "実装インターフェースが循環しています"},
      {"an unfinished interface", a, open, true, "派生元クラスが未定義です"},
      {"an interface with fields", a, withField, true, "実装インターフェースにメンバ変数が含まれています"},
  };
  for (const Row &row : rows) {
    // Each row tries one link and expects its refusal. The class a is offered two interfaces: Open
    // is not listed at all, while WithField is listed despite its error, hence the count of 1
    // checked below.
    if (row.interface) {
      row.cls->AddInterface(ctx_, row.other, false);
    } else {
      row.cls->SetBaseClass(ctx_, row.other);
    }
    EXPECT_EQ(PendingMessage(), row.message) << row.name;
    // Without this, the next row could read this row's message.
    ctx_->ClearPendingException();
  }
  // None of the refused bases was kept.
  EXPECT_EQ(a->GetBaseClass(), nullptr);
  // A cycle through the base as well: b cannot take its own derived class as base.
  CMClass *lone = MakeClass(L"Lone", nullptr, false);
  // Lone was never initialized, so a finished class cannot take it as an interface either.
  c->AddInterface(ctx_, lone, false);
  EXPECT_EQ(PendingMessage(), "派生元クラスが未定義です");
  ctx_->ClearPendingException();
  // The class with fields stays listed, no methods copied.
  EXPECT_EQ(a->GetInterfaceCount(), 1u);
  EXPECT_TRUE(c->IsDerivedFromName(L"Object"));
  EXPECT_TRUE(Cached(Calmeth::kCachedString)->IsDerivedFromName(L"Object"));
  EXPECT_TRUE(machine_->GetExceptionClass(L"IOException")->IsDerivedFromName(L"Exception"));
}

TEST_F(ClassObjects, ADerivedClassSeesItsBasesPrivateFieldsAsPrivateOfABase) {
  CMClass *base = MakeClass(L"Base");
  auto *fields = new Calmeth::CMGenericObject(base);
  CMObject *hidden = ctx_->NewInteger(1, 5);
  hidden->SetDeclarationFlags(Calmeth::kDeclPrivate);
  CMObject *shared = ctx_->NewInteger(2, 5);
  shared->SetDeclarationFlags(Calmeth::kDeclProtected | Calmeth::kDeclConst);
  ctx_->ReleaseObject(fields->DefineMember(ctx_, L"hidden", hidden));
  ctx_->ReleaseObject(fields->DefineMember(ctx_, L"shared", shared));
  // The template must be in place before Derived is made, because the derived class gets its copy
  // while it is being set up.
  base->SetInstanceTemplate(ctx_, fields);

  CMClass *derived = MakeClass(L"Derived", base);
  // This pointer is borrowed and is not released, whereas the two GetMember results below carry
  // references that are.
  CMObject *copy = derived->GetInstanceTemplate();
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, fields);
  EXPECT_EQ(copy->GetClassField(), derived);
  CMObject *h = copy->GetMember(ctx_, L"hidden");
  CMObject *s = copy->GetMember(ctx_, L"shared");
  // Only the private field changes its flag, and only in the derived copy. The protected constant
  // keeps both its flags, and the base's own field stays private. Sharing the field objects
  // between the two templates would break that last check.
  EXPECT_EQ(h->GetDeclarationFlags(), Calmeth::kDeclInheritedPrivate);
  EXPECT_EQ(s->GetDeclarationFlags(), Calmeth::kDeclProtected | Calmeth::kDeclConst);
  EXPECT_EQ(hidden->GetDeclarationFlags(), Calmeth::kDeclPrivate);

  // New instances are copies of the template, of the class that made them.
  CMObject *instance = derived->NewInstance(ctx_, nullptr);
  EXPECT_EQ(instance->GetClassField(), derived);
  // Both fields are in the instance, the inherited private one included.
  EXPECT_EQ(instance->GetElementCount(), 2u);
  for (CMObject *each : {h, s, instance}) ctx_->ReleaseObject(each);
}

TEST_F(ClassObjects, OverloadsADerivedClassAddsStandBeforeTheInheritedOnes) {
  CMClass *integer = Cached(Calmeth::kCachedInteger);
  CMClass *string = Cached(Calmeth::kCachedString);
  CMClass *number = Cached(Calmeth::kCachedNumber);
  CMClass *base = MakeClass(L"B");
  base->AddMethodPrototype(ctx_, L"f", Overload(base, {integer}), true);
  CMClass *derived = MakeClass(L"D", base);
  EXPECT_EQ(OverloadList(derived, L"f"), "B(Integer)");

  // The answer is the overload's position. The table starts as B(Integer); String goes in at 0 and
  // Number at 1, each pushing the inherited overload back, so the Integer version is replaced at
  // 2.
  EXPECT_EQ(derived->AddMethodPrototype(ctx_, L"f", Overload(derived, {string}), true), 0u);
  EXPECT_EQ(derived->AddMethodPrototype(ctx_, L"f", Overload(derived, {number}), true), 1u);
  // Re-declaring the inherited overload replaces it where it stands.
  EXPECT_EQ(derived->AddMethodPrototype(ctx_, L"f", Overload(derived, {integer}), true), 2u);
  EXPECT_EQ(OverloadList(derived, L"f"), "D(String)D(Number)D(Integer)");
  // Without replace the first stays; the base's own table is untouched.
  EXPECT_EQ(derived->AddMethodPrototype(ctx_, L"f", Overload(base, {string}), false), 0u);
  EXPECT_EQ(OverloadList(derived, L"f"), "D(String)D(Number)D(Integer)");
  EXPECT_EQ(OverloadList(base, L"f"), "B(Integer)");
}

TEST_F(ClassObjects, AStrictInterfaceReportsAnOverloadLandingElsewhere) {
  CMClass *integer = Cached(Calmeth::kCachedInteger);
  CMClass *string = Cached(Calmeth::kCachedString);
  CMClass *shape = MakeClass(L"Shape");
  // In Shape f(Integer) stands at position 0. Both classes below declare f(String) first, so their
  // f(Integer) stands at 1.
  shape->AddMethodPrototype(ctx_, L"f", Overload(shape, {integer}), true);
  CMClass *lenient = MakeClass(L"Lenient");
  lenient->AddMethodPrototype(ctx_, L"f", Overload(lenient, {string}), true);
  lenient->AddMethodPrototype(ctx_, L"f", Overload(lenient, {integer}), true);
  // With false as the last argument the different position is accepted silently.
  lenient->AddInterface(ctx_, shape, false);
  EXPECT_EQ(ctx_->GetPendingException(), nullptr);

  CMClass *strict = MakeClass(L"Strict");
  strict->AddMethodPrototype(ctx_, L"f", Overload(strict, {string}), true);
  strict->AddMethodPrototype(ctx_, L"f", Overload(strict, {integer}), true);
  strict->AddMethodPrototype(ctx_, L"g", Overload(strict, {}), true);
  // With true the difference raises an exception, but the interface is still added and the order
  // of the class's own overloads does not change.
  strict->AddInterface(ctx_, shape, true);
  EXPECT_EQ(PendingMessage(), "仮想関数 'f' のオーバーライドは 'Shape' の関数指標に適合しません");
  EXPECT_EQ(OverloadList(strict, L"f"), "Strict(String)Strict(Integer)");
  EXPECT_TRUE(strict->IsDerivedFrom(shape));
}

// Shared between a test and the native callback: the callback counts its calls and notes the
// argument count, and the test may leave a value for it to return.
struct ConstructorLog {
  int calls = 0;
  uint32_t count = 0;
  CMObject *replacement = nullptr;
};

// Serves as constructor, ordinary method and finalizer alike. A null result from a constructor
// keeps the new instance.
CMObject *Construct(Calmeth::CMContext *, void *value, CMObject *, CMObject **, uint32_t count) {
  auto *log = static_cast<ConstructorLog *>(value);
  ++log->calls;
  log->count = count;
  CMObject *result = log->replacement;
  // The reference goes to the caller with the result, so the pointer is forgotten here. A second
  // call would otherwise return a value it no longer holds a reference to.
  log->replacement = nullptr;
  return result;
}

TEST_F(ClassObjects, NewInstanceRunsTheConstructorThatFitsTheArguments) {
  CMClass *plain = MakeClass(L"Plain");
  // Without a constructor or declared fields, creation gives an empty dynamic object of the class.
  CMObject *empty = plain->NewInstance(ctx_, nullptr);
  EXPECT_EQ(empty->GetKind(), Calmeth::kKindDynamicObject);
  EXPECT_EQ(empty->GetClassField(), plain);
  EXPECT_EQ(empty->GetElementCount(), 0u);
  ctx_->ReleaseObject(empty);

  ConstructorLog log;
  CMClass *point = MakeClass(L"Point");
  CMClass *integer = Cached(Calmeth::kCachedInteger);
  // The method name "<init>" is what makes an overload a constructor. The log is passed by address
  // and must outlive the calls.
  point->AddMethodPrototype(ctx_, L"<init>", Overload(point, {integer}, &Construct, &log), true);
  ASSERT_NE(point->GetConstructor(), nullptr);

  // No arguments for a constructor that needs one: the instance, silently.
  auto *none = new Calmeth::CMGenericObject(nullptr);
  CMObject *unbuilt = point->NewInstance(ctx_, none);
  EXPECT_NE(unbuilt, nullptr);
  EXPECT_EQ(ctx_->GetPendingException(), nullptr);
  EXPECT_EQ(log.calls, 0);

  auto *one = new Calmeth::CMGenericObject(nullptr);
  // Arguments travel as an object whose members are named by position, so "0" is the first one.
  ctx_->ReleaseObject(one->DefineMember(ctx_, L"0", ctx_->NewInteger(3, 7)));
  CMObject *built = point->NewInstance(ctx_, one);
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.count, 1u);
  EXPECT_EQ(built->GetClassField(), point);

  auto *wrong = new Calmeth::CMGenericObject(nullptr);
  ctx_->ReleaseObject(wrong->DefineMember(ctx_, L"0", ctx_->NewString(L"x")));
  CMObject *refused = point->NewInstance(ctx_, wrong);
  EXPECT_EQ(PendingMessage(), "構築関数の呼び出しで引数がプロトタイプに一致しません");
  // A mismatch raises but still answers an instance, which has to be released like the others. The
  // constructor itself did not run, so the count stays at 1.
  EXPECT_NE(refused, nullptr);
  EXPECT_EQ(log.calls, 1);
  ctx_->ClearPendingException();

  // A constructor's result replaces the instance.
  log.replacement = ctx_->NewString(L"made");
  // The argument object can be passed again because NewInstance leaves it with the caller.
  CMObject *replaced = point->NewInstance(ctx_, one);
  EXPECT_EQ(replaced->GetKind(), Calmeth::kKindString);
  for (CMObject *each : {unbuilt, built, refused, replaced, static_cast<CMObject *>(none),
                         static_cast<CMObject *>(one), static_cast<CMObject *>(wrong)}) {
    ctx_->ReleaseObject(each);
  }
}

TEST_F(ClassObjects, AValueFindsItsMethodsInItsClassesTable) {
  ConstructorLog log;
  CMClass *base = MakeClass(L"Shape");
  base->AddMethodPrototype(ctx_, L"draw", Overload(base, {}, &Construct, &log), true);
  CMClass *derived = MakeClass(L"Square", base);
  CMObject *instance = derived->NewInstance(ctx_, nullptr);
  Calmeth::CMMethodBinding binding;
  // The lookup fills in the caller's binding and answers its address, or null when the class has
  // no such method.
  ASSERT_EQ(instance->FindMethod(L"draw", binding), &binding);
  ASSERT_NE(binding.function, nullptr);
  // The owner is Square although Shape declared the method: a derived class has its own function
  // object for an inherited method.
  EXPECT_EQ(binding.function->GetOwnerClass(), derived);
  CMObject *result = binding.invoke(ctx_, binding.function, instance, nullptr, 0);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(log.calls, 1);
  // A successful lookup hands over a reference to the function, so it is released here. The failed
  // lookup below leaves nothing to release.
  CMObject::ReleaseDirect(binding.function);
  Calmeth::CMMethodBinding none;
  EXPECT_EQ(instance->FindMethod(L"fill", none), nullptr);
  ctx_->ReleaseObject(instance);
}

TEST_F(ClassObjects, ADeclaredFinalizerRunsOnceWhenAnInstanceGoesAndIsInherited) {
  ConstructorLog log;
  CMClass *base = MakeClass(L"Closing");
  base->AddMethodPrototype(ctx_, L"finalize", Overload(base, {}, &Construct, &log), true);
  CMClass *derived = MakeClass(L"ClosingFile", base);
  ASSERT_NE(derived->GetFinalizer(), nullptr);
  // The finalizer is inherited as a separate function object that calls the same callback.
  EXPECT_NE(derived->GetFinalizer(), base->GetFinalizer());
  // Each instance is released as soon as it is made, which runs its finalizer. Two instances give
  // two calls, so the derived one does not run the inherited finalizer twice.
  for (CMClass *cls : {base, derived}) ctx_->ReleaseObject(cls->NewInstance(ctx_, nullptr));
  EXPECT_EQ(log.calls, 2);
  EXPECT_EQ(ctx_->GetPendingException(), nullptr);
}

TEST_F(ClassObjects, CastsAndAcceptanceFollowDerivation) {
  CMClass *image = MakeClass(L"Image");
  CMClass *photo = MakeClass(L"Photo", image);
  CMObject *instance = photo->NewInstance(ctx_, nullptr);
  CMObject *text = ctx_->NewString(L"x");

  // Casting null gives a pointer object without a target that still carries the class it was cast
  // to.
  CMObject *null = image->CastObject(ctx_, nullptr, false);
  ASSERT_NE(null, nullptr);
  EXPECT_EQ(null->GetKind(), Calmeth::kKindPointer);
  EXPECT_EQ(null->Dereference(), nullptr);
  EXPECT_EQ(null->GetClass(), image);
  // The same object comes back with one more reference, so instance and same are both released at
  // the end.
  CMObject *same = image->CastObject(ctx_, instance, false);
  EXPECT_EQ(same, instance);
  // Asking explicitly does not help between unrelated classes. The refusal is a null result and
  // raises nothing, as the check for a pending exception below confirms.
  EXPECT_EQ(image->CastObject(ctx_, text, true), nullptr);
  CMObject *untargeted = ctx_->NewPointer(nullptr, nullptr);
  // A null pointer without a class takes on the class it is cast to.
  CMObject *typed = photo->CastObject(ctx_, untargeted, false);
  EXPECT_EQ(typed->GetClass(), photo);
  EXPECT_TRUE(image->AcceptsValue(nullptr, false));
  EXPECT_TRUE(image->AcceptsValue(instance, false));
  EXPECT_FALSE(photo->AcceptsValue(text, false));
  EXPECT_EQ(ctx_->GetPendingException(), nullptr);

  CMObject *defaulted = image->NewDefaultValue(ctx_);
  EXPECT_EQ(defaulted->Dereference(), nullptr);
  EXPECT_EQ(defaulted->GetClass(), image);
  // A class object is a value of class "Class" whose own name is the class's.
  EXPECT_NE(photo->IsInstanceOfName(L"Class"), nullptr);
  EXPECT_EQ(SSystem::SString(photo->GetScriptClassName()).Compare(L"Photo"), 0);
  for (CMObject *each : {instance, text, null, same, defaulted, untargeted, typed}) ctx_->ReleaseObject(each);
}

TEST_F(ClassObjects, TheDeclarationTextListsBaseInterfacesAndMembers) {
  CMClass *b = MakeClass(L"B");
  CMClass *i = MakeClass(L"I");
  CMClass *j = MakeClass(L"J");
  // Left unfinished until both interfaces are added. They are listed in the order they were added.
  CMClass *a = MakeClass(L"A", b, false);
  a->AddInterface(ctx_, i, false);
  a->AddInterface(ctx_, j, false);
  a->Initialize(ctx_);
  SSystem::SString text;
  a->WriteDeclaration(ctx_, text);
  // The methods every class inherits from "Object" come along.
  EXPECT_EQ(Utf8(text),
            "class A\textends B\timplements I, J\r\n{\r\n"
            "\tpublic const boolean equals( Object obj ) ;\r\n"
            "\tpublic void finalize(  ) ;\r\n"
            "\tpublic const Class getClass(  ) ;\r\n"
            "\tpublic void notify(  ) ;\r\n"
            "\tpublic void notifyAll(  ) ;\r\n"
            "\tpublic const String toString(  ) ;\r\n"
            "\tpublic void wait(  )public void wait( long timeout ) ;\r\n"
            "\r\n}");

  // A stand-alone class with this name makes the integer fields and parameters below print as
  // "int".
  CMClass *intClass = MakeClass(L"int");
  CMClass *c = MakeClass(L"C", nullptr, false);
  auto *fields = new Calmeth::CMGenericObject(c);
  struct Field {
    const wchar_t *name;
    int64_t value;
    int32_t kind;
  } rows[] = {{L"big", 0x12345, 5}, {L"long", -20, 7}, {L"small", 16, 5}, {L"x", 255, 5}};
  // These rows cover the hexadecimal note after a value: 16 gets none, 255 gets four digits, 74565
  // gets eight and the negative -20 gets sixteen.
  for (const Field &row : rows) {
    CMObject *value = ctx_->NewInteger(row.value, row.kind);
    value->SetClassField(intClass);
    ctx_->ReleaseObject(fields->DefineMember(ctx_, row.name, value));
  }
  c->SetInstanceTemplate(ctx_, fields);
  CMObject *label = ctx_->NewString(L"hi");
  label->SetDeclarationFlags(Calmeth::kDeclConst);
  // Defined on the class itself and not in the instance template, so it is printed as static.
  ctx_->ReleaseObject(c->DefineMember(ctx_, L"label", label));
  auto *twice = Overload(c, {intClass});
  c->AddMethodPrototype(ctx_, L"f", twice, true);
  CMFunctionPrototype *second = Overload(c, {Cached(Calmeth::kCachedString)});
  // The flags print as "private const" and a closing "...", and the result class as "int". The
  // first overload sets none of these and prints as "public void".
  second->flags = Calmeth::kProtoPrivate | Calmeth::kProtoConst | Calmeth::kProtoVariadic;
  second->resultClass = intClass;
  c->AddMethodPrototype(ctx_, L"f", second, true);
  // The text is replaced and not appended to, since the variable still held class A's declaration.
  // C was never initialized, so the methods of "Object" are not in its list.
  c->WriteDeclaration(ctx_, text);
  EXPECT_EQ(Utf8(text),
            "class C\r\n{\r\n"
            "\tpublic static const String label = \"hi\" ;\r\n"
            "\tpublic int big = 74565 /* 0x00012345 */ ;\r\n"
            "\tpublic int long = -20 /* 0xffffffffffffffec */ ;\r\n"
            "\tpublic int small = 16 ;\r\n"
            "\tpublic int x = 255 /* 0x00ff */ ;\r\n"
            "\tpublic void f( int p0 )private const int f( String p0, ... ) ;\r\n"
            "\r\n}");
}

TEST_F(ClassObjects, IndentingPrefixesEveryLineAndATrailingLineEnd) {
  struct Row {
    const wchar_t *text;
    const char *expected;
  } rows[] = {{L"a", ">a"}, {L"a\nb", ">a\n>b"}, {L"a\n", ">a\n>"}, {L"", ">"}};
  // A prefix is also written after a final line end and for an empty text, so "a" with a line end
  // gives two prefixes.
  for (const Row &row : rows) {
    SSystem::SString out;
    CMClass::AppendIndented(out, SSystem::SString(row.text), L">");
    EXPECT_EQ(Utf8(out), row.expected) << row.expected;
  }
}

TEST_F(ClassObjects, ANestedClassIsNamedThroughItsEnclosingClass) {
  CMClass *outer = MakeClass(L"Outer");
  CMClass *inner = MakeClass(L"Inner");
  // DefineMember takes over one reference, and the fixture needs its own to release the class at
  // the end.
  inner->AddRef();
  ctx_->ReleaseObject(outer->DefineMember(ctx_, L"Inner", inner));
  EXPECT_EQ(Utf8(inner->GetFullName()), "Outer.Inner");
  // Statics are found through the class and its bases.
  CMClass *derived = MakeClass(L"Derived", outer);
  // Derived has no member of this name itself, so the lookup goes on to Outer and finds the very
  // same class object.
  CMObject *found = derived->GetMember(ctx_, L"Inner");
  EXPECT_EQ(found, inner);
  ctx_->ReleaseObject(found);
}

// A method name is looked up by its text, whatever the address it comes at: the same buffer
// holding another name, and a table that grew in front of the name, still find the right one.
TEST_F(ClassObjects, MethodsAreFoundByTheirNameAsTheTableChanges) {
  CMClass *integer = Cached(Calmeth::kCachedInteger);
  CMClass *string = Cached(Calmeth::kCachedString);
  CMClass *cls = MakeClass(L"T");
  cls->AddMethodPrototype(ctx_, L"m", Overload(cls, {integer}), true);
  // A writable buffer, so that the name can change while its address stays the same.
  wchar_t name[] = L"m";
  EXPECT_EQ(OverloadList(cls, name), "T(Integer)");
  // Names sorting before it move its entry.
  cls->AddMethodPrototype(ctx_, L"a", Overload(cls, {string}), true);
  // Both new names sort before "m", so its entry is no longer at the position where it was last
  // found.
  cls->AddMethodPrototype(ctx_, L"b", Overload(cls, {}), true);
  EXPECT_EQ(OverloadList(cls, name), "T(Integer)");
  // Same address, different text: an answer remembered by address alone would wrongly give
  // T(Integer) here.
  name[0] = L'a';
  EXPECT_EQ(OverloadList(cls, name), "T(String)");
  // A name that was never declared must give "none", even though the same buffer has just found
  // two methods.
  name[0] = L'n';
  EXPECT_EQ(OverloadList(cls, name), "none");
  name[0] = L'm';
  EXPECT_EQ(OverloadList(cls, name), "T(Integer)");
}

}  // namespace
