// Most If statements are a bare condition. Matching the form walks the condition term by term
// looking for a "Then" or an "Else" and finds the end instead, thousands of instructions a
// statement; a rest that holds neither word, in any case, anywhere (inside strings and longer
// names too) cannot match either optional part, so the whole rest is the condition.
#include "lindrel/compiler/statements/flow/if_statement_form.h"

#include <memory>

#include "base/e_obj_array.h"
#include "base/e_string.h"
#include "base/e_syntax_template.h"

namespace flow {

namespace {

wchar_t FoldAsciiLetter(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// Whether "then" or "else" appears in the characters, ASCII letters in any case.
bool HoldsThenOrElse(const wchar_t* text, std::uint32_t length) {
  for (std::uint32_t i = 0; i + 4 <= length; ++i) {
    const wchar_t a = FoldAsciiLetter(text[i]);
    if (a != L't' && a != L'e') continue;
    const wchar_t* word = a == L't' ? L"then" : L"else";
    std::uint32_t k = 1;
    while (k < 4 && FoldAsciiLetter(text[i + k]) == word[k]) ++k;
    if (k == 4) return true;
  }
  return false;
}

}  // namespace

const EStreamWideString::EUsage* IfStatementUsage() {
  // Matching only reads the compiled form, so every compiler on every thread shares it.
  static const std::unique_ptr<EStreamWideString::EUsage> usage = [] {
    auto root = std::make_unique<EStreamWideString::EUsage>();
    EStreamWideString form(L" (%x) [&!Then& (%x)] [&!Else& (%x)]\\");
    EStreamWideString reader;
    EString error;
    if (reader.ParseUsage(root.get(), &form, &error) != 0) root.reset();
    return root;
  }();
  return usage.get();
}

bool ConditionIsTheRest(EStreamWideString& statement, std::uint32_t* start) {
  if (IfStatementUsage() == nullptr || statement.GetText() == nullptr) return false;
  const std::uint32_t from = statement.GetPosition();
  statement.PassSpace();
  const std::uint32_t at = statement.GetPosition();
  const std::uint32_t length = statement.GetLength();
  if (at >= length || statement.GetText()[length] != 0 || HoldsThenOrElse(statement.GetText() + at, length - at)) {
    statement.SetPosition(from);
    return false;
  }
  *start = at;
  statement.SetPosition(length);
  return true;
}

bool SplitIfStatement(EStreamWideString& statement, EWideString& condition, EWideString& thenPart,
                      EWideString& elsePart) {
  const EStreamWideString::EUsage* usage = IfStatementUsage();
  if (usage == nullptr) return false;
  thenPart.SetLength(0);
  elsePart.SetLength(0);

  const std::uint32_t from = statement.GetPosition();
  statement.PassSpace();
  const std::uint32_t start = statement.GetPosition();
  const std::uint32_t length = statement.GetLength();
  if (start <= length && !HoldsThenOrElse(statement.GetText() + start, length - start)) {
    // The form's end is found where only spaces are left, so the condition runs to the
    // text's end, trailing spaces included.
    condition = EWideString::FromChars(statement.GetText() + start, length - start);
    statement.SetPosition(length);
    return true;
  }

  statement.SetPosition(from);
  EObjArray<EWideString> parts;
  EString error;
  if (statement.MatchUsage(const_cast<EStreamWideString::EUsage*>(usage), 0, &error, &parts) != nullptr) return false;
  const auto part = [&parts](std::uint32_t i) {
    const EWideString* p = i < parts.GetLength() ? parts.GetAt(i) : nullptr;
    return p != nullptr ? *p : EWideString();
  };
  condition = part(0);
  thenPart = part(1);
  elsePart = part(2);
  return true;
}

}  // namespace flow
