/*
 * Binds output streams to the script: writeString, getFile and the << operators. Methods take
 * their operands from the context through This, operators get them as raw 64-bit words and go
 * through Shift; both rely on StreamOf to find the native stream inside the script object and
 * raise the null-pointer exception if there is none.
 */
#include "sorvath/stdlib/stream/l_output_stream_class.h"

#include <cstring>
#include <memory>

#include "sorvath/classes/l_native_class_desc.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/stdlib/stream/l_output_stream.h"
#include "sorvath/vm/l_argument_reader.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

constexpr const char32_t *kNullMessage = U"null ポインタを参照しています";
constexpr const char32_t *kNullException = U"NullPointerException";

const LNativeFuncDesc kStreamFunctions[] = {
    {U"writeString", &LOutputStreamClass::method_writeString, 0, U"public", U"void", U"String str", U"文字列を出力します。", nullptr},
    {U"getFile", &LOutputStreamClass::method_getFile, 0, U"public const", U"File", U"", U"出力先のファイルを取得します。", nullptr},
    {nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// String and Object share one function, since both arrive as object pointers and are turned into
// text by ToString. The long and double rows need their own, because the word then holds the value
// itself.
const LNativeOperatorDesc kStreamOperators[] = {
    {U"<<", &LOutputStreamClass::operator_shift_left0, 0, 0, U"OutputStream", U"String str", U"文字列を出力します。", nullptr},
    {U"<<", &LOutputStreamClass::operator_shift_left0, 0, 0, U"OutputStream", U"Object obj", U"オブジェクトを文字列に変換して出力します。", nullptr},
    {U"<<", &LOutputStreamClass::operator_shift_left1, 0, 0, U"OutputStream", U"long num", U"整数を文字列に変換して出力します。", nullptr},
    {U"<<", &LOutputStreamClass::operator_shift_left2, 0, 0, U"OutputStream", U"double num", U"数値を文字列に変換して出力します。", nullptr},
    {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr},
};

const LNativeClassDesc kStreamDesc{kStreamFunctions, nullptr, nullptr, kStreamOperators,
                                   U"文字列を符号化してファイルへ出力するストリームです。"};

// The returned pointer is only borrowed; held shares ownership and must outlive its use. The
// result is null for a null object, one that is not an LNativeObj, or one holding some other
// native type.
LOutputStream *StreamOf(LObject *object, std::shared_ptr<Object> &held) {
  auto *native = dynamic_cast<LNativeObj *>(object);
  if (native == nullptr) return nullptr;
  held = native->GetNativeObject();
  return dynamic_cast<LOutputStream *>(held.get());
}

// This consumes the first argument, so it must run before any other read from args. After a null
// return the exception is already raised and the caller just has to leave.
LOutputStream *This(LContext &context, LArgumentReader &args, std::shared_ptr<Object> &held) {
  LObjPtr self = args.NextObject();
  LOutputStream *stream = StreamOf(self.Get(), held);
  if (stream == nullptr) context.ThrowException(kNullMessage, kNullException);
  return stream;
}

// The left operand yields itself with a reference for the expression.
template <typename Write>
uint64_t Shift(uint64_t left, Write write) {
  auto *object = reinterpret_cast<LObject *>(static_cast<uintptr_t>(left));
  std::shared_ptr<Object> held;
  LOutputStream *stream = StreamOf(object, held);
  if (stream == nullptr) {
    LContext::ThrowExceptionInCurrent(kNullMessage, kNullException);
    return 0;
  }
  write(*stream);
  // The reference is added only after a successful write; the failure path returns 0 and owes
  // none. Returning the left word lets a << b << c write b, then c, to the same stream.
  object->AddRef();
  return left;
}

}  // namespace

void LOutputStreamClass::ImportNativeClass() { ImportNativeClassDesc(this, &kStreamDesc); }

void LOutputStreamClass::method_writeString(LContext &context) {
  LArgumentReader args(context);
  std::shared_ptr<Object> held;
  LOutputStream *stream = This(context, args, held);
  if (stream != nullptr) stream->WriteString(args.NextString());
}

void LOutputStreamClass::method_getFile(LContext &context) {
  LArgumentReader args(context);
  std::shared_ptr<Object> held;
  LOutputStream *stream = This(context, args, held);
  if (stream == nullptr) return;
  LClass *fileClass = context.m_pVM->GetClassPathAs(U"File");
  if (fileClass == nullptr) return;
  // Each call wraps the file in a new script object, so two calls give distinct File objects
  // sharing one LPureFile with the stream.
  LObjPtr made = LObjPtr::Adopt(new LNativeObj(fileClass));
  static_cast<LNativeObj *>(made.Get())->SetNativeObject(stream->GetFile());
  context.SetResultObject(made.Get());
}

uint64_t LOutputStreamClass::operator_shift_left0(uint64_t left, uint64_t right, uint64_t) {
  return Shift(left, [right](LOutputStream &stream) {
    auto *object = reinterpret_cast<LObject *>(static_cast<uintptr_t>(right));
    LString text;
    // A null operand, or one whose ToString fails, writes nothing, yet the stream is still
    // returned and the chain goes on.
    if (object != nullptr && object->ToString(text)) stream.WriteString(text);
  });
}

uint64_t LOutputStreamClass::operator_shift_left1(uint64_t left, uint64_t right, uint64_t) {
  return Shift(left, [right](LOutputStream &stream) { stream.WriteInteger(static_cast<int64_t>(right)); });
}

uint64_t LOutputStreamClass::operator_shift_left2(uint64_t left, uint64_t right, uint64_t) {
  double value;
  // The word holds the double's bit pattern, so it is copied, not cast: 0x3FF8000000000000 is 1.5,
  // while a cast would yield a huge integer value.
  std::memcpy(&value, &right, sizeof value);
  return Shift(left, [value](LOutputStream &stream) { stream.WriteNumber(value); });
}

}  // namespace Sorvath
