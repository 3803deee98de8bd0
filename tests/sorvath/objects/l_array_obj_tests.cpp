/*
 * Exercises the runtime array object: storing, growing, text output, merging, assigning and
 * casting, with classes and exceptions supplied by the fake class model. Reference ownership runs
 * through the tests: SetElementAt takes over the caller's reference and hands back the old
 * element's, while Add and Insert take a reference of their own. References that come back from
 * the array go into LObjPtr::Adopt, which releases them. As raised exceptions are recorded and not
 * thrown, a test can look at the state of the array after a failure.
 */
#include "sorvath/objects/l_array_obj.h"

#include <gtest/gtest.h>

#include <iterator>

#include "fake_class_model.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/text/l_string.h"

namespace {

using Sorvath::LArrayObj;
using Sorvath::LObject;
using Sorvath::LObjPtr;
using sorvath_test::FakeClass;

class SorvathArray : public sorvath_test::FakeClassModel {
 protected:
  FakeClass m_arrayOfString{Sorvath::LType::typeArray, &s_array, &s_string};
  FakeClass m_arrayOfInteger{Sorvath::LType::typeArray, &s_array, &s_integer};
  // Has no base, so the model lets it pass for nothing but itself.
  FakeClass m_unrelated;

  // Adopt takes the reference the new object starts with, so the returned pointer is its one
  // holder.
  LObjPtr Str(const char32_t *text) {
    return LObjPtr::Adopt(new Sorvath::LStringObj(s_string.Get(), text));
  }
  LObjPtr Int(int64_t value) {
    return LObjPtr::Adopt(new Sorvath::LIntegerObj(s_integer.Get(), value));
  }
  // Flag 1 asks for the compact form without spaces.
  static std::u32string Text(LObject *object, uint64_t flags = 0) {
    Sorvath::LString text;
    EXPECT_TRUE(object->ToExpression(text, flags));
    return text.Text();
  }
};

TEST_F(SorvathArray, StoresGrowWithinTheLimitsAndRaiseOutside) {
  LArrayObj array(nullptr);
  LObjPtr five = Int(5);
  // The store below uses up one reference. This extra one lets the test go on holding the object.
  five->AddRef();
  // Storing at 5 in an empty array grows it to six elements, with null in 0 to 4. The return value
  // is the element that was there before, here null.
  EXPECT_EQ(array.SetElementAt(5, five.Get()), nullptr);
  EXPECT_EQ(array.GetElementCount(), 6u);
  for (uint64_t i = 0; i < 5; ++i) EXPECT_EQ(array.GetElementAt(i), nullptr) << i;
  EXPECT_TRUE(s_raised.empty());

  // -1, -2 (2^64 - 2 elements asked for), the element limit and the array's own length limit.
  for (uint64_t index : {UINT64_MAX, UINT64_MAX - 1, uint64_t{1} << 22, uint64_t{100}}) {
    s_raised.clear();
    // Index 100 is the first one past a length of 100. For the others the array's own limit is set
    // high, so that it is not what refuses index 4194304.
    array.m_nMaxLength = index == 100 ? 100 : UINT32_MAX;
    int released = 0;
    // Counts destructor runs. Exactly one shows that a refused store neither leaks the object it
    // took over nor releases it twice.
    struct Counted : LObject {
      explicit Counted(int *n) : m_pn(n) {}
      ~Counted() override { ++*m_pn; }
      int *m_pn;
    };
    EXPECT_EQ(array.SetElementAt(index, new Counted(&released)), nullptr) << index;
    EXPECT_EQ(released, 1) << index;  // the refused object is released
    EXPECT_EQ(array.GetElementCount(), 6u) << index;
    EXPECT_EQ(RaisedClasses(), std::vector<std::u32string>{U"IndexOutOfBoundsException"}) << index;
    EXPECT_EQ(s_raised[0].message, U"指標が範囲外です");
  }
  EXPECT_EQ(array.GetElementAt(UINT64_MAX), nullptr);
  // One reference is the test's and one the array's. The refused stores and the read past the end
  // left the count alone.
  EXPECT_EQ(five->GetRefCount(), 2);
}

TEST_F(SorvathArray, AStoreOfAnotherClassRaisesButStoresAndHandsBackTheOld) {
  LArrayObj array(m_arrayOfString.Get());
  LObjPtr first = Str(U"a");
  first->AddRef();
  array.SetElementAt(0, first.Get());
  // The array takes the only reference, so this bare pointer stays valid just as long as the
  // element is in the array.
  LObject *other = new LObject(m_unrelated.Get());
  LObjPtr old = LObjPtr::Adopt(array.SetElementAt(0, other));
  EXPECT_EQ(old.Get(), first.Get());
  // The wrong class is reported, yet the store still goes through, so a recorded exception does
  // not mean that the array is unchanged.
  EXPECT_EQ(RaisedClasses(), std::vector<std::u32string>{U"ClassCastException"});
  LObjPtr stored = LObjPtr::Adopt(array.GetElementAt(0));
  EXPECT_EQ(stored.Get(), other);
}

// A null store skips the element class; an object without a class passes any; an object of
// another class still raises, a subclass's object does not.
TEST_F(SorvathArray, StoresIntoATypedArrayAskTheElementClassOfClassedObjectsOnly) {
  struct Row {
    const char *what;
    int kind;  // 0 null, 1 a String, 2 an Integer, 3 an object without a class
    bool raises;
  };
  const Row rows[] = {
      {"null", 0, false}, {"String", 1, false}, {"Integer", 2, true}, {"classless", 3, false}};
  for (const Row &row : rows) {
    s_raised.clear();
    LArrayObj array(m_arrayOfString.Get());
    LObjPtr before = Str(U"before");
    before->AddRef();
    array.SetElementAt(0, before.Get());
    // Detach gives the reference away. With Get, the temporary would release the object at the end
    // of this statement and the store would take over a dead one.
    LObject *value = row.kind == 0   ? nullptr
                     : row.kind == 1 ? Str(U"s").Detach()
                     : row.kind == 2 ? Int(7).Detach()
                                     : new LObject(nullptr);
    LObjPtr old = LObjPtr::Adopt(array.SetElementAt(0, value));
    EXPECT_EQ(old.Get(), before.Get()) << row.what;
    EXPECT_EQ(RaisedClasses(), row.raises ? std::vector<std::u32string>{U"ClassCastException"}
                                          : std::vector<std::u32string>{})
        << row.what;
    EXPECT_EQ(LObjPtr::Adopt(array.GetElementAt(0)).Get(), value) << row.what;
    EXPECT_EQ(array.GetElementCount(), 1u) << row.what;
    // A store past the end grows the array with a null as well.
    LObjPtr::Adopt(array.SetElementAt(3, nullptr));
    EXPECT_EQ(array.GetElementCount(), 4u) << row.what;
  }
}

TEST_F(SorvathArray, TextForms) {
  LArrayObj empty(nullptr);
  // The spaces after the opening and before the closing bracket are written even with nothing
  // between them, hence two.
  EXPECT_EQ(Text(&empty), U"[  ]");
  EXPECT_EQ(Text(&empty, 1), U"[]");
  LArrayObj nulls(nullptr);
  nulls.SetElementAt(1, nullptr);
  EXPECT_EQ(Text(&nulls), U"[ null, null ]");
  EXPECT_EQ(Text(&nulls, 1), U"[null,null]");
  Sorvath::LString plain;
  EXPECT_TRUE(nulls.ToString(plain));
  EXPECT_EQ(plain.Text(), U"[ null, null ]");

  LArrayObj mixed(nullptr);
  mixed.Add(Int(-3).Get(), nullptr);
  mixed.Add(Str(U"a\"b").Get(), nullptr);
  // This element lives on the stack. It is declared before mixed and so destroyed after it, by
  // which time mixed has given its reference back.
  mixed.Add(&nulls, nullptr);
  EXPECT_EQ(Text(&mixed), U"[ -3, \"a\\\"b\", [ null, null ] ]");
  EXPECT_EQ(Text(&mixed, 1), U"[-3,\"a\\\"b\",[null,null]]");
}

TEST_F(SorvathArray, AnArrayHoldingItselfIsWrittenClonedAndCastWithoutEndlessWalks) {
  LObjPtr outer = LObjPtr::Adopt(new LArrayObj(nullptr));
  auto *array = static_cast<LArrayObj *>(outer.Get());
  array->Add(Int(1).Get(), nullptr);
  // The array now holds a reference to itself, so its count cannot reach zero until the element is
  // removed.
  array->Add(array, nullptr);
  // Where the walk meets the array it is already writing, it puts null instead of descending
  // again.
  EXPECT_EQ(Text(array), U"[ 1, null ]");
  LObjPtr clone = LObjPtr::Adopt(array->Clone());
  EXPECT_EQ(Text(clone.Get()), U"[ 1, null ]");
  LObjPtr cast = LObjPtr::Adopt(array->CastClassTo(m_arrayOfInteger.Get()));
  // The writer can stand null in for the cycle, but the cast gives up as a whole and returns null.
  EXPECT_EQ(cast.Get(), nullptr);
  array->RemoveAll();  // breaks the cycle so the test leaks nothing
}

TEST_F(SorvathArray, NativeOperationsAddInsertPopRemoveFind) {
  LArrayObj array(nullptr);
  // Starts at a value that Add cannot return here, so the 0 below proves that Add wrote it.
  uint64_t index = 9;
  LObjPtr a = Int(1), b = Int(2), c = Int(3);
  ASSERT_TRUE(array.Add(a.Get(), &index));
  EXPECT_EQ(index, 0u);
  ASSERT_TRUE(array.Add(b.Get(), &index));
  EXPECT_EQ(index, 1u);
  ASSERT_TRUE(array.Insert(UINT64_MAX, c.Get()));  // -1 appends
  ASSERT_TRUE(array.Insert(0, nullptr));
  EXPECT_EQ(Text(&array), U"[ null, 1, 2, 3 ]");
  EXPECT_EQ(array.FindPtr(b.Get()), 2);
  // The search compares addresses, so null finds the first null element.
  EXPECT_EQ(array.FindPtr(nullptr), 0);
  EXPECT_EQ(array.FindPtr(Int(2).Get()), -1);  // equal, not the same object
  // Insert reads this index as the end, but Remove treats it as out of range and returns null
  // without raising.
  EXPECT_EQ(LObjPtr::Adopt(array.Remove(UINT64_MAX)).Get(), nullptr);
  // The null at the front moved the numbers up by one, so index 2 holds the object with value 2.
  EXPECT_EQ(LObjPtr::Adopt(array.Remove(2)).Get(), b.Get());
  EXPECT_EQ(LObjPtr::Adopt(array.Pop()).Get(), c.Get());
  EXPECT_EQ(Text(&array), U"[ null, 1 ]");
  array.RemoveAll();
  EXPECT_EQ(array.Pop(), nullptr);
  EXPECT_EQ(array.Remove(0), nullptr);
  EXPECT_TRUE(s_raised.empty());
  // Back to the test's own reference: what the array took when adding was given back by Remove and
  // RemoveAll.
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_EQ(b->GetRefCount(), 1);
}

TEST_F(SorvathArray, ElementsConvertToTheElementClass) {
  LArrayObj array(m_arrayOfString.Get());
  uint64_t index = 0;
  // Add converts to the element class, so 42 is stored as the string "42". SetElementAt does not
  // convert: it raises and stores the object as it is.
  ASSERT_TRUE(array.Add(Int(42).Get(), &index));
  LObjPtr stored = LObjPtr::Adopt(array.GetElementAt(0));
  ASSERT_NE(dynamic_cast<Sorvath::LStringObj *>(stored.Get()), nullptr);
  EXPECT_EQ(Text(stored.Get()), U"\"42\"");
  // Index 7 does not exist. The answer comes from the array's class and not from an element.
  EXPECT_EQ(array.GetElementTypeAt(7), Sorvath::LType(Sorvath::LType::typeObject, 0, s_string.Get()));

  LArrayObj numbers(m_arrayOfInteger.Get());
  LObjPtr word = Str(U"abc");
  // There is no number in "abc", so the four ways of adding it fail alike: each raises once, the
  // array stays empty and the word's count is unchanged.
  EXPECT_FALSE(numbers.Add(word.Get(), &index));
  EXPECT_FALSE(numbers.Insert(0, word.Get()));
  EXPECT_EQ(LObjPtr::Adopt(LArrayObj::operator_append(&numbers, word.Get())).Get(), nullptr);
  EXPECT_EQ(LObjPtr::Adopt(LArrayObj::operator_add(&numbers, word.Get())).Get(), nullptr);
  EXPECT_EQ(numbers.GetElementCount(), 0u);
  EXPECT_EQ(RaisedClasses(), std::vector<std::u32string>(4, U"ClassCastException"));
  EXPECT_EQ(word->GetRefCount(), 1);

  LArrayObj anything(s_array.Get());  // an array class of no element class
  EXPECT_EQ(anything.GetElementTypeAt(0), Sorvath::LType(Sorvath::LType::typeObject, 0, s_object.Get()));
  LArrayObj classless(nullptr);
  // Without a class there is no machine to ask for its object class, so the type carries no class
  // either.
  EXPECT_EQ(classless.GetElementTypeAt(0), Sorvath::LType(Sorvath::LType::typeObject));
}

TEST_F(SorvathArray, MergeInsertsSharedRuns) {
  struct Row {
    const char *name;
    uint64_t index;
    uint64_t first;
    int64_t count;
    std::u32string expected;
  };
  // The arguments are the place in the target, the first source element and the count, where -1
  // means up to the end. A count past the end is cut: from 1, a count of 10 gives the four
  // elements 1 to 4. A negative first copies nothing, while a negative index appends.
  const Row rows[] = {
      {"index 0, first 2, all", 0, 2, -1, U"[ 2, 3, 4, 9 ]"},
      {"index 1, first 1, count 10", 1, 1, 10, U"[ 9, 1, 2, 3, 4 ]"},
      {"negative first", 0, UINT64_MAX, -1, U"[ 9 ]"},
      {"negative index appends", UINT64_MAX, 3, 1, U"[ 9, 3 ]"},
  };
  LArrayObj src(nullptr);
  for (int64_t v = 0; v < 5; ++v) src.Add(Int(v).Get(), nullptr);
  for (const Row &row : rows) {
    LArrayObj dest(nullptr);
    dest.Add(Int(9).Get(), nullptr);
    dest.Merge(row.index, &src, row.first, row.count);
    EXPECT_EQ(Text(&dest), row.expected) << row.name;
  }
  LArrayObj dest(nullptr);
  dest.Merge(0, &src, 4, 1);
  // The merged element is the same object in both arrays, not a clone.
  EXPECT_EQ(LObjPtr::Adopt(dest.GetElementAt(0)).Get(), LObjPtr::Adopt(src.GetElementAt(4)).Get());
  dest.Merge(0, nullptr, 0, -1);
  EXPECT_EQ(dest.GetElementCount(), 1u);

  // Into itself: what it held before, at the front.
  src.Merge(0, &src, 3, -1);
  EXPECT_EQ(Text(&src), U"[ 3, 4, 0, 1, 2, 3, 4 ]");
}

TEST_F(SorvathArray, CountsAddedPastTheElementLimitRaise) {
  Sorvath::SorvathLimits limits;
  limits.maxElements = 3;
  Sorvath::SetSorvathLimits(limits);
  LArrayObj array(nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(array.Add(nullptr, nullptr));
  EXPECT_FALSE(array.Add(nullptr, nullptr));
  EXPECT_FALSE(array.Insert(0, nullptr));
  LArrayObj two(nullptr);
  two.Add(nullptr, nullptr);
  two.Add(nullptr, nullptr);
  // Two elements plus two would make four, over the limit of three. The merge is refused as a
  // whole, so not even the one that would fit is added.
  two.Merge(0, &two, 0, -1);
  EXPECT_EQ(array.GetElementCount(), 3u);
  EXPECT_EQ(two.GetElementCount(), 2u);
  EXPECT_EQ(RaisedClasses(), std::vector<std::u32string>(3, U"IndexOutOfBoundsException"));
}

TEST_F(SorvathArray, AssignClonesAddAppendsToACopy) {
  LArrayObj a(nullptr);
  LObjPtr inner = LObjPtr::Adopt(new LArrayObj(nullptr));
  static_cast<LArrayObj *>(inner.Get())->Add(Int(7).Get(), nullptr);
  a.Add(inner.Get(), nullptr);
  a.Add(nullptr, nullptr);
  a.Add(Str(U"s").Get(), nullptr);

  LArrayObj b(nullptr);
  b.Add(Int(1).Get(), nullptr);
  b.Add(Int(2).Get(), nullptr);
  b.Add(Int(3).Get(), nullptr);
  b.Add(Int(4).Get(), nullptr);
  // The four old elements are replaced by three, with none left over. The result is the left
  // operand with a reference added, which must be released before b goes out of scope.
  LObjPtr result = LObjPtr::Adopt(LArrayObj::operator_assign(&b, &a));
  EXPECT_EQ(result.Get(), &b);
  EXPECT_EQ(Text(&b), U"[ [ 7 ], null, \"s\" ]");
  LObjPtr copied = LObjPtr::Adopt(b.GetElementAt(0));
  EXPECT_NE(copied.Get(), inner.Get());  // a distinct array with cloned elements
  // Unlike the nested array, the string is shared and not cloned.
  EXPECT_EQ(LObjPtr::Adopt(b.GetElementAt(2)).Get(), LObjPtr::Adopt(a.GetElementAt(2)).Get());

  // Assigning an array to itself keeps it.
  LObjPtr self = LObjPtr::Adopt(LArrayObj::operator_assign(&a, &a));
  EXPECT_EQ(Text(&a), U"[ [ 7 ], null, \"s\" ]");

  LObjPtr x = Int(5);
  // The sum is a new array that shares its elements with a, down to the nested array, whereas
  // assignment clones that one. The left operand keeps its three elements.
  LObjPtr sum = LObjPtr::Adopt(LArrayObj::operator_add(&a, x.Get()));
  auto *longer = dynamic_cast<LArrayObj *>(sum.Get());
  ASSERT_NE(longer, nullptr);
  EXPECT_EQ(a.GetElementCount(), 3u);
  EXPECT_EQ(longer->GetRefCount(), 1);
  EXPECT_EQ(Text(longer), U"[ [ 7 ], null, \"s\", 5 ]");
  EXPECT_EQ(LObjPtr::Adopt(longer->GetElementAt(0)).Get(), inner.Get());
  // Appending changes the left operand in place and returns that same array, not a copy.
  EXPECT_EQ(LObjPtr::Adopt(LArrayObj::operator_append(&a, x.Get())).Get(), &a);
  EXPECT_EQ(a.GetElementCount(), 4u);

  LObject plain(nullptr);
  // A left operand that is no array is treated like a missing one: it raises NullPointerException
  // and gives null.
  EXPECT_EQ(LArrayObj::operator_assign(&plain, &a), nullptr);
  EXPECT_EQ(LArrayObj::operator_assign(&a, nullptr), nullptr);
  EXPECT_EQ(LArrayObj::operator_append(nullptr, x.Get()), nullptr);
  EXPECT_EQ(LArrayObj::operator_add(&plain, x.Get()), nullptr);
  EXPECT_EQ(RaisedClasses(), std::vector<std::u32string>(4, U"NullPointerException"));
  EXPECT_EQ(s_raised[0].message, U"null ポインタを参照しています");
}

// An object is its own cast exactly where the class model says its class passes for the target
// (its own class taken without asking); no class or no model, never.
TEST_F(SorvathArray, AnObjectIsItsOwnCastWhereTheModelSaysSo) {
  // Each pair is tried with a plain object and with an array object of the same class, so the
  // answer must follow from the class alone and not from the C++ type.
  FakeClass *classes[] = {&s_object, &s_string, &s_integer, &s_array, &m_arrayOfString, &m_arrayOfInteger, &m_unrelated};
  for (size_t i = 0; i < std::size(classes); ++i) {
    LObjPtr object = LObjPtr::Adopt(new LObject(classes[i]->Get()));
    LObjPtr array = LObjPtr::Adopt(new LArrayObj(classes[i]->Get()));
    for (size_t j = 0; j < std::size(classes); ++j) {
      const bool passes = IsSubclassOf(classes[i]->Get(), classes[j]->Get()) == 1;
      EXPECT_EQ(object->CastsToItself(classes[j]->Get()), passes) << i << " to " << j;
      EXPECT_EQ(array->CastsToItself(classes[j]->Get()), passes) << i << " to " << j;
    }
  }
  LObjPtr classless = LObjPtr::Adopt(new LObject(nullptr));
  // Both classes are null here, but two missing classes do not count as the same class.
  EXPECT_FALSE(classless->CastsToItself(nullptr));
  EXPECT_FALSE(classless->CastsToItself(s_object.Get()));
  LObjPtr string = Str(U"s");
  // With the hooks gone, even a cast to the object's own class is refused.
  Sorvath::SetTypeClassHooks({});
  EXPECT_FALSE(string->CastsToItself(s_string.Get()));
}

TEST_F(SorvathArray, CastsAndAssignsThroughTheElementClass) {
  LObjPtr numbers = LObjPtr::Adopt(new LArrayObj(s_array.Get()));
  auto *array = static_cast<LArrayObj *>(numbers.Get());
  array->Add(Int(1).Get(), nullptr);
  array->Add(nullptr, nullptr);
  // The class already passes, so no new array is made and the cast returns the array itself.
  EXPECT_EQ(LObjPtr::Adopt(array->CastClassTo(s_array.Get())).Get(), array);

  // A plain array does not pass for an array of String, so a new array is built by casting element
  // by element. A null element stays null.
  LObjPtr strings = LObjPtr::Adopt(array->CastClassTo(m_arrayOfString.Get()));
  ASSERT_NE(strings.Get(), nullptr);
  EXPECT_EQ(strings->GetClass(), m_arrayOfString.Get());
  EXPECT_EQ(Text(strings.Get()), U"[ \"1\", null ]");

  LObjPtr toNumbers = LObjPtr::Adopt(array->CastClassTo(m_arrayOfInteger.Get()));
  ASSERT_NE(toNumbers.Get(), nullptr);
  EXPECT_EQ(Text(toNumbers.Get()), U"[ 1, null ]");
  array->Add(Str(U"abc").Get(), nullptr);  // no number in it
  // One element that cannot be converted makes the whole cast null, and nothing is raised, as the
  // check at the end confirms.
  EXPECT_EQ(LObjPtr::Adopt(array->CastClassTo(m_arrayOfInteger.Get())).Get(), nullptr);
  LObjPtr text = LObjPtr::Adopt(array->CastClassTo(s_string.Get()));  // the root's rule first
  ASSERT_NE(text.Get(), nullptr);
  // The array's own text becomes the content of a string. Writing that string as an expression
  // escapes the inner quotes once more.
  EXPECT_EQ(Text(text.Get()), U"\"[ 1, null, \\\"abc\\\" ]\"");

  // AssignFrom clones what it converts; a null there keeps the element.
  LArrayObj target(m_arrayOfString.Get());
  LObjPtr keep = Str(U"kept");
  target.Add(Str(U"x").Get(), nullptr);
  target.Add(keep.Get(), nullptr);
  LArrayObj source(s_array.Get());
  source.Add(Int(8).Get(), nullptr);
  source.Add(nullptr, nullptr);
  // Position by position, 8 becomes "8" and replaces "x", while the null in the source leaves
  // "kept" in place.
  EXPECT_TRUE(target.AssignFrom(&source));
  EXPECT_EQ(Text(&target), U"[ \"8\", \"kept\" ]");
  EXPECT_FALSE(target.AssignFrom(nullptr));
  LArrayObj classless(nullptr);
  EXPECT_FALSE(classless.AssignFrom(&source));
  EXPECT_TRUE(s_raised.empty());
}

// A finaliser that reads the array it is being removed from.
class ReadsArrayOnRelease : public LObject {
 public:
  explicit ReadsArrayOnRelease(LArrayObj *array) : m_pArray(array) {}
  // Asks the array for its count in the middle of a removal, so the array must already be
  // consistent, and its lock free, when it releases an element.
  void OnRelease() noexcept override { m_nSeen = m_pArray->GetElementCount(); }
  LArrayObj *m_pArray;
  // Begins at 99, a count the array never has here, so a 0 shows that the finaliser ran.
  static inline uint64_t m_nSeen = 99;
};

TEST_F(SorvathArray, ReleasesRunAfterTheLockIsLeft) {
  LArrayObj array(nullptr);
  LObject *element = new ReadsArrayOnRelease(&array);
  array.Add(element, nullptr);
  // If the test kept its reference, the removal below would not be the last release and the
  // finaliser would not run.
  LObject::ReleaseRef(&element);  // the array holds the only reference now
  array.RemoveAll();
  // Zero means that the element had left the array before its reference was released.
  EXPECT_EQ(ReadsArrayOnRelease::m_nSeen, 0u);
  element = new ReadsArrayOnRelease(&array);
  array.Add(element, nullptr);
  LObject::ReleaseRef(&element);
  array.RemoveAt(0);
  EXPECT_EQ(ReadsArrayOnRelease::m_nSeen, 0u);
}

}  // namespace
