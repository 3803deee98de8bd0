// The natives compiled register-machine code calls, run on a machine thread with a bound
// context: their results and raised messages, the machine pointers into script buffers, and
// the refusal of value words the context never handed out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "calmeth/corelib/cm_exception_value.h"
#include "calmeth/corelib/machine/cm_pointer_mapper.h"
#include "calmeth/corelib/machine/cm_register_natives.h"
#include "calmeth/corelib/machine/cm_value_words.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_typed_array_pointer.h"
#include "vm/machine/heap_access_scope.h"
#include "vm/threads/thread_object.h"
#include "system/thread/system_locks.h"
#include "tests/vm/support/machine_fixture.h"

namespace CalmethTest {
namespace {

using Calmeth::CMObject;

// Runs natives the way machine code reaches them. Word turns a value into the word compiled code
// holds, Call pushes words and runs a native by name, and ValueOf or TextOf reads the result.
// Failures at script level show up in the context's pending exception, which TakeMessage reads and
// clears.
class RegisterNatives : public vmtest::MachineTest {
 protected:
  void SetUp() override {
    vmtest::MachineTest::SetUp();
    // The locks are global to the process, so they are created when no earlier test has done so.
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    calmeth_ = std::make_unique<Calmeth::CMVirtualMachine>();
    calmeth_->Initialize(0);
    calmeth_->AttachRegisterMachine(machine_.get());
    ctx_ = calmeth_->GetMainContext();
    thread_ = new BVSMovena2::ThreadObject;
    {
      // The access scope covers the attachment alone and ends before the thread is used.
      BVSMovena2::HeapAccessScope access;
      thread_->AttachToMachine(machine_.get());
    }
    ASSERT_NE(thread_->GetSelector(), 0u);
    // A native receives just the thread and a pointer to its arguments, so the thread has to carry
    // the context.
    thread_->SetClientWord(ctx_);
  }
  void TearDown() override {
    // The thread is removed from the machine first. The virtual machine then goes before the base
    // class tears down the machine it is attached to.
    machine_->RemoveObject(BVSMovena2::MakeAddress(thread_->GetSelector(), 0), nullptr);
    calmeth_->TerminateThreads();
    calmeth_.reset();
    vmtest::MachineTest::TearDown();
  }

  // Pushes the words on the thread's stack, as a call from machine code leaves them, and runs
  // the native: its result word.
  uint64_t Call(const wchar_t *name, std::vector<uint64_t> words) {
    auto native = reinterpret_cast<Calmeth::CMRegisterNative>(machine_->FindRegisteredNative(name));
    EXPECT_NE(native, nullptr) << Narrow(name);
    // Leaves before an unknown native would be called through a null pointer; the expectation
    // above has already recorded the failure.
    if (native == nullptr) return 0xDEAD;
    uint64_t *top = nullptr;
    // A native without arguments still gets one zero word, so there is a stack word to reserve and
    // to point at.
    if (words.empty()) words.push_back(0);
    EXPECT_EQ(thread_->ReserveStack(top, static_cast<int64_t>(words.size())), nullptr);
    // The first word lands at the lowest address, so top[0] is the native's first argument.
    std::memcpy(top, words.data(), words.size() * 8);
    // A recognisable value is planted first, so a native that writes no result can be told from
    // one that answers 0.
    thread_->registers[0] = 0xDEAD;
    EXPECT_EQ(native(thread_, top), nullptr);
    // Gives back as many words as were reserved, including the zero added for an empty list.
    thread_->ReleaseStackWords(static_cast<int64_t>(words.size()));
    return thread_->registers[0];
  }
  // A value handed to compiled code: the test's reference becomes the one the code holds.
  uint64_t Word(CMObject *value) { return ctx_->GetValueWords().HandOut(ctx_, value); }
  // Answers null for a word that was not handed out. The tests release the word, not this pointer.
  CMObject *ValueOf(uint64_t word) { return ctx_->GetValueWords().Resolve(word); }
  // A result's text; the reference the result carried for compiled code goes, as compiled
  // code lets it go.
  std::string TextOf(uint64_t word) {
    CMObject *value = ValueOf(word);
    SSystem::SString text;
    // Word 0 is a genuine null, while another word that does not resolve is shown as forged. A
    // value that has no text gives a third marker, so the three cases stay apart in a failed
    // comparison.
    if (value == nullptr) return word == 0 ? "<null>" : "<forged>";
    // The text is taken before the release, which may free the value.
    const bool has = value->ToText(text);
    Release(word);
    return has ? Utf8(text) : "<none>";
  }
  void Release(uint64_t word) { Call(L"__ncm_release_ref", {word}); }
  static std::string Utf8(const SSystem::SString &text) {
    SSystem::SByteArray bytes;
    const char *utf8 = text.GetUTF8(bytes);
    return utf8 != nullptr ? utf8 : "";
  }
  static std::string Narrow(const wchar_t *text) { return Utf8(SSystem::SString(text)); }
  // The pending message, cleared; "" when nothing was raised.
  std::string TakeMessage() {
    // The message is copied out before the exception is cleared. An exception of another type also
    // gives "", so an empty answer alone does not prove that nothing was pending.
    auto *exception = BSLCast<Calmeth::CMExceptionValue>(ctx_->GetPendingException());
    std::string message = exception != nullptr ? Utf8(exception->GetMessage()) : "";
    ctx_->ClearPendingException();
    return message;
  }
  Calmeth::CMPointerMapper *Mapper(uint64_t pointer) {
    machine_->LockMachine();
    // The lookup uses the selector alone, so a pointer into the middle of a window finds the same
    // mapper. The answer is null once the mapper is gone.
    BVSMovena2::Object *object = machine_->GetObject(BVSMovena2::SelectorOf(pointer));
    machine_->UnlockMachine();
    return BSLCast<Calmeth::CMPointerMapper>(static_cast<SSystem::SObject *>(object));
  }

  std::unique_ptr<Calmeth::CMVirtualMachine> calmeth_;
  // Belongs to the virtual machine above and is valid until TearDown resets it.
  Calmeth::CMContext *ctx_ = nullptr;
  BVSMovena2::ThreadObject *thread_ = nullptr;
};

TEST_F(RegisterNatives, EverySeventyNameIsInTheMachinesTable) {
  uint32_t count = 0;
  const Calmeth::CMRegisterNativeEntry *entries = Calmeth::GetRegisterNatives(count);
  ASSERT_EQ(count, 70u);
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_NE(machine_->FindRegisteredNative(entries[i].name), nullptr) << Narrow(entries[i].name);
    if (i > 0) {
      // Strictly ascending names also rule out duplicates.
      EXPECT_LT(std::wcscmp(entries[i - 1].name, entries[i].name), 0) << Narrow(entries[i].name);
    }
  }
  // The contract keeps these spellings.
  for (const wchar_t *name : {L"__ncm_set_currrent_position", L"__ncm_operator_grater_equal",
                              L"__ncm_operator_grater_than", L"__ncm_operator_move_shift_left_arithmetic"}) {
    EXPECT_NE(machine_->FindRegisteredNative(name), nullptr) << Narrow(name);
  }
}

TEST_F(RegisterNatives, OperatorsFollowTheirNullRules) {
  // These words serve several calls below, because an operator leaves its operands' references
  // with the caller.
  const uint64_t text = Word(ctx_->NewString(L"ab"));
  const uint64_t seven = Word(ctx_->NewInteger(7, 7));
  const uint64_t two = Word(ctx_->NewInteger(2, 7));
  const uint64_t emptyReference = Word(ctx_->NewReference(nullptr));

  // A null left operand gives a null result and raises nothing. A null on the right is treated
  // differently, as the next case shows.
  EXPECT_EQ(Call(L"__ncm_operator_add", {0, text}), 0u);
  EXPECT_EQ(TakeMessage(), "");
  // A null right operand reaches the left one as a typed null pointer.
  EXPECT_EQ(TextOf(Call(L"__ncm_operator_add", {text, 0})), "abnull");
  EXPECT_EQ(TextOf(Call(L"__ncm_operator_sub", {seven, two})), "5");
  EXPECT_EQ(TextOf(Call(L"__ncm_operator_grater_than", {seven, two})), "true");
  // Null and a reference without a target are equal to this operator.
  EXPECT_EQ(TextOf(Call(L"__ncm_operator_equal", {0, emptyReference})), "true");
  EXPECT_EQ(TextOf(Call(L"__ncm_operator_not_equal", {0, seven})), "true");
  // The boolean natives answer a raw machine word, with all bits set for true and 0 for false.
  // Comparisons such as the one above answer a value that has to be released.
  EXPECT_EQ(Call(L"__ncm_operator_logical_not", {0}), ~uint64_t{0});
  EXPECT_EQ(Call(L"__ncm_operator_boolean", {0}), 0u);
  EXPECT_EQ(Call(L"__ncm_operator_boolean", {seven}), ~uint64_t{0});
  EXPECT_EQ(TextOf(Call(L"__ncm_operator_negate", {seven})), "-7");
  EXPECT_EQ(Call(L"__ncm_realize_integer", {seven}), 7u);
  // The 0 for null looks like a converted zero; the raised message is what tells them apart.
  EXPECT_EQ(Call(L"__ncm_realize_integer", {0}), 0u);
  EXPECT_EQ(TakeMessage(), "整数へ変換できません");
  // Null counts as false in the logical operators and raises nothing.
  EXPECT_EQ(TextOf(Call(L"__ncm_operator_logical_and", {seven, 0})), "false");
  EXPECT_EQ(TextOf(Call(L"__ncm_operator_logical_or", {0, seven})), "true");
  EXPECT_EQ(TakeMessage(), "");
}

TEST_F(RegisterNatives, AssignmentsElementsAndExceptionsRaiseTheirMessages) {
  CMObject *constant = ctx_->NewInteger(1, 7);
  // The flag is set before the value is handed out, so assignments through its word meet a const
  // target.
  constant->SetDeclarationFlags(Calmeth::kDeclConst);
  const uint64_t fixed = Word(constant);
  const uint64_t number = Word(ctx_->NewInteger(4, 7));
  const uint64_t array = Word(ctx_->NewArray(10, nullptr));
  const uint64_t minusOne = Word(ctx_->NewInteger(-1, 7));
  const uint64_t name = Word(ctx_->NewString(L"k"));
  CMObject *map = ctx_->NewObject(ctx_->GetCachedClass(Calmeth::kCachedHashMap));
  // NewObject answers a holder, so the member is defined on the map it designates.
  ctx_->ReleaseObject(map->Dereference()->DefineMember(ctx_, L"k", ctx_->NewInteger(3, 7)));
  const uint64_t members = Word(map);
  struct Row {
    const wchar_t *native;
    std::vector<uint64_t> words;
    const char *message;
  } rows[] = {
      {L"__ncm_operator_move", {0, number}, "null への代入です"},
      {L"__ncm_operator_move", {fixed, number}, "const オブジェクトへの代入です"},
      {L"__ncm_operator_move_add", {fixed, number}, "const オブジェクトへの代入です"},
      {L"__ncm_get_element_as", {array, minusOne}, "指標が範囲を超えています"},
      {L"__ncm_get_element_as", {array, 0}, "要素の参照で指標が null です"},
      {L"__ncm_get_element_as", {0, number}, "null への要素参照です"},
      {L"__ncm_operator_instance_of", {number, number}, "instanceof の右辺が型指定ではありません"},
  };
  for (const Row &row : rows) {
    // Each failing native answers 0 as well as raising. Taking the message clears it, which
    // matters because an error left pending would hide the next row's.
    EXPECT_EQ(Call(row.native, row.words), 0u) << Narrow(row.native);
    EXPECT_EQ(TakeMessage(), row.message) << Narrow(row.native);
  }
  // A String index reads the member of that name.
  EXPECT_EQ(TextOf(Call(L"__ncm_get_element_as", {members, name})), "3");
  EXPECT_EQ(TakeMessage(), "");
  // The first error wins: a second throw leaves it in place.
  ctx_->ThrowException(L"first", nullptr);
  Call(L"__ncm_throw_exception", {0, 0});
  EXPECT_EQ(TakeMessage(), "first");
  // The message has just been taken, so no exception is pending any more.
  EXPECT_EQ(Call(L"__ncm_is_exception", {}), 0u);
}

// What a script's catch clause sees: the class each failing native gives its exception, and a
// class a throw names.
TEST_F(RegisterNatives, RaisedExceptionsCarryTheirClass) {
  const uint64_t texts = Call(L"__ncm_create_pointer", {64});
  ASSERT_NE(texts, 0u);
  // Characters take four bytes each. "zz" and its terminator fill three units, so the class name
  // starts at byte 12, and the 12 units use 48 of the 64 bytes.
  const uint32_t units[] = {'z', 'z', 0, 'O', 'w', 'n', 'E', 'r', 'r', 'o', 'r', 0};
  std::memcpy(Mapper(texts)->GetBuffer()->GetViewAddress(), units, sizeof units);
  const uint64_t name = texts, ownClass = texts + 12;
  const uint64_t seven = Word(ctx_->NewInteger(7, 7));
  // A reference without a target must fail like a plain null, with the same class and message.
  const uint64_t nowhere = Word(ctx_->NewReference(nullptr));
  struct Row {
    const char *what;
    const wchar_t *native;
    std::vector<uint64_t> words;
    const char *message;
    const char *className;
  } rows[] = {
      {"a member of null", L"__ncm_get_member_as", {0, name}, "null ポインタに対して zz メンバを参照しています",
       "NullPointerException"},
      {"a member through an empty reference", L"__ncm_get_member_as", {nowhere, name},
       "null ポインタに対して zz メンバを参照しています", "NullPointerException"},
      {"a missing member", L"__ncm_get_member_as", {seven, name}, "zz メンバが見つかりません", "Exception"},
      {"a real of null", L"__ncm_realize_real_number", {0}, "数値へ変換できません", "Exception"},
      {"a throw naming its class", L"__ncm_throw_exception", {name, ownClass}, "zz", "OwnError"},
  };
  for (const Row &row : rows) {
    Call(row.native, row.words);
    // Class and name are checked while the exception is still pending, because TakeMessage clears
    // it.
    auto *exception = BSLCast<Calmeth::CMExceptionValue>(ctx_->GetPendingException());
    ASSERT_NE(exception, nullptr) << row.what;
    ASSERT_NE(exception->GetClass(), nullptr) << row.what;
    EXPECT_EQ(Utf8(exception->GetClass()->GetName()), row.className) << row.what;
    EXPECT_EQ(TakeMessage(), row.message) << row.what;
  }
  // The rows read both names from this buffer, so it is released after the loop.
  Call(L"__ncm_release_ptr_ref", {texts});
}

// A handle that designates no mapper leaves the new script pointer a typed null pointer.
TEST_F(RegisterNatives, APointerFromAnUnknownHandleIsATypedNullPointer) {
  Calmeth::CMClass *int32 = ctx_->GetCachedClass(Calmeth::kCachedTypedPointer + 5);
  // The cached class is shared, and Word passes on the caller's reference. Without this one the
  // cache's own would be given away.
  int32->AddRef();
  const uint64_t cls = Word(int32);
  const uint64_t made = Call(L"__ncm_new_pointer", {cls, 0x123400000000ull});
  auto *view = BSLCast<Calmeth::CMTypedArrayPointer>(ValueOf(made));
  // The native answers a usable value without a buffer instead of 0, and raises nothing.
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetBuffer(), nullptr);
  EXPECT_EQ(view->GetByteLength(), 0u);
  EXPECT_EQ(TakeMessage(), "");
  Release(made);
}

// twice(v): its integer argument doubled.
CMObject *Twice(Calmeth::CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  // Stays 0 when there is no argument or it is null, so the answer is then 0. An argument of 20
  // gives 40.
  int64_t n = 0;
  if (count > 0 && arguments[0] != nullptr) arguments[0]->GetInteger(n);
  return ctx->NewInteger(n * 2, 7);
}

TEST_F(RegisterNatives, CallsCastsAndNewValuesGoThroughTheContext) {
  const uint64_t function = Word(new Calmeth::CMFunctionObject(nullptr, &Twice, nullptr));
  const uint64_t twenty = Word(ctx_->NewInteger(20, 7));
  const uint64_t text = Word(ctx_->NewString(L"12"));
  Calmeth::CMClass *integer = ctx_->GetCachedClass(Calmeth::kCachedInteger);
  integer->AddRef();
  const uint64_t integerClass = Word(integer);
  Calmeth::CMClass *array = ctx_->GetCachedClass(Calmeth::kCachedArray);
  array->AddRef();
  const uint64_t arrayClass = Word(array);
  // The words are the function, the object it is called on, the argument count and then the
  // arguments themselves.
  EXPECT_EQ(TextOf(Call(L"__ncm_call_function_obj", {function, 0, 1, twenty})), "40");
  EXPECT_EQ(Call(L"__ncm_call_function_obj", {twenty, 0, 0}), 0u);
  EXPECT_EQ(TakeMessage(), "関数ではありません");
  EXPECT_EQ(TextOf(Call(L"__ncm_cast_object", {integerClass, text, 1})), "12");
  // A cast that cannot be made answers 0 and names the source class first, then the target class.
  EXPECT_EQ(Call(L"__ncm_cast_object", {arrayClass, twenty, 0}), 0u);
  EXPECT_EQ(TakeMessage(), "Integer から Array へキャストできません");
  // The second word is the argument count, here none.
  const uint64_t made = Call(L"__ncm_new_Object", {arrayClass, 0});
  ASSERT_NE(ValueOf(made), nullptr);
  EXPECT_EQ(ValueOf(made)->GetKind(), Calmeth::kKindArray);
  EXPECT_EQ(Call(L"__ncm_operator_instance_of", {made, arrayClass}), ~uint64_t{0});
  // Null is not an instance of the class, and asking raises no error.
  EXPECT_EQ(Call(L"__ncm_operator_instance_of", {0, arrayClass}), 0u);
  Release(made);
  EXPECT_EQ(TextOf(Call(L"__ncm_clone_object", {twenty})), "20");
  // Without a name or an object the call fails with a message instead of reading through null.
  EXPECT_EQ(Call(L"__ncm_call_function_virtual", {0, 0, 0, 0}), 0u);
  EXPECT_EQ(TakeMessage(), "関数が見つかりません");
}

// A virtual call finds its method in the class of what `this` designates, so a variable's
// pointer calls the method of the value it holds.
TEST_F(RegisterNatives, VirtualCallsLookInTheClassOfWhatThisDesignates) {
  const uint64_t name = Call(L"__ncm_create_pointer", {32});
  ASSERT_NE(name, 0u);
  // Six letters and the terminator take 28 of the 32 bytes.
  const uint32_t units[] = {'l', 'e', 'n', 'g', 't', 'h', 0};
  std::memcpy(Mapper(name)->GetBuffer()->GetViewAddress(), units, sizeof units);
  CMObject *text = ctx_->NewString(L"abcd");
  text->AddRef();  // one for the pointer, one for the plain word
  const uint64_t held = Word(ctx_->NewPointer(text, ctx_->GetCachedClass(Calmeth::kCachedString)));
  const uint64_t plain = Word(text);
  // The same text is reached once directly and once through the pointer; both calls must find the
  // String method and answer 4 for "abcd".
  EXPECT_EQ(TextOf(Call(L"__ncm_call_function_virtual", {name, 0, plain, 0})), "4");
  EXPECT_EQ(TextOf(Call(L"__ncm_call_function_virtual", {name, 0, held, 0})), "4");
  EXPECT_EQ(TakeMessage(), "");
  // With 1 instead of 0 as the second word, the same name and object find no function.
  EXPECT_EQ(Call(L"__ncm_call_function_virtual", {name, 1, held, 0}), 0u);
  EXPECT_EQ(TakeMessage(), "関数が見つかりません");
  Release(held);
  Release(plain);
  Call(L"__ncm_release_ptr_ref", {name});
}

TEST_F(RegisterNatives, MachinePointersMapBufferWindows) {
  const uint64_t pointer = Call(L"__ncm_create_pointer", {16});
  ASSERT_NE(pointer, 0u);
  Calmeth::CMPointerMapper *mapper = Mapper(pointer);
  ASSERT_NE(mapper, nullptr);
  EXPECT_EQ(mapper->GetLength(), 16u);
  // A window at the end is empty; past it there is none; a huge count is clipped.
  const uint64_t atEnd = Call(L"__ncm_bound_pointer", {pointer + 16, 4});
  ASSERT_NE(atEnd, 0u);
  EXPECT_EQ(Mapper(atEnd)->GetLength(), 0u);
  // Offset 17 lies beyond the 16 bytes and gives 0, unlike offset 16, which still gives an empty
  // window.
  EXPECT_EQ(Call(L"__ncm_bound_pointer", {pointer + 17, 1}), 0u);
  // From offset 4 there are 16 - 4 = 12 bytes left. Adding the huge count to 4 would wrap round to
  // 3, so this case catches a limit computed by addition.
  const uint64_t clipped = Call(L"__ncm_bound_pointer", {pointer + 4, ~uint64_t{0}});
  ASSERT_NE(clipped, 0u);
  EXPECT_EQ(Mapper(clipped)->GetOffset(), 4u);
  EXPECT_EQ(Mapper(clipped)->GetLength(), 12u);

  // A script pointer over part of the same bytes.
  const uint64_t int32 = Word(ctx_->GetCachedClass(Calmeth::kCachedTypedPointer + 5));
  // Makes up for the reference to the shared class that was handed out with the word.
  ctx_->GetCachedClass(Calmeth::kCachedTypedPointer + 5)->AddRef();
  // The offset is relative to the clipped window: 4 + 4 = 8 in the buffer, with 12 - 4 = 8 bytes
  // left.
  const uint64_t typed = Call(L"__ncm_new_pointer", {int32, clipped + 4});
  auto *view = BSLCast<Calmeth::CMTypedArrayPointer>(ValueOf(typed));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetOffset(), 8u);
  EXPECT_EQ(view->GetByteLength(), 8u);
  EXPECT_EQ(view->GetBuffer(), mapper->GetBuffer());
  Release(typed);

  // Each mapper holds the buffer; the last pointer reference frees its mapper only.
  Calmeth::CMArrayBuffer *buffer = mapper->GetBuffer();
  // Counted after the script pointer is released, so the later drop of one comes from the clipped
  // mapper alone.
  const int32_t held = buffer->GetReferenceCount();
  // The mapper now has two references, so the first release leaves it in place and the second
  // removes it.
  Call(L"__ncm_add_ptr_ref", {clipped});
  Call(L"__ncm_release_ptr_ref", {clipped});
  EXPECT_NE(Mapper(clipped), nullptr);
  Call(L"__ncm_release_ptr_ref", {clipped});
  EXPECT_EQ(Mapper(clipped), nullptr);
  EXPECT_EQ(buffer->GetReferenceCount(), held - 1);
  Call(L"__ncm_release_ptr_ref", {atEnd});
  Call(L"__ncm_release_ptr_ref", {pointer});
  // The lookup is made anew, since the mapper pointer kept from the start must not be used after
  // this release.
  EXPECT_EQ(Mapper(pointer), nullptr);
  EXPECT_EQ(TakeMessage(), "");
}

TEST_F(RegisterNatives, TextsAreReadOnlyInsideTheirWindow) {
  const uint64_t pointer = Call(L"__ncm_create_pointer", {8});
  ASSERT_NE(pointer, 0u);
  // "ab" fills the window with no terminator after it.
  const uint32_t units[2] = {'a', 'b'};
  std::memcpy(Mapper(pointer)->GetBuffer()->GetViewAddress(), units, 8);
  EXPECT_EQ(TextOf(Call(L"__ncm_new_String", {pointer})), "ab");
  // A pointer inside the window starts at that character: 4 bytes in is "b". At the end of the
  // window, or with a null pointer, the text is empty.
  EXPECT_EQ(TextOf(Call(L"__ncm_new_String", {pointer + 4})), "b");
  EXPECT_EQ(TextOf(Call(L"__ncm_new_String", {pointer + 8})), "");
  EXPECT_EQ(TextOf(Call(L"__ncm_new_String", {0})), "");
  Call(L"__ncm_release_ptr_ref", {pointer});
}

TEST_F(RegisterNatives, WordsNeverHandedOutAreRefused) {
  CMObject *kept = ctx_->NewInteger(5, 7);
  // The address belongs to a live object, but it was not handed out through Word, so being a real
  // address must not be enough.
  const uint64_t forged = reinterpret_cast<uintptr_t>(kept);
  const int32_t count = kept->GetReferenceCount();
  // The native refuses before writing a result, so the planted value is still in register 0.
  EXPECT_EQ(Call(L"__ncm_add_ref", {forged}), 0xDEADu);
  EXPECT_EQ(TakeMessage(), "値の参照が不正です");
  EXPECT_EQ(kept->GetReferenceCount(), count);
  EXPECT_EQ(Call(L"__ncm_realize_integer", {forged}), 0u);
  EXPECT_EQ(TakeMessage(), "値の参照が不正です");
  // 0x1000 was never handed out either; it has to be refused by lookup, without reading memory
  // there.
  EXPECT_EQ(Call(L"__ncm_operator_add", {0x1000, forged}), 0u);
  EXPECT_EQ(TakeMessage(), "値の参照が不正です");
  // Giving back more references than compiled code took frees nothing others hold.
  CMObject *shared = ctx_->NewString(L"shared");
  // There are now two references: one goes out with the word and the other stays with the test.
  shared->AddRef();
  const uint64_t lent = Word(shared);
  Call(L"__ncm_release_ref", {lent});
  EXPECT_EQ(TakeMessage(), "");
  const int32_t held = shared->GetReferenceCount();
  // The one reference lent out is already back, so this release is refused and the count stays the
  // same. The test can then release its own.
  Call(L"__ncm_release_ref", {lent});
  EXPECT_EQ(TakeMessage(), "値の参照が不正です");
  EXPECT_EQ(shared->GetReferenceCount(), held);
  ctx_->ReleaseObject(shared);
  // A prototype address the context never ran calls nothing.
  EXPECT_EQ(Call(L"__ncm_call_function_proto", {forged, 0, 0}), 0u);
  EXPECT_EQ(TakeMessage(), "");
  // An argument count beyond the pushed words reads no further than the stack holds.
  const uint64_t array = Word(ctx_->GetCachedClass(Calmeth::kCachedArray));
  ctx_->GetCachedClass(Calmeth::kCachedArray)->AddRef();
  // Two words are pushed while the count claims far more. Whether an object or an error comes back
  // is left open: the result is released and a possible message dropped.
  Release(Call(L"__ncm_new_Object", {array, ~uint64_t{0}}));
  TakeMessage();
  ctx_->ReleaseObject(kept);
}

}  // namespace
}  // namespace CalmethTest
