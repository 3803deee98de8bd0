// The member descriptions of the built-in classes and the imports that read them.
#include "sorvath/classes/builtin_class_descs.h"

#include <bit>

#include "sorvath/classes/builtin_operators.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_native_class_desc.h"
#include "sorvath/classes/l_object_classes.h"
#include "sorvath/classes/l_type_classes.h"
#include "sorvath/classes/l_value_classes.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_task_obj.h"
#include "sorvath/objects/l_map_obj.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_buf_obj.h"
#include "sorvath/objects/l_string_obj.h"

namespace Sorvath {

namespace {

// Operands and results travel as 64-bit words. Going through uintptr_t keeps the round trip with
// AsWord exact even where pointers have 32 bits: AsWord fills the upper half with zeros and the
// cast here drops them.
LObject *AsObject(uint64_t word) { return reinterpret_cast<LObject *>(static_cast<uintptr_t>(word)); }
uint64_t AsWord(LObject *object) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object)); }

// Operator records take machine words: these adapt the object operators to them.
template <bool (*Op)(LObject *, LObject *)>
uint64_t Test(uint64_t left, uint64_t right, uint64_t) {
  // The unnamed third argument is there only to fit the record's function type. As Op is a
  // template argument, each operator gets its own function with its own address, which
  // TextOperandsOnlyRead relies on.
  return Op(AsObject(left), AsObject(right)) ? 1 : 0;
}
template <LObject *(*Op)(LObject *, LObject *)>
uint64_t Make(uint64_t left, uint64_t right, uint64_t) {
  return AsWord(Op(AsObject(left), AsObject(right)));
}
// The right word is read as signed, so all bits set means -1 and not a huge number.
template <LObject *(*Op)(LObject *, int64_t)>
uint64_t MakeWithInteger(uint64_t left, uint64_t right, uint64_t) {
  return AsWord(Op(AsObject(left), static_cast<int64_t>(right)));
}
// Kept apart from MakeWithInteger because the right word holds the bits of a double. For 1.5 it is
// 0x3FF8000000000000; bit_cast gives back 1.5, while a numeric cast would give about 4.6e18.
uint64_t StringAddDouble(uint64_t left, uint64_t right, uint64_t) {
  return AsWord(LStringObj::operator_addDouble(AsObject(left), std::bit_cast<double>(right)));
}

// Ends a function list. The null name is the mark; a null function alone is not, since the
// finalize record below has one and more records follow it.
constexpr LNativeFuncDesc kEndFunc{nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr};
constexpr LNativeVarDesc kEndVar{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
// Ends an operator list. The loops in TextOperandsOnlyRead stop at its null operator text and
// would run past the array without it.
constexpr LNativeOperatorDesc kEndOp{nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr};

// Object: the class query, the text and the monitor.
const LNativeFuncDesc kObjectFunctions[] = {
    {U"finalize", nullptr, 0, U"private", U"void", U"", U"デストラクタです。", nullptr},
    {U"getClass", &LObject::method_getClass, 1, U"public const", U"Class", U"", U"オブジェクトのクラスを取得します。", nullptr},
    {U"toString", &LObject::method_toString, 1, U"public const", U"String", U"", U"オブジェクトを文字列に変換します。", nullptr},
    {U"notify", &LObject::method_notify, 0, U"public", U"void", U"", U"このオブジェクトに対して wait している１つのスレッドを起床させます。", nullptr},
    {U"notifyAll", &LObject::method_notifyAll, 0, U"public", U"void", U"", U"このオブジェクトに対して wait している全てのスレッドを起床させます。", nullptr},
    {U"wait", &LObject::method_wait0, 0, U"public", U"void", U"", U"このオブジェクトへの通知があるまでスレッドを待機状態（休止）にします。\n呼び出し時にこのオブジェクトに対して synchronized 状態でなければなりません。", nullptr},
    {U"wait", &LObject::method_wait1, 0, U"public", U"void", U"long timeout", U"<summary>このオブジェクトへの通知があるかタイムアウトするまでスレッドを待機状態（休止）にします。<br/>呼び出し時にこのオブジェクトに対して synchronized 状態でなければなりません。</summary>\n<param name=\"timeout\">ミリ秒単位でのタイムアウト時間</param>", nullptr},
    kEndFunc,
};
// These two functions are entered without the Test adapter, so they already take machine words. By
// their texts they compare identity: two objects with equal content are still different.
const LNativeOperatorDesc kObjectOperators[] = {
    {U"==", &OpObjectIdentical, 1, 1, U"boolean", U"Object", U"同一エンティティなら true を評価します。", nullptr},
    {U"!=", &OpObjectNotIdentical, 1, 1, U"boolean", U"Object", U"同一エンティティなら false を評価します。", nullptr},
    kEndOp,
};
// The slots go by position: instance functions, static functions, a third that is null in all the
// descriptions here, operators, and the class text. Instance and static lists have the same type,
// so take care not to swap them.
const LNativeClassDesc kObjectDesc{kObjectFunctions, nullptr, nullptr, kObjectOperators,
                                   U"全てのオブジェクトの基底クラスです。"};

const LNativeFuncDesc kNativeObjectFunctions[] = {
    {U"dispose", &LNativeObj::method_dispose, 0, U"public", U"void", U"", U"保持しているネイティブオブジェクトを解放します。\n別のオブジェクトが同じエンティティを参照している場合、実際にネイティブオブジェクトが解放されるとは限りません。", nullptr},
    kEndFunc,
};
// By their texts, two different script objects are equal here when they hold the same native
// object, whereas the Object operators compare the script objects themselves.
const LNativeOperatorDesc kNativeObjectOperators[] = {
    {U"==", &Test<&LNativeObj::operator_eq>, 0, 1, U"boolean", U"NativeObject", U"ネイティブオブジェクトが同一エンティティの場合 true を評価します。", nullptr},
    {U"!=", &Test<&LNativeObj::operator_ne>, 0, 1, U"boolean", U"NativeObject", U"ネイティブオブジェクトが同一エンティティの場合 false を評価します。", nullptr},
    kEndOp,
};
const LNativeClassDesc kNativeObjectDesc{kNativeObjectFunctions, nullptr, nullptr,
                                         kNativeObjectOperators,
                                         U"ネイティブオブジェクトを保持するオブジェクトです。"};

// getThrownSource gives two results: it returns the source file name and passes the line number
// back through the lineNum pointer. By its text the name is null when nothing is known, so a
// script has to check it.
const LNativeFuncDesc kExceptionFunctions[] = {
    {U"<init>", &LExceptionObj::method_init, 0, U"public", U"void", U"String msg", U"例外オブジェクトを構築します。\n<param name=\"msg\">例外エラーメッセージ</param>", nullptr},
    {U"getThrownSource", &LExceptionObj::method_getThrownSource, 0, U"public", U"String", U"long* lineNum", U"例外が送出されたソースファイル名と行番号を取得します。\n<param name=\"lineNum\">行番号を受け取る long</param>\n<return>例外が送出されたソースファイル名。<br/>情報がない場合には null</return>", nullptr},
    kEndFunc,
};
const LNativeClassDesc kExceptionDesc{kExceptionFunctions, nullptr, nullptr, nullptr,
                                      U"例外オブジェクトの基底クラスです。"};

// Task and thread: their runners come with the scheduler; the members are declared now so that
// scripts compile against them.
const LNativeFuncDesc kTaskFunctions[] = {
    {U"begin", &LTaskObj::method_begin, 0, U"public", U"boolean", U"Function<@Type()> func", U"タスクに実行する関数を設定します。\n<param name=\"func\">実行する関数。関数の返り値型はジェネリック型によります。</param>", U"Function<void()> func"},
    {U"proceed", &LTaskObj::method_proceed, 0, U"public", U"boolean", U"long msecTimeout = 0", U"タスクを実行する。\n<param name=\"msecTimeout\">ミリ秒単位でのタイムアウト時間。<br/>最悪の場合この時間内は処理を中断できないため長い時間を指定できません（システムによって大きくない値にクリップされます）。<br/>但し -1 を指定した場合にはタスクが待機状態になるまで実行を継続します。</param><return>タスクの実行が完了すると true が返されます。</return>", nullptr},
    {U"isFinished", &LTaskObj::method_isFinished, 0, U"public const", U"boolean", U"", U"タスクの実行が完了しているか判定します。", nullptr},
    {U"waitFor", &LTaskObj::method_waitFor0, 0, U"public", U"boolean", U"", U"タスクの実行が完了するまで待機します。\nこの関数は join の別名です。", nullptr},
    {U"waitFor", &LTaskObj::method_waitFor1, 0, U"public", U"boolean", U"long msecTimeout", U"タスクの実行が完了するか、タイムアウトするまで待機します。<br/>\nproceed が別のスレッドで実行されていなければ常にタイムアウトすることに注意してください。\n<param name=\"msecTimeout\">ミリ秒単位でのタイムアウト時間</param>\n<return>タスクの実行が完了すると true が返されます。</return>", nullptr},
    {U"join", &LTaskObj::method_waitFor0, 0, U"public", U"boolean", U"", U"タスクの実行が完了するまで待機します。\nproceed が別のスレッドで実行されていなければこの関数は永遠に復帰しません。", nullptr},
    {U"getReturned", &LTaskObj::method_getReturned, 0, U"public const", U"@Type", U"", U"完了したタスク関数の返り値を取得します。\n返り値の型はジェネリック型によります。", U""},
    {U"getUnhandledException", &LTaskObj::method_getUnhandledException, 0, U"public const", U"Object", U"", U"タスク関数でキャッチされない例外が発生して終了した場合、その例外オブジェクトを取得します。", nullptr},
    {U"finish", &LTaskObj::method_finish, 0, U"public", U"void", U"", U"タスクを即座に終了させます。\n実行中のタスクが保持していたオブジェクトの参照はすべて解放されます。", nullptr},
    {U"throw", &LTaskObj::method_throw, 0, U"public", U"void", U"Object obj", U"実行中のタスクに例外を送出します。", nullptr},
    kEndFunc,
};
// The static members work on the calling task, not on an instance.
const LNativeFuncDesc kTaskStatics[] = {
    {U"getCurrent", &LTaskObj::method_getCurrent, 0, U"public static", U"Task", U"", U"タスク関数内で実行中のタスクを取得します。", nullptr},
    {U"rest", &LTaskObj::method_rest, 0, U"public static", U"void", U"", U"タスク関数内で実行中の proceed 関数を脱出させます。\nThread.sleep(0) と同じ効果を得ます。", nullptr},
    kEndFunc,
};
// waitFor without arguments and join use the same native function, method_waitFor0, so a change
// there reaches both names. By the text of join it does not return unless another thread runs
// proceed; the waitFor with a timeout can give up.
const LNativeClassDesc kTaskDesc{kTaskFunctions, kTaskStatics, nullptr, nullptr,
                                 U"軽量スレッドを実行するタスクオブジェクトの基底クラスです。"};
// By the class text Thread derives from Task, so proceed, join and others are listed in
// kTaskFunctions alone. begin is replaced because it starts a thread that keeps calling proceed,
// where Task's begin only sets the function to run.
const LNativeFuncDesc kThreadFunctions[] = {
    {U"begin", &LThreadObj::method_begin, 0, U"public", U"boolean", U"Function<@Type()> func", U"スレッドを開始し関数を実行します。", U"Function<void()> func"},
    {U"getReturned", &LThreadObj::method_getReturned, 0, U"public const", U"@Type", U"", U"完了したスレッド関数の返り値を取得します。\n返り値の型はジェネリック型によります。", U""},
    kEndFunc,
};
// getCurrent has the same script name as Task's but its own native function and the return type
// Thread. sleep takes milliseconds, and the text of Task.rest gives sleep(0) as its equal.
const LNativeFuncDesc kThreadStatics[] = {
    {U"getCurrent", &LThreadObj::method_getCurrent, 0, U"public static", U"Thread", U"", U"スレッド関数内で実行中のスレッドを取得します。", nullptr},
    {U"sleep", &LThreadObj::method_sleep, 0, U"public static", U"void", U"long msecTimeout", U"スレッドの実行を一時的に休止します。\n<param name=\"msecTimeout\">ミリ秒単位での休止時間</param>", nullptr},
    kEndFunc,
};
const LNativeClassDesc kThreadDesc{
    kThreadFunctions, kThreadStatics, nullptr, nullptr,
    U"スレッドオブジェクトの基底クラスです。\nThread クラスは Task クラスから派生したクラスで、オーバーライドされた begin 関数ではスレッドを作成し、実行が完了するまで Task.proceed を繰り返し実行します。"};

// A bare list: LClassClass imports it with ImportNativeFunctions, so it brings no statics,
// operators or class text.
const LNativeFuncDesc kClassFunctions[] = {
    {U"getName", &LClassClass::method_getName, 1, U"public", U"String", U"", U"クラス名を取得します。", nullptr},
    kEndFunc,
};
// The two functions name opposite ends: copy takes the source and copyTo the destination, with
// this pointer as the other end. Sizes are in bytes, not elements. Both
// LPointerClass::ImportNativeClass and BuiltinClassFunctions use this list, so a change shows in
// both.
const LNativeFuncDesc kPointerFunctions[] = {
    {U"copy", &LPointerObj::method_copy, 0, U"public const", U"void", U"const void* pSrc, long bytes",
     U"メモリの内容を複製します。\npSrc : 複製元のポインタ\nbytes : 複製するバイト数", nullptr},
    {U"copyTo", &LPointerObj::method_copyTo, 0, U"public const", U"void", U"Pointer pDst, long bytes",
     U"メモリの内容を複製します。\npDst : 複製先のポインタ\nbytes : 複製するバイト数", nullptr},
    kEndFunc,
};
const LNativeFuncDesc kIntegerFunctions[] = {
    {U"<init>", &LIntegerObj::method_init, 1, U"public", U"void", U"long val", U"Integer オブジェクトを構築します。\n<param name=\"val\">初期値</param>", nullptr},
    kEndFunc,
};
const LNativeFuncDesc kDoubleFunctions[] = {
    {U"<init>", &LDoubleObj::method_init, 1, U"public", U"void", U"double val", U"Double オブジェクト構築します。\n<param name=\"val\">初期値</param>", nullptr},
    kEndFunc,
};

// The four constructors share one name and differ only in their parameter text, so no two may have
// the same parameter types. Order, types and defaults in a parameter text must be changed together
// with the native function beside it.
const LNativeFuncDesc kStringFunctions[] = {
    {U"<init>", &LStringObj::method_init0, 1, U"public", U"void", U"String str", U"文字列を複製します。", nullptr},
    {U"<init>", &LStringObj::method_init1, 1, U"public", U"void", U"uint8* utf8, long length = -1", U"UTF-8 から作ります。", nullptr},
    {U"<init>", &LStringObj::method_init2, 1, U"public", U"void", U"uint16* utf16, long length = -1", U"UTF-16 から作ります。", nullptr},
    {U"<init>", &LStringObj::method_init3, 1, U"public", U"void", U"uint32* utf32, long length = -1", U"UTF-32 から作ります。", nullptr},
    {U"length", &LStringObj::method_length, 1, U"public const", U"uint", U"", U"文字列長を取得します。", nullptr},
    {U"left", &LStringObj::method_left, 1, U"public const", U"String", U"long count", U"左側を取り出します。", nullptr},
    {U"right", &LStringObj::method_right, 1, U"public const", U"String", U"long count", U"右側を取り出します。", nullptr},
    {U"middle", &LStringObj::method_middle, 1, U"public const", U"String", U"long first, long count = -1", U"中間を取り出します。", nullptr},
    {U"find", &LStringObj::method_find, 1, U"public const", U"int", U"String str, int first = 0", U"文字列を検索します。", nullptr},
    {U"upper", &LStringObj::method_upper, 1, U"public const", U"String", U"", U"大文字に変換します。", nullptr},
    {U"lower", &LStringObj::method_lower, 1, U"public const", U"String", U"", U"小文字に変換します。", nullptr},
    {U"trim", &LStringObj::method_trim, 1, U"public const", U"String", U"", U"前後の空白を除きます。", nullptr},
    {U"chop", &LStringObj::method_chop, 1, U"public const", U"String", U"long count", U"末尾を除きます。", nullptr},
    {U"charAt", &LStringObj::method_charAt, 1, U"public const", U"uint", U"long index", U"文字を取得します。", nullptr},
    {U"backAt", &LStringObj::method_backAt, 1, U"public const", U"uint", U"long index", U"末尾から数えた文字を取得します。", nullptr},
    {U"replace", &LStringObj::method_replace, 1, U"public const", U"String", U"Map map", U"文字列を置き換えます。", nullptr},
    {U"utf8", &LStringObj::method_utf8, 1, U"public const", U"uint8*", U"", U"UTF-8 に変換します。", nullptr},
    {U"utf16", &LStringObj::method_utf16, 1, U"public const", U"uint16*", U"", U"UTF-16 に変換します。", nullptr},
    {U"utf32", &LStringObj::method_utf32, 1, U"public const", U"uint32*", U"", U"UTF-32 に変換します。", nullptr},
    {U"asInteger", &LStringObj::method_asInteger, 1, U"public const", U"long", U"boolean* pHasInteger = null, int radix = 10", U"整数に変換します。", nullptr},
    {U"asNumber", &LStringObj::method_asNumber, 1, U"public const", U"double", U"boolean* pHasNumber = null", U"数値に変換します。", nullptr},
    kEndFunc,
};
// exp defaults to false here but to true in setNumberOf of StringBuf, so leaving it out does not
// mean the same in both.
const LNativeFuncDesc kStringStatics[] = {
    {U"integerOf", &LStringObj::method_integerOf, 1, U"public static", U"String", U"long val, int prec = 0, int radix = 10", U"整数を文字列に変換します。", nullptr},
    {U"numberOf", &LStringObj::method_numberOf, 1, U"public static", U"String", U"double val, int prec = 0, boolean exp = false", U"数値を文字列に変換します。", nullptr},
    kEndFunc,
};
// The right operand's type picks the record as much as the sign does: + has four, for String,
// long, double and Object, each with an adapter that unpacks that kind of word.
// TextOperandsOnlyRead walks this table, so an operator added here is reported as only reading
// both operands; one that changes, keeps or returns an operand needs its own case there.
const LNativeOperatorDesc kStringOperators[] = {
    {U"==", &Test<&LStringObj::operator_eq>, 1, 1, U"boolean", U"String", nullptr, U"Object"},
    {U"!=", &Test<&LStringObj::operator_ne>, 1, 1, U"boolean", U"String", nullptr, U"Object"},
    {U"<", &Test<&LStringObj::operator_lt>, 1, 1, U"boolean", U"String", nullptr, nullptr},
    {U"<=", &Test<&LStringObj::operator_le>, 1, 1, U"boolean", U"String", nullptr, nullptr},
    {U">", &Test<&LStringObj::operator_gt>, 1, 1, U"boolean", U"String", nullptr, nullptr},
    {U">=", &Test<&LStringObj::operator_ge>, 1, 1, U"boolean", U"String", nullptr, nullptr},
    {U"+", &Make<&LStringObj::operator_add>, 1, 1, U"String", U"String", nullptr, nullptr},
    {U"+", &MakeWithInteger<&LStringObj::operator_addInteger>, 1, 1, U"String", U"long", nullptr, nullptr},
    {U"+", &StringAddDouble, 1, 1, U"String", U"double", nullptr, nullptr},
    {U"+", &Make<&LStringObj::operator_addObject>, 1, 1, U"String", U"Object", nullptr, nullptr},
    {U"*", &MakeWithInteger<&LStringObj::operator_mul>, 1, 1, U"String", U"long", nullptr, nullptr},
    {U"/", &Make<&LStringObj::operator_div>, 1, 1, U"String[]", U"String", nullptr, nullptr},
    kEndOp,
};
const LNativeClassDesc kStringDesc{kStringFunctions, kStringStatics, nullptr, kStringOperators,
                                   U"String は文字列を保持するオブジェクトのクラスです。"};

// set, setIntegerOf and setNumberOf are declared to return a StringBuf, so a script can chain
// them; setAt and resize return nothing.
const LNativeFuncDesc kStringBufFunctions[] = {
    {U"<init>", &LStringBufObj::method_init, 1, U"public", U"void", U"String str", U"文字列から作ります。", nullptr},
    {U"set", &LStringBufObj::method_set, 1, U"public", U"StringBuf", U"String str", U"文字列を設定します。", nullptr},
    {U"setIntegerOf", &LStringBufObj::method_setIntegerOf, 1, U"public", U"StringBuf", U"long val, int prec = 0, int radix = 10", U"整数の文字列を設定します。", nullptr},
    {U"setNumberOf", &LStringBufObj::method_setNumberOf, 1, U"public", U"StringBuf", U"double val, int prec = 0, boolean exp = true", U"数値の文字列を設定します。", nullptr},
    {U"setAt", &LStringBufObj::method_setAt, 1, U"public", U"void", U"long index, uint32 code", U"文字を置き換えます。", nullptr},
    {U"resize", &LStringBufObj::method_resize, 1, U"public", U"void", U"long length", U"長さを変更します。", nullptr},
    kEndFunc,
};
// TextOperandsOnlyRead reports the right operand as only read for each record in this table. An
// operator that keeps or changes its right operand therefore needs a case of its own there.
const LNativeOperatorDesc kStringBufOperators[] = {
    {U":=", &Make<&LStringBufObj::operator_assign>, 1, 0, U"StringBuf", U"String", nullptr, nullptr},
    {U"+=", &Make<&LStringBufObj::operator_append>, 1, 0, U"StringBuf", U"String", nullptr, nullptr},
    kEndOp,
};
const LNativeClassDesc kStringBufDesc{kStringBufFunctions, nullptr, nullptr, kStringBufOperators,
                                      U"StringBuf は変更可能な文字列を保持するオブジェクトのクラスです。"};

// Shared by add and push, which also share method_add: two script names for one operation.
const char32_t kArrayAddText[] = U"配列の末尾に追加します。\n<param name=\"obj\">追加するオブジェクト</param>\n"
                                U"<return>追加された要素の指標</return>";
const char32_t kArrayAppendText[] = U"配列の末尾に要素を追加します。";
// Where @Type or @ArrayType occurs in a parameter list, the last field gives the same list with
// Object or Array in its place. Keep order and defaults alike in both, as merge does with first =
// 0 and count =-1. pop and remove use @Type only as the return type and have no second list.
// findPtr returns int, not the uint of length, because -1 means not found.
const LNativeFuncDesc kArrayFunctions[] = {
    {U"length", &LArrayObj::method_length, 1, U"public const", U"uint", U"", U"配列長を取得します。", nullptr},
    {U"add", &LArrayObj::method_add, 1, U"public", U"uint", U"@Type obj", kArrayAddText, U"Object obj"},
    {U"push", &LArrayObj::method_add, 1, U"public", U"uint", U"@Type obj", kArrayAddText, U"Object obj"},
    {U"pop", &LArrayObj::method_pop, 1, U"public", U"@Type", U"", U"配列の末尾から要素を取得し、配列から削除します。", nullptr},
    {U"insert", &LArrayObj::method_insert, 1, U"public", U"void", U"long index, @Type obj",
     U"要素を挿入します。\n<param name=\"index\">挿入する指標</param><param name=\"obj\">挿入する要素</param>",
     U"long index, Object obj"},
    {U"merge", &LArrayObj::method_merge, 1, U"public", U"void", U"long index, const @ArrayType src, long first = 0, long count =-1",
     U"配列を結合します。\n<param name=\"index\">結合する配列を挿入する先頭の指標</param>\n"
     U"<param name=\"src\">結合する複製元配列</param>\n<param name=\"first\">複製元の src の先頭要素指標</param>\n"
     U"<param name=\"count\">複製する要素数。マイナスの場合には first 以降のすべての要素が対象になります。</param>",
     U"long index, const Array src, long first = 0, long count =-1"},
    {U"remove", &LArrayObj::method_remove, 1, U"public", U"@Type", U"long index",
     U"要素を削除します。\n<param name=\"index\">削除する要素の指標</param>\n<return>削除された要素</return>", nullptr},
    {U"findPtr", &LArrayObj::method_findPtr, 1, U"public", U"int", U"@Type obj",
     U"配列に含まれるエンティティの指標を検索します。\n<param name=\"obj\">検索するエンティティ</param>\n"
     U"<return>要素の指標。見つからなかった場合には -1</return>",
     U"Object obj"},
    {U"clear", &LArrayObj::method_clear, 1, U"public", U"void", U"", U"配列に含まれるすべての要素を削除します。", nullptr},
    kEndFunc,
};
// += and << are one function, so a change to operator_append reaches both signs. By the texts, +
// returns a new array instead, and := copies the elements themselves where it can rather than
// sharing references.
const LNativeOperatorDesc kArrayOperators[] = {
    {U":=", &Make<&LArrayObj::operator_assign>, 1, 0, U"@ArrayType", U"@ArrayType",
     U"配列の内容を複製します。\n各要素も可能な限り参照の複製ではなく実体を複製します。", U"Array"},
    {U"+=", &Make<&LArrayObj::operator_append>, 1, 0, U"@ArrayType", U"@Type", kArrayAppendText, U"Object"},
    {U"<<", &Make<&LArrayObj::operator_append>, 1, 0, U"@ArrayType", U"@Type", kArrayAppendText, U"Object"},
    {U"+", &Make<&LArrayObj::operator_add>, 1, 1, U"@ArrayType", U"@Type", U"配列の末尾に要素を追加した新しい配列を返します。", U"Object"},
    kEndOp,
};
const LNativeClassDesc kArrayDesc{kArrayFunctions, nullptr, nullptr, kArrayOperators, U"配列オブジェクトの基底クラスです。"};

// By the texts, the integer index follows the order of adding: after adding b and then a to an
// empty map, find gives 0 for b and 1 for a. It gives -1 for a missing key, so check the result
// before passing it to keyAt or removeAt.
const LNativeFuncDesc kMapFunctions[] = {
    {U"size", &LMapObj::method_size, 1, U"public const", U"uint", U"", U"辞書配列の要素数を取得します。（計算量 O(1)）", nullptr},
    {U"has", &LMapObj::method_has, 1, U"public const", U"boolean", U"String key",
     U"要素が存在するか判定します。（計算量 O(logN)）\n<param name=\"key\">存在を判定する要素名</param>", nullptr},
    {U"find", &LMapObj::method_find, 1, U"public const", U"int", U"String key",
     U"要素の整数指標を取得します。（計算量 O(logN)）\n<param name=\"key\">指標を取得する要素名</param>\n"
     U"<return>要素の整数指標。要素が存在しない場合 -1</return>",
     nullptr},
    {U"keyAt", &LMapObj::method_keyAt, 1, U"public const", U"String", U"long index",
     U"整数指標に対応する要素名を取得します。（計算量 O(1)）", nullptr},
    {U"removeAt", &LMapObj::method_removeAt, 1, U"public", U"@Type", U"long index",
     U"整数指標に対応する要素を削除します。（計算量 O(N)）\n<param name=\"index\">削除する整数指標</param>\n"
     U"<return>削除された要素</return>",
     nullptr},
    {U"removeAs", &LMapObj::method_removeAs, 1, U"public", U"@Type", U"String key",
     U"要素名に対応する要素を削除します。（計算量 O(N+logN)）\n<param name=\"key\">削除する要素名</param>\n"
     U"<return>削除された要素</return>",
     nullptr},
    kEndFunc,
};
const LNativeOperatorDesc kMapOperators[] = {
    {U":=", &Make<&LMapObj::operator_assign>, 1, 0, U"@MapType", U"@MapType",
     U"辞書配列の内容を複製します。\n各要素も可能な限り参照の複製ではなく実体を複製します。", U"Map"},
    kEndOp,
};
const LNativeClassDesc kMapDesc{kMapFunctions, nullptr, nullptr, kMapOperators,
                                U"辞書配列オブジェクトの基底クラスです。\n辞書配列は配列の指標に整数、又は文字列を使用できます。\n"
                                U"整数指標は要素が追加された順序が保たれます。"};

}  // namespace

// Gives the full description for the families that have one here. It is a constant that lives as
// long as the program, so the caller must not free it. Null is a normal answer: integers, doubles
// and pointers have only a plain list, in BuiltinClassFunctions.
const LNativeClassDesc *BuiltinClassDesc(int family) {
  switch (family) {
    case LType::typeString: return &kStringDesc;
    case LType::typeStringBuf: return &kStringBufDesc;
    case LType::typeArray: return &kArrayDesc;
    case LType::typeMap: return &kMapDesc;
    default: return nullptr;
  }
}

// Tells by function address which operands an operator only reads. Comparing two Strings with <
// gives both; joining two Strings gives only the right one, since the result can be the left
// object itself; += on a StringBuf gives the right one; += on an array is in neither table and
// gives 0.
int TextOperandsOnlyRead(LBinaryOperatorFunction fn) {
  if (fn == nullptr) return 0;
  for (const LNativeOperatorDesc *op = kStringOperators; op->pwszOperator != nullptr; ++op) {
    // A join with nothing hands its left operand back.
    if (op->pfnNative == fn) return fn == &Make<&LStringObj::operator_add> ? kRightOperandOnlyRead : kBothOperandsOnlyRead;
  }
  for (const LNativeOperatorDesc *op = kStringBufOperators; op->pwszOperator != nullptr; ++op) {
    if (op->pfnNative == fn) return kRightOperandOnlyRead;
  }
  // For an unknown function nothing is promised about either operand.
  return 0;
}

// Gives the join with a String first and the join with an integer second, by the same addresses
// the kStringOperators records hold, so a record's function can be compared with them. If one of
// those records gets another adapter, change it here too. The joins with a double and with an
// Object are not included.
TextJoinOperators TextJoins() {
  return {&Make<&LStringObj::operator_add>, &MakeWithInteger<&LStringObj::operator_addInteger>};
}

// The counterpart of BuiltinClassDesc for families with functions only. No family is answered by
// both: typeString gives null here and typePointer gives null there, so a caller that wants the
// functions of any family has to ask both.
const LNativeFuncDesc *BuiltinClassFunctions(int family) {
  switch (family) {
    case LType::typeInteger: return kIntegerFunctions;
    case LType::typeDoubleObj: return kDoubleFunctions;
    case LType::typePointer: return kPointerFunctions;
    default: return nullptr;
  }
}

// Passes the description by address; it is a constant that lasts for the whole program, so
// pointers into it stay valid.
void LGenericObjClass::ImportNativeClass() { ImportNativeClassDesc(this, &kObjectDesc); }
void LNativeObjClass::ImportNativeClass() { ImportNativeClassDesc(this, &kNativeObjectDesc); }
void LExceptionClass::ImportNativeClass() { ImportNativeClassDesc(this, &kExceptionDesc); }
void LClassClass::ImportNativeClass() { ImportNativeFunctions(this, kClassFunctions); }
void LPointerClass::ImportNativeClass() { ImportNativeFunctions(this, kPointerFunctions); }

// Unlike the classes above, Task and Thread only hand out their descriptions and import nothing
// here.
const LNativeClassDesc *LTaskClass::Description() { return &kTaskDesc; }
const LNativeClassDesc *LThreadClass::Description() { return &kThreadDesc; }

}  // namespace Sorvath
