// An expression statement is first read as a type (a declaration without its word); most of
// them start with a variable or a function, so the failed readings of plain words are kept.
#include <cwchar>

#include "lindrel/compiler/front/bvs_compiler.h"

namespace {

// Past this many words nothing more is kept: a program of that many distinct statement
// words only costs the readings.
constexpr std::size_t kMostNonTypeWords = 65536;

}  // namespace

bool BVSCompiler::IsPlainStatementWord(const wchar_t* word, std::uint32_t length, const BVSSourceStream& statement,
                                       std::uint32_t start) const {
  if (length == 0) return false;
  // "const" and "void" take the reading elsewhere, whichever case the options compare in.
  const wchar_t lead = word[0] | 0x20;
  if ((lead == L'c' && EWideString::CompareNoCase(word, L"const") == 0) ||
      (lead == L'v' && EWideString::CompareNoCase(word, L"void") == 0)) {
    return false;
  }
  // A following "::" or "<" makes a longer name or a template instance out of the word.
  const wchar_t* text = statement.GetText();
  const std::uint32_t end = statement.GetLength();
  std::uint32_t p = start;
  while (p < end && static_cast<std::uint32_t>(text[p]) <= 32) ++p;
  p += length;
  while (p < end && static_cast<std::uint32_t>(text[p]) <= 32) ++p;
  if (p < end && text[p] == L'<') return false;
  if (p + 1 < end && text[p] == L':' && text[p + 1] == L':') return false;
  // Local types and declared types are found through the visible scopes: no shortcut then.
  if (DeclaredTypes.GetLength() != 0) return false;
  for (const EControlNest* nest : ControlNests) {
    if (nest != nullptr && nest->LocalTypes.GetLength() != 0) return false;
  }
  return true;
}

BVSCompiler::ENonTypeWordStamp BVSCompiler::CurrentNonTypeWordStamp() const {
  ENonTypeWordStamp stamp;
  stamp.options = Options;
  stamp.typeNames = static_cast<std::uint32_t>(TypeNames.GetLength());
  stamp.image = TargetImage;
  stamp.classChanges = TargetImage != nullptr ? TargetImage->GetClassChangeCount() : 0;
  return stamp;
}

BVSStatementHeadWords::Facts BVSCompiler::StatementHeadFacts(const wchar_t* word, std::uint32_t length) {
  // The statement words are compared as the reserved-word options say.
  const std::uint32_t options = Options & (kRealReservedWord | kSmallReservedWord);
  if (options != StatementHeadOptions) {
    StatementHeadWords.Clear();
    StatementHeadOptions = options;
  }
  const std::uint32_t hash = BVSStatementHeadWords::HashOf(word, length);
  if (const BVSStatementHeadWords::Facts* kept = StatementHeadWords.Find(word, length, hash)) return *kept;
  BVSStatementHeadWords::Facts facts;
  facts.pseudo = static_cast<std::int16_t>(FindPseudoInstruction(word, length));
  facts.statement = static_cast<std::int16_t>(FindStatementWord(word, length));
  StatementHeadWords.Add(word, length, hash, facts);
  return facts;
}

void BVSCompiler::ForgetNonTypeWords() {
  // Generation 0 is no word's: after a wrap every kept generation is forgotten too.
  if (++NonTypeGeneration == 0) {
    StatementHeadWords.Clear();
    NonTypeGeneration = 1;
  }
  NonTypeWordCount = 0;
}

bool BVSCompiler::IsKnownNonTypeWord(const BVSStatementHeadWords::Facts& head) {
  const ENonTypeWordStamp stamp = CurrentNonTypeWordStamp();
  if (!(stamp == NonTypeWordStamp)) {
    ForgetNonTypeWords();
    NonTypeWordStamp = stamp;
    return false;
  }
  return head.nonTypeGeneration == NonTypeGeneration;
}

void BVSCompiler::RememberNonTypeWord(const wchar_t* word, std::uint32_t length) {
  // A reading cut short by the depth limit says nothing about the word.
  if (depth_ >= kMaxDepth) return;
  if (NonTypeWordCount >= kMostNonTypeWords) return;
  // The class look-up must not depend on the scopes open here: no class of the image has a
  // scoped name ending in the word.
  if (TargetImage != nullptr && MayFindScopedClass(word, std::wcslen(word))) return;
  // The reading also fails past a type name (a bad array bound, a bad function part): only
  // a word the look-up itself refuses is kept.
  BVSTypeInfo probe;
  if (LookupTypeName(probe, word, false) == nullptr) return;
  // The stamp was taken before the reading (IsKnownNonTypeWord): a table changed by the
  // reading itself leaves its answer unkept.
  if (!(CurrentNonTypeWordStamp() == NonTypeWordStamp)) return;
  // Only a word the table keeps is remembered.
  BVSStatementHeadWords::Facts* kept =
      StatementHeadWords.Find(word, length, BVSStatementHeadWords::HashOf(word, length));
  if (kept == nullptr || kept->nonTypeGeneration == NonTypeGeneration) return;
  kept->nonTypeGeneration = NonTypeGeneration;
  ++NonTypeWordCount;
}
