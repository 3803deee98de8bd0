// The natives of the runtime's own classes: arrays, maps, numbers, pointers and exceptions.
// Each takes its receiver as argument 0; an absent, null or foreign one raises
// NullPointerException and sets no result.
#include <cstring>

#include "sorvath/classes/l_class.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_map_obj.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/vm/exact_class.h"
#include "sorvath/vm/l_argument_reader.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

// The object as T: an object of exactly that class (the usual receiver) without the type
// look-up, anything else (a subclass, another class, null) as dynamic_cast answers.
template <typename T>
T *AsReceiver(LObject *object) {
  if (object != nullptr && IsExactly<T>(object)) return static_cast<T *>(object);
  return dynamic_cast<T *>(object);
}

// The receiver as T, or null after raising NullPointerException.
template <typename T>
T *Receiver(LContext &context, LArgumentReader &args, LObjPtr &held) {
  // The count stays in the caller's held, so the raw pointer returned here is good for as long as
  // that variable lives. The reader hands arguments out in order, so the receiver has to be taken
  // before a native reads its others.
  held = args.NextObject();
  auto *self = AsReceiver<T>(held.Get());
  if (self == nullptr) context.ThrowException(kNullPointerMessage, kNullPointerException);
  return self;
}

// The same for a native that reads nothing else and runs no script code: borrowed from the
// caller's slot, which holds it for the call, so the call takes no count of it.
template <typename T>
T *BorrowedReceiver(LContext &context, LArgumentReader &args) {
  auto *self = AsReceiver<T>(args.NextBorrowedObject());
  if (self == nullptr) context.ThrowException(kNullPointerMessage, kNullPointerException);
  return self;
}

// Takes over the one reference the caller owns: the result is set first and the reference dropped
// after, since the other order could destroy the object before the context has it. ReleaseRef gets
// the address of the local parameter, so the caller's own pointer is not cleared and must not be
// used afterwards.
void ResultOwned(LContext &context, LObject *object) {
  context.SetResultObject(object);
  LObject::ReleaseRef(&object);
}

}  // namespace

void LArrayObj::method_length(LContext &context) {
  LArgumentReader args(context);
  if (auto *self = BorrowedReceiver<LArrayObj>(context, args)) {
    context.SetResultInteger(static_cast<int64_t>(self->GetElementCount()));
  }
}

void LArrayObj::method_add(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  auto *self = Receiver<LArrayObj>(context, args, held);
  if (self == nullptr) return;
  LObjPtr object = args.NextObject();
  uint64_t index = 0;
  // Add reports the new element's place through index. When it answers false, the native returns
  // without setting a result.
  if (self->Add(object.Get(), &index)) context.SetResultInteger(static_cast<int64_t>(index));
}

void LArrayObj::method_pop(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  // The popped element comes with a reference that the array no longer keeps, so it goes through
  // ResultOwned and not straight to SetResultObject, which would leave one count too many.
  if (auto *self = Receiver<LArrayObj>(context, args, held)) ResultOwned(context, self->Pop());
}

void LArrayObj::method_insert(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  auto *self = Receiver<LArrayObj>(context, args, held);
  if (self == nullptr) return;
  // A negative script index wraps to a huge unsigned one: -1 becomes 18446744073709551615, far
  // past the default element limit of 4194304. One upper bound is then enough to tell it from a
  // real place.
  const auto index = static_cast<uint64_t>(args.NextInteger());
  // The local pointer holds the element while Insert works on the raw one. It is read after the
  // index because that is the order of the arguments in the call.
  LObjPtr object = args.NextObject();
  self->Insert(index, object.Get());
}

void LArrayObj::method_merge(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  auto *self = Receiver<LArrayObj>(context, args, held);
  if (self == nullptr) return;
  const auto index = static_cast<uint64_t>(args.NextInteger());
  LObjPtr source = args.NextObject();
  const auto first = static_cast<uint64_t>(args.NextInteger());
  // The declared default -1 comes with the call; an absent count reads as 0, like any integer.
  const int64_t count = args.NextInteger();
  // The cast gives null both for a null source and for an object that is no array, and Merge is
  // handed that null. The count stays signed, so -1 arrives as -1, while index and first have been
  // turned unsigned like the index of an insert.
  self->Merge(index, dynamic_cast<LArrayObj *>(source.Get()), first, count);
}

void LArrayObj::method_remove(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  auto *self = Receiver<LArrayObj>(context, args, held);
  if (self == nullptr) return;
  // The removed element leaves with the array's reference, which ResultOwned drops once the result
  // is set. The index wraps when negative, as in method_insert.
  ResultOwned(context, self->Remove(static_cast<uint64_t>(args.NextInteger())));
}

void LArrayObj::method_findPtr(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  auto *self = Receiver<LArrayObj>(context, args, held);
  if (self == nullptr) return;
  LObjPtr object = args.NextObject();
  // The place goes out as FindPtr gives it, signed and unchanged, so a negative answer reaches the
  // script as a negative number.
  context.SetResultInteger(self->FindPtr(object.Get()));
}

void LArrayObj::method_clear(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  if (auto *self = Receiver<LArrayObj>(context, args, held)) self->RemoveAll();
}

void LMapObj::method_size(LContext &context) {
  LArgumentReader args(context);
  if (auto *self = BorrowedReceiver<LMapObj>(context, args)) {
    context.SetResultInteger(static_cast<int64_t>(self->GetElementCount()));
  }
}

void LMapObj::method_has(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  auto *self = Receiver<LMapObj>(context, args, held);
  if (self == nullptr) return;
  const LString key = args.NextString();
  // The test is on the place and not on its truth value, since 0 is the place of a first element:
  // 0 gives true, -1 gives false. The name is passed as pointer and length into key's own storage,
  // so key has to live until the look-up returns.
  context.SetResultBoolean(self->FindElementNamed({key.c_str(), key.GetLength()}) >= 0);
}

void LMapObj::method_find(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  auto *self = Receiver<LMapObj>(context, args, held);
  if (self == nullptr) return;
  const LString key = args.NextString();
  // The same look-up as method_has, but the script gets the place itself, which it can pass on to
  // keyAt or removeAt as long as the map has not changed in between.
  context.SetResultInteger(self->FindElementNamed({key.c_str(), key.GetLength()}));
}

void LMapObj::method_keyAt(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  auto *self = Receiver<LMapObj>(context, args, held);
  if (self == nullptr) return;
  LString name;
  // The returned pointer serves only as the sign that the index was found; the text itself is
  // taken from name, which the call fills.
  const char32_t *found = self->GetElementNameAt(name, static_cast<uint64_t>(args.NextInteger()));
  LClass *stringClass = context.m_pVM != nullptr ? context.m_pVM->m_pStringClass : nullptr;
  // An index without an element gives the script a string object made from a default LString, not
  // null. The new object's first reference is handed to ResultOwned, so the result is left as its
  // holder.
  ResultOwned(context, new LStringObj(stringClass, found != nullptr ? name : LString()));
}

void LMapObj::method_removeAt(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  auto *self = Receiver<LMapObj>(context, args, held);
  if (self == nullptr) return;
  // TakeAt gives up the element together with the map's reference to it, hence ResultOwned. A
  // negative index wraps to a huge unsigned one here too.
  ResultOwned(context, self->TakeAt(static_cast<uint64_t>(args.NextInteger())));
}

void LMapObj::method_removeAs(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  auto *self = Receiver<LMapObj>(context, args, held);
  if (self == nullptr) return;
  const LString key = args.NextString();
  // Removes by name what method_removeAt removes by place, with the same handing over of the
  // reference. The key is a local, so the view of it stays valid for the whole call.
  ResultOwned(context, self->TakeAs({key.c_str(), key.GetLength()}));
}

// A number's constructor reads a plain word after its receiver and runs no code: the receiver
// is borrowed from the call's slot.
void LIntegerObj::method_init(LContext &context) {
  LArgumentReader args(context);
  if (auto *self = BorrowedReceiver<LIntegerObj>(context, args)) self->m_value = args.NextInteger();
}

void LDoubleObj::method_init(LContext &context) {
  LArgumentReader args(context);
  if (auto *self = BorrowedReceiver<LDoubleObj>(context, args)) self->m_value = args.NextDouble();
}

namespace {

// The shared body of copy and copyTo. With intoReceiver set the receiver is the first operand of
// CopyBytes and the argument the second; without it they change places. It does not use Receiver,
// because a missing receiver, a missing other pointer and a refused copy all end in the same
// exception, raised once at the bottom.
void CopyBetween(LContext &context, bool intoReceiver) {
  LArgumentReader args(context);
  LObjPtr self = args.NextObject();
  LObjPtr other = args.NextObject();
  auto *receiver = dynamic_cast<LPointerObj *>(self.Get());
  auto *pointer = dynamic_cast<LPointerObj *>(other.Get());
  const int64_t bytes = args.NextInteger();
  // The null checks come first and short-circuit, so neither pointer is dereferenced unless both
  // casts succeeded.
  const bool copied =
      receiver != nullptr && pointer != nullptr &&
      (intoReceiver ? LPointerObj::CopyBytes(*receiver, *pointer, bytes)
                    : LPointerObj::CopyBytes(*pointer, *receiver, bytes));
  if (!copied) context.ThrowException(kNullPointerMessage, kNullPointerException);
}

}  // namespace

void LPointerObj::method_copy(LContext &context) { CopyBetween(context, true); }
void LPointerObj::method_copyTo(LContext &context) { CopyBetween(context, false); }

void LExceptionObj::method_init(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  if (auto *self = Receiver<LExceptionObj>(context, args, held)) self->m_message = args.NextString();
}

// Gives two answers: the file name as the result, and the line number through the memory the
// script passes in.
void LExceptionObj::method_getThrownSource(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  auto *self = Receiver<LExceptionObj>(context, args, held);
  if (self == nullptr) return;
  void *line = args.NextPointer(8);
  LString file;
  SourceLocation where;
  // An exception without a known location gives a null result, and the script's memory for the
  // line is left untouched.
  if (!self->GetSourceLocation(file, where)) {
    context.SetResultObject(nullptr);
    return;
  }
  // The script may pass null when it does not want the line. The copy by memcpy makes no demand on
  // the alignment of the script's memory and writes exactly the size of the line field.
  if (line != nullptr) std::memcpy(line, &where.line, sizeof where.line);
  // The file name is moved into the new string object, so file must not be read after this.
  ResultOwned(context, new LStringObj(context.m_pVM->m_pStringClass, std::move(file)));
}

}  // namespace Sorvath
