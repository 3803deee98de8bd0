/*
 * Runs native methods of arrays, maps, numbers, pointers, exceptions, native objects and classes
 * on a started machine and checks what they leave behind. Arguments travel as 64-bit words with
 * the receiver first; Call passes them to a native, and the outcome is read from m_context, either
 * as m_valResult or as an exception in m_pCaught. The words are bare addresses and count no
 * references, so a test keeps the objects it creates alive through an LObjPtr. Reference and use
 * counts are compared at several points to show who still holds an object.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "sorvath/classes/class_maker_hooks.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_object_classes.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/classes/l_type_classes.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_map_obj.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/types/current_machine.h"
#include "sorvath/types/type_class_hooks.h"
#include "sorvath/vm/l_argument_reader.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_stack_buffer.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "tests/sorvath/vm/native_call_fixture.h"

namespace {

using Sorvath::LClass;
using Sorvath::LContext;
using Sorvath::LObject;
using Sorvath::LObjPtr;
using Sorvath::LType;

// The argument is converted to LObject * first, so a word holds the address of the LObject base
// whatever subclass is passed. A literal 0 would match both overloads equally well and not
// compile, hence int64_t{0} at the calls.
uint64_t W(LObject *object) { return reinterpret_cast<uint64_t>(object); }
// Negative numbers keep their bit pattern: -1 becomes 0xFFFFFFFFFFFFFFFF, and casting the word
// back to int64_t gives -1 again.
uint64_t W(int64_t value) { return static_cast<uint64_t>(value); }

class SorvathNatives : public sorvath_test::NativeCallFixture {
 protected:
  void SetUp() override {
    StartMachine(Current::Machine);
  }
  void TearDown() override {
    StopMachine();
  }
  // The pointer is borrowed from the context's result, so read it before another Call replaces
  // that result.
  LObject *Result() { return m_context->m_valResult.m_pObject.Get(); }
  // The fatal ASSERT macros need a function returning void, so this uses EXPECT: a wrong type is
  // recorded as a failure and the value is still read.
  int64_t ResultInt() {
    EXPECT_EQ(m_context->m_valResult.m_type.m_type, LType::typeInt64);
    return m_context->m_valResult.GetInt();
  }
  // Joins class name and message with a colon, so one comparison checks both. The text is empty
  // when nothing was caught, and also when the caught object is no LExceptionObj.
  std::u32string Caught() {
    auto *e = dynamic_cast<Sorvath::LExceptionObj *>(m_context->m_pCaught.Get());
    if (e == nullptr) return U"";
    return e->GetClass()->m_name.Text() + U":" + e->m_message.Text();
  }
  // Adopt takes over the reference the new object starts with, so the count is 1 while the
  // returned pointer is the only holder.
  LObjPtr Int(int64_t v) { return LObjPtr::Adopt(new Sorvath::LIntegerObj(vm().m_pIntegerClass, v)); }
  LObjPtr Str(const char32_t *t) { return LObjPtr::Adopt(new Sorvath::LStringObj(vm().m_pStringClass, t)); }
};

TEST_F(SorvathNatives, ArrayNativesReadTheirArgumentsAndSetTheirResults) {
  LObjPtr array = LObjPtr::Adopt(new Sorvath::LArrayObj(vm().m_pArrayClass));
  LObjPtr a = Int(1), b = Int(2), c = Int(3);
  Call(&Sorvath::LArrayObj::method_add, {W(array.Get()), W(a.Get())});
  EXPECT_EQ(ResultInt(), 0);
  Call(&Sorvath::LArrayObj::method_add, {W(array.Get()), W(b.Get())});
  EXPECT_EQ(ResultInt(), 1);
  // Index -1 inserts behind the last element, giving [1, 2, 3], so findPtr below reports c at 2.
  Call(&Sorvath::LArrayObj::method_insert, {W(array.Get()), W(int64_t{-1}), W(c.Get())});
  Call(&Sorvath::LArrayObj::method_length, {W(array.Get())});
  EXPECT_EQ(ResultInt(), 3);
  Call(&Sorvath::LArrayObj::method_findPtr, {W(array.Get()), W(c.Get())});
  EXPECT_EQ(ResultInt(), 2);
  Call(&Sorvath::LArrayObj::method_remove, {W(array.Get()), W(int64_t{0})});
  EXPECT_EQ(Result(), a.Get());
  EXPECT_EQ(m_context->m_valResult.m_type.m_pClass, vm().m_pIntegerClass);
  // For remove, -1 does not mean the last element: the result is null, and c stays in [2, 3] for
  // the merge that follows.
  Call(&Sorvath::LArrayObj::method_remove, {W(array.Get()), W(int64_t{-1})});
  EXPECT_EQ(Result(), nullptr);
  LObjPtr other = LObjPtr::Adopt(new Sorvath::LArrayObj(vm().m_pArrayClass));
  // Takes [2, 3] from index 1 to its end, -1 standing for the rest, and puts that at index 0 of
  // other. Just c arrives, so the first pop returns it and the second finds an empty array and
  // gives null.
  Call(&Sorvath::LArrayObj::method_merge,
       {W(other.Get()), W(int64_t{0}), W(array.Get()), W(int64_t{1}), W(int64_t{-1})});
  Call(&Sorvath::LArrayObj::method_pop, {W(other.Get())});
  EXPECT_EQ(Result(), c.Get());
  Call(&Sorvath::LArrayObj::method_pop, {W(other.Get())});
  EXPECT_EQ(Result(), nullptr);
  Call(&Sorvath::LArrayObj::method_clear, {W(array.Get())});
  EXPECT_EQ(array->GetElementCount(), 0u);
  EXPECT_TRUE(Caught().empty());
  // An object of a subclass is a receiver as well, after the array's own calls.
  LObjPtr map = LObjPtr::Adopt(new Sorvath::LMapObj(vm().m_pMapClass));
  // Detach hands the map its own reference to the number. The pointer that comes back is adopted
  // at once, so any reference it carries is dropped at the end of the statement.
  LObjPtr::Adopt(map->SetElementAs(U"k", Int(5).Detach()));
  Call(&Sorvath::LArrayObj::method_length, {W(map.Get())});
  EXPECT_EQ(ResultInt(), 1);
  EXPECT_TRUE(Caught().empty());

  // A receiver of another class, or none: NullPointerException and no result.
  for (std::vector<uint64_t> words : {std::vector<uint64_t>{W(a.Get())}, std::vector<uint64_t>{}}) {
    Call(&Sorvath::LArrayObj::method_length, words);
    EXPECT_EQ(Caught(), U"NullPointerException:null ポインタを参照しています");
    // The length call on the map left an int64 result, so this also shows that a failed call does
    // not leave the previous number behind.
    EXPECT_EQ(m_context->m_valResult.m_type.m_type, LType::typeObject);
  }
  EXPECT_EQ(vm().GetExceptionClassAs(U"NullPointerException")->m_pSuperClass, vm().m_pExceptionClass);
  // The array was cleared, c was popped out of other and later calls replaced the results, so the
  // locals are the sole holders left. A leaked or doubly released reference would change these
  // counts.
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_EQ(c->GetRefCount(), 1);
}

TEST_F(SorvathNatives, MapNativesFindNamesAndRemove) {
  LObjPtr map = LObjPtr::Adopt(new Sorvath::LMapObj(vm().m_pMapClass));
  LObjPtr::Adopt(map->SetElementAs(U"b", Int(1).Detach()));
  LObjPtr::Adopt(map->SetElementAs(U"a", Int(2).Detach()));
  LObjPtr key = Str(U"a");
  Call(&Sorvath::LMapObj::method_has, {W(map.Get()), W(key.Get())});
  EXPECT_EQ(m_context->m_valResult.m_type.m_type, LType::typeBoolean);
  EXPECT_EQ(m_context->m_valResult.m_value, 1u);
  Call(&Sorvath::LMapObj::method_find, {W(map.Get()), W(key.Get())});
  // Entries keep the order in which they were added: b is at 0 and a at 1, where sorting by name
  // would put a first.
  EXPECT_EQ(ResultInt(), 1);
  Call(&Sorvath::LMapObj::method_has, {W(map.Get()), 0});  // a null key is the empty name
  EXPECT_EQ(m_context->m_valResult.m_value, 0u);
  Call(&Sorvath::LMapObj::method_keyAt, {W(map.Get()), W(int64_t{0})});
  auto *name = dynamic_cast<Sorvath::LStringObj *>(Result());
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->GetString().Text(), U"b");
  EXPECT_EQ(name->GetClass(), vm().m_pStringClass);
  Call(&Sorvath::LMapObj::method_keyAt, {W(map.Get()), W(int64_t{7})});
  ASSERT_NE(dynamic_cast<Sorvath::LStringObj *>(Result()), nullptr);  // empty, not null
  EXPECT_TRUE(static_cast<Sorvath::LStringObj *>(Result())->GetString().IsEmpty());
  Call(&Sorvath::LMapObj::method_removeAs, {W(map.Get()), W(key.Get())});
  EXPECT_NE(Result(), nullptr);
  // Here too -1 is no shorthand for the last entry: nothing is removed, and b still makes the size
  // 1.
  Call(&Sorvath::LMapObj::method_removeAt, {W(map.Get()), W(int64_t{-1})});
  EXPECT_EQ(Result(), nullptr);
  Call(&Sorvath::LMapObj::method_size, {W(map.Get())});
  EXPECT_EQ(ResultInt(), 1);
  // Receivers are accepted in one direction: an array native takes a map, but a map native refuses
  // an array.
  LObjPtr array = LObjPtr::Adopt(new Sorvath::LArrayObj(nullptr));
  Call(&Sorvath::LMapObj::method_size, {W(array.Get())});
  EXPECT_EQ(Caught(), U"NullPointerException:null ポインタを参照しています");
}

TEST_F(SorvathNatives, ConstructorsAndCopiesOfNumbersPointersAndExceptions) {
  LObjPtr integer = Int(9);
  // With no value word after the receiver, init reads 0 and overwrites the 9.
  Call(&Sorvath::LIntegerObj::method_init, {W(integer.Get())});
  EXPECT_EQ(static_cast<Sorvath::LIntegerObj *>(integer.Get())->m_value, 0);
  Call(&Sorvath::LIntegerObj::method_init, {W(integer.Get()), W(int64_t{-4})});
  EXPECT_EQ(static_cast<Sorvath::LIntegerObj *>(integer.Get())->m_value, -4);
  LObjPtr real = LObjPtr::Adopt(new Sorvath::LDoubleObj(vm().m_pDoubleClass, 1.0));
  // A Double is refused as the receiver of an Integer native, and its value stays 1.0.
  Call(&Sorvath::LIntegerObj::method_init, {W(real.Get()), 5});
  EXPECT_EQ(Caught(), U"NullPointerException:null ポインタを参照しています");
  EXPECT_EQ(static_cast<Sorvath::LDoubleObj *>(real.Get())->m_value, 1.0);

  auto buffer = Sorvath::LArrayBufStorage::Make(8);
  std::memcpy(buffer->data(), "abcdefgh", 8);
  auto *to = new Sorvath::LPointerObj(vm().m_pPointerClass);
  auto *from = new Sorvath::LPointerObj(vm().m_pPointerClass);
  LObjPtr hold1 = LObjPtr::Adopt(to), hold2 = LObjPtr::Adopt(from);
  // Both windows lie in one buffer: to covers bytes 4 to 7, from covers bytes 0 to 7.
  to->SetPointer(buffer, 4, 4);
  from->SetPointer(buffer, 0, 8);
  // Copying 0 bytes raises nothing. The empty text also shows that the exception from the Double
  // receiver does not outlast the next Call.
  Call(&Sorvath::LPointerObj::method_copy, {W(to), W(from), W(int64_t{0})});
  EXPECT_TRUE(Caught().empty());
  // Four bytes go from offset 0 to offset 4, turning abcdefgh into abcdabcd.
  Call(&Sorvath::LPointerObj::method_copy, {W(to), W(from), W(int64_t{4})});
  EXPECT_EQ(std::memcmp(buffer->data(), "abcdabcd", 8), 0);
  // A negative count raises the null pointer exception although neither pointer is null.
  Call(&Sorvath::LPointerObj::method_copyTo, {W(to), W(from), W(int64_t{-1})});
  EXPECT_EQ(Caught(), U"NullPointerException:null ポインタを参照しています");
  Call(&Sorvath::LPointerObj::method_copyTo, {W(to), W(from), W(int64_t{5})});  // past to's window
  EXPECT_FALSE(Caught().empty());

  LObjPtr error = LObjPtr::Adopt(new Sorvath::LExceptionObj(vm().m_pExceptionClass, U"old"));
  // Without a message argument, init clears the old text instead of keeping it.
  Call(&Sorvath::LExceptionObj::method_init, {W(error.Get())});
  EXPECT_TRUE(static_cast<Sorvath::LExceptionObj *>(error.Get())->m_message.IsEmpty());
  LObjPtr message = Str(U"a\"b");
  Call(&Sorvath::LExceptionObj::method_init, {W(error.Get()), W(message.Get())});
  Sorvath::LString text;
  EXPECT_TRUE(error->ToExpression(text, 1));
  EXPECT_EQ(text.Text(), U"new Exception(\"a\\\"b\")");
  LObjPtr copy = LObjPtr::Adopt(error->Clone());
  // ToString replaces the expression that text still held and does not append to it; the message
  // comes out unescaped here.
  EXPECT_TRUE(copy->ToString(text));
  EXPECT_EQ(text.Text(), U"a\"b");
}

// Has no state of its own, because the tests need just its identity and the use count of the
// shared_ptr that owns it.
struct Engine : Sorvath::Object {};

TEST_F(SorvathNatives, TheReaderGivesNeutralValuesAndKeepsWhatItHandsOut) {
  auto engine = std::make_shared<Engine>();
  LObjPtr native = LObjPtr::Adopt(new Sorvath::LNativeObj(vm().m_pNativeObjectClass));
  LObjPtr twin = LObjPtr::Adopt(new Sorvath::LNativeObj(vm().m_pNativeObjectClass));
  auto buffer = Sorvath::LArrayBufStorage::Make(16);
  auto *pointer = new Sorvath::LPointerObj(vm().m_pPointerClass);
  pointer->SetPointer(buffer, 8, 8);
  LObjPtr holdPointer = LObjPtr::Adopt(pointer);
  LObjPtr number = Int(7);
  // The native does nothing; the call puts four argument words in place for the readers below: a
  // native object, a pointer, an Integer and null.
  Call([](LContext &) {}, {W(native.Get()), W(pointer), W(number.Get()), 0});
  {
    // The reader keeps references to what it hands out until it is destroyed, so the block has to
    // end before the count can be back at 1.
    Sorvath::LArgumentReader args(*m_context);
    // Stores the engine in the object at argument 0 without moving on, so the first Next call
    // still reads that argument.
    args.SetNativeObject(0, engine);
    EXPECT_EQ(args.NextNativeObject().get(), engine.get());
    // The window starts at byte 8 and is 8 bytes long, so a request for exactly 8 bytes fits.
    EXPECT_EQ(args.NextPointer(8), buffer->data() + 8);
    EXPECT_EQ(pointer->GetRefCount(), 3);  // the object and its pointer, kept by the reader
    EXPECT_EQ(args.NextString().Text(), U"7");
    EXPECT_TRUE(args.NextString().IsEmpty());  // null
    EXPECT_EQ(args.NextInteger(), 0);          // absent
    EXPECT_EQ(args.NextObject().Get(), nullptr);
    EXPECT_FALSE(args.NextBoolean());
  }
  EXPECT_EQ(pointer->GetRefCount(), 1);
  {
    Sorvath::LArgumentReader args(*m_context, 1);
    // Reading starts at argument 1, the pointer. Asking for 9 of its 8 bytes gives null but still
    // moves on, so the next read meets the Integer.
    EXPECT_EQ(args.NextPointer(9), nullptr);  // past the window
    EXPECT_EQ(args.NextPointer(1), nullptr);  // an Integer gives no pointer
  }
  // native kept the engine that was set through the reader, while twin holds none. Equality goes
  // by the engine held, so two distinct objects become equal once twin gets the same one.
  EXPECT_FALSE(Sorvath::LNativeObj::operator_eq(native.Get(), twin.Get()));
  static_cast<Sorvath::LNativeObj *>(twin.Get())->SetNativeObject(engine);
  EXPECT_TRUE(Sorvath::LNativeObj::operator_eq(native.Get(), twin.Get()));
  Call(&Sorvath::LNativeObj::method_dispose, {W(native.Get())});
  // A native object that holds no engine compares equal to null, though the object itself still
  // exists.
  EXPECT_TRUE(Sorvath::LNativeObj::operator_eq(native.Get(), nullptr));
  EXPECT_EQ(engine.use_count(), 2);  // the twin still shares it
  Call(&Sorvath::LNativeObj::method_dispose, {W(number.Get())});
  EXPECT_FALSE(Caught().empty());
}

// Copies of a native object share its engine object; disposing of one lets go of it there only.
TEST_F(SorvathNatives, CopiesShareTheEngineObjectAndDisposeLetsGoOfIt) {
  auto engine = std::make_shared<Engine>();
  LObjPtr native = LObjPtr::Adopt(new Sorvath::LNativeObj(vm().m_pNativeObjectClass));
  static_cast<Sorvath::LNativeObj *>(native.Get())->SetNativeObject(engine);
  LObjPtr clone = LObjPtr::Adopt(native->Clone());
  LObjPtr duplicate = LObjPtr::Adopt(native->Duplicate());
  for (LObject *copy : {clone.Get(), duplicate.Get()}) {
    ASSERT_NE(dynamic_cast<Sorvath::LNativeObj *>(copy), nullptr);
    EXPECT_NE(copy, native.Get());
    EXPECT_TRUE(Sorvath::LNativeObj::operator_eq(native.Get(), copy));
    EXPECT_FALSE(Sorvath::LNativeObj::operator_ne(native.Get(), copy));
  }
  // The local engine, native, clone and duplicate hold one share each, which makes 4; disposing of
  // the clone brings it down to 3.
  EXPECT_EQ(engine.use_count(), 4);
  clone->Dispose();
  EXPECT_TRUE(Sorvath::LNativeObj::operator_eq(clone.Get(), nullptr));
  EXPECT_EQ(engine.use_count(), 3);
  EXPECT_FALSE(Sorvath::LNativeObj::operator_eq(native.Get(), nullptr));
}

TEST_F(SorvathNatives, ClassesNameThemselvesAndFunctionTypesBindTheirCaptures) {
  Call(&Sorvath::LClassClass::method_getName, {W(vm().m_pClassClass)});
  auto *name = dynamic_cast<Sorvath::LStringObj *>(Result());
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->GetString().Text(), U"Class");
  auto *inner = new Sorvath::LClass(&vm(), LObjPtr(), vm().m_pClassClass, U"Inner");
  LObjPtr held = LObjPtr::Adopt(inner);
  static_cast<Sorvath::LNamespace *>(vm().m_pStringClass)->AddClassAs(U"Inner", held);
  Call(&Sorvath::LClassClass::method_getName, {W(inner)});
  EXPECT_EQ(static_cast<Sorvath::LStringObj *>(Result())->GetString().Text(), U"Inner");
  // The full name puts the enclosing class in front, whereas getName gives the class's own name
  // alone.
  EXPECT_EQ(inner->GetFullName().Text(), U"String.Inner");
  LObjPtr number = Int(1);
  Call(&Sorvath::LClassClass::method_getName, {W(number.Get())});
  EXPECT_EQ(Caught(), U"NullPointerException:null ポインタを参照しています");

  auto prototype = std::make_shared<Sorvath::LPrototype>();
  prototype->m_typeReturn = LType(LType::typeInt32);
  // The two captures, a const int32 and a String, also form the parameter list by which the
  // function type's <init> is looked up below.
  prototype->m_captureList.SetArgTypeAt(0, LType(LType::typeInt32, LType::modConst));
  prototype->m_captureList.SetArgTypeAt(1, LType(LType::typeObject, 0, vm().m_pStringClass));
  LClass *type = vm().GetFunctionClassAs(prototype, nullptr);
  ASSERT_NE(type, nullptr);
  const int64_t slot = type->m_vtable.FindVirtualFunction(
      U"<init>", prototype->m_captureList.m_vecArgTypes, nullptr, 1);
  // A negative slot has to stop the test here, because the cast to size_t below would turn it into
  // a huge index.
  ASSERT_GE(slot, 0);
  Sorvath::LFunctionObj *init = type->m_vtable.GetFunctionAt(static_cast<size_t>(slot));
  ASSERT_TRUE(init->m_pfnNative);
  LObjPtr closure = LObjPtr::Adopt(new Sorvath::LFunctionObj(type, prototype));
  LObjPtr text = Str(U"t");
  // Call needs a plain function pointer, so it is taken out of the wrapper; target gives null
  // unless the wrapper holds exactly that pointer type.
  Call(init->m_pfnNative.target<void (*)(LContext &)>() != nullptr
           ? *init->m_pfnNative.target<void (*)(LContext &)>()
           : nullptr,
       {W(closure.Get()), W(int64_t{42}), W(text.Get())});
  auto *f = static_cast<Sorvath::LFunctionObj *>(closure.Get());
  ASSERT_EQ(f->m_vecCaptures.size(), 2u);
  // The prototype declared this capture const, but the bound value's type carries no modConst.
  EXPECT_EQ(f->m_vecCaptures[0].m_type, LType(LType::typeInt32));  // the kind only
  EXPECT_EQ(f->m_vecCaptures[0].GetInt(), 42);
  EXPECT_EQ(f->m_vecCaptures[1].m_pObject.Get(), text.Get());
  // One reference belongs to the local and one to the capture, so the closure keeps its text alive
  // by itself.
  EXPECT_EQ(text->GetRefCount(), 2);
}

TEST_F(SorvathNatives, OperationsWithoutAContextRaiseOnTheThreadsContext) {
  // The operators take no context argument, so an exception they raise can reach m_context just
  // through this thread-wide pointer.
  LContext::t_pCurrent = m_context.get();
  EXPECT_EQ(Sorvath::LArrayObj::operator_assign(nullptr, nullptr), nullptr);
  EXPECT_EQ(Caught(), U"NullPointerException:null ポインタを参照しています");
  EXPECT_EQ(Sorvath::GetCurrentMachine(), &vm());
  LContext::t_pCurrent = nullptr;
  // No Call runs in this test to clear the first exception, so it is removed by hand; otherwise
  // the final check would find it again.
  m_context->m_pCaught = LObjPtr();
  EXPECT_EQ(Sorvath::LArrayObj::operator_assign(nullptr, nullptr), nullptr);  // dropped
  EXPECT_TRUE(Caught().empty());
}

}  // namespace
