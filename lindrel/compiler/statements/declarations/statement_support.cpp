// Names, scopes and nest searches shared by the declaration statements.
#include "lindrel/compiler/statements/declarations/statement_support.h"

#include <cwchar>

#include "lindrel/compiler/text/name_text.h"

namespace stmtdecl {

bool IsNameToken(const EWideString& token) { return IsNameToken(token.GetText(), token.GetLength()); }

bool IsNameToken(const wchar_t* text, std::uint32_t length) {
  if (length == 0 || text == nullptr) return false;
  if (text[0] >= L'0' && text[0] <= L'9') return false;
  for (std::uint32_t i = 0; i < length; ++i) {
    const wchar_t ch = text[i];
    const bool ok = (static_cast<std::uint32_t>(ch) >= 0x80 && IsUnicodeScalar(ch)) || (ch >= L'0' && ch <= L'9') ||
                    (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z') || ch == L'_' || ch == L'@';
    if (!ok) return false;
  }
  return true;
}

BVSCompiler::EControlNest* TopNest(BVSCompiler& c) {
  const std::uint32_t n = c.ControlNests.GetLength();
  return n != 0 ? c.ControlNests.GetAt(n - 1) : nullptr;
}

EWideString InnermostScopeName(const BVSCompiler& c) {
  for (std::uint32_t i = c.ControlNests.GetLength(); i-- > 0;) {
    const BVSCompiler::EControlNest* nest = c.ControlNests.GetAt(i);
    if (nest == nullptr) continue;
    if (nest->Kind == kTemplateNest) break;
    if (nest->ScopeName.GetLength() != 0) return nest->ScopeName;
  }
  return EWideString();
}

EWideString Qualify(const BVSCompiler& c, const EWideString& name) {
  const EWideString scope = InnermostScopeName(c);
  return scope.GetLength() != 0 ? scope + L"::" + name : name;
}

namespace {

// The index of the last "::" outside angle brackets, or -1.
std::int64_t LastSeparator(const EWideString& name) {
  const wchar_t* text = name.GetText();
  std::int32_t angle = 0;
  std::int64_t cut = -1;
  for (std::uint32_t i = 0; i + 1 < name.GetLength(); ++i) {
    if (text[i] == L'<') {
      ++angle;
    } else if (text[i] == L'>') {
      if (angle > 0) --angle;
    } else if (angle == 0 && text[i] == L':' && text[i + 1] == L':') {
      cut = i;
      ++i;
    }
  }
  return cut;
}

}  // namespace

EWideString ScopePart(const EWideString& name) {
  const std::int64_t cut = LastSeparator(name);
  return cut >= 0 ? EWideString::FromChars(name.GetText(), static_cast<std::uint32_t>(cut)) : EWideString();
}

EWideString LastPart(const EWideString& name) {
  const std::int64_t cut = LastSeparator(name);
  return cut >= 0 ? EWideString(name.GetText() + cut + 2) : name;
}

bool HoldsName(const EObjArray<EWideString>& names, const EWideString& name) {
  for (const EWideString* held : names) {
    if (held != nullptr && *held == name) return true;
  }
  return false;
}

void AddNameOnce(EObjArray<EWideString>& names, const EWideString& name) {
  if (!HoldsName(names, name)) names.Add(new EWideString(name));
}

bool NextWordIs(BVSCompiler& c, BVSSourceStream& stream, const wchar_t* word) {
  const std::uint32_t at = stream.GetPosition();
  const EWideString token = stream.GetToken();
  if (token.GetLength() != 0 && c.CompareReservedWord(word, token.GetText()) == 0) return true;
  stream.SetPosition(at);
  return false;
}

}  // namespace stmtdecl

namespace stmtdecl {

bool Recorded(BVSCompiler& c, BVSSourceStream& stream, std::int32_t statement, std::uint32_t lineKind) {
  if (!c.RecordTemplateStatement(stream, statement, lineKind)) return false;
  stream.SetPosition(stream.GetLength());
  return true;
}

bool KeepsPlainName(BVSCompiler& c, BVSSourceStream& stream, const EWideString& name, bool declaration) {
  return KeepsPlainName(c, stream, name.GetText(), name.GetLength(), declaration);
}

bool KeepsPlainName(BVSCompiler& c, BVSSourceStream& stream, const wchar_t* name, std::uint32_t length,
                    bool declaration) {
  if ((c.Options & BVSCompiler::kCStyleBasicType) != 0 || c.TemplateDefinitions.GetLength() != 0) return false;
  // The reader starts from the name as a C text: one holding a zero character is cut there.
  if (name == nullptr || std::wcslen(name) != length) return false;
  if (length == 8 && std::wcscmp(name, L"typename") == 0) return false;
  const std::uint32_t at = stream.GetPosition();
  if (!stream.PassSpace()) {
    const wchar_t* next = stream.GetText() + stream.GetPosition();
    if (next[0] == L'<' || (next[0] == L':' && next[1] == L':')) {
      stream.SetPosition(at);
      return false;
    }
  }
  if (!declaration) stream.SetPosition(at);
  return true;
}

const char* ReadDeclarator(BVSCompiler& c, BVSSourceStream& stream, EWideString& name, EWideString& scope,
                           bool declaration) {
  if (KeepsPlainName(c, stream, name, declaration)) {
    scope = EWideString();
    return nullptr;
  }
  BVSCompiler::EQualifiedName record(name.GetText());
  if (const char* m = c.ParseDeclaratorName(record, stream, declaration, false, false)) return m;
  name = record.FullName;
  scope = record.Scope;
  return nullptr;
}

}  // namespace stmtdecl
