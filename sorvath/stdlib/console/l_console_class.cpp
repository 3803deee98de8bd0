/*
 * Backs the script's console functions, moving text and bytes between a script and the console
 * device. Output goes straight through: print sends UTF-8, putchar a single raw byte. Input asks
 * ConsoleWaiting before it calls ConsoleRead; method_input does so in a callback that is run until
 * a line is complete. Raw terminal mode follows the life of the class object, taken in the
 * constructor and given back in the destructor.
 */
#include "sorvath/stdlib/console/l_console_class.h"

#include <memory>
#include <string>

#include "sorvath/classes/l_native_class_desc.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/stdlib/console/console_device.h"
#include "sorvath/vm/l_argument_reader.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

// The row of nulls ends the table, so new functions go above it.
const LNativeFuncDesc kConsoleStatics[] = {
    {U"print", &LConsoleClass::method_print, 0, U"public static", U"void", U"String msg", U"コンソールに文字列を出力します。", nullptr},
    {U"putchar", &LConsoleClass::method_putchar, 0, U"public static", U"void", U"int c", U"コンソールに１文字出力します。\n文字コードは環境に依存します。", nullptr},
    {U"kbhit", &LConsoleClass::method_kbhit, 0, U"public static", U"boolean", U"", U"キー入力があるか判定します。", nullptr},
    {U"getch", &LConsoleClass::method_getch, 0, U"public static", U"int", U"", U"入力されたキーのコードを取得します。\n入力がない場合は直ちに 0 を返します。", nullptr},
    {U"input", &LConsoleClass::method_input, 0, U"public static", U"String", U"", U"コンソールから１行入力します。\n行が入力されるまで戻りません。", nullptr},
    {nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
};

const LNativeClassDesc kConsoleDesc{
    nullptr, kConsoleStatics, nullptr, nullptr,
    U"旧来形式のコンソール入出力関数を提供します。\nコンソールは仮想端末シーケンスが有効な状態に設定されます。"};

void SetResultText(LContext &context, const std::string &bytes) {
  LString text;
  text.FromUtf8(bytes);
  LObjPtr made = LObjPtr::Adopt(new LStringObj(context.m_pVM->m_pStringClass, std::move(text)));
  context.SetResultObject(made.Get());
}

}  // namespace

LConsoleClass::LConsoleClass(LVirtualMachine *vm, const LObjPtr &parent, LClass *cls, const char32_t *name)
    : LClass(vm, parent, cls, name) {
  AcquireRawConsole();
}

LConsoleClass::~LConsoleClass() { ReleaseRawConsole(); }

void LConsoleClass::ImportNativeClass() { ImportNativeClassDesc(this, &kConsoleDesc); }

void LConsoleClass::method_print(LContext &context) {
  LArgumentReader args(context);
  std::string bytes;
  args.NextString().ToUtf8(bytes);
  if (!bytes.empty()) ConsoleWrite(bytes);
}

void LConsoleClass::method_putchar(LContext &context) {
  LArgumentReader args(context);
  // Keeps the low 8 bits: 0x3042 goes out as 0x42, 'B'. A character of several UTF-8 bytes needs
  // one call per byte.
  ConsoleWrite(std::string(1, static_cast<char>(static_cast<uint8_t>(args.NextInteger()))));
}

void LConsoleClass::method_kbhit(LContext &context) { context.SetResultBoolean(ConsoleWaiting()); }

void LConsoleClass::method_getch(LContext &context) {
  // 0 stands for nothing waiting; at the end of the input the result is the -1 of ConsoleRead.
  context.SetResultInteger(ConsoleWaiting() ? ConsoleRead() : 0);
}

void LConsoleClass::method_input(LContext &context) {
  // Shared with the callback, as the line grows over many of its calls. The bytes are decoded
  // once, when the line is complete, so a UTF-8 character that arrives in pieces stays whole.
  auto line = std::make_shared<std::string>();
  LContext *waiting = &context;
  context.BeginWaiting([waiting, line](int64_t) {
    if (!ConsoleWaiting()) return false;
    const int byte = ConsoleRead();
    // At the end of the input no line feed will come: the line is what was read.
    if (byte < 0) {
      SetResultText(*waiting, *line);
      return true;
    }
    if (byte == 0) return false;
    line->push_back(static_cast<char>(byte));
    // The terminator is already in the line, so "ab" and a line feed return three characters.
    if (byte != '\r' && byte != '\n') return false;
    SetResultText(*waiting, *line);
    return true;
  });
}

}  // namespace Sorvath
