// Template and EndTemplate: the argument list and the header of a templated function, class
// or structure are kept as the first statement of a template definition, and every statement
// up to EndTemplate is recorded for the instances.
#include <memory>

#include "lindrel/compiler/statements/declarations/statement_support.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/structures/bvs_structure.h"

using namespace stmtdecl;

namespace {

constexpr char kTemplateInTemplate[] = "テンプレート内でテンプレートが定義されています";
constexpr char kNoArguments[] = "テンプレート引数が見つかりません";
constexpr char kEmptyArguments[] = "テンプレート引数がありません";
constexpr char kBadArgumentKindTail[] = "\" は不正なテンプレート引数型です";
constexpr char kArgumentsNotClosed[] = "テンプレート引数が '>' で閉じられていません";
constexpr char kNoFunctionName[] = "テンプレート関数名が見つかりません";
constexpr char kBadTemplateFormTail[] = "' は不正なテンプレート構文です";
constexpr char kNotUnderstood[] = "テンプレート構文を正常に解釈出来ませんでした";
constexpr char kDeclaredTwiceTail[] = "' が重複してテンプレート宣言されています";
constexpr char kEndTemplateMismatch[] = "EndTemplate 文が Template 文と対応していません";

constexpr std::int32_t kEndTemplateStatement = 55;
constexpr std::int32_t kFunctionStatement = 26;
constexpr std::int32_t kEndFuncStatement = 27;
constexpr std::int32_t kEndStructStatement = 13;
constexpr std::int32_t kEndClassStatement = 15;
// All four bits must be set in Options before a templated function starts in naked mode; any three
// of them leave it in object form.
constexpr std::uint32_t kNakedTemplateOptions = 0x80000 | 0x80 | 0x40 | 0x20;

using Definition = BVSCompiler::ETemplateDefinition;

// Copies the half-open range from "from" up to "to"; an empty or reversed range gives an empty
// string. Only the start is checked against the length, so "to" must not exceed it.
EWideString TextBetween(const BVSSourceStream& stream, std::uint32_t from, std::uint32_t to) {
  if (to <= from || from >= stream.GetLength()) return EWideString();
  return EWideString::FromChars(stream.GetText() + from, to - from);
}

}  // namespace

// Reads the argument list, then a Function, Class or Structure header. Each error return comes
// before the definition is released into TemplateDefinitions, so a refused statement frees it and
// leaves tables and nests untouched.
const char* BVSCompiler::StatementTemplate(BVSSourceStream& statement) {
  if (RecordingTemplate != nullptr) return kTemplateInTemplate;
  if (statement.PassSpace() || statement.PeekChar() != L'<') return kNoArguments;
  statement.SetPosition(statement.GetPosition() + 1);
  if (statement.HasNextChar(L">") != 0) return kEmptyArguments;

  auto definition = std::make_unique<Definition>();
  // Each turn reads one kind and its name. After a comma another pair must follow: in "<class T,>"
  // the second turn takes ">" as the kind and is refused.
  for (;;) {
    const EWideString kind = statement.GetToken();
    auto argument = std::make_unique<ETemplateArgument>();
    if (kind == L"class") {
      argument->Kind = 0;
    } else if (kind == L"int") {
      argument->Kind = 1;
    } else {
      return Compose("\"", kind.GetText(), kBadArgumentKindTail);
    }
    argument->Name = statement.GetToken();
    if (const char* m = CheckSymbolName(argument->Name.GetText())) return m;
    definition->Arguments.Add(argument.release());
    if (statement.HasNextChar(L",") != 0) continue;
    if (statement.HasNextChar(L">") != 0) break;
    return kArgumentsNotClosed;
  }

  const EWideString word = statement.GetToken();
  const std::uint8_t savedNakedMode = NakedMode;
  // The header text is later cut from here, so it keeps everything written between the keyword and
  // the name, such as a result type or Naked.
  const std::uint32_t afterWord = statement.GetPosition();
  std::int32_t headerStatement = 0;
  EWideString name;
  if (word.GetLength() != 0 && CompareReservedWord(L"Function", word.GetText()) == 0) {
    definition->Kind = 0;
    definition->EndCode = kEndFuncStatement;
    headerStatement = kFunctionStatement;
    // Keeps the latest token until "(" comes: for "Integer Foo(" the name is first Integer, then
    // Foo. A header that ends before "(" is refused.
    for (;;) {
      if (statement.PassSpace()) return kNoFunctionName;
      if (statement.PeekChar() == L'(') break;
      const EWideString token = statement.GetToken();
      if (token.GetLength() == 0) return kNoFunctionName;
      name = token;
    }
    // Changed before the header is known to be good, so each error return below puts
    // savedNakedMode back.
    NakedMode = (Options & kNakedTemplateOptions) == kNakedTemplateOptions ? 1 : 0;
  } else if (word.GetLength() != 0 && (CompareReservedWord(L"Class", word.GetText()) == 0 ||
                                       CompareReservedWord(L"Structure", word.GetText()) == 0)) {
    const bool isClass = CompareReservedWord(L"Class", word.GetText()) == 0;
    definition->Kind = isClass ? 1 : 2;
    definition->EndCode = isClass ? kEndClassStatement : kEndStructStatement;
    headerStatement = isClass ? kClassNest : kStructureNest;
    name = statement.GetToken();
    if (name.GetLength() != 0 && CompareReservedWord(L"Naked", name.GetText()) == 0) name = statement.GetToken();
  } else {
    return Compose("'", word.GetText(), kBadTemplateFormTail);
  }
  // The function name was the last token before "(": its end is where the search stopped.
  std::uint32_t nameEnd = statement.GetPosition();
  // PassSpace has moved the stream up to "(", so the spaces before it are stepped back over, at
  // most to the keyword's end.
  if (definition->Kind == 0) {
    while (nameEnd > afterWord && static_cast<std::uint32_t>(statement.GetText()[nameEnd - 1]) <= 32) --nameEnd;
  }
  if (const char* m = CheckSymbolName(name.GetText())) {
    NakedMode = savedNakedMode;
    return m;
  }
  if (nameEnd < afterWord) {
    NakedMode = savedNakedMode;
    return kNotUnderstood;
  }

  const EWideString scope = InnermostScopeName(*this);
  const EWideString fullName = scope.GetLength() != 0 ? scope + L"::" + name : name;
  // The key has no argument list, so two templates of one name in one scope clash even if their
  // arguments or kinds differ. "Foo" in scope "Geo" is looked up as "Geo::Foo".
  if (TemplateDefinitions.FindValue(fullName.GetText()) != nullptr) {
    NakedMode = savedNakedMode;
    return Compose("'", fullName.GetText(), kDeclaredTwiceTail);
  }
  definition->Namespace = scope;

  auto header = std::make_unique<ETemplateStatement>();
  header->Type = 0;
  header->Code = headerStatement;
  header->SourceName = FileName;
  header->Line = LineNumber;
  // Rebuilds the header with the argument names after the templated name. With arguments T and N,
  // "Function Foo (T x)" becomes "Foo<T,N> (T x) inline", leading space aside.
  header->Text = TextBetween(statement, afterWord, nameEnd) + L"<";
  for (std::uint32_t i = 0; i < definition->Arguments.GetLength(); ++i) {
    if (i != 0) header->Text += L",";
    header->Text += definition->Arguments.GetAt(i)->Name;
  }
  header->Text += L">";
  header->Text += TextBetween(statement, nameEnd, statement.GetLength());
  if (definition->Kind == 0) header->Text += L" inline";
  definition->Statements.Add(header.release());

  // The table receives the raw pointer while the recording and the nest below go on using it, so
  // the entry must stay in place.
  Definition* kept = definition.release();
  TemplateDefinitions.InsertElement(fullName.GetText(), kept);
  BeginRecording(kept, kEndTemplateStatement);

  auto* nest = new EControlNest;
  nest->Kind = kTemplateNest;
  nest->SavedPhaseMask = PhaseMask;
  nest->SavedNakedMode = NakedMode;
  // Gives the arguments a provisional meaning while the block is open: an int one is entered as
  // the Integer 1, a class one as a type whose structure carries the argument's own name.
  for (const ETemplateArgument* argument : kept->Arguments) {
    if (argument->Kind == 1) {
      nest->LocalSymbols.InsertElement(argument->Name.GetText(), new BVSInteger(1, BVSInteger::kFull));
    } else {
      nest->LocalTypes.InsertElement(argument->Name.GetText(),
                                     new BVSTypeInfo(0, new BVSStructure(argument->Name.GetText())));
    }
  }
  // The definition's scope and each of its prefixes, the longest first.
  if (scope.GetLength() != 0) nest->AddEnclosingNamespaces((scope + L"::" + name).GetText());
  ControlNests.Add(nest);

  // A class or structure body needs a class scope, so a second nest goes above the Template one,
  // holding a class record that has only its names. It stays open until EndTemplate.
  if (kept->Kind != 0) {
    auto* placeholder = new EControlNest;
    placeholder->Kind = headerStatement;
    placeholder->Name = fullName;
    placeholder->ScopeName = fullName;
    placeholder->SavedPhaseMask = PhaseMask;
    ControlNests.Add(placeholder);
    OpenClassScope(placeholder);
    auto* skeleton = new BVSClassInfo;
    skeleton->SetName(name.GetText());
    skeleton->SetFullName(fullName.GetText());
    placeholder->LocalClasses.InsertElement(fullName.GetText(), skeleton);
  }
  statement.SetPosition(statement.GetLength());
  return nullptr;
}

// Ends the recording, then closes what StatementTemplate opened. An interrupted recording becomes
// current again, and the finished block's link to it is cleared.
const char* BVSCompiler::StatementEndTemplate(BVSSourceStream&) {
  if (RecordingTemplate != nullptr) {
    ERecordedBlock* block = RecordingTemplate;
    RecordingTemplate = block->Interrupted;
    RecordingEndCode = block->InterruptedEndCode;
    block->Interrupted = nullptr;
    block->InterruptedEndCode = -1;
  }
  // Looks before popping, so an EndTemplate with no open Template nest closes nothing.
  bool open = false;
  for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
    const EControlNest* nest = ControlNests.GetAt(i);
    if (nest != nullptr && nest->Kind == kTemplateNest) {
      open = true;
      break;
    }
  }
  if (!open) return kEndTemplateMismatch;
  // Pops from the innermost nest down to and including the Template one; a class template has at
  // least two to close, its placeholder first.
  while (ControlNests.GetLength() != 0) {
    EControlNest* top = ControlNests.Detach(ControlNests.GetLength() - 1);
    const bool last = top != nullptr && top->Kind == kTemplateNest;
    CloseControlNest(top);
    if (last) break;
  }
  return nullptr;
}
