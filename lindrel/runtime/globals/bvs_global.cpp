/*
 * Pairs the element list inherited from BVSArray with a table of names, so that index i means the
 * same element in both. AddElement and DeleteContents change the two together, and Deserialize
 * reads the names ahead of the array, in the order Serialize writes them. A script's call takes
 * two steps: ResolveMemberFunction turns a name into a number, then InvokeMemberFunction runs that
 * number and pushes the result on the context. Methods that return const char * give an error
 * message, or null for success.
 */
#include "lindrel/runtime/globals/bvs_global.h"

#include <new>

#include "base/e_stream_buffer.h"
#include "base/e_string.h"
#include "base/e_wide_string.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSGlobal, "BVSGlobal", BVSArray)

const char BVSGlobal::kNoAssignment[] = "定義されていない代入操作です。";
const char BVSGlobal::kNoUnary[] = "定義されていない単項演算子です。";
const char BVSGlobal::kNoArithmetic[] = "定義されていない演算操作です。";
const char BVSGlobal::kNoComparison[] = "定義されていない比較操作です。";
const char BVSGlobal::kOutOfRange[] = "指標が範囲外です。";
const char BVSGlobal::kUndefinedCall[] = "定義されていない関数の呼び出しです。";

namespace {

// ResolveMemberFunction hands out these numbers and InvokeMemberFunction switches on them, so a
// new member needs a branch in both.
enum Member : int32_t { kGetLength = 0, kGetTagName = 1, kIsEmpty = 2 };

bool Same(const wchar_t *a, const wchar_t *b) { return EWideString::Compare(a, b) == 0; }

}  // namespace

BVSGlobal::BVSGlobal() = default;

BVSGlobal::~BVSGlobal() {
  delete companion_;
  companion_ = nullptr;
  names_.RemoveAll();
}

bool BVSGlobal::AddElement(const wchar_t *name, BVSObject *object) {
  ObjectList &elements = Elements();
  // Room is reserved before the name is added, so nothing after AddTag can fail and leave a name
  // without its element. On false the object still belongs to the caller.
  if (!elements.Reserve(uint64_t{elements.count} + 1)) return false;
  if (names_.AddTag(name) < 0) return false;
  elements.items[elements.count++] = object;
  return true;
}

void BVSGlobal::DeleteContents() {
  ObjectList &elements = Elements();
  while (elements.count > 0) {
    // The slot leaves the list before its object is deleted, so code run by that delete no longer
    // finds the object here.
    BVSObject *last = elements.items[--elements.count];
    elements.items[elements.count] = nullptr;
    delete last;
  }
  names_.RemoveAll();
}

const wchar_t *BVSGlobal::GetElementName(uint32_t index) const { return names_.GetAt(index); }

void BVSGlobal::SetCompanion(BVSObject *companion) {
  // Setting the present companion again must not delete it, or the pointer kept would dangle. Null
  // just deletes the present one.
  if (companion == companion_) return;
  delete companion_;
  companion_ = companion;
}

const wchar_t *BVSGlobal::GetTypeName() const { return L"Global"; }

BVSObject *BVSGlobal::Duplicate() {
  auto *copy = new (std::nothrow) BVSGlobal();
  if (copy == nullptr) return nullptr;
  // The copy's elements are references to this Global's elements (which stay owned here);
  // the names are the copy's own.
  ObjectList &elements = Elements();
  for (uint32_t i = 0; i < elements.count; ++i) {
    BVSObject *element = elements.items[i];
    // A null element stays null in the copy, so later indexes do not shift: in {a, null, b}, b is
    // still at 2.
    BVSObject *reference = element != nullptr ? new (std::nothrow) BVSReference(element) : nullptr;
    // A null reference is a failure only when there was an element to refer to. It is deleted
    // apart from the copy because a failed AddElement has not taken it.
    if ((element != nullptr && reference == nullptr) || !copy->AddElement(names_.GetAt(i), reference)) {
      delete reference;
      delete copy;
      return nullptr;
    }
  }
  return copy;
}

// These four refuse without looking at their operands, and Compare leaves its truth result
// unwritten.
const char *BVSGlobal::Assign(BVSContextServices *, BVSObject *) { return kNoAssignment; }
const char *BVSGlobal::UnaryOperation(BVSContextServices *, uint32_t) { return kNoUnary; }
const char *BVSGlobal::BinaryOperation(BVSContextServices *, uint32_t, BVSObject *) { return kNoArithmetic; }
const char *BVSGlobal::Compare(BVSContextServices *, int32_t *, uint32_t, BVSObject *) { return kNoComparison; }

const char *BVSGlobal::ResolveElementIndex(int32_t *elementIndex, int32_t subscript) {
  *elementIndex = subscript;
  return nullptr;
}

const char *BVSGlobal::ResolveElementName(int32_t *elementIndex, const wchar_t *name) {
  // An empty or missing name never names an element (unnamed elements are null entries).
  const int index = name != nullptr && name[0] != 0 ? names_.FindTag(name) : -1;
  // elementIndex keeps its old value on this path, so a caller must test the message first.
  if (index < 0) return kOutOfRange;
  *elementIndex = index;
  return nullptr;
}

const char *BVSGlobal::ResolveMemberFunction(BVSContextServices *, int32_t *functionIndex,
                                             const wchar_t *name) {
  if (name == nullptr) return kUndefinedCall;
  if (Same(name, L"GetLength")) {
    *functionIndex = kGetLength;
  } else if (Same(name, L"GetTagName")) {
    *functionIndex = kGetTagName;
  } else if (Same(name, L"IsEmpty")) {
    *functionIndex = kIsEmpty;
  } else {
    // Other names are refused here, without asking BVSArray.
    return kUndefinedCall;
  }
  return nullptr;
}

const char *BVSGlobal::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                            ObjectList &arguments) {
  switch (functionIndex) {
    case kGetLength:
      // The count includes items[0], which is not read here; the script's own arguments start at
      // items[1]. GetLength takes none and needs 1, the other two need 2.
      if (arguments.count != 1) return BVSMessage::kArgumentCount;
      context->PushObject(BVSInteger::Create(context, GetCount(), BVSInteger::kFull));
      return nullptr;
    case kGetTagName: {
      if (arguments.count != 2) return BVSMessage::kArgumentCount;
      int32_t index = 0;
      // A negative index is stopped before the cast to unsigned, where -1 would become 4294967295.
      if (const char *m = ReadIntegerArgument(arguments.items[1], &index)) return m;
      // Past the table, or unnamed: an empty String.
      const wchar_t *name = index >= 0 ? names_.GetAt(static_cast<uint32_t>(index)) : nullptr;
      context->PushObject(new BVSString(name != nullptr ? name : L""));
      return nullptr;
    }
    case kIsEmpty: {
      if (arguments.count != 2) return BVSMessage::kArgumentCount;
      EWideString name;
      if (const char *m = context->GetStringArgument(name, arguments, 1, nullptr)) return m;
      int32_t found = -1;
      // Only the message is used, not the index found. An absent or empty name gives -1, a present
      // one 0.
      const char *missing = ResolveElementName(&found, name.GetText());
      context->PushObject(BVSInteger::Create(context, missing != nullptr ? -1 : 0, BVSInteger::kFull));
      return nullptr;
    }
    default: return kUndefinedCall;
  }
}

const char *BVSGlobal::Serialize(BSLFileObject *file, BVSContextServices *context) {
  if (names_.WriteTags(file) != 0) return kLoadFailed;
  return BVSArray::Serialize(file, context);
}

const char *BVSGlobal::Deserialize(BSLFileObject *file, BVSContextServices *context) {
  // The old names go first, so they are lost even when the read fails.
  names_.RemoveAll();
  if (names_.ReadTags(file, context) != 0) return kLoadFailed;
  return BVSArray::Deserialize(file, context);
}

const char *BVSGlobal::DumpObject(EStreamBuffer *out, uint32_t level, BVSContextServices *context) {
  ObjectList &elements = Elements();
  EString header = EString::ConcatSuffix(
      EString::ConcatPrefix("要素数 = ", EString(static_cast<int>(elements.count), 0)), "\r\n");
  out->Write(header.GetText(), header.GetLength());
  const EString indent = EString::Repeat(EString("\t"), static_cast<int>(level));
  // Count and slots are read again on every step: a dump may change the Global.
  for (uint32_t i = 0; i < elements.count; ++i) {
    EString piece = EString::Concatenate(indent, EString("\t["));
    piece = EString::Concatenate(piece, EString(static_cast<int>(i), 0));
    piece = EString::ConcatSuffix(piece, "]");
    // At level 0, element 2 named x begins with a tab and [2] "x" = ; an unnamed one has no quoted
    // part.
    if (const wchar_t *name = names_.GetAt(i)) {
      piece = EString::ConcatSuffix(piece, " \"");
      piece = EString::ConcatSuffix(EString::Concatenate(piece, EString(name)), "\"");
    }
    piece = EString::ConcatSuffix(piece, " = ");
    BVSObject *element = elements.items[i];
    if (element != nullptr) {
      piece = EString::Concatenate(piece, EString(element->GetTypeName()));
      piece = EString::ConcatSuffix(piece, " : ");
      // Written before the element dumps itself, since that output goes straight to the same
      // buffer. A nested Global puts its count after the colon and its elements one tab deeper.
      out->Write(piece.GetText(), piece.GetLength());
      element->DumpObject(out, level + 1, context);
    } else {
      piece = EString::ConcatSuffix(piece, "<nothing>");
      out->Write(piece.GetText(), piece.GetLength());
    }
    out->Write("\r\n", 2);
  }
  return nullptr;
}
