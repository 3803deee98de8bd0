/*
 * Checks LMapObj, which keeps elements in an indexed list and finds them by name. The tests store,
 * replace and take elements by name and by index, then compare the written text, the indexes and
 * the exceptions collected in s_raised. Indexes follow the order of first storing, while text is
 * sorted by name, so the two views differ on purpose. Further tests cover which names need quotes,
 * what copies share, how typed maps convert elements, how close names are told apart, and a map
 * that holds itself.
 */
#include "sorvath/objects/l_map_obj.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "fake_class_model.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/text/l_string.h"

namespace {

using Sorvath::LMapObj;
using Sorvath::LObject;
using Sorvath::LObjPtr;
using sorvath_test::FakeClass;

class SorvathMap : public sorvath_test::FakeClassModel {
 protected:
  FakeClass m_mapOfString{Sorvath::LType::typeMap, &s_map, &s_string};
  FakeClass m_mapOfInteger{Sorvath::LType::typeMap, &s_map, &s_integer};

  static void Put(LMapObj &map, const char32_t *name, int64_t value) {
    // The map takes over the new integer's reference; the element it replaces, if there is one, is
    // released with the temporary.
    LObjPtr::Adopt(map.SetElementAs(name, new Sorvath::LIntegerObj(s_integer.Get(), value)));
  }
  static std::u32string Text(LObject *object, uint64_t flags = 0) {
    Sorvath::LString text;
    EXPECT_TRUE(object->ToExpression(text, flags));
    return text.Text();
  }
  static std::u32string KeyAt(LMapObj &map, uint64_t index) {
    // The starting text shows whether GetElementNameAt wrote anything: an index without a name
    // leaves it as it was.
    Sorvath::LString name(U"untouched");
    map.GetElementNameAt(name, index);
    return name.Text();
  }
};

TEST_F(SorvathMap, NamesKeepTheirFirstStoreOrderAndAreWrittenSorted) {
  LMapObj map(nullptr);
  Put(map, U"b", 1);
  Put(map, U"a", 2);
  Put(map, U"c", 3);
  EXPECT_EQ(map.FindElementAs(U"b"), 0);
  EXPECT_EQ(map.FindElementAs(U"a"), 1);
  EXPECT_EQ(map.FindElementAs(U"c"), 2);
  EXPECT_EQ(KeyAt(map, 1), U"a");
  EXPECT_EQ(KeyAt(map, 3), U"untouched");  // no name has it
  EXPECT_EQ(Text(&map), U"{ a: 2, b: 1, c: 3 }");
  EXPECT_EQ(Text(&map, 1), U"{\"a\":2,\"b\":1,\"c\":3}");

  // Storing again replaces at the same index and hands back the old element.
  LObjPtr old = LObjPtr::Adopt(map.GetElementAs(U"a"));
  LObjPtr back = LObjPtr::Adopt(map.SetElementAs(U"a", nullptr));
  EXPECT_EQ(back.Get(), old.Get());
  EXPECT_EQ(map.GetElementCount(), 3u);
  EXPECT_EQ(Text(&map), U"{ a: null, b: 1, c: 3 }");

  // TakeAs passes the element's reference to the caller and closes the gap: b was at 0, so a moves
  // from 1 to 0 and c from 2 to 1. Indexes kept from before a removal are therefore stale.
  LObjPtr removed = LObjPtr::Adopt(map.TakeAs(U"b"));
  EXPECT_EQ(static_cast<Sorvath::LIntegerObj *>(removed.Get())->m_value, 1);
  EXPECT_EQ(map.FindElementAs(U"a"), 0);
  EXPECT_EQ(map.FindElementAs(U"c"), 1);
  EXPECT_EQ(map.FindElementAs(U"b"), -1);
  EXPECT_EQ(map.TakeAs(U"b"), nullptr);
  // The largest index would wrap to 0 if the range check added 1 to it. Index 2 is the nearest one
  // out of range, since two elements remain.
  EXPECT_EQ(map.TakeAt(UINT64_MAX), nullptr);
  EXPECT_EQ(map.TakeAt(2), nullptr);
  map.RemoveAs(U"zz");
  EXPECT_EQ(map.GetElementCount(), 2u);

  Put(map, nullptr, 9);  // a null name is the empty name
  EXPECT_EQ(map.FindElementAs(U""), 2);
  // Looking up, taking or removing something that is not there is no error: it raises no
  // exception.
  EXPECT_TRUE(s_raised.empty());
}

TEST_F(SorvathMap, AMapDoesNotGrowThroughAnIndex) {
  LMapObj map(nullptr);
  Put(map, U"a", 1);
  int deleted = 0;
  struct Counted : LObject {
    explicit Counted(int *n) : m_pn(n) {}
    // Counting in the destructor shows exactly when the map lets go of an element it was given.
    ~Counted() override { ++*m_pn; }
    int *m_pn;
  };
  // An index has no name to go with it, so index 1 of a one-element map is refused. The map still
  // owns the reference it was passed and releases it, hence the null result and the one deletion.
  EXPECT_EQ(map.SetElementAt(1, new Counted(&deleted)), nullptr);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(map.GetElementCount(), 1u);
  EXPECT_EQ(RaisedClasses(), std::vector<std::u32string>{U"IndexOutOfBoundsException"});
  LObjPtr old = LObjPtr::Adopt(map.SetElementAt(0, nullptr));
  EXPECT_NE(old.Get(), nullptr);
  EXPECT_EQ(map.FindElementAs(U"a"), 0);

  Sorvath::SorvathLimits limits;
  limits.maxElements = 1;
  Sorvath::SetSorvathLimits(limits);
  // The map already holds its one allowed element. Here the refused element comes back to the
  // caller, who must release it, unlike with SetElementAt above, where the map does so. A plain
  // null check therefore cannot tell a refusal from a replacement.
  LObjPtr refused = LObjPtr::Adopt(map.SetElementAs(U"b", new Counted(&deleted)));
  EXPECT_NE(refused.Get(), nullptr);  // handed back, not stored
  EXPECT_EQ(map.FindElementAs(U"b"), -1);
  // One exception came from the index and one from the limit.
  EXPECT_EQ(s_raised.size(), 2u);
}

TEST_F(SorvathMap, NamesAreBareOnlyWhenTheyReadAsOneWord) {
  // Each row has a name and its spelling in the spaced form. A leading digit, a space, most
  // punctuation, a no-break space or a byte order mark forces quotes, while ? and @ do not. Inside
  // the quotes, a quote and a line feed are escaped.
  const std::pair<std::u32string, std::u32string> rows[] = {
      {U"x1", U"x1"},           {U"_a", U"_a"},
      {U"a?b", U"a?b"},         {U"名前", U"名前"},
      {U"1x", U"\"1x\""},       {U"a b", U"\"a b\""},
      {U"a-b", U"\"a-b\""},     {U"", U"\"\""},
      {U"a.b", U"\"a.b\""},     {U"a\"\n", U"\"a\\\"\\n\""},
      {U"a\u00A0", U"\"a\u00A0\""}, {U"a\uFEFF", U"\"a\uFEFF\""},
      {U"a@b", U"a@b"},         {U"a:b", U"\"a:b\""},
      {U"a[b", U"\"a[b\""},     {U"a`b", U"\"a`b\""},
      {U"a~b", U"\"a~b\""},     {U"a\u007Fb", U"\"a\u007Fb\""},
  };
  for (const auto &[name, written] : rows) {
    LMapObj map(nullptr);
    LObjPtr::Adopt(map.SetElementAs(name.c_str(), nullptr));
    EXPECT_EQ(Text(&map), U"{ " + written + U": null }") << std::string(name.begin(), name.end());
    // The compact form quotes all names, so a bare spelling gets quotes added and an already
    // quoted one is used as it is.
    const std::u32string quoted = written[0] == U'"' ? written : U"\"" + written + U"\"";
    EXPECT_EQ(Text(&map, 1), U"{" + quoted + U":null}");
  }
  LMapObj empty(nullptr);
  EXPECT_EQ(Text(&empty), U"{  }");
  EXPECT_EQ(Text(&empty, 1), U"{}");
}

TEST_F(SorvathMap, AssignmentClonesAndDuplicatesShareElementsNotNames) {
  LMapObj m1(nullptr);
  Put(m1, U"x", 1);
  LObjPtr::Adopt(m1.SetElementAs(U"s", new Sorvath::LStringObj(s_string.Get(), U"t")));
  LMapObj m2(nullptr);
  Put(m2, U"old", 5);
  Put(m2, U"older", 6);
  Put(m2, U"oldest", 7);
  // The old three names must all go, even though the source has just two. The result is the target
  // itself with a new reference, which is why it is adopted.
  LObjPtr result = LObjPtr::Adopt(LMapObj::operator_assign(&m2, &m1));
  EXPECT_EQ(result.Get(), &m2);
  EXPECT_EQ(Text(&m2), U"{ s: \"t\", x: 1 }");
  // s keeps its index 1 from the source although it is written first.
  EXPECT_EQ(m2.FindElementAs(U"s"), 1);
  EXPECT_NE(LObjPtr::Adopt(m2.GetElementAs(U"x")).Get(), LObjPtr::Adopt(m1.GetElementAs(U"x")).Get());
  // Assigning a map to itself must not empty it before its elements have been read.
  LObjPtr self = LObjPtr::Adopt(LMapObj::operator_assign(&m1, &m1));
  EXPECT_EQ(Text(&m1), U"{ s: \"t\", x: 1 }");
  Sorvath::LArrayObj array(nullptr);
  // An array is not a map, so the operator raises an exception, returns null and leaves m1 as it
  // was, which the later texts confirm.
  EXPECT_EQ(LMapObj::operator_assign(&m1, &array), nullptr);
  EXPECT_EQ(RaisedClasses(), std::vector<std::u32string>{U"NullPointerException"});

  LObjPtr dup = LObjPtr::Adopt(m1.Duplicate());
  auto *copy = static_cast<LMapObj *>(dup.Get());
  EXPECT_EQ(LObjPtr::Adopt(copy->GetElementAs(U"x")).Get(), LObjPtr::Adopt(m1.GetElementAs(U"x")).Get());
  // The duplicate shares the element objects but has its own names, so removing x from it leaves
  // m1 complete.
  copy->RemoveAs(U"x");
  EXPECT_EQ(Text(copy), U"{ s: \"t\" }");
  EXPECT_EQ(Text(&m1), U"{ s: \"t\", x: 1 }");

  LObjPtr clone = LObjPtr::Adopt(m1.Clone());
  ASSERT_NE(dynamic_cast<LMapObj *>(clone.Get()), nullptr);
  EXPECT_EQ(Text(clone.Get()), U"{ s: \"t\", x: 1 }");
  EXPECT_NE(LObjPtr::Adopt(clone->GetElementAs(U"x")).Get(), LObjPtr::Adopt(m1.GetElementAs(U"x")).Get());
}

TEST_F(SorvathMap, TheElementClassTestsStoresAndConvertsCasts) {
  LMapObj strings(m_mapOfString.Get());
  Put(strings, U"n", 4);  // stored all the same
  EXPECT_EQ(RaisedClasses(), std::vector<std::u32string>{U"ClassCastException"});
  // The type comes from the map's class and not from a stored element, so it is known even for a
  // name that is not there.
  EXPECT_EQ(strings.GetElementTypeAs(U"zz"), Sorvath::LType(Sorvath::LType::typeObject, 0, s_string.Get()));
  EXPECT_EQ(strings.FindElementAs(U"n"), 0);

  LMapObj plain(s_map.Get());
  Put(plain, U"a", 4);
  LObjPtr::Adopt(plain.SetElementAs(U"b", nullptr));
  // The cast builds a new map: 4 becomes the string "4" and null stays null. A cast to the map's
  // own class gives back the same object, as the check below shows.
  LObjPtr cast = LObjPtr::Adopt(plain.CastClassTo(m_mapOfString.Get()));
  ASSERT_NE(cast.Get(), nullptr);
  EXPECT_EQ(cast->GetClass(), m_mapOfString.Get());
  EXPECT_EQ(Text(cast.Get()), U"{ a: \"4\", b: null }");
  EXPECT_EQ(LObjPtr::Adopt(plain.CastClassTo(s_map.Get())).Get(), &plain);
  LObjPtr::Adopt(plain.SetElementAs(U"c", new Sorvath::LStringObj(s_string.Get(), U"no")));
  // The text "no" cannot become an integer, and one failing element makes the whole cast return
  // null.
  EXPECT_EQ(LObjPtr::Adopt(plain.CastClassTo(m_mapOfInteger.Get())).Get(), nullptr);

  // AssignFrom takes the converted names and clones; a null there keeps the element.
  LMapObj target(m_mapOfString.Get());
  LObjPtr::Adopt(target.SetElementAs(U"z", new Sorvath::LStringObj(s_string.Get(), U"kept")));
  LObjPtr::Adopt(target.SetElementAs(U"y", new Sorvath::LStringObj(s_string.Get(), U"y")));
  LMapObj source(s_map.Get());
  Put(source, U"p", 1);
  LObjPtr::Adopt(source.SetElementAs(U"q", nullptr));
  // Elements are matched by position here, not by name. Index 0 goes from z with "kept" to p with
  // "1"; index 1 is renamed from y to q, but the source's null leaves its "y" in place.
  EXPECT_TRUE(target.AssignFrom(&source));
  EXPECT_EQ(Text(&target), U"{ p: \"1\", q: \"y\" }");
  EXPECT_FALSE(target.AssignFrom(nullptr));
}

// Names of one length that differ in one unit anywhere (the first, the last, one past 16 bits,
// a zero unit), short and long, are told apart, and each is found again through a copy of its
// text.
TEST_F(SorvathMap, NamesOfOneLengthAreToldApartByEveryUnit) {
  // U+1F600, U+2F600 and U+F600 have the same low 16 bits, so a compare or hash that cut units to
  // 16 bits would mix them up. The explicit lengths keep the text after a zero unit, where a plain
  // literal would end.
  const std::u32string names[] = {
      U"",          U"a",         U"b",         U"abcdefgh",  U"bbcdefgh",  U"abcdefgi",
      U"abcXefgh",  std::u32string(U"ab\0d", 4), std::u32string(U"ab\0e", 4), U"ab\U0001F600d",
      U"ab\U0002F600d", U"ab\uF600d", U"member12",  U"member21",  U"passport",  U"passporT",
      // Past the short names compared in line: the same differences in five units.
      std::u32string(U"ab\0de", 5), std::u32string(U"ab\0df", 5), U"ab\U0001F600de", U"ab\U0002F600de",
      U"ab\uF600de", U"ab", U"ac"};
  LMapObj map(nullptr);
  for (size_t i = 0; i < std::size(names); ++i) {
    // The element's value is its index, so one lookup can check both the position and the object
    // found.
    LObjPtr::Adopt(map.SetElementNamed(names[i], new Sorvath::LIntegerObj(s_integer.Get(), static_cast<int64_t>(i))));
  }
  EXPECT_EQ(map.GetElementCount(), std::size(names));
  for (size_t i = 0; i < std::size(names); ++i) {
    // The copy has storage of its own, so it can be found by its content but not by its address.
    const std::u32string copy(names[i].begin(), names[i].end());
    EXPECT_EQ(map.FindElementNamed(copy), static_cast<int64_t>(i)) << i;
    LObjPtr found = LObjPtr::Adopt(map.GetElementNamed(copy));
    ASSERT_NE(found.Get(), nullptr) << i;
    EXPECT_EQ(static_cast<Sorvath::LIntegerObj *>(found.Get())->m_value, static_cast<int64_t>(i)) << i;
  }
  // Stored again by a copy: replaced in place, no name added.
  LObjPtr back = LObjPtr::Adopt(map.SetElementNamed(std::u32string(U"abcdefgi"), nullptr));
  ASSERT_NE(back.Get(), nullptr);
  // "abcdefgi" is the sixth name, so the element that comes back holds 5.
  EXPECT_EQ(static_cast<Sorvath::LIntegerObj *>(back.Get())->m_value, 5);
  EXPECT_EQ(map.GetElementCount(), std::size(names));
  // These are near misses: another last or first unit, a shorter prefix, another digit, and an
  // unused single letter.
  for (const char32_t *absent : {U"abcdefgj", U"Abcdefgh", U"passpor", U"member13", U"c"}) {
    EXPECT_EQ(map.FindElementNamed(absent), -1);
    EXPECT_EQ(LObjPtr::Adopt(map.GetElementNamed(absent)).Get(), nullptr);
  }
  // The table compares names only where their hashes agree, which different names' seldom do:
  // the compare itself, over the same pairs.
  const LMapObj::NameEqual equal;
  for (size_t i = 0; i < std::size(names); ++i) {
    for (size_t j = 0; j < std::size(names); ++j) {
      EXPECT_EQ(equal(names[i], std::u32string(names[j])), i == j) << i << " " << j;
    }
  }
}

TEST_F(SorvathMap, AMapHoldingItselfIsWrittenOnce) {
  LObjPtr owner = LObjPtr::Adopt(new LMapObj(nullptr));
  auto *map = static_cast<LMapObj *>(owner.Get());
  // SetElementAs takes over one reference and owner keeps the other.
  map->AddRef();
  LObjPtr::Adopt(map->SetElementAs(U"me", map));
  // The map meets itself while it is being written, so null is put there instead of recursing
  // without end.
  EXPECT_EQ(Text(map), U"{ me: null }");
  LObjPtr clone = LObjPtr::Adopt(map->Clone());
  EXPECT_EQ(Text(clone.Get()), U"{ me: null }");
  // Dispose breaks the cycle that would keep the map alive for good. It must clear the names along
  // with the elements, or the lookup would still return an index into an empty list.
  map->Dispose();
  EXPECT_EQ(map->GetElementCount(), 0u);
  EXPECT_EQ(map->FindElementAs(U"me"), -1);
}

}  // namespace
