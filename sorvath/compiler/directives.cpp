// The directives "@import", "@include", "@error" and "@todo": each takes the rest of its line.
#include <functional>
#include <mutex>

#include "sorvath/classes/l_package.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/text/l_directory.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/vm/l_module_producer.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

constexpr uint32_t kAuthorMessage = 12;
constexpr uint32_t kDirectiveSyntax = 31;
constexpr uint32_t kQuoteUnclosed = 65;
constexpr uint32_t kExtraText = 130;
constexpr uint32_t kModuleNotFound = 131;

bool IsBlank(char32_t c) { return c < 33 || c == 0xFEFF || c == 0xA0; }

void SkipBlanks(LStringParser &line) {
  while (line.m_index < line.m_end && IsBlank(line.CurrentChar())) line.SkipIndex(1);
}

// The name at the start of a directive's line: quoted, or up to the first blank.
LString ReadOperandName(LCompiler &compiler, LStringParser &line) {
  SkipBlanks(line);
  LString name;
  if (line.CurrentChar() == U'"') {
    line.SkipIndex(1);
    if (line.NextStringTermByChars(name, U"\"") != U'"') compiler.OnError(kQuoteUnclosed, nullptr, nullptr);
  } else {
    line.NextStringTermBySpace(name);
  }
  return name;
}

// A directive's line, read whole; until the directive is done the source stays on that line,
// so that what it reports carries the directive's own line, not the next one's.
class DirectiveLine {
 public:
  explicit DirectiveLine(LStringParser &source) : m_source(source), m_start(source.m_index) {
    source.NextLine(m_text);
    m_after = source.m_index;
    source.m_index = m_start;
  }
  ~DirectiveLine() { m_source.m_index = m_after; }
  DirectiveLine(const DirectiveLine &) = delete;
  DirectiveLine &operator=(const DirectiveLine &) = delete;
  const LString &Text() const { return m_text; }

 private:
  LStringParser &m_source;
  uint64_t m_start;
  uint64_t m_after = 0;
  LString m_text;
};

}  // namespace

void LCompiler::ParseImportDirective(LStringParser &source, int, const std::vector<LNamespace *> &) {
  const DirectiveLine directive(source);
  LStringParser line(directive.Text());
  const LString name = ReadOperandName(*this, line);
  if (name.GetLength() == 0) {
    OnError(kDirectiveSyntax, U"@import", nullptr);
    return;
  }
  if (m_pVM == nullptr) return;
  // Names reach only the machine's module producer, never the system's loader.
  if (m_pVM->m_modules.FindModule(name.c_str())) return;
  std::shared_ptr<LModule> module;
  try {
    module = m_pVM->m_modules.ProduceModule(name.c_str());
  } catch (const std::bad_function_call &) {
    // An empty producer in the list knows no module; the compile goes on.
    module = nullptr;
  }
  if (!module) {
    OnError(kModuleNotFound, name.c_str(), nullptr);
  } else {
    auto package = std::make_shared<LPackage>(LPackage::typeImport, name.c_str());
    {
      std::lock_guard<std::mutex> lock(m_pVM->m_mtxPackages);
      m_pVM->m_packages.push_back(package);
    }
    LPackage::Current current(package.get());
    module->ImportTo(m_pVM);
  }
  SkipBlanks(line);
  if (line.m_index < line.m_end) OnError(kExtraText, nullptr, nullptr);
}

void LCompiler::ParseIncludeDirective(LStringParser &source, int, const std::vector<LNamespace *> &) {
  const DirectiveLine directive(source);
  LStringParser line(directive.Text());
  const LString name = ReadOperandName(*this, line);
  if (name.GetLength() == 0) {
    OnError(kDirectiveSyntax, U"@include", nullptr);
    return;
  }
  std::shared_ptr<LDirectory> directory = source.GetDirectory();
  IncludeScript(name.c_str(), directory.get());
}

void LCompiler::ParseErrorDirective(LStringParser &source, int, const std::vector<LNamespace *> &) {
  const DirectiveLine directive(source);
  LStringParser line(directive.Text());
  SkipBlanks(line);
  const LString rest = line.Substring(line.m_index, line.m_end);
  OnError(kAuthorMessage, rest.c_str(), nullptr);
}

void LCompiler::ParseTodoDirective(LStringParser &source, int, const std::vector<LNamespace *> &) {
  const DirectiveLine directive(source);
  OnWarning(kAuthorMessage, 3, directive.Text().c_str(), nullptr);
}

}  // namespace Sorvath
