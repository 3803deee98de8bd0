// The compiler object: construction, the start of a module, reading source text line by line
// and the recognition and dispatch of one statement through the statement table.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/text/compiler_token.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSCompiler, "BVSCompiler", BSLObject)

namespace {

constexpr char kNotAvailable[] = "このステートメントはまだ使用できません。";
constexpr char kOnlyPseudoInMacro[] = "マクロ関数内では擬似命令以外は使用できません。";
constexpr char kTrailingHead[] = "ステートメントの末尾に謎の構文 '";
constexpr char kTrailingTail[] = "' を発見しました。";
constexpr char kBadInStructure[] = "Structure ブロック内で不正な文です。";
constexpr char kBadInClass[] = "Class ブロック内で不正な文です。";

const char* const kCodeTexts[] = {"unsupported operation", "success", "legacy runtime error", "aborted",
                                  "invalid parameter",     "timeout", "pending",              "continue"};

// Whether a line that ends in "++" ends in a postfix step ("p++", "a[i] ++"): the "++" comes
// after the end of an operand, not after another operator. Such a line is a whole statement;
// a line that ends in a binary "+" (or a prefix "++" after one) goes on with the next line.
bool EndsInPostfixStep(const wchar_t* text, std::size_t size) {
  if (size < 2 || text[size - 1] != L'+' || text[size - 2] != L'+') return false;
  std::size_t at = size - 2;
  while (at > 0 && static_cast<std::uint32_t>(text[at - 1]) <= 32) --at;
  if (at == 0) return false;
  const wchar_t before = text[at - 1];
  return before == L'_' || before == L')' || before == L']' || (before >= L'0' && before <= L'9') ||
         (before >= L'A' && before <= L'Z') || (before >= L'a' && before <= L'z') || before >= 0x80;
}

// Whether a statement whose text (blanks at its end removed, not empty) is this goes on with
// the next physical line; a final '\\' is then dropped from it.
bool ContinuesOnNextLine(const wchar_t* text, std::size_t size) {
  const wchar_t last = text[size - 1];
  if (last == L'\\') return true;
  return (last == L'+' || last == L',' || last == L'(') && !EndsInPostfixStep(text, size);
}

// One physical line from a position: where the next one starts, and what the statement reader
// must know of its characters.
struct PhysicalLine {
  std::uint32_t next = 0;
  bool mayHoldComment = false;  // a ';' or a zero character: the comment cut must see it
  bool mayHoldNonScalar = false;  // a code from U+D800 up, which may be no Unicode scalar
};

// How many of the eight characters at `text` the line scan can pass at once: those before the
// first that may be a stop (zero, LF, CR, ';') or a code from U+D800 up. Packed to 16 bits
// with saturation, every code from 0x7FFF up and every negative one stays apart from the
// stops and is left to the scan too.
inline std::uint32_t PlainRunOfEight(const wchar_t* text) {
#if defined(__SSE2__)
  static_assert(sizeof(wchar_t) == 4);
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 4));
  const __m128i v = _mm_packs_epi32(low, high);
  const __m128i zero = _mm_setzero_si128();
  __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(v, zero), _mm_cmpeq_epi16(v, _mm_set1_epi16(L'\n')));
  hit = _mm_or_si128(hit, _mm_cmpeq_epi16(v, _mm_set1_epi16(L'\r')));
  hit = _mm_or_si128(hit, _mm_cmpeq_epi16(v, _mm_set1_epi16(L';')));
  hit = _mm_or_si128(hit, _mm_cmpgt_epi16(v, _mm_set1_epi16(0x7FFE)));
  hit = _mm_or_si128(hit, _mm_cmpgt_epi16(zero, v));
  const auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(hit));
  return mask == 0 ? 8 : static_cast<std::uint32_t>(__builtin_ctz(mask)) / 2;
#else
  (void)text;
  return 0;
#endif
}

PhysicalLine ScanPhysicalLine(const wchar_t* text, std::uint32_t length, std::uint32_t p) {
  // The characters below 64 that matter here, as bits: a test per character instead of four.
  constexpr std::uint64_t kStops = 1ull << 0 | 1ull << L'\n' | 1ull << L'\r' | 1ull << L';';
  PhysicalLine line;
  while (p < length) {
    if (length - p >= 8) {
      const std::uint32_t plain = PlainRunOfEight(text + p);
      p += plain;
      if (plain == 8) continue;
    }
    const auto c = static_cast<std::uint32_t>(text[p++]);
    if (c < 64) {
      if (((kStops >> c) & 1) == 0) continue;
      // The line break is CR, LF, CR LF or LF CR.
      if (c == L'\r') {
        if (p < length && text[p] == L'\n') ++p;
        break;
      }
      if (c == L'\n') {
        if (p < length && text[p] == L'\r') ++p;
        break;
      }
      line.mayHoldComment = true;
    } else if (c >= 0xD800) {
      line.mayHoldNonScalar = true;
    }
  }
  line.next = p;
  return line;
}

}  // namespace

#define H(name) &BVSCompiler::name
const BVSCompiler::StatementEntry BVSCompiler::kStatements[kStatementCount] = {
    {L"Include", H(StatementInclude)}, {L"Option", H(StatementOption)}, {L"DeclareType", H(StatementDeclareType)},
    {L"DeclareDef", H(StatementDeclareDef)},          {L"ExternDef", H(StatementExternDef)},         {L"TypeDef", H(StatementTypeDef)},
    {L"Variable", H(StatementVariable)},            {L"Constant", H(StatementConstant)},          {L"Data", H(StatementData)},
    {L"EndData", H(StatementEndData)},             {L"Enumerator", H(StatementEnumerator)},        {L"EndEnum", H(StatementEndEnum)},
    {L"Structure", H(StatementStructure)},           {L"EndStruct", H(StatementEndStruct)},         {L"Class", H(StatementClass)},
    {L"EndClass", H(StatementEndClass)},            {L"Namespace", H(StatementNamespace)},         {L"EndNamespace", H(StatementEndNamespace)},
    {L"Union", H(StatementUnion)},               {L"EndUnion", H(StatementEndUnion)},          {L"Assembler", H(StatementAssembler)},
    {L"EndAssembler", H(StatementEndAssembler)},        {L"Public", H(StatementPublic)},            {L"Protected", H(StatementProtected)},
    {L"Private", H(StatementPrivate)},             {L"Prototype", H(StatementPrototype)}, {L"Function", H(StatementFunction)},
    {L"EndFunc", H(StatementEndFunc)},             {L"If", H(StatementIf)},                {L"ElseIf", H(StatementElseIf)},
    {L"Else", H(StatementElse)},                {L"EndIf", H(StatementEndIf)},             {L"Begin", H(StatementBegin)},
    {L"End", H(StatementEnd)},                 {L"Break", H(StatementBreak)},             {L"Continue", H(StatementContinue)},
    {L"Return", H(StatementReturn)},              {L"Goto", H(StatementGoto)},              {L"Label", H(StatementLabel)},
    {L"Try", H(StatementTry)},                 {L"Catch", H(StatementCatch)},             {L"EndTry", H(StatementEndTry)},
    {L"Throw", H(StatementThrow)},               {L"For", H(StatementFor)},               {L"Next", H(StatementNext)},
    {L"While", H(StatementWhile)},               {L"EndWhile", H(StatementEndWhile)},          {L"Repeat", H(StatementRepeat)},
    {L"Until", H(StatementUntil)},               {L"Switch", H(StatementSwitch)},            {L"EndSwitch", H(StatementEndSwitch)},
    {L"Case", H(StatementCase)},                {L"Default", H(StatementDefault)},           {L"_m_fence", H(StatementFence)},
    {L"Template", H(StatementTemplate)},            {L"EndTemplate", H(StatementEndTemplate)},       {L"Using", H(StatementUsing)},
    {L"Friend", H(StatementFriend)},              {L"@Error", H(PseudoError)},     {L"@Warning", H(PseudoWarning)},
    {L"@Compile", H(PseudoCompile)},   {L"@If", H(PseudoIf)},           {L"@ElseIf", H(PseudoElseIf)},
    {L"@Else", H(PseudoElse)},         {L"@EndIf", H(PseudoEndIf)},     {L"@Let", H(PseudoLet)},
    {L"@Local", H(PseudoLocal)},       {L"@For", H(PseudoFor)},         {L"@Next", H(PseudoNext)},
    {L"@Literal", H(PseudoLiteral)},   {L"@Macro", H(PseudoMacro)},     {L"@EndMacro", H(PseudoEndMacro)},
    {L"@ExitMacro", H(PseudoExitMacro)}, {L"@UndefMacro", H(PseudoUndefMacro)},
};
#undef H

BVSCompiler::BVSCompiler() = default;

BVSCompiler::~BVSCompiler() {
  ControlNests.RemoveAll();
  MacroNests.RemoveAll();
}

const char* BVSCompiler::Compose(const char* head, const wchar_t* name, const char* tail) {
  std::string text = head != nullptr ? head : "";
  text += NameToUTF8(name);
  if (tail != nullptr) text += tail;
  Message = std::move(text);
  return Message.c_str();
}

const char* BVSCompiler::ResultCodeText(const char* result) {
  const auto code = reinterpret_cast<std::intptr_t>(result);
  if (code < -4096 || code > 4096) return result;
  return code >= -1 && code <= 6 ? kCodeTexts[code + 1] : kCodeTexts[2];
}

// ---- words

std::int32_t BVSCompiler::CompareReservedWord(const wchar_t* word, const wchar_t* text) const {
  if (word == nullptr) return text == nullptr || text[0] == 0 ? 0 : 1;
  if (text == nullptr) return word[0] == 0 ? 0 : -1;
  // The option is settled once: the loops below run per character.
  if ((Options & kRealReservedWord) != 0) {
    for (std::size_t i = 0;; ++i) {
      const wchar_t w = word[i], t = text[i];
      if (w != t) return static_cast<std::int32_t>(t) - static_cast<std::int32_t>(w);
      if (w == 0) return 0;
    }
  }
  if ((Options & kSmallReservedWord) != 0) {
    for (std::size_t i = 0;; ++i) {
      wchar_t w = word[i];
      const wchar_t t = text[i];
      if (w >= L'A' && w <= L'Z') w += 32;
      if (w != t) return static_cast<std::int32_t>(t) - static_cast<std::int32_t>(w);
      if (w == 0) return 0;
    }
  }
  for (std::size_t i = 0;; ++i) {
    wchar_t w = word[i], t = text[i];
    // Most texts are written as the word is: the same codes need no folding.
    if (w == t) {
      if (w == 0) return 0;
      continue;
    }
    if (w >= L'a' && w <= L'z') w -= 32;
    if (t >= L'a' && t <= L'z') t -= 32;
    if (w != t) return static_cast<std::int32_t>(t) - static_cast<std::int32_t>(w);
    if (w == 0) return 0;
  }
}

namespace {

// Under every reserved-word option a word matches a text only when their first characters are
// the same with ASCII letters' case folded, and only a word of the text's length, since folding
// never turns a character into the terminator: the table's rows are grouped by that folded
// first character and by length, in table order within a group, built once before any
// statement is read. A match also has the text's second character, folded.
struct StatementWordIndex {
  static constexpr std::size_t kBuckets = 128;  // and one more: words not starting in ASCII
  static constexpr std::size_t kLengths = 16;   // longer words than any statement word match none
  struct Row {
    std::int32_t index;
    wchar_t second;  // the second character, folded as the first (0 for one-character words)
  };
  Row rows[BVSCompiler::kStatementCount] = {};
  // Group (bucket, length) is rows[first[g]] to rows[first[g + 1]], g = bucket * kLengths + length.
  std::uint8_t first[(kBuckets + 1) * kLengths + 1] = {};

  static wchar_t Folded(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }
  static std::size_t BucketOf(wchar_t c) {
    c = Folded(c);
    return c >= 0 && static_cast<std::size_t>(c) < kBuckets ? static_cast<std::size_t>(c) : kBuckets;
  }
  static std::size_t GroupOf(const wchar_t* word, std::size_t length) {
    return BucketOf(word[0]) * kLengths + length;
  }

  StatementWordIndex() {
    constexpr std::size_t kGroups = (kBuckets + 1) * kLengths;
    std::uint8_t count[kGroups] = {};
    for (const BVSCompiler::StatementEntry& entry : BVSCompiler::kStatements) {
      const std::size_t length = std::wcslen(entry.Word);
      if (length == 0 || length >= kLengths) throw "a statement word the index cannot hold";
      ++count[GroupOf(entry.Word, length)];
    }
    std::uint8_t next[kGroups] = {};
    for (std::size_t g = 0, at = 0; g < kGroups; at += count[g], ++g) {
      first[g] = static_cast<std::uint8_t>(at);
      next[g] = static_cast<std::uint8_t>(at);
    }
    first[kGroups] = static_cast<std::uint8_t>(BVSCompiler::kStatementCount);
    for (std::int32_t i = 0; i < BVSCompiler::kStatementCount; ++i) {
      const wchar_t* word = BVSCompiler::kStatements[i].Word;
      const std::size_t length = std::wcslen(word);
      rows[next[GroupOf(word, length)]++] = {i, length >= 2 ? Folded(word[1]) : L'\0'};
    }
  }

  // The rows of the text's group, or none.
  std::pair<const Row*, const Row*> Group(const wchar_t* text, std::size_t length) const {
    if (length == 0 || length >= kLengths) return {rows, rows};
    const std::size_t g = GroupOf(text, length);
    return {rows + first[g], rows + first[g + 1]};
  }
};

const StatementWordIndex kStatementWords;

}  // namespace

std::int32_t BVSCompiler::FindStatementWord(const wchar_t* text) const {
  if (text == nullptr) return -1;
  return FindStatementWord(text, std::wcslen(text));
}

std::int32_t BVSCompiler::FindStatementWord(const wchar_t* text, std::size_t length) const {
  if (text == nullptr) return -1;
  const auto [begin, end] = kStatementWords.Group(text, length);
  const wchar_t second = length >= 2 ? StatementWordIndex::Folded(text[1]) : 0;
  for (const StatementWordIndex::Row* row = begin; row < end; ++row) {
    if (row->index >= kPseudoFirst) break;
    if (row->second == second && CompareReservedWord(kStatements[row->index].Word, text) == 0) return row->index;
  }
  return -1;
}

std::int32_t BVSCompiler::FindPseudoInstruction(const wchar_t* text) const {
  if (text == nullptr) return -1;
  return FindPseudoInstruction(text, std::wcslen(text));
}

std::int32_t BVSCompiler::FindPseudoInstruction(const wchar_t* text, std::size_t length) const {
  // Every pseudo-instruction word starts with '@', which no reserved-word option folds.
  if (text == nullptr || text[0] != L'@') return -1;
  const auto [begin, end] = kStatementWords.Group(text, length);
  const wchar_t second = length >= 2 ? StatementWordIndex::Folded(text[1]) : 0;
  for (const StatementWordIndex::Row* row = begin; row < end; ++row) {
    if (row->index < kPseudoFirst) continue;
    if (row->second == second && CompareReservedWord(kStatements[row->index].Word, text) == 0) {
      return row->index - kPseudoFirst;
    }
  }
  return -1;
}

// ---- module

int BVSCompiler::BeginModule(BVSExecutionImage* target, const char* moduleName) {
  ExternNames.RemoveAll();
  TypeNames.RemoveAll();
  StorageClassNames.RemoveAll();
  Symbols.RemoveAll();
  PreprocessMacro = nullptr;
  PreprocessEnable = nullptr;
  ControlNests.RemoveAll();
  CurrentBlock = -1;
  TargetImage = target;
  ClearCompilerCaches();
  ModuleCode.ClearImage();
  ModuleCode.ClearRegisterCache();
  ModuleCode.SetClassImage(target);
  // The start-up and end code of naked globals name classes by the image's numbers too.
  InitializerCode.SetClassImage(target);
  LateInitializerCode.SetClassImage(target);
  Output = &ModuleCode;
  // Prologue: legacy opcode 4 and the module's initializer name, then a zero word.
  EWideString name(L"@Initialize ");
  name += NameFromUTF8(moduleName);
  ModuleCode.WriteOpcode(4);
  ModuleCode.WriteSymbolReference(name.GetText());
  const std::uint8_t zero[4] = {0, 0, 0, 0};
  ModuleCode.WriteBytes(zero, 4);
  MacroModeValue.Set(0, BVSInteger::kFull);
  FileNameValue.Stream() = name.GetText() + 12;
  ErrorCount = 0;
  WarningCount = 0;
  expansions_ = 0;
  work_ = 0;
  sourceUnits_ = 0;
  workSpent_ = false;
  workSpentReported_ = false;
  classImageBytes_ = 0;
  static const wchar_t* const kKinds[] = {nullptr, L"Reference", L"Array", L"Hash", L"Integer", L"Real", L"String"};
  for (const wchar_t* kind : kKinds) TypeNames.AddTag(kind);
  StorageClassNames.AddTag(nullptr);
  for (const wchar_t* storage : {L"stack", L"this", L"global", L"static", L"auto"}) StorageClassNames.AddTag(storage);
  return 0;
}

void BVSCompiler::CutComment(BVSSourceStream& statement, std::uint32_t from) {
  // Most lines hold no ';' at all: then nothing can start a comment and the scan is skipped.
  const wchar_t* text = statement.GetText();
  const std::uint32_t length = statement.GetLength();
  if (text == nullptr || from >= length || std::wmemchr(text + from, L';', length - from) == nullptr) {
    statement.SetPosition(0);
    return;
  }
  statement.SetPosition(from);
  statement.SkipToCharacter(L';', static_cast<int>(Options));
  if (statement.PeekChar() == L';') {
    const std::wstring kept(statement.GetText(), statement.GetPosition());
    statement = kept.c_str();
  }
  statement.SetPosition(0);
}

const char* BVSCompiler::CompileSource(BVSSourceStream& source, const char* fileName) {
  FileName = fileName != nullptr ? fileName : "";
  // Text read inside an expansion (an Include replayed by a loop) is work, not source: a loop
  // cannot grow its own allowance.
  if (MacroNests.GetLength() == 0) sourceUnits_ += source.GetLength();
  if (FileNameValue.GetLength() == 0) FileNameValue.Stream() = NameFromUTF8(FileName.GetText()).GetText();
  std::int32_t nextLine = 1;
  struct SourceScope {
    BVSCompiler& c;
    const BVSSourceStream* saved;
    std::uint32_t savedStart;
    ~SourceScope() {
      c.ActiveSource = saved;
      c.StatementStart = savedStart;
    }
  } scope{*this, ActiveSource, StatementStart};
  ActiveSource = &source;
  // The line buffers and streams live across the statements: their storage is reused.
  std::wstring text;
  std::wstring physical;
  BVSSourceStream cut;
  BVSSourceStream statement;
  while (!source.IsAtEnd()) {
    text.clear();
    const std::int32_t line = nextLine;
    const std::uint32_t statementStart = source.GetPosition();
    // Most statements are one physical line without a comment: it goes from the source to the
    // statement stream in one copy.
    const wchar_t* direct = nullptr;
    std::uint32_t directLength = 0;
    bool mayHoldNonScalar = false;
    for (;;) {
      const std::uint32_t start = source.GetPosition();
      const PhysicalLine physicalLine = ScanPhysicalLine(source.GetText(), source.GetLength(), start);
      source.SetPosition(physicalLine.next);
      const wchar_t* const begin = source.GetText() + start;
      const std::uint32_t count = physicalLine.next - start;
      mayHoldNonScalar = mayHoldNonScalar || physicalLine.mayHoldNonScalar;
      if (text.empty() && !physicalLine.mayHoldComment) {
        std::uint32_t kept = count;
        while (kept > 0 && static_cast<std::uint32_t>(begin[kept - 1]) <= 32) --kept;
        if (source.IsAtEnd() || kept == 0 || !ContinuesOnNextLine(begin, kept)) {
          // The last line has nothing to go on with, but loses its '\\' all the same.
          if (source.IsAtEnd() && kept > 0 && begin[kept - 1] == L'\\') --kept;
          ++nextLine;
          direct = begin;
          directLength = kept;
          break;
        }
      }
      // A line without ';' and without a zero character comes out of the comment cut as it
      // went in: it goes to the statement without the round trip.
      if ((GetMacroMode() & 2) == 0 && physicalLine.mayHoldComment) {
        physical.assign(begin, count);
        cut = physical.c_str();
        CutComment(cut, 0);
        text.append(cut.GetText() != nullptr ? cut.GetText() : L"", cut.GetLength());
      } else {
        text.append(begin, count);
      }
      ++nextLine;
      while (!text.empty() && static_cast<std::uint32_t>(text.back()) <= 32) text.pop_back();
      if (text.empty()) break;
      if (!ContinuesOnNextLine(text.data(), text.size())) break;
      if (text.back() == L'\\') text.pop_back();
      if (source.IsAtEnd()) break;
    }
    // A decoder of broken UTF-8 can leave codes that are no characters; as U+FFFD they cannot
    // reach the image's UTF-16 names and texts.
    if (direct != nullptr) {
      statement.AssignLine(direct, directLength);
      wchar_t* const characters = statement.GetBuffer();
      if (mayHoldNonScalar && characters != nullptr) {
        for (std::uint32_t i = 0; i < directLength; ++i) {
          if (!IsUnicodeScalar(characters[i])) characters[i] = 0xFFFD;
        }
      }
    } else {
      for (wchar_t& c : text) {
        if (!IsUnicodeScalar(c)) c = 0xFFFD;
      }
      statement = text.c_str();
    }
    StatementStart = statementStart;
    const char* result = ResultText(CompileStatement(statement, line, nullptr, true));
    if (result != nullptr) {
      // A failed statement stops before its end: the objects it held go with its code, which
      // never runs, and the next statement starts with none.
      MadeResults.clear();
      // A spent budget is told once; the lines after it are not compiled.
      if (workSpent_ && workSpentReported_) continue;
      if (workSpent_) workSpentReported_ = true;
      if (const char* stop = ReportError(result, FileName.GetText(), line)) return stop;
    }
  }
  return nullptr;
}

bool BVSCompiler::SpendWork(std::uint64_t units) {
  if (workSpent_) return false;
  work_ = units > UINT64_MAX - work_ ? UINT64_MAX : work_ + units;
  std::uint64_t code = ModuleCode.GetCodeLength();
  if (Output != nullptr && Output != &ModuleCode) code += Output->GetCodeLength();
  const std::uint64_t limit = kCompileWorkFloor + kCompileWorkPerSourceUnit * sourceUnits_;
  workSpent_ = work_ > limit || code > limit - std::min(work_, limit);
  return !workSpent_;
}

const char* BVSCompiler::TrailingCheck(BVSSourceStream& statement) {
  const BVSCompilerToken token(statement);
  if (token.GetLength() == 0) return nullptr;
  return Compose(kTrailingHead, token.GetText(), kTrailingTail);
}

const char* BVSCompiler::RunHandler(std::int32_t index, BVSSourceStream& statement) {
  const Handler run = kStatements[index].Run;
  if (run == nullptr) return kNotAvailable;
  if (const char* m = (this->*run)(statement)) return m;
  return TrailingCheck(statement);
}

namespace {

// Inside a macro nest: true when the nest records the statement or skips it, false when it
// compiles. Out of line: most statements stand in no nest.
[[gnu::noinline]] bool MacroNestTakesStatement(BVSCompiler::EMacroNest& top, std::int32_t pseudo,
                                               const BVSSourceStream& statement) {
  if (top.Kind == 9) {
    if (pseudo == 9) ++top.Depth;
    if (pseudo == 10) --top.Depth;
    if (top.Depth >= 0) {
      if (top.Skip == 0) top.Lines.Add(statement.Duplicate());
      return true;
    }
  } else if (top.Kind == 12) {
    if (pseudo != 13) {
      if (top.Skip == 0) top.Lines.Add(statement.Duplicate());
      return true;
    }
  } else if (top.Kind >= 3 && top.Kind <= 6) {
    if ((pseudo < 3 || pseudo > 6) && top.Skip != 0) return true;
  }
  return false;
}

}  // namespace

const char* BVSCompiler::CompileStatement(BVSSourceStream& statement, std::int32_t line, const char* fileName,
                                          bool topLevel) {
  if (workSpent_) return kExpansionBudgetSpent;
  // What the calls of another statement learnt does not hold here.
  ArgumentTrialScope trials(*this, true);
  LineNumber = line;
  if (fileName != nullptr && fileName[0] != 0) {
    FileName = fileName;
    if (FileNameValue.GetLength() == 0) FileNameValue.Stream() = NameFromUTF8(fileName).GetText();
  }
  EMacroNest* top = MacroNests.GetLength() != 0 ? MacroNests.GetAt(MacroNests.GetLength() - 1) : nullptr;
  const bool recording = top != nullptr && (top->Kind == 9 || top->Kind == 12);
  const std::int64_t textMacroStep = GetMacroMode() & 12;
  if (!recording && textMacroStep == 0) {
    if (const char* m = ExpandTextMacros(statement)) return m;
  }
  const bool open = top == nullptr || top->Skip == 0;
  if (topLevel && (GetMacroMode() & 1) != 0 && open) {
    const char* m = nullptr;
    if (RunLineHook(statement, &m)) return m;
  }
  std::uint32_t start = statement.GetPosition();
  if (topLevel && (GetMacroMode() & 1) != 0 && open && !statement.PassSpace()) {
    // Templates are matched from the statement's first word: an indented line matches too.
    const char* m = nullptr;
    if (MatchStatementMacros(statement, &m)) return m;
  }
  statement.SetPosition(start);
  if (!recording && textMacroStep == 4) {
    if (const char* m = ExpandTextMacros(statement)) return m;
    start = 0;
  }
  if ((GetMacroMode() & 2) != 0) {
    CutComment(statement, start);
    start = 0;
  }
  statement.SetPosition(start);
  // Expanded text, replayed lines and compiled strings cost what they hold.
  if (!SpendWork(std::uint64_t{statement.GetLength()} + 1)) return kExpansionBudgetSpent;
  const BVSCompilerToken first(statement);
  const BVSStatementHeadWords::Facts head = StatementHeadFacts(first.GetText(), first.GetLength());
  const std::int32_t pseudo = head.pseudo;
  if (top != nullptr && MacroNestTakesStatement(*top, pseudo, statement)) return nullptr;
  if (first.GetLength() == 0) return nullptr;
  if (pseudo >= 0) return RunHandler(kPseudoFirst + pseudo, statement);
  for (std::uint32_t i = 0; i < MacroNests.GetLength(); ++i) {
    if (MacroNests.GetAt(i)->FunctionMacro != 0) return kOnlyPseudoInMacro;
  }
  const std::int32_t word = head.statement;
  if (const Handler reader = DataLineReader(word)) {
    statement.SetPosition(start);
    return (this->*reader)(statement);
  }
  if (word < 0) {
    // A type followed by something that is no operator is a declaration without its word.
    statement.SetPosition(start);
    // A plain word seen before to name no type, with the same tables, is not read again.
    const bool plain = IsPlainStatementWord(first.GetText(), first.GetLength(), statement, start);
    if (!plain || !IsKnownNonTypeWord(head)) {
      BVSTypeInfo type;
      if (ParseTypeDescription(type, statement) == nullptr) {
        const std::uint32_t end = statement.GetPosition();
        const BVSCompilerToken next(statement);
        BVSOperatorToken token;
        if (next.GetLength() == 0 || ParseOperator(token, next.GetText(), 0) != nullptr) {
          if (IsPlainLeadingType(statement, start, end)) {
            LeadingType.statement = &statement;
            LeadingType.start = start;
            LeadingType.end = end;
            LeadingType.type = std::move(type);
          }
          statement.SetPosition(start);
          return RunHandler(6, statement);
        }
      } else if (plain) {
        RememberNonTypeWord(first.GetText(), first.GetLength());
      }
    }
    statement.SetPosition(start);
    // A body being recorded inside a class block keeps its expression lines.
    if (CurrentBlock == 12 && RecordingTemplate == nullptr) return kBadInStructure;
    if (CurrentBlock == 14 && RecordingTemplate == nullptr) return kBadInClass;
    return CompileExpressionStatement(statement);
  }
  if (const char* m = CheckBlockNesting(word)) return m;
  return RunHandler(word, statement);
}

BVSCompiler::Handler BVSCompiler::DataLineReader(std::int32_t word) const {
  // Blocks whose lines are data: every line up to the closing word goes to one reader.
  static constexpr struct {
    std::int32_t block, closing;
    Handler reader;
  } kLineBlocks[] = {{20, 21, &BVSCompiler::CompileAssemblerLine}, {8, 9, &BVSCompiler::StatementConstant},
                     {10, 11, &BVSCompiler::CompileEnumeratorLine}};
  for (const auto& lines : kLineBlocks) {
    if (CurrentBlock == lines.block && word != lines.closing) return lines.reader;
  }
  return nullptr;
}

const char* BVSCompiler::CheckBlockNesting(std::int32_t word) const {
  // The statements that open a block: Data, Enumerator, Structure, Class, Namespace, Union,
  // Assembler, Function, If, Begin, Label (its region), Try, Catch, For, While, Repeat, Switch
  // and Template.
  static constexpr std::int32_t kOpeners[] = {8, 10, 12, 14, 16, 18, 20, 26, 28, 32, 38, 39, 40, 43, 45, 47, 49, 54};
  static constexpr std::int32_t kScopes[] = {12, 14, 16, 18};
  // The lists as bits by statement number: one test per statement instead of a search.
  constexpr auto bits = [](const auto& list) {
    std::uint64_t made = 0;
    for (const std::int32_t w : list) made |= 1ull << w;
    return made;
  };
  static_assert(kPseudoFirst <= 64, "the statement words' bits fit one word");
  static constexpr std::uint64_t kOpenerBits = bits(kOpeners);
  static constexpr std::uint64_t kScopeBits = bits(kScopes);
  const auto in = [word](std::uint64_t set) { return word >= 0 && word < 64 && ((set >> word) & 1) != 0; };
  if (!in(kOpenerBits)) return nullptr;
  if (ControlNests.GetLength() >= static_cast<std::uint32_t>(kMaxDepth)) return kNestingTooDeep;
  if (!in(kScopeBits)) return nullptr;
  // Each scope nest sees the qualified names of all the scopes around it: deep scopes cost
  // the cube of their depth, so they stop far earlier.
  std::int32_t scopes = 0;
  for (const EControlNest* nest : ControlNests) {
    if (nest == nullptr) continue;
    for (const std::int32_t kind : kScopes) scopes += nest->Kind == kind ? 1 : 0;
  }
  return scopes >= kMaxScopeNesting ? kNestingTooDeep : nullptr;
}

// ---- sinks

const char* BVSCompiler::ReportError(const char*, const char*, std::int32_t) {
  ++ErrorCount;
  return nullptr;
}

const char* BVSCompiler::ReportWarning(const char*, const char*, std::int32_t) {
  ++WarningCount;
  return nullptr;
}

const char* BVSCompiler::Warn(const char* message, const char* fileName, std::int32_t line) {
  if (DiagnosticHolds == 0) return ReportWarning(message, fileName, line);
  HeldDiagnostics.push_back({false, message != nullptr ? message : "", fileName != nullptr ? fileName : "", line});
  return nullptr;
}

const char* BVSCompiler::RaiseError(const char* message, const char* fileName, std::int32_t line) {
  if (DiagnosticHolds == 0) return ReportError(message, fileName, line);
  HeldDiagnostics.push_back({true, message != nullptr ? message : "", fileName != nullptr ? fileName : "", line});
  return nullptr;
}

void BVSCompiler::PassOn(const EHeldDiagnostic& held) {
  if (held.error) {
    RaiseError(held.message.c_str(), held.fileName.c_str(), held.line);
  } else {
    Warn(held.message.c_str(), held.fileName.c_str(), held.line);
  }
}

