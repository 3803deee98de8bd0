/*
 * Gives scripts formatted output, line input and a choice of text encoding on the process's
 * standard streams. DeclareMembers ties the script names to the native functions, which keep no
 * state of their own: they work on the two shared files, so an encoding set through one Console
 * holds for all of them.
 */
#include "calmeth/corelib/system/cm_console_class.h"

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_prototype.h"
#include "system/file/standard_streams.h"
#include "system/string/s_parser_error_interface.h"
#include "system/string/text_encoding.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMConsoleClass, "Calmeth::CMConsoleClass", CMClass)

namespace {


// The console files are the process's: every Console object, of every machine, uses them.
SSystem::SSyncBufferedFile &Output() { return SSystem::StandardOutput; }
SSystem::SSyncBufferedFile &Input() { return SSystem::StandardInput; }

CMObject *Flush(CMContext *, void *, CMObject *, CMObject **, uint32_t) {
  Output().Flush();
  return nullptr;
}

CMObject *Printf(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  // Also keeps count - 1 below from wrapping to a huge argument count.
  if (count == 0) return nullptr;
  SSystem::SString format;
  CMNativeArguments(arguments, count).GetText(0, format);
  SSystem::SString text;
  ctx->FormatText(text, format.GetWideCharArray(), arguments + 1, count - 1);
  Output().WriteText(text.GetWideCharArray(), text.GetLength());
  // Flushed at once, so a prompt is visible before a following readLine waits for input.
  Output().Flush();
  // Returning this lets calls be chained; the added reference belongs to the caller.
  CMObject::AddRef(self);
  return self;
}

CMObject *ReadLine(CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) {
  SSystem::SString line;
  Input().ReadLine(line);
  return ctx->NewString(line.GetWideCharArray());
}

const wchar_t *EncodingName(int32_t code) {
  static constexpr const wchar_t *kNames[] = {L"shift_jis", L"utf-8", L"iso-2022-jp", L"euc-jp", L"utf-16"};
  // The position in the table is the encoding's code, so the order of the names is fixed: code 1
  // is utf-8.
  return code >= 0 && code < 5 ? kNames[code] : L"";
}

CMObject *GetCharEncoding(CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) {
  return ctx->NewString(EncodingName(Input().GetTextEncoding()));
}

CMObject *SetCharEncoding(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  SSystem::SString name;
  if (!CMNativeArguments(arguments, count).GetText(0, name)) return ctx->NewBoolean(false);
  const int32_t code = SSystem::GetEncodingFromName(name.GetWideCharArray());
  // An unknown name is refused before either file is touched. Both are then set together, which is
  // why getCharEncoding need only ask the input.
  if (code < 0) return ctx->NewBoolean(false);
  Input().SetTextEncoding(code);
  Output().SetTextEncoding(code);
  return ctx->NewBoolean(true);
}

}  // namespace

void CMConsoleClass::DeclareMembers(CMContext *ctx) {
  SSystem::SParserErrorInterface quiet;
  // The short form: a void method from its prototype text alone.
  auto *flush = new CMFunctionPrototype;
  // Zero means the text was parsed. Only then is the prototype filled in and handed to the class;
  // otherwise it is deleted here.
  if (flush->ParseText(ctx, L"", &quiet) == 0) {
    flush->ownerClass = this;
    flush->callback = &Flush;
    AddMethodPrototype(ctx, L"flush", flush, true);
  } else {
    delete flush;
  }
  CMNativeDeclarer declare(ctx, this);
  declare.Method(L"printf", L"Console", L"String fmt, ...", &Printf);
  declare.Method(L"readLine", L"String", L"", &ReadLine);
  declare.Method(L"getCharEncoding", L"String", L"", &GetCharEncoding);
  declare.Method(L"setCharEncoding", L"boolean", L"String sCharset", &SetCharEncoding);
}

}  // namespace Calmeth
