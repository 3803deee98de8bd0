// Structures: the layout rule, members over the bytes, elements, and conversions between
// structures that contain one another.
#include <cstring>
#include <vector>

#include "calmeth/corelib/cm_structured_pointer_class.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_structured_pointer.h"
#include "calmeth_fixture.h"

namespace {

using Calmeth::CMArrayBuffer;
using Calmeth::CMClass;
using Calmeth::CMObject;
using Calmeth::CMStructuredPointer;
using Calmeth::CMStructuredPointerClass;

// One member for Struct(). A count of 0 declares a plain member and any other count an array, so a
// count of 1 still gives an array of one element.
struct Field {
  const wchar_t *name;
  CMClass *cls;
  uint32_t count = 0;
  // Struct() releases this after declaring the field, so a row can pass a newly made value inline
  // and must not use it afterwards.
  CMObject *initial = nullptr;
};

class StructuredPointers : public CalmethTest::CalmethTestBase {
 protected:
  ~StructuredPointers() override {
    // Goes backwards because a later structure can have an earlier one as its base or as a member;
    // the users go before what they use.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      (*it)->ReleaseMembers();
      CMObject::ReleaseDirect(*it);
    }
  }
  CMClass *Named(const wchar_t *name) { return machine_->FindClass(name); }
  // A structure declared the way the struct statement declares one.
  CMStructuredPointerClass *Struct(const wchar_t *name, std::vector<Field> fields, CMClass *base = nullptr,
                                   std::vector<CMClass *> interfaces = {}) {
    auto *cls = new CMStructuredPointerClass(ctx_->GetCachedClass(Calmeth::kCachedClass), name);
    made_.push_back(cls);
    // The base and the interfaces come before the fields, since their bytes lie in front of the
    // structure's own. A structure without a given base gets the cached root structure.
    cls->SetBaseStructure(ctx_, base != nullptr ? base : ctx_->GetCachedClass(Calmeth::kCachedStructure));
    for (CMClass *each : interfaces) cls->AddStructureInterface(ctx_, each);
    cls->Initialize(ctx_);
    for (const Field &field : fields) {
      cls->DeclareField(ctx_, field.name, field.cls, 0, field.count, field.initial, nullptr);
      ctx_->ReleaseObject(field.initial);
    }
    cls->FinishLayout(ctx_);
    return cls;
  }
  // Fields are listed in the order GetField gives, which is by name and not by offset: the nested
  // case reads "p@4:8 s@0:2" although s is declared first.
  std::string Layout(CMStructuredPointerClass *cls) {
    std::string out;
    for (uint32_t i = 0; i < cls->GetFieldCount(); ++i) {
      const auto &field = cls->GetField(i);
      out += Utf8(field.name) + "@" + std::to_string(field.offset) + ":" + std::to_string(field.size) + " ";
    }
    return out + "size " + std::to_string(cls->GetSize()) + " align " + std::to_string(cls->GetElementAlignment());
  }
  // A pointer over n new zeroed elements of the class.
  CMStructuredPointer *Over(CMStructuredPointerClass *cls, uint32_t bytes, uint64_t offset = 0, int64_t length = -1) {
    // The new buffer's reference passes to the pointer, so nothing is released here. The size is
    // in bytes, not elements: 36 bytes of a 12-byte structure make three elements. With a length
    // of -1 the window runs to the end of the buffer.
    auto *buffer = new CMArrayBuffer(ctx_->GetCachedClass(Calmeth::kCachedArrayBuffer));
    EXPECT_TRUE(buffer->Resize(bytes));
    return static_cast<CMStructuredPointer *>(ctx_->NewStructuredPointer(cls, buffer, offset, length));
  }
  // Gives "offset+byte length". The text "null" covers both a null value and one that is no typed
  // pointer.
  std::string Window(CMObject *value) {
    auto *pointer = BSLCast<Calmeth::CMTypedArrayPointer>(value);
    if (pointer == nullptr) return "null";
    return std::to_string(pointer->GetOffset()) + "+" + std::to_string(pointer->GetByteLength());
  }

  std::vector<CMClass *> made_;
};

// Each member starts at the next multiple of its own alignment, and the size is rounded up to the
// largest one. For byte, int, short that means 0, 4 and 8, ending at 10 and padded to 12. A nested
// structure aligns by its members and not by its size: p takes 8 bytes but starts at 4.
TEST_F(StructuredPointers, FieldsFollowInDeclarationOrderAtTheirNaturalAlignment) {
  CMStructuredPointerClass *p = Struct(L"P", {{L"x", Named(L"float")}, {L"y", Named(L"float")}});
  struct Row {
    const char *name;
    CMStructuredPointerClass *cls;
    const char *layout;
  } rows[] = {
      {"mixed", Struct(L"M", {{L"a", Named(L"byte")}, {L"b", Named(L"int")}, {L"c", Named(L"short")}}),
       "a@0:1 b@4:4 c@8:2 size 12 align 4"},
      {"padded end", Struct(L"D", {{L"d", Named(L"double")}, {L"e", Named(L"byte")}}), "d@0:8 e@8:1 size 16 align 8"},
      {"number array", Struct(L"V", {{L"t", Named(L"byte")}, {L"v", Named(L"float"), 3}}),
       "t@0:1 v@4:12 size 16 align 4"},
      {"nested", Struct(L"N", {{L"s", Named(L"short")}, {L"p", p}}), "p@4:8 s@0:2 size 12 align 4"},
      {"object field", Struct(L"O", {{L"b", Named(L"byte")}, {L"o", Named(L"Object")}}), "b@0:1 o@8:8 size 16 align 8"},
      {"empty", Struct(L"E", {}), "size 0 align 1"},
  };
  for (const Row &row : rows) EXPECT_EQ(Layout(row.cls), row.layout) << row.name;
  Struct(L"Q", {});
  CMStructuredPointerClass *q = static_cast<CMStructuredPointerClass *>(made_.back());
  // The structure is given itself as a member, which could never have a finite size. The call
  // raises, and the pending exception has to be cleared before the checks below.
  q->DeclareField(ctx_, L"q", q, 0, 0, nullptr, nullptr);
  EXPECT_EQ(PendingMessage(), "構造体が入れ子になっています");
  ctx_->ClearPendingException();

  // Initial values become default bytes; all-zero ones leave none.
  CMStructuredPointerClass *seven = Struct(L"Seven", {{L"a", Named(L"int"), 0, ctx_->NewInteger(7, 7)}});
  CMStructuredPointerClass *zero = Struct(L"Zero", {{L"a", Named(L"int"), 0, ctx_->NewInteger(0, 7)}});
  EXPECT_EQ(seven->GetDefaultBytes(), (std::vector<uint8_t>{7, 0, 0, 0}));
  EXPECT_TRUE(zero->GetDefaultBytes().empty());
  // Lists fill number arrays and nested structures element by element.
  auto list = [this](std::vector<double> values) {
    CMObject *array = ctx_->NewArray(0x7FFFFFFF, nullptr);
    int32_t i = 0;
    // SetElement takes over the new number, so only its answer is released here.
    for (double v : values) ctx_->ReleaseObject(array->SetElement(ctx_, i++, ctx_->NewNumber(v)));
    return array;
  };
  // Too few bytes give zeros instead of a read past the end, so absent defaults show up as a
  // failed comparison wherever a non-zero value is expected. The memcpy avoids reading floats
  // through a byte pointer.
  auto floats = [](const std::vector<uint8_t> &bytes, size_t from, size_t n) {
    std::vector<float> out(n);
    if (bytes.size() >= from + 4 * n) std::memcpy(out.data(), bytes.data() + from, 4 * n);
    return out;
  };
  CMStructuredPointerClass *array = Struct(L"VA", {{L"v", Named(L"float"), 3, list({1, 2})}});
  // The list has two values for three elements, and the element without a value stays zero.
  EXPECT_EQ(floats(array->GetDefaultBytes(), 0, 3), (std::vector<float>{1, 2, 0}));
  // A longer list fills the array only: the field after it keeps its zero.
  CMStructuredPointerClass *longer =
      Struct(L"VL", {{L"v", Named(L"float"), 2, list({1, 2, 3})}, {L"w", Named(L"float")}});
  EXPECT_EQ(floats(longer->GetDefaultBytes(), 0, 3), (std::vector<float>{1, 2, 0}));
  // Every element of an array of structures starts from that structure's defaults.
  CMStructuredPointerClass *sevens = Struct(L"SA", {{L"s", seven, 3}});
  EXPECT_EQ(sevens->GetDefaultBytes(), (std::vector<uint8_t>{7, 0, 0, 0, 7, 0, 0, 0, 7, 0, 0, 0}));
  // A single number does not fill an array member. It leaves no default bytes and raises nothing,
  // as the check for a pending exception below confirms.
  CMStructuredPointerClass *scalar = Struct(L"VS", {{L"v", Named(L"float"), 3, ctx_->NewInteger(5, 7)}});
  EXPECT_TRUE(scalar->GetDefaultBytes().empty());
  // P has two floats, so the third value of the list is dropped.
  CMStructuredPointerClass *nested = Struct(L"NP", {{L"p", p, 0, list({1, 2, 3})}});
  EXPECT_EQ(floats(nested->GetDefaultBytes(), 0, 2), (std::vector<float>{1, 2}));
  EXPECT_EQ(ctx_->GetPendingException(), nullptr);
  // Two mismatches do raise, each with its own message: a list for a plain number member, and a
  // number for an object member.
  Struct(L"Bad", {{L"i", Named(L"int"), 0, ctx_->NewArray(1, nullptr)}});
  EXPECT_EQ(PendingMessage(), "構造体メンバの不正な初期値です");
  ctx_->ClearPendingException();
  Struct(L"BadObject", {{L"o", Named(L"Object"), 0, ctx_->NewInteger(1, 7)}});
  EXPECT_EQ(PendingMessage(), "構造体の初期値が不正です");
  ctx_->ClearPendingException();

  // Takes the "empty" row by its position, so the table's order matters here. Its size is 0, so no
  // length can come from dividing the bytes by it, and the length reads as 2147483647, the largest
  // int32_t.
  CMStructuredPointer *none = Over(rows[5].cls, 0);
  EXPECT_EQ(none->GetLength(), 2147483647u);
  ctx_->ReleaseObject(none);
}

TEST_F(StructuredPointers, ElementsAndMembersDesignateTheSameBytes) {
  CMStructuredPointerClass *m =
      Struct(L"M", {{L"a", Named(L"byte")}, {L"b", Named(L"int")}, {L"v", Named(L"float"), 1}});
  ASSERT_EQ(m->GetSize(), 12u);
  CMStructuredPointer *all = Over(m, 36);
  EXPECT_EQ(all->GetLength(), 3u);
  CMObject *third = all->GetElement(ctx_, 2);
  // Element 2 starts at 2 * 12 = 24 and its window is a single element.
  EXPECT_EQ(Window(third), "24+12");
  EXPECT_EQ(all->GetElement(ctx_, 3), nullptr);
  EXPECT_EQ(PendingMessage(), "指標が範囲外です");
  ctx_->ClearPendingException();
  // SetElement and SetMember take over the value they are given, even when they refuse it. That is
  // why value, number and missing do not appear in the release list at the end.
  CMObject *value = ctx_->NewInteger(1, 7);
  EXPECT_EQ(all->SetElement(ctx_, 0, value), nullptr);
  EXPECT_EQ(PendingMessage(), "構造体配列への代入操作は無効です");
  ctx_->ClearPendingException();

  // Both copies are made before the write, so that the write tells them apart: Clone looks at the
  // same bytes and sees the new b, CloneDeep has its own and still reads 0.
  CMObject *shared = third->Clone(ctx_);
  CMObject *copied = third->CloneDeep(ctx_);
  CMObject *number = ctx_->NewInteger(0x0A0B0C0D, 7);
  ctx_->ReleaseObject(third->SetMember(ctx_, L"b", number));
  CMObject *b = shared->GetMember(ctx_, L"b");
  EXPECT_EQ(TextOf(b), std::to_string(0x0A0B0C0D));
  CMObject *old = copied->GetMember(ctx_, L"b");
  EXPECT_EQ(TextOf(old), "0");
  auto *buffer = static_cast<CMStructuredPointer *>(third)->GetBuffer();
  // Member b is at 24 + 4 = 28, and its lowest byte comes first.
  EXPECT_EQ(buffer->GetViewAddress()[28], 0x0D);
  // An array member reads as a pointer into the same buffer, at 24 + 8 = 32, even with only one
  // element.
  CMObject *array = third->GetMember(ctx_, L"v");
  EXPECT_EQ(Utf8(array->GetClassField()->GetName()), "Float32Pointer");
  EXPECT_EQ(Window(array), "32+4");

  // Unknown names read as nothing; a pointer shorter than one element reads no member.
  EXPECT_EQ(third->GetMember(ctx_, L"zz"), nullptr);
  EXPECT_EQ(ctx_->GetPendingException(), nullptr);
  CMObject *missing = ctx_->NewInteger(2, 7);
  EXPECT_EQ(third->SetMember(ctx_, L"zz", missing), nullptr);
  EXPECT_EQ(PendingMessage(), "zz は未定義のメンバです");
  ctx_->ClearPendingException();
  // Eight bytes would hold a, which lies at offset 0, but the whole element of 12 bytes must be
  // there before a member can be read.
  CMStructuredPointer *shortOne = Over(m, 8);
  EXPECT_EQ(shortOne->GetMember(ctx_, L"a"), nullptr);
  EXPECT_EQ(PendingMessage(), "不正な構造体ポインタのメンバ参照です");
  ctx_->ClearPendingException();
  for (CMObject *each : {static_cast<CMObject *>(all), third, shared, copied, b, old, array,
                         static_cast<CMObject *>(shortOne)}) {
    ctx_->ReleaseObject(each);
  }
}

TEST_F(StructuredPointers, ADerivedStructureConvertsToItsBasesButNotBack) {
  CMStructuredPointerClass *a = Struct(L"A", {{L"x", Named(L"int")}});
  CMStructuredPointerClass *c = Struct(L"C", {{L"d", Named(L"double")}, {L"x", Named(L"byte")}});
  CMStructuredPointerClass *b = Struct(L"B", {{L"y", Named(L"int")}}, a, {c});
  // A at 0, C placed at the next multiple of its alignment; C's x is hidden by A's.
  EXPECT_EQ(Layout(b), "d@8:8 x@0:4 y@24:4 size 32 align 8");
  EXPECT_EQ(CMStructuredPointerClass::GetBaseOffset(b, c), 8);
  // The answer is -1 when the second structure is not contained in the first; 0 would be a valid
  // offset.
  EXPECT_EQ(CMStructuredPointerClass::GetBaseOffset(a, b), -1);
  // A base of a base is found through it, at the sum of the offsets.
  CMStructuredPointerClass *outer = Struct(L"Outer", {{L"z", Named(L"int")}}, b);
  EXPECT_EQ(CMStructuredPointerClass::GetBaseOffset(outer, c), 8);

  // Starts at the second of two elements, so that the windows below show the base offset being
  // added: A at 32 + 0 and C at 32 + 8 = 40.
  CMStructuredPointer *derived = Over(b, 64, 32);
  CMObject *asBase = a->NewDefaultValue(ctx_);
  ctx_->ReleaseObject(asBase->Assign(ctx_, derived));
  EXPECT_EQ(Window(asBase), "32+4");
  CMObject *asInterface = c->NewDefaultValue(ctx_);
  ctx_->ReleaseObject(asInterface->Assign(ctx_, derived));
  EXPECT_EQ(Window(asInterface), "40+16");
  CMObject *back = b->NewDefaultValue(ctx_);
  // Assign does not convert from a base to a derived structure, whatever bytes lie behind the
  // pointer; only an explicit cast below does.
  EXPECT_EQ(back->Assign(ctx_, asBase), nullptr);
  EXPECT_EQ(PendingMessage(), "ポインタ型を変換できません");
  ctx_->ClearPendingException();

  // NewStructuredPointer takes over one reference to the buffer, so sharing derived's buffer needs
  // one more for each new pointer. wideBase has type A but spans the 32 bytes of a whole B, while
  // shortDerived has type B and only 8 bytes.
  derived->GetBuffer()->AddRef();
  CMObject *wideBase = ctx_->NewStructuredPointer(a, derived->GetBuffer(), 32, 32);
  derived->GetBuffer()->AddRef();
  CMObject *shortDerived = ctx_->NewStructuredPointer(b, derived->GetBuffer(), 32, 8);
  CMObject *number = ctx_->NewInteger(3, 7);
  // Casts: up always, down only when explicit and the bytes hold a whole derived element.
  struct Row {
    const char *name;
    CMStructuredPointerClass *to;
    CMObject *from;
    bool explicitCast;
    const char *window;
  } rows[] = {{"up", a, derived, false, "32+4"},
              {"down implicit", b, wideBase, false, "null"},
              {"down explicit", b, wideBase, true, "32+32"},
              {"down explicit too short", b, asBase, true, "0+0"},
              {"same", b, derived, false, "32+32"},
              {"up from less than an element", a, shortDerived, false, "null"},
              {"no structure value", a, number, false, "null"}};
  // A refused cast gives null. An explicit cast down that finds too few bytes is not refused but
  // gives an empty pointer: asBase spans 4 bytes where B needs 32, hence "0+0".
  for (const Row &row : rows) {
    CMObject *cast = row.to->CastObject(ctx_, row.from, row.explicitCast);
    EXPECT_EQ(Window(cast), row.window) << row.name;
    ctx_->ReleaseObject(cast);
  }
  // Here the buffer itself is too small, not just the window, and the empty result is checked to
  // hold no buffer at all.
  CMStructuredPointer *onlyA = Over(a, 4);
  CMObject *empty = b->CastObject(ctx_, onlyA, true);
  EXPECT_EQ(Window(empty), "0+0");
  EXPECT_EQ(static_cast<CMStructuredPointer *>(empty)->GetBuffer(), nullptr);
  for (CMObject *each : {static_cast<CMObject *>(derived), asBase, wideBase, asInterface, back,
                         static_cast<CMObject *>(onlyA), empty, shortDerived, number}) {
    ctx_->ReleaseObject(each);
  }
}

}  // namespace
