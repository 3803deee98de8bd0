// The words that make, read and store objects, and the calls through objects.
#include <gtest/gtest.h>

#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "word_assembler.h"

namespace {

using namespace sorvath_test;
using namespace Sorvath;

class ObjectWords : public ScriptFixture {
 protected:
  // The words leave an owned object on top; it becomes the result and the frame releases it.
  LContext::CallResult RunObject(std::vector<Word> body) {
    std::vector<Word> words = {Enter()};
    words.insert(words.end(), body.begin(), body.end());
    words.insert(words.end(), {W(opLinkTopObject), W(opLoadResult, 0, 0, 1, 0, 11), Leave(), Ret()});
    return Call(Function(words));
  }
  static LString TextOf(const LValue &value) {
    LString text;
    if (value.m_pObject) value.m_pObject->ToString(text);
    return text;
  }
};

TEST_F(ObjectWords, NumbersAndTextsBoxAndConvert) {
  auto boxed =
      RunObject({Imm(42), W(opNewInteger), W(opLinkTopObject), W(opObjectToString, 0, 0, 1)});
  EXPECT_FALSE(boxed.m_pException);
  EXPECT_EQ(TextOf(boxed.m_valResult), LString(U"42"));
  EXPECT_EQ(boxed.m_valResult.m_pObject->GetClass(), vm().m_pStringClass);
  // Integer 7 read back as a long through its object.
  auto back = Call(Function({Enter(), Imm(7), W(opNewInteger), W(opLinkTopObject), Imm(0),
                             W(opObjectToInteger, 0, 0, 2, 0), ResultLong(), Leave(), Ret()}));
  EXPECT_EQ(back.m_valResult.GetInt(), 7);
  auto empty = RunObject({Imm(0), W(opObjectToString, 0, 0, 0)});
  EXPECT_EQ(TextOf(empty.m_valResult), LString());
}

TEST_F(ObjectWords, ElementsAreStoredAndReadThroughTheirObject) {
  // a = new Array; a[2] = "x"; result a[2]: the store grows the array to three.
  LObjPtr x = LObjPtr::Adopt(new LStringObj(vm().m_pStringClass, U"x"));
  auto result = RunObject({
      W(opNewObject, 0, Ptr(vm().m_pArrayClass)), W(opLinkTopObject),  // a, link
      W(opCloneObject, 0, Ptr(x.Get())), W(opLinkTopObject),            // x, link
      Imm(2),                                                            // index
      W(opSetElement, 0, 0, 4, 0, 2),  // object T[4], index T[0], value T[2]
      W(opFreeStack, 1),
      Imm(2), W(opGetElement, 0, 0, 4, 0),
  });
  EXPECT_FALSE(result.m_pException);
  EXPECT_EQ(TextOf(result.m_valResult), LString(U"x"));
  auto null = RunObject({Imm(0), Imm(1), W(opGetElement, 0, 0, 1, 0)});
  EXPECT_EQ(ClassOf(null.m_pException), U"NullPointerException");
}

TEST_F(ObjectWords, CallsThroughObjectsFailOnWhatIsNoFunction) {
  LObjPtr plain = LObjPtr::Adopt(new LObject(vm().m_pObjectClass));
  struct Row {
    const char *name;
    std::vector<Word> body;
    const char32_t *message;
  } rows[] = {
      {"indirect call of no function", {Imm(Ptr(plain.Get())), W(opCallIndirect)},
       U"null ポインタを参照しています"},
      {"indirect call on an empty stack", {W(opFreeStack, 100), W(opCallIndirect)},
       U"null ポインタを参照しています"},
      {"virtual call past the vector",
       {W(opSetArgumentBase, 0), Imm(Ptr(plain.Get())), W(opCallVirtual, 9999, Ptr(vm().m_pObjectClass))},
       U"null ポインタを参照しています"},
      {"virtual call of a class with no vector for the layout",
       {W(opSetArgumentBase, 0), Imm(Ptr(plain.Get())), W(opCallVirtual, 0, Ptr(vm().m_pMapClass))},
       U"Object -> Map : 仮想関数ベクタを見つけられません"},
      {"virtual call without a receiver", {W(opSetArgumentBase, 0), W(opCallVirtual, 0, 0)},
       U"null ポインタを参照しています"},
  };
  for (Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<Word> words = {Enter()};
    words.insert(words.end(), row.body.begin(), row.body.end());
    words.insert(words.end(), {Leave(), Ret()});
    auto result = Call(Function(words));
    EXPECT_EQ(ClassOf(result.m_pException), U"NullPointerException");
    EXPECT_EQ(MessageOf(result.m_pException), row.message);
  }
}

}  // namespace
