/*
 * Changes a string buffer through its natives and operators and compares the text after each step.
 * Every test starts with a fresh m_buf holding "ab". Natives go through Call with the buffer as
 * first word, while operators are called directly and return a reference that the test adopts.
 * Failures are read from m_pCaught in both cases.
 */
#include <gtest/gtest.h>

#include <bit>

#include "sorvath/classes/class_maker_hooks.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_string_buf_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/types/current_machine.h"
#include "sorvath/types/type_class_hooks.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_stack_buffer.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "tests/sorvath/vm/native_call_fixture.h"

namespace {

using Sorvath::LContext;
using Sorvath::LObject;
using Sorvath::LObjPtr;
using Sorvath::LStringBufObj;

uint64_t Word(LObject *object) { return reinterpret_cast<uint64_t>(object); }
// Negative values need this cast, since a braced list of uint64_t rejects a constant such as -1 as
// narrowing; plain 0 or 16 can stand as they are.
uint64_t Word(int64_t value) { return static_cast<uint64_t>(value); }

class SorvathStringBuf : public sorvath_test::NativeCallFixture {
 protected:
  LObjPtr m_buf;
  void SetUp() override {
    // Makes m_context the thread's current context, which lets operators called without a context
    // leave their exception there.
    StartMachine(Current::Context);
    m_buf = LObjPtr::Adopt(new LStringBufObj(vm().m_pStringBufClass, U"ab"));
  }
  void TearDown() override {
    // The fixture's members outlive TearDown, so the buffer is released here, while its class and
    // machine still exist.
    m_buf = LObjPtr();
    StopMachine();
  }
  std::u32string Text() { return static_cast<LStringBufObj *>(m_buf.Get())->CopyText().Text(); }
  LObject *Buf() { return m_buf.Get(); }
};

TEST_F(SorvathStringBuf, SettersChangeTheTextAndChain) {
  struct Row {
    const char *name;
    void (*native)(LContext &);
    std::vector<uint64_t> args;
    std::u32string expected;
  };
  // Doubles travel as their bit pattern. 12345 gives 1.2345E+4, and 0.5 gives 5.E-1, with the
  // point kept though no digit follows. -255 in base 16 is a sign and FF; 7 with a width of 3 is
  // padded to 007.
  const Row rows[] = {
      {"setNumberOf(0.5)", &LStringBufObj::method_setNumberOf, {std::bit_cast<uint64_t>(0.5), 0, 1}, U"5.E-1"},
      {"setNumberOf(12345)", &LStringBufObj::method_setNumberOf, {std::bit_cast<uint64_t>(12345.0), 0, 1}, U"1.2345E+4"},
      {"setIntegerOf(-255, 0, 16)", &LStringBufObj::method_setIntegerOf, {Word(int64_t{-255}), 0, 16}, U"-FF"},
      {"setIntegerOf(7, 3)", &LStringBufObj::method_setIntegerOf, {7, 3, 10}, U"007"},
      {"set(null)", &LStringBufObj::method_set, {0}, U""},
  };
  // The buffer is not reset between rows, so each setter must replace the text left by the one
  // before.
  for (const Row &row : rows) {
    std::vector<uint64_t> words{Word(Buf())};
    words.insert(words.end(), row.args.begin(), row.args.end());
    Call(row.native, words);
    EXPECT_EQ(Text(), row.expected) << row.name;
    EXPECT_EQ(m_context->m_valResult.m_pObject.Get(), Buf()) << row.name;
  }
  // A plain String is refused as receiver of a buffer native, though String natives accept a
  // buffer.
  LObjPtr plain = LObjPtr::Adopt(new Sorvath::LStringObj(vm().m_pStringClass, U"s"));
  Call(&LStringBufObj::method_set, {Word(plain.Get()), 0});
  ASSERT_NE(m_context->m_pCaught.Get(), nullptr);
  EXPECT_EQ(static_cast<Sorvath::LExceptionObj *>(m_context->m_pCaught.Get())->m_message.Text(),
            U"null ポインタを参照しています");
}

TEST_F(SorvathStringBuf, CharactersAndLengthChangeInPlaceWithinTheLimits) {
  // Index 2 equals the length and is already outside, so neither this call nor the one with -1
  // changes the text.
  Call(&LStringBufObj::method_setAt, {Word(Buf()), 2, 0x41});
  Call(&LStringBufObj::method_setAt, {Word(Buf()), Word(int64_t{-1}), 0x41});
  EXPECT_EQ(Text(), U"ab");
  Call(&LStringBufObj::method_setAt, {Word(Buf()), 0, 0x41});
  EXPECT_EQ(Text(), U"Ab");
  Call(&LStringBufObj::method_resize, {Word(Buf()), 5});
  // The explicit length of 5 is needed because the string would otherwise end at the first NUL of
  // the padding.
  EXPECT_EQ(Text(), std::u32string(U"Ab\0\0\0", 5));
  Call(&LStringBufObj::method_resize, {Word(Buf()), 1});
  EXPECT_EQ(Text(), U"A");
  Call(&LStringBufObj::method_resize, {Word(Buf()), Word(int64_t{-1})});
  EXPECT_EQ(Text(), U"A");
  ASSERT_NE(m_context->m_pCaught.Get(), nullptr);
  EXPECT_EQ(m_context->m_pCaught->GetClass()->m_name.Text(), U"IndexOutOfBoundsException");

  LObjPtr b = LObjPtr::Adopt(new Sorvath::LIntegerObj(vm().m_pIntegerClass, 66));
  // Adds the reference that back takes over when the element set is returned, so b and back each
  // release their own.
  b->AddRef();
  LObjPtr back = LObjPtr::Adopt(Buf()->SetElementAt(0, b.Get()));
  EXPECT_EQ(back.Get(), b.Get());
  EXPECT_EQ(Text(), U"B");
  LObjPtr array = LObjPtr::Adopt(new Sorvath::LArrayObj(nullptr));
  array->AddRef();
  LObjPtr::Adopt(Buf()->SetElementAt(0, array.Get()));
  EXPECT_EQ(Text(), U"B");
}

TEST_F(SorvathStringBuf, OperatorsAssignAppendAndCopies) {
  // Source and target are the same buffer, and the old text is added exactly once: ab becomes
  // abab.
  LObjPtr doubled = LObjPtr::Adopt(LStringBufObj::operator_append(Buf(), Buf()));
  EXPECT_EQ(doubled.Get(), Buf());
  EXPECT_EQ(Text(), U"abab");
  LObjPtr::Adopt(LStringBufObj::operator_append(Buf(), nullptr));
  EXPECT_EQ(Text(), U"abab");
  LObjPtr copy = LObjPtr::Adopt(Buf()->Clone());
  LObjPtr::Adopt(LStringBufObj::operator_assign(Buf(), nullptr));
  EXPECT_EQ(Text(), U"");
  EXPECT_EQ(static_cast<LStringBufObj *>(copy.Get())->CopyText().Text(), U"abab");
  EXPECT_EQ(copy->GetClass(), vm().m_pStringBufClass);
  // A null target raises and gives null, whereas a null source above just emptied the buffer.
  EXPECT_EQ(LStringBufObj::operator_assign(nullptr, Buf()), nullptr);
  ASSERT_NE(m_context->m_pCaught.Get(), nullptr);

  // The String natives and casts reach buffers too.
  LObjPtr::Adopt(LStringBufObj::operator_assign(Buf(), copy.Get()));
  Call(&Sorvath::LStringObj::method_length, {Word(Buf())});
  EXPECT_EQ(m_context->m_valResult.GetInt(), 4);
  LObjPtr number = LObjPtr::Adopt(new Sorvath::LIntegerObj(vm().m_pIntegerClass, 12));
  LObjPtr cast = LObjPtr::Adopt(number->CastClassTo(vm().m_pStringBufClass));
  auto *asBuf = dynamic_cast<LStringBufObj *>(cast.Get());
  ASSERT_NE(asBuf, nullptr);
  EXPECT_EQ(asBuf->CopyText().Text(), U"12");
  EXPECT_NE(dynamic_cast<LStringBufObj *>(vm().m_pStringBufClass->m_pPrototype.Get()), nullptr);
}

}  // namespace
