// What the console shows when a native error leaves an instruction outside any try block:
// the place, the code of the faulting line and every register of the frame.
#include <fmt/format.h>

#include <string>

#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs2/vm/rxs_code_format.h"
#include "rxs2/vm/rxs_disassembler.h"

namespace RXS {

void tRXSInterCodeContext::ReportFault(int32_t codePosition, tRXSVariant *base) {
  tRXS *engine = OwnerBlock ? OwnerBlock->Owner() : nullptr;
  iRXSConsole *console = engine ? engine->GetConsole() : nullptr;
  if (!console) return;
  const std::string where = Utf16ToUtf8(GetPositionDescription(codePosition).c_str());
  const tRXSString header(fmt::format("==== An exception occurred at {}, VM ip = {} ====", where, codePosition));
  console->PrintDiagnostic(header.c_str());
  const size_t width = header.Length();
  console->PrintDiagnostic(u"-- Disassembled VM code --");
  Disassemble(*this, FindLineStartCodePosition(codePosition), codePosition + 1,
              [console](const std::u16string &line) { console->PrintDiagnostic(line.c_str()); });
  console->PrintDiagnostic(u"-- Register dump --");
  std::u16string line;
  bool haveLine = false;
  for (int32_t reg = -(ReservedRegisterCount + VariableCount); reg <= MaxTempRegister; ++reg) {
    const std::string number = std::to_string(reg);
    std::u16string item = u"%" + std::u16string(number.begin(), number.end()) + u"=";
    if (!ReadsThisRegisters && (reg == kThisRegister || reg == kThisProxyRegister) &&
        base[reg].Type() != tRXSVariant::kObject) {
      // A plain call leaves them as it found them (a number or void: the full entry always
      // puts objects there), as this code never reads them: show what the full entry puts
      // there.
      tRXSVariant shown;
      shown.SetObject(engine->GetGlobal(), reg == kThisRegister ? engine->GetGlobal() : nullptr);
      item += shown.AsReadableText(512).ToU16();
    } else {
      item += base[reg].AsReadableText(512).ToU16();
    }
    if (width < line.size() + item.size() + 2) {
      console->PrintDiagnostic(line.c_str());
      line = item;
      haveLine = true;
    } else {
      if (haveLine) line += u"  ";
      line += item;
      haveLine = true;
    }
  }
  if (haveLine) console->PrintDiagnostic(line.c_str());
  engine->WriteConsoleRepeated(u"-", int32_t(width));
}

}  // namespace RXS
