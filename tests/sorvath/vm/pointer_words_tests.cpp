// Typed loads and stores through pointer objects and raw addresses, and the windows that keep a
// raw address from outliving or outgrowing its buffer.
#include <gtest/gtest.h>

#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "word_assembler.h"

namespace {

using namespace sorvath_test;
using namespace Sorvath;

class PointerWords : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    m_buffer = LArrayBufStorage::Make(16);
    auto *p = new LPointerObj(vm().m_pPointerClass);
    p->SetPointer(m_buffer, 0, 16);
    m_pointer = LObjPtr::Adopt(p);
  }
  void TearDown() override {
    m_pointer = LObjPtr();
    m_buffer.reset();
    ScriptFixture::TearDown();
  }
  LValue PointerArg() { return LValue(LType(LType::typeObject, 0, vm().m_pPointerClass), m_pointer.Get()); }
  // A body of one pointer argument, the result of its words' top slot as a long.
  LContext::CallResult Run(std::vector<Word> body) {
    std::vector<Word> words = {Enter()};
    words.insert(words.end(), body.begin(), body.end());
    words.insert(words.end(), {W(opLoadResult, 0, 0, 0, 0, 7), Leave(), Ret()});
    return Call(Function(words, 1), {PointerArg()});
  }
  static Word PointerToTop() { return W(opLoadLocal, 0, Arg(0, 1), 0, 0, 11); }

  std::shared_ptr<LArrayBufStorage> m_buffer;
  LObjPtr m_pointer;
};

TEST_F(PointerWords, StoresWriteTheKindsWidthAndLoadsExtendByKind) {
  struct Row {
    const char *name;
    uint8_t storeKind, loadKind;
    int64_t value;
    int64_t expected;
  } rows[] = {
      {"0x1FF as uint8, read as byte", 2, 1, 0x1FF, -1},
      {"65280 as uint16", 4, 4, 65280, 0xFF00},
      {"-2 as int, read as uint", 5, 6, -2, 0xFFFFFFFE},
      {"300 into uint8", 2, 2, 300, 44},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    auto result = Run({
        Imm(row.value), PointerToTop(),
        W(opStorePointer, 4, 0, 0, 1, row.storeKind),  // at offset 4
        W(opLoadLocalPointer, 4, Arg(0, 1), 0, 0, row.loadKind),
    });
    EXPECT_FALSE(result.m_pException);
    EXPECT_EQ(result.m_valResult.GetInt(), row.expected);
  }
}

TEST_F(PointerWords, AccessesOutsideTheWindowOrMisalignedRaiseAndPushNothing) {
  struct Row {
    const char *name;
    std::vector<Word> body;
    const char32_t *exception;
  } rows[] = {
      {"int at 13 of 16", {PointerToTop(), W(opLoadPointer, 13, 0, 0, 0, 5)},
       U"PointerOutOfBoundsException"},
      {"offset wrapping around", {PointerToTop(), W(opLoadPointer, -8, 0, 0, 0, 7)},
       U"PointerOutOfBoundsException"},
      {"alignment 4 at 2", {PointerToTop(), W(opPointerAddress, 4, 2, 0, 0, 4)},
       U"AlignmentMismatchException"},
      {"one byte at the end", {PointerToTop(), W(opLoadPointer, 16, 0, 0, 0, 2)},
       U"PointerOutOfBoundsException"},
      {"null with the check", {Imm(0), W(opLoadPointer, 0, 0, 0, 0, 7)},
       U"NullPointerException"},
      {"raw address nobody resolved", {Imm(0x10000), W(opLoadAddress, 0, 0, 0, 0, 7)},
       U"PointerOutOfBoundsException"},
      {"raw null", {Imm(0), W(opLoadAddress, 0, 0, 0, 0, 7)}, U"NullPointerException"},
  };
  for (Row &row : rows) {
    SCOPED_TRACE(row.name);
    auto result = Run(row.body);
    EXPECT_EQ(ClassOf(result.m_pException), row.exception);
  }
}

TEST_F(PointerWords, ZeroBytesAtTheEndAndANullWithoutTheCheckPassQuietly) {
  // The check leaves 7 on top when it raises nothing.
  auto end = Run({Imm(7), PointerToTop(), W(opCheckPointer, 16, 0, 0, 0, 0), W(opFreeStack, 1)});
  EXPECT_FALSE(end.m_pException);
  EXPECT_EQ(end.m_valResult.GetInt(), 7);
  // A null pointer's address is 0, pushed like any other, so the 7 is two entries down.
  auto null = Run({Imm(7), Imm(0), W(opPointerAddress, 8, 0, 0, 0, 0), W(opFreeStack, 2)});
  EXPECT_FALSE(null.m_pException);
  EXPECT_EQ(null.m_valResult.GetInt(), 7);
  auto zero = Run({Imm(7), Imm(0), W(opPointerAddress, 8, 0, 0, 0, 0)});
  EXPECT_FALSE(zero.m_pException);
  EXPECT_EQ(zero.m_valResult.GetInt(), 0);
}

TEST_F(PointerWords, ARawAddressReadsAndWritesInsideItsWindow) {
  auto result = Run({
      PointerToTop(), W(opPointerAddress, 8, 0, 0, 0, 8),  // the address of bytes 0..7
      Imm(0x1234), W(opStoreAddress, 4, 0, 1, 0, 5),      // int at +4
      W(opLoadAddress, 4, 0, 1, 0, 5),
  });
  EXPECT_FALSE(result.m_pException);
  EXPECT_EQ(result.m_valResult.GetInt(), 0x1234);
  EXPECT_EQ((*m_buffer)[4], 0x34);
}

void ResizeArgument(LContext &context) {
  auto *p = reinterpret_cast<LPointerObj *>(context.Slots()[context.m_spStack->m_iArgBase]);
  static_cast<LArrayBufStorage *>(p->m_spBuffer.get())->Resize(4096);
}

TEST_F(PointerWords, APinnedBufferRefusesToMoveWhileItsAddressIsHeld) {
  LFunctionObj *resize = Native(&ResizeArgument);
  auto result = Run({
      PointerToTop(), W(opPointerAddress, 8, 0, 0, 0, 8),
      W(opSetArgumentBase, 0), PointerToTop(), W(opCall, 0, Ptr(resize)), W(opFreeStack, 1),
      Imm(99), W(opStoreAddress, 0, 0, 1, 0, 7),
  });
  EXPECT_EQ(ClassOf(result.m_pException), U"PinnedBufferException");
  EXPECT_EQ(m_buffer->size(), 16u);
  EXPECT_FALSE(m_buffer->IsPinned());  // the frame ended
  // Unpinned again, it resizes.
  EXPECT_TRUE(m_buffer->Resize(32));
}

TEST_F(PointerWords, AnAddressKeptPastItsFrameNoLongerWrites) {
  // inner(p) gives the address of p's first bytes; the caller stores through it afterwards.
  LFunctionObj *inner = Function({
      Enter(), W(opLoadLocal, 0, Arg(0, 1), 0, 0, 11), W(opPointerAddress, 8, 0, 0, 0, 8),
      W(opLoadResult, 1, 0, 0, 0, 7), W(opLeaveFunction), Ret(),
  }, 1);
  auto result = Run({
      W(opSetArgumentBase, 0), PointerToTop(), W(opCall, 0, Ptr(inner)), W(opFreeStack, 1),
      W(opPushResult), Imm(77), W(opStoreAddress, 0, 0, 1, 0, 7),
  });
  EXPECT_EQ(ClassOf(result.m_pException), U"PointerOutOfBoundsException");
  EXPECT_EQ((*m_buffer)[0], 0);
}

TEST_F(PointerWords, ALocalPointerWorksInItsFrameAndFailsAfterTheReturn) {
  // inner() { long x = 5; return &x } ; main reads *p inside and after.
  LFunctionObj *inner = Function({
      Enter(1), W(opStoreLocalImmediate, 0, 5, 0, 0, 7),
      W(opNewLocalPointer, 8, 0), W(opLinkTopObject),
      W(opLoadPointer, 0, 0, 1, 0, 7), W(opLoadResult, 1, 0, 0, 0, 7),  // reads 5 in the frame
      W(opLoadResult, 0, 0, 1, 0, 11), W(opLeaveFunction), Ret(),
  });
  LFunctionObj *main = Function({
      Enter(1), W(opSetArgumentBase, 0), W(opCall, 0, Ptr(inner)), W(opPushResult),
      W(opLinkTopObject), W(opLoadPointer, 0, 0, 1, 0, 7),
      W(opLoadResult, 1, 0, 0, 0, 7), Leave(), Ret(),
  });
  auto result = Call(main);
  EXPECT_EQ(ClassOf(result.m_pException), U"PointerOutOfBoundsException");
  EXPECT_EQ(m_context->m_spStack->m_nTop, 0u);
  auto inside = Call(Function({
      Enter(1), W(opStoreLocalImmediate, 0, 5, 0, 0, 7), W(opNewLocalPointer, 8, 0),
      W(opLinkTopObject), W(opLoadPointer, 0, 0, 1, 0, 7), ResultLong(), Leave(), Ret(),
  }));
  EXPECT_FALSE(inside.m_pException);
  EXPECT_EQ(inside.m_valResult.GetInt(), 5);
}

TEST_F(PointerWords, NativeMemoryBecomesAPointerOverACopy) {
  EXPECT_EQ(m_context->NewPointerObjOnMemory(nullptr, 4), nullptr);
  uint8_t bytes[4] = {1, 2, 3, 4};
  LObjPtr copy = LObjPtr::Adopt(m_context->NewPointerObjOnMemory(bytes, 4));
  bytes[0] = 9;
  auto *p = static_cast<LPointerObj *>(copy.Get());
  EXPECT_EQ(p->m_iUpper, 4u);
  EXPECT_EQ(p->m_pData[0], 1);
  LObjPtr empty = LObjPtr::Adopt(m_context->NewPointerObjOnMemory(bytes, 0));
  EXPECT_EQ(static_cast<LPointerObj *>(empty.Get())->m_iUpper, 0u);
}

TEST_F(PointerWords, AllocBufferMeetsTheByteLimit) {
  auto big = Run({Imm(int64_t{1} << 40), PointerToTop(), W(opAllocBuffer, 0, 0, 0, 1), Imm(0)});
  EXPECT_EQ(ClassOf(big.m_pException), U"IndexOutOfBoundsException");
  auto fine = Run({Imm(64), PointerToTop(), W(opAllocBuffer, 0, 0, 0, 1),
                   W(opCheckPointer, 63, 0, 0, 0, 1), Imm(3)});
  EXPECT_FALSE(fine.m_pException);
  EXPECT_EQ(static_cast<LPointerObj *>(m_pointer.Get())->Window().m_iUpper, 64u);
}

}  // namespace
