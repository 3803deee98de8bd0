// The Include and Option statements.
#include <memory>

#include "base/bsl_file_object.h"
#include "lindrel/compiler/front/bvs_compiler.h"

namespace {

// Handles the two statements that change how later source is read: Option edits bits of the shared
// Options word, and Include loads another file and compiles it in place through CompileSource.
// Both first offer the statement to the template recorder and do nothing more if it is taken. Both
// return nullptr on success or a message on failure.
constexpr char kNoIncludeName[] = "インクルードするファイル名が指定されていません。";
constexpr char kIncludeNotOpened[] = "' ファイルを開けませんでした。";
constexpr char kBadOption[] = "不正な Option 引数です。";
constexpr std::int32_t kIncludeStatement = 0;
constexpr std::int32_t kOptionStatement = 1;

// One option phrase with the bits it turns on and the bits it turns off; bits in neither mask keep
// their value.
struct OptionWord {
  const wchar_t* words;
  std::uint32_t set;
  std::uint32_t clear;
};
constexpr std::uint32_t kReal = BVSCompiler::kRealReservedWord;
constexpr std::uint32_t kSmall = BVSCompiler::kSmallReservedWord;
// Phrases mostly come in pairs that set and clear the same bit. The reserved word modes are a
// group of three: each of the first two clears the other's bit, and the third clears both.
constexpr OptionWord kOptionWords[] = {
    {L"strict type", 0x10, 0},
    {L"loose type", 0, 0x10},
    {L"no warning move by equal", 0x100, 0},
    {L"warning move by equal", 0, 0x100},
    {L"c style number", 0x1, 0},
    {L"basic style number", 0, 0x1},
    {L"no esc in single quote", 0x2, 0},
    {L"esc in single quote", 0, 0x2},
    {L"character code by single quote", 0x4, 0},
    {L"string by single quote", 0, 0x4},
    {L"real reserved word", kReal, kSmall},
    {L"small reserved word", kSmall, kReal},
    {L"no case reserved word", 0, kReal | kSmall},
    {L"expressly virtual", 0x10000, 0},
    {L"tacitly virtual", 0, 0x10000},
    {L"object new", 0, 0x20000},
    {L"naked new", 0x20000, 0},
    {L"tacitly naked call", 0x40000, 0},
    {L"expressly naked call", 0, 0x40000},
    {L"default naked", 0x80000, 0},
    {L"default objected", 0, 0x80000},
    {L"c style cast", 0x20, 0},
    {L"no c style cast", 0, 0x20},
    {L"c style basic type", 0x40, 0},
    {L"no c style basic type", 0, 0x40},
    {L"compatible int32", 0x80, 0},
    {L"default int64", 0, 0x80},
};

bool SameIgnoringCase(const EWideString& a, const EWideString& b) {
  return a.GetLength() == b.GetLength() && EWideString::CompareNoCase(a.GetText(), b.GetText()) == 0;
}

// Whether the statement, from its position, is exactly the option's words.
bool MatchesOption(BVSSourceStream& statement, const wchar_t* words) {
  BVSSourceStream option(words);
  for (;;) {
    option.PassSpace();
    const bool optionLeft = !option.IsAtEnd();
    // Taken after the spaces are passed, so the expected text is the bare word.
    const std::uint32_t start = option.GetPosition();
    option.PassToken();
    const EWideString expected = EWideString::FromChars(option.GetText() + start, option.GetPosition() - start);
    const EWideString given = statement.GetToken();
    // With the option's words used up, the statement must be used up too: "strict type x" fails
    // here on "x". A statement that ends early fails below, its empty token differing in length.
    if (!optionLeft) return given.GetLength() == 0;
    if (!SameIgnoringCase(expected, given)) return false;
  }
}

// While a template or a delayed member body is recorded, Include and Option are recorded too:
// they take effect where the body is compiled.
bool RecordedInclusion(BVSCompiler& c, BVSSourceStream& statement, std::int32_t code) {
  if (!c.RecordTemplateStatement(statement, code, 0)) return false;
  // Nothing of a recorded statement is left to read.
  statement.SetPosition(statement.GetLength());
  return true;
}

}  // namespace

const char* BVSCompiler::StatementOption(BVSSourceStream& statement) {
  if (RecordedInclusion(*this, statement, kOptionStatement)) return nullptr;
  const std::uint32_t start = statement.GetPosition();
  for (const OptionWord& option : kOptionWords) {
    // A failed match has already consumed tokens, so each try starts again from the same place.
    statement.SetPosition(start);
    if (MatchesOption(statement, option.words)) {
      // Setting comes before clearing. With kSmall on, "real reserved word" adds kReal and then
      // removes kSmall.
      Options = (Options | option.set) & ~option.clear;
      return nullptr;
    }
  }
  return kBadOption;
}

const char* BVSCompiler::StatementInclude(BVSSourceStream& statement) {
  if (RecordedInclusion(*this, statement, kIncludeStatement)) return nullptr;
  statement.PassSpace();
  const wchar_t open = statement.PeekChar();
  if (statement.IsAtEnd() || (open != L'"' && open != L'<')) return kNoIncludeName;
  statement.SetPosition(statement.GetPosition() + 1);
  // The name runs to the matching closer, so a '>' inside a quoted name belongs to the name.
  const wchar_t close = open == L'"' ? L'"' : L'>';
  const std::uint32_t nameStart = statement.GetPosition();
  while (!statement.IsAtEnd() && statement.PeekChar() != close) statement.SetPosition(statement.GetPosition() + 1);
  const EWideString name = EWideString::FromChars(statement.GetText() + nameStart, statement.GetPosition() - nameStart);
  if (!statement.IsAtEnd()) statement.SetPosition(statement.GetPosition() + 1);
  const std::string narrow = NameToUTF8(name.GetText());
  std::unique_ptr<BSLFileObject> file(OpenIncludeFile(narrow.c_str()));
  if (file == nullptr) return Compose("'", name.GetText(), kIncludeNotOpened);
  BVSSourceStream source;
  source.LoadTextData(file.get());
  // The text is already loaded; freeing the file object here keeps nested includes from holding
  // one per level.
  file.reset();
  source.SetPosition(0);
  // Every Include nests one level deeper: a file that includes itself ends at the guard.
  DepthGuard guard(*this);
  if (guard.TooDeep()) return kNestingTooDeep;
  // The included source is compiled under its own name. Both values are put back whether or not it
  // succeeds, so later warnings, such as WarnOfPlainEqual's, name the including file and line.
  const EString savedName = FileName;
  const std::int32_t savedLine = LineNumber;
  const char* result = CompileSource(source, narrow.c_str());
  FileName = savedName;
  LineNumber = savedLine;
  return result;
}
