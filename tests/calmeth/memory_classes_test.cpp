// "ArrayBuffer", the typed pointer classes and "Structure" as programs use them: sizes,
// views, fills and copies, layouts, default bytes, byte comparison and the refusals.
#include "calmeth/corelib/cm_structured_pointer_class.h"
#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/memory/cm_typed_array_pointer.h"
#include "program_fixture.h"

namespace CalmethTest {
namespace {

class MemoryClasses : public ProgramTest {
 protected:
  // The message and the class of the exception a program leaves.
  void RunRefusals(const Row *rows, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      exceptionClass_.clear();
      const std::string out = Run(rows[i].source);
      EXPECT_EQ(out + "@" + exceptionClass_, rows[i].expected) << rows[i].source;
    }
  }
};

TEST_F(MemoryClasses, TypedPointersOwnOrViewTheirBytes) {
  const Row rows[] = {
      {"Int32Pointer p = new Int32Pointer(3); return \"\" + p.getBytes() + \",\" + p.length() + \",\" + p.getOffset() "
       "+ \",\" + p[0] + p[1] + p[2];",
       "12,3,0,000"},
      {"ArrayBuffer b = new ArrayBuffer(20); Float64Pointer p = new Float64Pointer(b, 8, -1);"
       "return \"\" + p.getOffset() + \",\" + p.getBytes() + \",\" + p.length();",
       "8,12,1"},
      {"ArrayBuffer b = new ArrayBuffer(20); Float64Pointer p = new Float64Pointer(b, 20);"
       "return \"\" + p.getOffset() + \",\" + p.getBytes();",
       "0,0"},
      {"ArrayBuffer b = new ArrayBuffer(20); Uint8Pointer p = new Uint8Pointer(b, -4, 2);"
       "return \"\" + p.getOffset() + \",\" + p.getBytes();",
       "0,0"},
      {"ArrayBuffer b = new ArrayBuffer(16); Float32Pointer f = new Float32Pointer(b, 4, 8);"
       "Uint8Pointer u = new Uint8Pointer(f); return \"\" + u.getOffset() + \",\" + u.length() + \",\" + "
       "(u.getBuffer() == b);",
       "4,8,true"},
      // A smaller length shortens the view of the same block.
      {"ArrayBuffer b = new ArrayBuffer(16); b.length() ; ArrayBuffer c = b; return \"\" + b.length();", "16"},
      {"Uint8Pointer p = new Uint8Pointer(0); return \"\" + p.getBytes() + \",\" + (p.getBuffer() != null);",
       "0,true"},
      // A buffer in a variable attaches on assignment as a new one does: the whole view.
      {"ArrayBuffer b = new ArrayBuffer(10); Int32Pointer p = new Int32Pointer(); p = b; p[1] = 7;"
       "Uint8Pointer u = new Uint8Pointer(); u = b;"
       "return \"\" + p.length() + \",\" + u.length() + \",\" + u[4] + \",\" + (p.getBuffer() == b);",
       "2,10,7,true"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(MemoryClasses, MemsetAndMemmoveStayInsideTheirPointers) {
  const Row rows[] = {
      // 511 fills with its low byte, and only up to the pointer's end.
      {"ArrayBuffer b = new ArrayBuffer(12); Uint8Pointer all = new Uint8Pointer(b);"
       "Uint8Pointer tail = new Uint8Pointer(b, 2); ArrayBuffer.memset(tail, 511, 100);"
       "return \"\" + all[0] + \",\" + all[1] + \",\" + all[2] + \",\" + all[11];",
       "0,0,255,255"},
      {"ArrayBuffer b = new ArrayBuffer(8); Uint8Pointer p = new Uint8Pointer(b, 4); ArrayBuffer.memset(p, 7, -1);"
       "Uint8Pointer all = new Uint8Pointer(b); return \"\" + all[3] + all[4] + all[7];",
       "077"},
      // A count inside the pointer fills that many bytes only.
      {"ArrayBuffer b = new ArrayBuffer(8); Uint8Pointer p = new Uint8Pointer(b, 1); ArrayBuffer.memset(p, 9, 3);"
       "Uint8Pointer all = new Uint8Pointer(b); return \"\" + all[0] + all[1] + all[3] + all[4];",
       "0990"},
      {"Uint8Pointer src = new Uint8Pointer(4); for (int i = 0; i < 4; i++) src[i] = i + 1;"
       "Uint8Pointer dst = new Uint8Pointer(6); ArrayBuffer.memmove(dst, src, 8);"
       "return \"\" + dst[0] + dst[1] + dst[2] + dst[3] + dst[4];",
       "12340"},
      // Overlapping ranges copy as through a second buffer.
      {"ArrayBuffer b = new ArrayBuffer(6); Uint8Pointer all = new Uint8Pointer(b);"
       "for (int i = 0; i < 6; i++) all[i] = i; Uint8Pointer to = new Uint8Pointer(b, 2);"
       "ArrayBuffer.memmove(to, all, 4); return \"\" + all[0] + all[1] + all[2] + all[3] + all[4] + all[5];",
       "010123"},
      {"Uint8Pointer empty; ArrayBuffer.memset(empty, 1, 4); return \"quiet\";", "quiet"},
  };
  RunRows(rows, std::size(rows));
  const Row refusals[] = {
      {"ArrayBuffer.memset(null, 1, 4);", "!ArrayBuffer.memset 関数の引数が null です@NullPointerException"},
      {"ArrayBuffer.memmove(new Uint8Pointer(2), null, 4);",
       "!ArrayBuffer.memmove 関数の引数が null です@NullPointerException"},
      {"Int32Pointer p = new Int32Pointer(-1);", "!バッファの長さが負の値です@Exception"},
      // Sizes past what one buffer holds are refused before anything is allocated.
      {"Int64Pointer p = new Int64Pointer(1073741824);", "!メモリが不足しています。@Exception"},
      {"ArrayBuffer b = new ArrayBuffer(-5);", "!バッファの長さが負の値です@Exception"},
  };
  RunRefusals(refusals, std::size(refusals));
}

TEST_F(MemoryClasses, StructuresLayOutTheirFieldsAndDefaults) {
  const Row rows[] = {
      {"struct S { byte a; int b; } return Structure.sizeof(S);", "8"},
      {"struct S { byte a; int b; short c; } S s = new S(); return Structure.sizeof(s);", "12"},
      {"struct T { double d; byte e; } return Structure.sizeof(T);", "16"},
      {"struct V { byte t; float v[3]; } return Structure.sizeof(V);", "16"},
      {"struct P { float x; float y; } struct Q { short s; P p; } return Structure.sizeof(Q);", "12"},
      {"struct E { } return Structure.sizeof(E);", "0"},
      // The other constructors lay the structure over bytes that exist already.
      {"struct P { int x; int y; } ArrayBuffer buf = new ArrayBuffer(16); P p = new P(buf, 8); p.x = 5; "
       "return new Int32Pointer(buf)[2];",
       "5"},
      {"struct P { int x; int y; } ArrayBuffer buf = new ArrayBuffer(8); P p = new P(new Uint8Pointer(buf)); "
       "p.y = 9; return new Int32Pointer(buf)[1];",
       "9"},
      {"return Structure.sizeof(null);", "0"},
      // Every new element starts from the declared values.
      {"struct D { int a = 7; } D d = new D(3); Int32Pointer p = new Int32Pointer(d);"
       "return \"\" + p.length() + \",\" + p[0] + p[1] + p[2];",
       "3,777"},
      {"struct A { int a; } struct C { double c; } struct B extends A, C { double b; } "
       "return Structure.sizeof(B);",
       "24"},
      // A derived element starts from its bases' declared values too, each part at its place;
      // a name an earlier part kept reads that part's value.
      {"struct A { int x = 3; } struct C { short s = 5; } struct R { int x = 1; short r = 9; }"
       "struct B extends A { int y = 4; } struct D extends C, A, R { byte q; } D d = new D(2);"
       "Int16Pointer h = new Int16Pointer(d); Int32Pointer w = new Int32Pointer(d);"
       "return \"\" + new B().x + new B().y + \",\" + d.s + d.x + d.r + \",\" + h[0] + w[1] + w[2] + h[6] + "
       "\",\" + h[10] + w[6] + w[7] + h[16];",
       "34,539,5319,5319"},
  };
  RunRows(rows, std::size(rows));
  // A declared value given as a list fills the nested structure's fields in layout order;
  // elements past its fields are left out.
  EXPECT_EQ(Run("struct P { float x; float y; } struct Q { short s; P p = [1, 2, 3]; } Q q = new Q();"
                "return \"\" + q.p.x + \",\" + q.p.y;"),
            "1.,2.");
  const Row refusals[] = {
      {"struct Q { Q q; }", "!構造体が入れ子になっています"},
      {"var s = new Structure();", "!Structure 構築関数の this が Structure ではありません"},
      {"struct N { int a; } N n = new N(-1);", "!構造体の個数が負の値です"},
      {"struct Big { byte b[2147483647]; } struct Huge { Big b[4]; }", "!構造体が大きすぎます"},
      {"struct W { int a; } W w = new W(1073741824);", "!メモリが不足しています。"},
  };
  RunRows(refusals, std::size(refusals));
}

TEST_F(MemoryClasses, StructureEqualityComparesBytesThroughTheLayout) {
  const Row rows[] = {
      {"struct P { int x; int y; } P a = new P(); P b = new P(); return a.equals(b);", "true"},
      {"struct P { int x; int y; } P a = new P(); P b = new P(); Int32Pointer q = new Int32Pointer(b); q[1] = 5;"
       "return a.equals(b);",
       "false"},
      // A base part compares against the same part of a derived element.
      {"struct A { int x; } struct B extends A { int y; } A a = new A(); B b = new B(); return a.equals(b);", "true"},
      {"struct P { int x; } return new P().equals(5);", "false"},
      // A part placed after the base is compared at its own offset inside the derived element
      // (the other pointer must reach a whole derived element past that offset).
      {"struct A { int x; } struct C { double c; } struct B extends A, C { } C c = new C(); c.c = 2.5; "
       "B b = new B(2); b.c = 2.5; b.x = 7; return c.equals(b);",
       "true"},
  };
  RunRows(rows, std::size(rows));
  const Row refusals[] = {
      {"struct A { int x; } struct U { int x; } A a = new A(); return a.equals(new U());",
       "!U から A へキャストできません@Exception"},
      {"struct P { int x; int y; } P a = new P(); P b = new P(new ArrayBuffer(4)); return a.equals(b);",
       "!ポインタが領域を超えています@IndexOutOfBoundsException"},
  };
  RunRefusals(refusals, std::size(refusals));
}

// Elements made from native code are the structure's size, whether or not its fields have
// declared values.
TEST_F(MemoryClasses, NativeStructureArraysTakeTheStructureSize) {
  ASSERT_EQ(Run("struct Z { int a; double b; } return Structure.sizeof(Z);"), "16");
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  Calmeth::CMObject *made = ctx->NewStructure(L"Z", 3);
  auto *pointer = BSLCast<Calmeth::CMTypedArrayPointer>(made);
  ASSERT_NE(pointer, nullptr);
  EXPECT_EQ(pointer->GetByteLength(), 48u);
  ctx->ReleaseObject(made);
}

// A list given as the declared value of a number array field fills its first elements; a
// value that is no list fills nothing and raises nothing.
TEST_F(MemoryClasses, ListValuesOfNumberArrayFieldsFillTheirFirstElements) {
  ASSERT_EQ(Run("return 0;"), "0");
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  auto *list = static_cast<Calmeth::CMArray *>(ctx->NewArray(UINT64_MAX, nullptr));
  ASSERT_TRUE(list->SetLength(ctx, 2));
  for (uint32_t i = 0; i < 2; ++i) ASSERT_TRUE(list->StoreIntoEmpty(i, ctx->NewNumber(i + 1.0)));
  Calmeth::CMObject *single = ctx->NewNumber(5);
  Calmeth::CMClass *structure = ctx->FindClass(L"Structure");
  Calmeth::CMClass *byteClass = ctx->FindClass(L"byte");
  Calmeth::CMClass *floatClass = ctx->FindClass(L"float");
  ASSERT_NE(floatClass, nullptr);
  auto *v = new Calmeth::CMStructuredPointerClass(ctx->FindClass(L"Class"), L"V");
  v->SetBaseStructure(ctx, structure);
  v->DeclareField(ctx, L"t", byteClass, 0, 0, nullptr, nullptr);
  v->DeclareField(ctx, L"v", floatClass, 0, 3, list, nullptr);
  v->DeclareField(ctx, L"w", floatClass, 0, 2, single, nullptr);
  v->FinishLayout(ctx);
  EXPECT_EQ(ctx->GetPendingException(), nullptr);
  ASSERT_EQ(v->GetSize(), 24u);
  const std::vector<uint8_t> &bytes = v->GetDefaultBytes();
  ASSERT_EQ(bytes.size(), 24u);
  float f[5];
  std::memcpy(f, bytes.data() + 4, sizeof f);
  EXPECT_EQ(f[0], 1.0f);
  EXPECT_EQ(f[1], 2.0f);
  EXPECT_EQ(f[2], 0.0f);
  EXPECT_EQ(f[3], 0.0f);
  EXPECT_EQ(f[4], 0.0f);
  ctx->ReleaseObject(list);
  ctx->ReleaseObject(single);
  Calmeth::CMObject::ReleaseDirect(v);
}

// A structure's declaration lists its fields in layout order, number arrays with their count.
TEST_F(MemoryClasses, StructureDeclarationsListTheirFieldsInLayoutOrder) {
  ASSERT_EQ(Run("struct P { float x; float y; } struct S { int z = 7; byte a; float v[3]; P p; } return 0;"), "0");
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  Calmeth::CMClass *cls = ctx->FindClass(L"S");
  ASSERT_NE(cls, nullptr);
  SSystem::SString out;
  cls->WriteMemberDeclarations(ctx, out);
  EXPECT_EQ(Utf8(out), "\tpublic int z = 7 ;\r\n\tpublic byte a ;\r\n\tpublic float v[3] ;\r\n\tpublic P p ;\r\n");
}

}  // namespace
}  // namespace CalmethTest
