/*
 * Checks LGenericObj, an object that keeps named object members next to a byte buffer holding the
 * data members its class lays out. The fixture builds such a class with starting bytes, and its
 * helpers store members and read back text or raw integers. The tests follow one object through
 * writing, declaring types, cloning, duplicating, assigning by name, growing its buffer and
 * disposing. Much of it is about ownership: which parts a copy shares with its source, and which
 * it must hold for itself.
 */
#include "sorvath/objects/l_generic_obj.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "fake_class_model.h"
#include "sorvath/classes/l_arrangement.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/vm/l_array_buf_storage.h"

namespace {

using Sorvath::LGenericObj;
using Sorvath::LObject;
using Sorvath::LObjPtr;
using Sorvath::LType;
using sorvath_test::FakeClass;

class SorvathGeneric : public sorvath_test::FakeClassModel {
 protected:
  // A class with an int i (initially 7) and a double d (initially 2.5).
  Sorvath::LArrangementBuffer m_layout;
  FakeClass m_class{LType::typeObject, &s_object};

  void SetUp() override {
    FakeClassModel::SetUp();
    // Both members must be added before the buffer is filled, since adding a member changes the
    // size of the layout.
    m_layout.AddMember(U"i", LType(LType::typeInt32), 1);
    m_layout.AddMember(U"d", LType(LType::typeDouble), 1);
    auto buffer = m_layout.GetBuffer();
    const int32_t seven = 7;
    const double half = 2.5;
    std::memcpy(buffer->data(), &seven, 4);
    // The double is aligned to 8 bytes, so d starts at 8, bytes 4 to 7 are padding, and the buffer
    // has 16 bytes in all.
    std::memcpy(buffer->data() + 8, &half, 8);
    m_class.layout = &m_layout;
  }

  static void Put(LGenericObj &object, const char32_t *name, LObject *value) {
    // The object takes over the reference of value, and the element it replaces comes back.
    // Adopting that result in a temporary releases it at once.
    LObjPtr::Adopt(object.SetElementAs(name, value));
  }
  static LObject *Int(int64_t v) { return new Sorvath::LIntegerObj(s_integer.Get(), v); }
  static std::u32string Text(LObject *object, uint64_t flags = 0) {
    Sorvath::LString text;
    EXPECT_TRUE(object->ToExpression(text, flags));
    return text.Text();
  }
  // The text with the declared types of the members "a" and "b".
  using State = std::tuple<std::u32string, LType, LType>;
  // Comparing the text together with both declared types lets one value catch a change of names,
  // elements or types.
  static State StateOf(LGenericObj &object) {
    return {Text(&object), object.GetElementTypeAs(U"a"), object.GetElementTypeAs(U"b")};
  }
  static int32_t IntAt(const LGenericObj &object, size_t offset) {
    int32_t v = 0;
    // The bytes are copied out because the buffer is plain storage, and reading it through an
    // int32_t pointer would break the aliasing rules.
    std::memcpy(&v, object.m_pBuf->data() + offset, 4);
    return v;
  }
};

TEST_F(SorvathGeneric, TextListsObjectMembersByNameThenDataMembersInLayoutOrder) {
  LGenericObj empty(nullptr);
  EXPECT_EQ(Text(&empty), U"{  }");
  // Flag 1 asks for the compact form, which drops the spaces and quotes all names.
  EXPECT_EQ(Text(&empty, 1), U"{}");

  LGenericObj pair(nullptr);
  Put(pair, U"x", nullptr);
  Put(pair, U"my key", nullptr);
  // "my key" was stored second but is written first, because object members are sorted by name. It
  // needs quotes in the spaced form too, since it holds a space.
  EXPECT_EQ(Text(&pair), U"{ \"my key\": null, x: null }");
  EXPECT_EQ(Text(&pair, 1), U"{\"my key\":null,\"x\":null}");

  LGenericObj outer(nullptr);
  LObjPtr inner = LObjPtr::Adopt(new LGenericObj(nullptr));
  Put(*static_cast<LGenericObj *>(inner.Get()), U"a", Int(1));
  // Put gives one reference away and inner keeps its own, so a second one is needed; without it
  // the object would be released twice.
  inner->AddRef();
  Put(outer, U"m", inner.Get());
  EXPECT_EQ(Text(&outer, 1), U"{\"m\":{ a: 1 }}");  // members write their spaced form

  LGenericObj instance(m_class.Get());
  Put(instance, U"o", Int(65280));
  EXPECT_EQ(Text(&instance), U"{ o: 65280, i: 7, d: 2.5 }");
  EXPECT_EQ(Text(&instance, 1), U"{\"o\":65280,\"i\":7,\"d\":2.5}");
  Sorvath::LString plain;
  EXPECT_TRUE(instance.ToString(plain));
  EXPECT_EQ(plain.Text(), U"{ o: 65280, i: 7, d: 2.5 }");
}

TEST_F(SorvathGeneric, TypesAreDeclaredOnlyForExistingElements) {
  LGenericObj object(nullptr);
  for (const char32_t *name : {U"a", U"b", U"c", U"d", U"e"}) Put(object, name, nullptr);
  const LType text(LType::typeObject, 0, s_string.Get());
  // The five elements have indexes 0 to 4, so 5 is out of range and is ignored without even
  // starting a type list.
  object.SetElementTypeAt(5, text);
  EXPECT_TRUE(object.Types().empty());
  object.SetElementTypeAt(3, text);
  // The list grows just far enough for index 3, giving four entries. Entries 0 to 2 are filled
  // with the default type, and index 4, beyond the list, reads as the default too.
  ASSERT_EQ(object.Types().size(), 4u);
  EXPECT_EQ(object.GetElementTypeAt(2), LType());
  EXPECT_EQ(object.GetElementTypeAs(U"d"), text);
  EXPECT_EQ(object.GetElementTypeAt(4), LType());
  EXPECT_EQ(object.GetElementTypeAs(U"zz"), LType());
  object.SetElementTypeAs(U"zz", text);
  object.RemoveAt(0);  // the later types move down with their elements
  EXPECT_EQ(object.GetElementTypeAs(U"d"), text);
  // Removing index 0 moves d from 3 to 2, so its type has to be found there.
  EXPECT_EQ(object.GetElementTypeAt(2), text);
}

// Copies share the names and types of their source until one of them changes its own: each
// change, on either side and of each kind, stays with the object it was made on.
TEST_F(SorvathGeneric, ACopyChangingItsNamesOrTypesLeavesTheOthersAlone) {
  const LType text(LType::typeObject, 0, s_string.Get());
  const LType number(LType::typeObject, 0, s_integer.Get());
  struct Row {
    const char *name;
    bool changeSource;  // else the copy changes
    void (*change)(LGenericObj &object, const LType &type);
  } rows[] = {
      {"a new name", false, [](LGenericObj &o, const LType &) { Put(o, U"c", Int(3)); }},
      {"a new name on the source", true, [](LGenericObj &o, const LType &) { Put(o, U"c", Int(3)); }},
      {"a declared type", false, [](LGenericObj &o, const LType &t) { o.SetElementTypeAs(U"b", t); }},
      {"a declared type on the source", true, [](LGenericObj &o, const LType &t) { o.SetElementTypeAs(U"a", t); }},
      {"a removed member", false, [](LGenericObj &o, const LType &) { o.RemoveAs(U"a"); }},
      {"everything removed", true, [](LGenericObj &o, const LType &) { o.RemoveAll(); }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    LGenericObj source(nullptr);
    Put(source, U"a", Int(1));
    Put(source, U"b", Int(2));
    // One type is declared before copying, so that the copies have a type list to share and not
    // just names.
    source.SetElementTypeAt(0, text);
    for (bool clone : {true, false}) {
      LObjPtr made = LObjPtr::Adopt(clone ? source.Clone() : source.Duplicate());
      auto *copy = static_cast<LGenericObj *>(made.Get());
      LGenericObj &changed = row.changeSource ? source : *copy;
      LGenericObj &other = row.changeSource ? *copy : source;
      const State before = StateOf(other);
      // Both sides must be equal here. Otherwise the inequality checked after the change could
      // hold without the change having done anything.
      ASSERT_EQ(StateOf(changed), before);
      row.change(changed, number);
      EXPECT_EQ(StateOf(other), before);
      EXPECT_NE(StateOf(changed), before);
      // The source is whole again for the next copy.
      if (row.changeSource) {
        source.RemoveAll();
        Put(source, U"a", Int(1));
        Put(source, U"b", Int(2));
        source.SetElementTypeAt(0, text);
      }
    }
  }
}

TEST_F(SorvathGeneric, InstancesTakeTheClassBytesAndCopiesOwnTheirs) {
  FakeClass sizeless{LType::typeObject, &s_object};
  Sorvath::LArrangementBuffer none;
  sizeless.layout = &none;
  LGenericObj bare(sizeless.Get());
  // A layout without members gives the object no buffer at all, so callers must expect null from
  // m_pBuf and from GetBufferPointer.
  EXPECT_EQ(bare.m_pBuf, nullptr);
  EXPECT_EQ(bare.GetBufferPointer(), nullptr);

  LGenericObj source(m_class.Get());
  ASSERT_NE(source.m_pBuf, nullptr);
  // The instance copies the class's bytes. Sharing them would let a write to one object alter the
  // starting values of later ones.
  EXPECT_NE(source.m_pBuf, m_layout.m_spBuffer);
  EXPECT_EQ(IntAt(source, 0), 7);
  LObjPtr member = LObjPtr::Adopt(new LGenericObj(nullptr));
  member->AddRef();
  Put(source, U"m", member.Get());

  LObjPtr clone = LObjPtr::Adopt(source.Clone());
  LObjPtr dup = LObjPtr::Adopt(source.Duplicate());
  auto *c = dynamic_cast<LGenericObj *>(clone.Get());
  auto *d = dynamic_cast<LGenericObj *>(dup.Get());
  ASSERT_NE(c, nullptr);
  ASSERT_NE(d, nullptr);
  // Clone copies the member objects, while Duplicate holds the same ones. The bytes are separate
  // in both cases, as the writes below show.
  EXPECT_NE(LObjPtr::Adopt(c->GetElementAs(U"m")).Get(), member.Get());
  EXPECT_EQ(LObjPtr::Adopt(d->GetElementAs(U"m")).Get(), member.Get());
  c->m_pBuf->data()[0] = 9;
  d->m_pBuf->data()[0] = 8;
  EXPECT_EQ(IntAt(source, 0), 7);
  EXPECT_EQ(c->GetRefCount(), 1);

  // Both calls return the same cached pointer object, each with a reference of its own, so each
  // result is adopted.
  LObjPtr first = LObjPtr::Adopt(source.GetBufferPointer());
  LObjPtr second = LObjPtr::Adopt(source.GetBufferPointer());
  ASSERT_NE(first.Get(), nullptr);
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_EQ(first->GetClass(), s_pointer.Get());
  EXPECT_EQ(first->GetElementCount(), 16u);

  source.Dispose();
  EXPECT_EQ(source.GetElementCount(), 0u);
  EXPECT_EQ(source.m_pBuf, nullptr);
  // The pointer object keeps the bytes alive by itself: the 7 can still be read after the source
  // has dropped its buffer.
  EXPECT_EQ(static_cast<Sorvath::LPointerObj *>(first.Get())->LoadIntegerAt(0, LType::typeInt32), 7);
  // A disposed object can be filled again, and its names start over at index 0.
  Put(source, U"again", Int(1));
  EXPECT_EQ(source.FindElementAs(U"again"), 0);
}

TEST_F(SorvathGeneric, AssignmentGoesByNameIntoObjectAndDataMembers) {
  LGenericObj target(m_class.Get());
  Put(target, U"s", nullptr);
  Put(target, U"o", nullptr);
  target.SetElementTypeAs(U"s", LType(LType::typeObject, 0, s_string.Get()));

  Sorvath::LMapObj source(nullptr);
  LObjPtr::Adopt(source.SetElementAs(U"i", Int(300)));
  LObjPtr::Adopt(source.SetElementAs(U"o", Int(5)));
  LObjPtr::Adopt(source.SetElementAs(U"s", Int(42)));
  // Names are matched against members already in the target. i is written into the data bytes, o
  // takes the integer, and s, declared as a string, turns 42 into "42"; d has no counterpart and
  // keeps 2.5.
  EXPECT_TRUE(target.AssignFrom(&source));
  EXPECT_EQ(Text(&target), U"{ o: 5, s: \"42\", i: 300, d: 2.5 }");

  LObjPtr::Adopt(source.SetElementAs(U"nowhere", Int(1)));
  LObjPtr::Adopt(source.SetElementAs(U"o", Int(6)));
  // An unknown name makes the result false but does not undo or stop the rest: o still changes
  // from 5 to 6. Callers must not take false to mean that the target is unchanged.
  EXPECT_FALSE(target.AssignFrom(&source));
  EXPECT_EQ(Text(&target), U"{ o: 6, s: \"42\", i: 300, d: 2.5 }");

  Sorvath::LMapObj empty(nullptr);
  EXPECT_TRUE(target.AssignFrom(&empty));
  EXPECT_FALSE(target.AssignFrom(nullptr));
  Sorvath::LArrayObj unnamed(nullptr);
  // An array element has no name to assign by, so this fails, whereas an empty source has nothing
  // to fail on and succeeds.
  unnamed.Add(nullptr, nullptr);
  EXPECT_FALSE(target.AssignFrom(&unnamed));
}

TEST_F(SorvathGeneric, ThePrototypeBufferGrowsWithTheLayout) {
  LGenericObj prototype(m_class.Get());
  LObjPtr pointer = LObjPtr::Adopt(prototype.GetBufferPointer());
  m_layout.AddMember(U"k", LType(LType::typeInt32), 1);
  auto grown = m_layout.GetBuffer();
  // k is placed at 16 and ends at 20, and the size is rounded up to 24 to keep the 8-byte
  // alignment.
  ASSERT_EQ(grown->size(), 24u);
  const int32_t eleven = 11;
  std::memcpy(grown->data() + 16, &eleven, 4);
  prototype.m_pBuf->data()[0] = 1;  // the object's own bytes below the old size stay
  // The part from byte 16 on comes from the class's grown buffer, which brings in the 11, while i
  // keeps the object's own 1 and not the class's 7.
  prototype.ExpandBuffer();
  ASSERT_EQ(prototype.m_pBuf->size(), 24u);
  EXPECT_EQ(IntAt(prototype, 0), 1);
  EXPECT_EQ(IntAt(prototype, 16), 11);
  // The cached pointer follows the moved bytes; its window keeps its old end.
  auto *p = static_cast<Sorvath::LPointerObj *>(pointer.Get());
  EXPECT_EQ(p->m_pData, prototype.m_pBuf->data());
  EXPECT_EQ(p->m_iUpper, 16u);

  LGenericObj fresh(nullptr);
  fresh.ExpandBuffer();
  EXPECT_EQ(fresh.m_pBuf, nullptr);
}

TEST_F(SorvathGeneric, AnObjectHoldingItselfIsWrittenAndClonedOnce) {
  LObjPtr owner = LObjPtr::Adopt(new LGenericObj(nullptr));
  auto *object = static_cast<LGenericObj *>(owner.Get());
  // The extra reference is the one the object will hold on itself.
  object->AddRef();
  Put(*object, U"self", object);
  EXPECT_EQ(Text(object), U"{ self: null }");
  LObjPtr clone = LObjPtr::Adopt(object->Clone());
  EXPECT_EQ(Text(clone.Get()), U"{ self: null }");
  // The object holds a reference to itself, so its count cannot reach zero by releasing owner
  // alone. Dispose empties it and breaks the cycle.
  object->Dispose();
}

}  // namespace
