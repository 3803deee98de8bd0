/*
 * Compiles a template text into a tree of EUsage nodes and runs that tree against the stream's own
 * text to match, search or replace. Each operation first parses the template into a root node that
 * lives for that call only; groups in brackets are parsed by recursion on a copy of their inner
 * text. Matching walks a sequence of nodes from left to right and moves position_ forward, while
 * an open-ended span asks the anchor search where the next element could begin. That search in
 * turn tries single elements through the matcher, so the two halves call each other and share
 * position_. A match reports success as null and failure as a message, with position_ put back to
 * where it started.
 */
#include "base/e_syntax_template.h"

#include <algorithm>
#include <map>
#include <tuple>

// Template operations of EStreamWideString. Messages are UTF-8, like every message of the
// base library; input quoted in a message is converted to UTF-8 as well, so that a message
// never mixes two encodings.

namespace {

using EUsage = EStreamWideString::EUsage;

// The values index kTexts in Fixed, so both lists must keep the same order. A value added without
// a text would leave a null entry there, and callers read null as success.
enum FixedText {
  kNoMatchingFormat,
  kStringMismatch,
  kCloseMarkNotFound,
  kNotDecimal,
  kTrailingGarbage,
  kCharCodeMismatch,
  kNoMessage,
  kSyntaxErrorPrefix,
  kSyntaxError,
  kFixedTextCount
};

// The texts have static storage, so a match can return one even when the caller gave no error
// string to hold it.
const char* Fixed(FixedText which) {
  static const char* const kTexts[kFixedTextCount] = {
      "適合する書式が見つかりません。",
      "文字列が一致しません。",
      "閉じ記号が見つかりません。",
      "10進数字列ではありません。",
      "末尾に不正な文字を発見しました。",
      "文字コードが適合しません。",
      "",
      "書式構文のエラー：",
      "書式構文のエラー",
  };
  return kTexts[which];
}

// Writes a message made from wide text into err; returns its text.
const char* Put(EString* err, const EWideString& message) {
  // Code 1 is UTF-8. The returned pointer refers to err's own text, so it must not be used after
  // err is changed or destroyed.
  EString::StoreEncodedText(*err, message, 1);
  return err->GetText();
}

const char* PutFixed(EString* err, FixedText which) {
  err->Assign(Fixed(which));
  return err->GetText();
}

// Inside an optional part, a group of alternatives or a sequence matched as one element,
// a failure's message goes into a temporary that is dropped: there the messages that quote
// the text are not composed, only a fixed one is returned (a failure stays non-null).
thread_local std::uint32_t t_droppedMessages = 0;

// A counter rather than a flag, because optional parts and alternatives nest: leaving an inner
// group must not turn message composing back on for the outer one. Copying is deleted so that each
// increment keeps exactly one decrement.
struct DroppedMessages {
  DroppedMessages() { ++t_droppedMessages; }
  ~DroppedMessages() { --t_droppedMessages; }
  DroppedMessages(const DroppedMessages&) = delete;
  DroppedMessages& operator=(const DroppedMessages&) = delete;
};

// Takes ownership of value: the array holds it from here on, or it is deleted at once when the
// array could not add it.
void AddParam(EObjArray<EWideString>* to, EWideString* value) {
  if (to->Add(value) == nullptr) delete value;
}

// Folds only a to z, by subtracting 32 ('a' 97 becomes 'A' 65); wide letters outside ASCII still
// compare by case.
wchar_t FoldAscii(wchar_t c) { return (c >= L'a' && c <= L'z') ? c - (L'a' - L'A') : c; }

bool CharsEqual(wchar_t a, wchar_t b, bool noCase) {
  return noCase ? FoldAscii(a) == FoldAscii(b) : a == b;
}

// Gives -1 for anything that is no hex digit. That includes the 0 which the parser's next()
// returns at the end of the template, so a cut-off code is refused without a separate test.
int HexValue(std::uint32_t c, bool lowerToo) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (lowerToo && c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

// Moves the values over and leaves `from` empty. With a null `to` nothing is moved, and `from`
// keeps its values.
void AppendParams(EObjArray<EWideString>* to, EObjArray<EWideString>& from) {
  if (to == nullptr) return;
  while (from.GetLength() != 0) AddParam(to, from.Detach(0));
}

// Fills the places of captures in a part that was not matched, so that later captures keep their
// numbers. For {(a)|(b)} with b matched the parameters are "" and "b", and b is number 1 either
// way.
void AppendEmpty(EObjArray<EWideString>* to, std::uint32_t n) {
  if (to == nullptr) return;
  for (std::uint32_t i = 0; i < n; ++i) AddParam(to, new EWideString());
}

// Counts the node itself as well, so a root gives 1 and a group directly below it gives 2.
std::uint32_t NestingOf(const EUsage* node) {
  std::uint32_t depth = 0;
  for (const EUsage* p = node; p != nullptr; p = p->parent) ++depth;
  return depth;
}

// Index of the matching close bracket from `from` (just after the opening one), with '%'
// and '\' escapes skipped; the text's length when there is none.
std::uint32_t FindGroupEnd(const wchar_t* t, std::uint32_t len, std::uint32_t from,
                           wchar_t open, wchar_t close) {
  // Only the given bracket pair is counted. A bracket of that pair inside &...& or <...> counts
  // too, unless it is escaped.
  std::uint32_t depth = 1;
  std::uint32_t i = from;
  while (i < len) {
    const wchar_t c = t[i];
    if (c == open) {
      ++depth;
    } else if (c == close) {
      if (--depth == 0) return i;
    } else if (c == L'%') {
      // %c takes the character after it as its operand, so that one is skipped as well: in "%c]"
      // the steps 2 and 1 pass all three characters, and the ']' does not close the group.
      i += (i + 1 < len && t[i + 1] == L'c') ? 2 : 1;
    } else if (c == L'\\') {
      ++i;
    }
    ++i;
  }
  return len;
}

}  // namespace

// ---- nodes ----

EUsage* EUsage::AddChild(std::uint32_t childType) {
  // The child gets this node as its parent; NestingOf and the anchor search climb through that
  // link. A null result means the node was not added, and callers that fill the node in must test
  // for it.
  auto* child = new EUsage(childType, this);
  if (Add(child) == nullptr) {
    delete child;
    return nullptr;
  }
  return child;
}

// Codes below 128 are looked up in a bit set of 32-bit words: 'A' is 65, so word 2, bit 1. Higher
// codes are searched one by one in text.
bool EUsage::ClassContains(std::uint32_t c) const {
  if (c < 128) return (classSet[c >> 5] >> (c & 31)) & 1u;
  const wchar_t* t = text.GetText();
  for (std::uint32_t i = 0; i < text.GetLength(); ++i) {
    if (static_cast<std::uint32_t>(t[i]) == c) return true;
  }
  return false;
}

// Must stay in step with ClassContains on the split at 128. A high code added twice only makes
// text longer.
void EUsage::AddClassMember(std::uint32_t c) {
  if (c < 128) {
    classSet[c >> 5] |= 1u << (c & 31);
  } else {
    text += static_cast<wchar_t>(c);
  }
}

// Counts the '(' marks in the whole subtree, which is the number of parameters the part must yield
// even when it is left out.
std::uint32_t EStreamWideString::CountCaptures(const EUsage* node) {
  if (node == nullptr) return 0;
  if (node->type == EUsage::kCaptureStart) return 1;
  std::uint32_t n = 0;
  for (EUsage* child : *node) n += CountCaptures(child);
  return n;
}

// ---- compiling ----

int EStreamWideString::ParseUsage(EUsage* node, EStreamWideString* templ, EString* error) {
  // Parses from templ's current position and adds the elements below node. Returns 0, or 1 with
  // the message in error and templ's position restored; nodes added before the failure stay in the
  // tree. After success the position stays behind the parsed text, so templ must be set back
  // before it is parsed again.
  EString localError;
  if (error == nullptr) error = &localError;
  const std::uint32_t start = templ->position_;
  auto fail = [&](const EWideString& message) {
    Put(error, message);
    templ->position_ = start;
    return 1;
  };
  // Parsing and matching both recurse by group, so this limit also bounds their stack use.
  if (NestingOf(node) > kMaxUsageNesting) return fail(EWideString(L"括弧の入れ子が深すぎます。"));

  const wchar_t* t = templ->text_;
  const std::uint32_t len = templ->length_;
  // A reference, not a copy: PassSpace and GetToken move templ's position themselves, and the loop
  // has to go on from where they stop.
  std::uint32_t& pos = templ->position_;
  bool captureOpen = false;

  auto next = [&]() -> wchar_t { return pos < len ? t[pos++] : 0; };

  while (pos < len) {
    const wchar_t c = t[pos++];
    // The 0 character counts as a blank here as well. The cast makes a negative wchar_t a large
    // number, so it is not taken for one.
    if (static_cast<std::uint32_t>(c) <= 32) {
      node->AddChild(EUsage::kSpace);
      templ->PassSpace();
      continue;
    }
    switch (c) {
      case L'%': {
        // next() gives 0 both at the end and for a real 0 character. This flag tells them apart,
        // so the message below quotes a character only when there was one.
        const bool atEnd = pos >= len;
        const wchar_t d = next();
        if (!atEnd && d == L'c') {
          EUsage* n = node->AddChild(EUsage::kSkipTo);
          if (n != nullptr) n->text.AppendChar(next());
        } else if (!atEnd && (d == L't' || d == L's' || d == L'x' || d == L'n')) {
          // %s and %x both run up to the next element; they differ in how the search for that
          // element steps through the text, by tokens or by terms.
          const std::uint32_t type = d == L't'   ? EUsage::kAnyToken
                                     : d == L's' ? EUsage::kSpan
                                     : d == L'x' ? EUsage::kTermSpan
                                                 : EUsage::kNumber;
          node->AddChild(type);
        } else if (!atEnd && HexValue(static_cast<std::uint32_t>(d), true) >= 0) {
          // %41 gives 4 * 16 + 1 = 65, 'A'. The second digit must be upper case. The first may be
          // lower case except for c, which was already taken as %c, so 0xC3 has to be written %C3.
          const int low = HexValue(static_cast<std::uint32_t>(next()), false);
          if (low < 0) return fail(EWideString(L"%## による文字コードの書式が不正です。"));
          EUsage* n = node->AddChild(EUsage::kLiteral);
          if (n != nullptr) {
            n->text.AppendChar(
                static_cast<wchar_t>(HexValue(static_cast<std::uint32_t>(d), true) * 16 + low));
          }
        } else {
          EWideString message(L"%");
          if (!atEnd) message += d;
          message += L" は定義されていないトークンタイプの指定です。";
          return fail(message);
        }
        break;
      }
      case L'&': {
        EUsage* n = node->AddChild(EUsage::kLiteral);
        if (n == nullptr) break;
        // &! turns the literal into a token, which must equal one whole token of the text, while a
        // plain or &+ literal only has to match the characters at the position. Both marks ignore
        // ASCII case.
        if (pos < len && t[pos] == L'!') {
          n->type = EUsage::kToken;
          n->flags |= EUsage::kNoCase;
          ++pos;
        } else if (pos < len && t[pos] == L'+') {
          n->flags |= EUsage::kNoCase;
          ++pos;
        }
        // An unclosed literal runs to the end of the template.
        while (pos < len && t[pos] != L'&') {
          wchar_t ch = t[pos++];
          // The escape lets an '&' or a '\' stand inside the literal.
          if (ch == L'\\') {
            if (pos >= len) break;
            ch = t[pos++];
          }
          n->text.AppendChar(ch);
        }
        if (pos < len) ++pos;  // the closing '&'
        break;
      }
      case L'\\': {
        if (pos < len && t[pos] != 0) {
          EUsage* n = node->AddChild(EUsage::kLiteral);
          if (n != nullptr) n->text.AppendChar(t[pos]);
          ++pos;
        } else {
          // A '\' with nothing after it demands that only blanks remain in the text. Nothing can
          // follow this element, so parsing ends here.
          node->AddChild(EUsage::kEnd);
          return 0;
        }
        break;
      }
      case L'(':
        // The flag belongs to this call, so captures cannot nest within one level, but a group
        // inside a capture may have its own.
        if (captureOpen) return fail(EWideString(L"() 括弧が二重に定義されています。"));
        node->AddChild(EUsage::kCaptureStart);
        captureOpen = true;
        break;
      case L')':
        if (!captureOpen) {
          return fail(EWideString(L"')' 括弧に対応する '(' 括弧がありません。"));
        }
        node->AddChild(EUsage::kCaptureEnd);
        captureOpen = false;
        break;
      case L'<': {
        EUsage* n = node->AddChild(EUsage::kCharClass);
        if (n == nullptr) break;
        if (pos < len && t[pos] == L'-') {
          n->flags |= EUsage::kNegated;
          ++pos;
        }
        // Lets '-' mean a range only between two members. Right after '<' and the optional
        // negation, or right before '>', it is a member itself.
        bool havePrevious = false;
        std::uint32_t previous = 0;
        while (pos < len) {
          const wchar_t ch = t[pos++];
          if (ch == L'>') break;
          std::uint32_t member;
          if (ch == L'\\') {
            if (pos >= len) break;
            member = static_cast<std::uint32_t>(t[pos++]);
          } else if (ch == L'%' && pos < len && HexValue(static_cast<std::uint32_t>(t[pos]), false) >= 0) {
            member = static_cast<std::uint32_t>(HexValue(static_cast<std::uint32_t>(t[pos++]), false)) * 16;
            if (pos < len) {
              const int low = HexValue(static_cast<std::uint32_t>(t[pos]), false);
              if (low >= 0) {
                member += static_cast<std::uint32_t>(low);
                ++pos;
              }
            }
          } else if (ch == L'-' && havePrevious && pos < len && t[pos] != L'>') {
            const auto last = static_cast<std::uint32_t>(t[pos++]);
            // <0-9> adds codes 48 to 57. When the end is not above the start, or is 128 or higher,
            // only the end is added, so <9-0> holds just 9 and 0.
            if (last < 128 && last > previous) {
              for (std::uint32_t m = previous; m <= last; ++m) n->AddClassMember(m);
            } else {
              n->AddClassMember(last);
            }
            // The end of a range can start the next one: a-c-e covers a to e.
            previous = last;
            continue;
          } else {
            member = static_cast<std::uint32_t>(ch);
          }
          n->AddClassMember(member);
          previous = member;
          havePrevious = true;
        }
        // A '*' directly after the class becomes a flag rather than a repeat node, so the whole
        // run is taken as one element.
        if (pos < len && t[pos] == L'*') {
          n->flags |= EUsage::kRepeated;
          ++pos;
        }
        break;
      }
      case L'*':
        node->AddChild(EUsage::kRepeat);
        break;
      case L'[':
      case L'{': {
        const bool optional = c == L'[';
        const wchar_t close = optional ? L']' : L'}';
        // Tested before the group is added, because the group would lie one level deeper than
        // node.
        if (NestingOf(node) + 1 > kMaxUsageNesting) {
          return fail(EWideString(L"括弧の入れ子が深すぎます。"));
        }
        EUsage* group = node->AddChild(optional ? EUsage::kOptional : EUsage::kAlternatives);
        const std::uint32_t innerStart = pos;
        const std::uint32_t innerEnd = FindGroupEnd(t, len, pos, c, close);
        // A group without its closing bracket runs to the end of the template and is not an error.
        pos = innerEnd < len ? innerEnd + 1 : len;
        if (group == nullptr) break;
        if (optional) {
          EStreamWideString inner;
          inner.AssignChars(t + innerStart, innerEnd - innerStart);
          if (ParseUsage(group, &inner, error) != 0) {
            // The inner call restored only the position of its own copy, so templ's is put back
            // here. The message is already in error.
            templ->position_ = start;
            return 1;
          }
        } else {
          // Alternatives split at '|' on the group's own level.
          std::uint32_t altStart = innerStart;
          std::uint32_t depth = 0;
          std::uint32_t i = innerStart;
          for (;;) {
            // The end of the group closes the last alternative in the same way as a '|' does. So
            // "{a|}" has a second, empty alternative, and "{a|{b|c}}" splits into "a" and "{b|c}".
            const bool done = i >= innerEnd;
            if (done || (depth == 0 && t[i] == L'|')) {
              EUsage* alternative = group->AddChild(EUsage::kSequence);
              if (alternative != nullptr) {
                EStreamWideString inner;
                inner.AssignChars(t + altStart, i - altStart);
                if (ParseUsage(alternative, &inner, error) != 0) {
                  templ->position_ = start;
                  return 1;
                }
              }
              if (done) break;
              altStart = ++i;
              continue;
            }
            const wchar_t ch = t[i];
            if (ch == L'{') {
              ++depth;
            } else if (ch == L'}') {
              if (depth > 0) --depth;
            } else if (ch == L'%') {
              i += (i + 1 < innerEnd && t[i + 1] == L'c') ? 2 : 1;
            } else if (ch == L'\\') {
              ++i;
            }
            ++i;
          }
        }
        break;
      }
      default: {
        // The character was already consumed; stepping back lets GetToken read the token from its
        // first character.
        --pos;
        const std::uint32_t before = pos;
        EWideString token = templ->GetToken(nullptr);
        if (pos == before) ++pos;  // a derived token rule that stands still
        EUsage* n = node->AddChild(EUsage::kToken);
        if (n != nullptr) n->text = token;
        break;
      }
    }
  }
  return 0;
}

// ---- matching ----

const char* EStreamWideString::MatchUsageElement(EUsage* node, EString* error,
                                                 EObjArray<EWideString>* params) {
  // Tries one element at position_. On success position_ lies behind what was taken; on failure it
  // is restored and the result is a non-null message. Called with a null error the function
  // composes no text, which is how searches and repeats probe cheaply.
  const std::uint32_t start = position_;
  auto fail = [&](const char* message) {
    position_ = std::min(start, length_);
    return message;
  };
  auto mismatch = [&](std::uint32_t compared) {
    if (error == nullptr || t_droppedMessages != 0) return fail(Fixed(kStringMismatch));
    std::uint32_t n = 0;
    while (n < compared && start + n < length_ && text_[start + n] != 0) ++n;
    EWideString message = EWideString::FromChars(text_ + start, n);
    message += L" が ";
    message += node->text;
    message += L" と一致しません。";
    Put(error, message);
    return fail(error->GetText());
  };
  const bool noCase = (node->flags & EUsage::kNoCase) != 0;

  switch (node->type) {
    case EUsage::kToken: {
      PassToken(nullptr);
      const std::uint32_t end = std::min(position_, length_);
      const std::uint32_t n = end - start;
      // The lengths must be equal too, so the template token "ab" does not match the token "abc".
      bool same = n == node->text.GetLength();
      for (std::uint32_t i = 0; same && i < n; ++i) {
        same = CharsEqual(text_[start + i], node->text.GetText()[i], noCase);
      }
      if (!same) return mismatch(n);
      return nullptr;
    }
    case EUsage::kLiteral: {
      const std::uint32_t n = node->text.GetLength();
      // Compares characters without regard to token borders, so a literal may end in the middle of
      // a word.
      bool same = start + n <= length_;
      for (std::uint32_t i = 0; same && i < n; ++i) {
        same = CharsEqual(text_[start + i], node->text.GetText()[i], noCase);
      }
      if (!same) return mismatch(n);
      position_ = start + n;
      return nullptr;
    }
    case EUsage::kSpace:
      PassSpace();
      return nullptr;
    case EUsage::kSkipTo: {
      // The position stops on the character, not behind it; the next element of the template still
      // has to take it.
      const wchar_t ch = node->text.GetAt(0);
      SkipToCharacter(ch, 0);
      if (position_ < length_ && text_[position_] == ch) return nullptr;
      if (error == nullptr || t_droppedMessages != 0) return fail(Fixed(kCloseMarkNotFound));
      EWideString message = EWideString::FromChars(&ch, 1);
      message += L" 記号が見つかりません。";
      Put(error, message);
      return fail(error->GetText());
    }
    case EUsage::kAnyToken:
      PassToken(nullptr);
      return nullptr;
    case EUsage::kSpan:
    case EUsage::kTermSpan:
      // A span needs to know the elements after it, which only MatchUsage sees. Reached from here
      // it takes nothing, so of two spans in a row the first ends at once.
      return nullptr;
    case EUsage::kNumber: {
      // Blanks may stand before and after a single sign, as in "- 12". Only decimal digits follow,
      // so "12.5" is taken up to the point.
      PassSpace();
      if (position_ < length_ && (text_[position_] == L'-' || text_[position_] == L'+')) {
        ++position_;
      }
      PassSpace();
      if (position_ >= length_ || text_[position_] < L'0' || text_[position_] > L'9') {
        return fail(error ? PutFixed(error, kNotDecimal) : Fixed(kNotDecimal));
      }
      while (position_ < length_ && text_[position_] >= L'0' && text_[position_] <= L'9') {
        ++position_;
      }
      return nullptr;
    }
    case EUsage::kEnd:
      if (PassSpace()) return nullptr;
      return fail(error ? PutFixed(error, kTrailingGarbage) : Fixed(kTrailingGarbage));
    case EUsage::kCharClass: {
      const bool negated = (node->flags & EUsage::kNegated) != 0;
      const bool repeated = (node->flags & EUsage::kRepeated) != 0;
      std::uint32_t taken = 0;
      while (position_ < length_) {
        const auto c = static_cast<std::uint32_t>(text_[position_]);
        // One test serves both kinds: a plain class stops at a character it lacks, a negated one
        // at a character it holds.
        if (node->ClassContains(c) == negated) break;
        ++position_;
        ++taken;
        if (!repeated) break;
      }
      // Even a repeated class needs at least one character.
      if (taken != 0) return nullptr;
      return fail(error ? PutFixed(error, kCharCodeMismatch) : Fixed(kCharCodeMismatch));
    }
    case EUsage::kOptional: {
      EString tempError;
      EObjArray<EWideString> tempParams;
      const DroppedMessages dropped;
      // An absent optional part is a failure here, unlike in MatchUsage. A repeat needs that to
      // end its loop, and a search needs it to keep looking.
      if (MatchUsage(node, 0, &tempError, &tempParams) != nullptr) return fail(Fixed(kNoMessage));
      AppendParams(params, tempParams);
      return nullptr;
    }
    case EUsage::kAlternatives: {
      EString tempError;
      std::uint32_t taken = node->GetLength();
      // Held back until the taken alternative is known, because the empty values for the
      // alternatives before it must be added first.
      EObjArray<EWideString> takenParams;
      const DroppedMessages dropped;
      for (std::uint32_t i = 0; i < node->GetLength(); ++i) {
        EObjArray<EWideString> tempParams;
        if (MatchUsage(node->GetAt(i), 0, &tempError, &tempParams) == nullptr) {
          taken = i;
          AppendParams(&takenParams, tempParams);
          break;
        }
      }
      if (taken == node->GetLength()) return fail(Fixed(kNoMessage));
      for (std::uint32_t i = 0; i < node->GetLength(); ++i) {
        if (i == taken) {
          AppendParams(params, takenParams);
        } else {
          AppendEmpty(params, CountCaptures(node->GetAt(i)));
        }
      }
      return nullptr;
    }
    case EUsage::kSequence: {
      EString tempError;
      const DroppedMessages dropped;
      if (MatchUsage(node, 0, &tempError, params) != nullptr) return fail(Fixed(kNoMessage));
      return nullptr;
    }
    default:
      return fail(Fixed(kNoMessage));
  }
}

// Matches the children from `first` on and returns null once all have matched. There is no
// backtracking: {&a&|&ab&}&c& on "abc" takes "a", then fails at "b", so the longer alternative has
// to come first. A failure restores the position but not params, which is why parts that may fail
// are given a temporary array.
const char* EStreamWideString::MatchUsage(EUsage* seq, std::uint32_t first, EString* error,
                                          EObjArray<EWideString>* params) {
  EString localError;
  if (error == nullptr) error = &localError;
  const std::uint32_t start = position_;
  auto fail = [&](const char* message) {
    position_ = std::min(start, length_);
    return message;
  };
  bool captureOpen = false;
  std::uint32_t captureStart = 0;

  for (std::uint32_t i = first; i < seq->GetLength(); ++i) {
    EUsage* node = seq->GetAt(i);
    switch (node->type) {
      case EUsage::kSpan:
      case EUsage::kTermSpan: {
        // The span ends where the next element could start, whether or not the rest then matches.
        // The node type is passed as the step kind, so those two sets of values must agree. A span
        // with nothing after it finds no anchor and fails.
        const std::int64_t p = FindUsageAnchor(seq, i + 1, static_cast<int>(node->type));
        if (p < 0) return fail(PutFixed(error, kNoMatchingFormat));
        position_ = static_cast<std::uint32_t>(p);
        break;
      }
      case EUsage::kRepeat: {
        // A repeat at the start of a sequence has nothing to repeat and is ignored.
        if (i == 0) break;
        EUsage* previous = seq->GetAt(i - 1);
        for (;;) {
          const std::uint32_t before = position_;
          EObjArray<EWideString> temp;
          // The previous element has already been handled once by its own step, so X* means one or
          // more X. Each round appends its own captures, which moves the numbers of later ones.
          if (MatchUsageElement(previous, nullptr, &temp) != nullptr) break;
          AppendParams(params, temp);
          if (position_ == before) break;  // an empty match would repeat forever
        }
        break;
      }
      case EUsage::kCaptureStart:
        captureStart = position_;
        captureOpen = true;
        break;
      // A parameter is added when its ')' is reached, so captures of a group inside the brackets
      // come before the enclosing one.
      case EUsage::kCaptureEnd:
        if (params != nullptr && captureOpen) {
          const std::uint32_t end = std::min(position_, length_);
          const std::uint32_t from = std::min(captureStart, end);
          AddParam(params, new EWideString(EWideString::FromChars(text_ + from, end - from)));
          captureOpen = false;
        }
        break;
      case EUsage::kOptional: {
        EString tempError;
        EObjArray<EWideString> temp;
        const DroppedMessages dropped;
        if (MatchUsage(node, 0, &tempError, &temp) == nullptr) {
          AppendParams(params, temp);
        } else {
          // An absent optional part is no failure in a sequence; it only leaves its captures
          // empty.
          AppendEmpty(params, CountCaptures(node));
        }
        break;
      }
      case EUsage::kAlternatives: {
        std::uint32_t taken = node->GetLength();
        EObjArray<EWideString> takenParams;
        for (std::uint32_t k = 0; k < node->GetLength(); ++k) {
          EObjArray<EWideString> temp;
          // Each failed alternative overwrites error, so the last one's message remains for the
          // failure below.
          if (MatchUsage(node->GetAt(k), 0, error, &temp) == nullptr) {
            taken = k;
            AppendParams(&takenParams, temp);
            break;
          }
        }
        if (taken == node->GetLength()) {
          // The last alternative's message (an empty group has none).
          return fail(error->GetText());
        }
        // Removes the messages of alternatives that failed before one matched.
        error->SetLength(0);
        for (std::uint32_t k = 0; k < node->GetLength(); ++k) {
          if (k == taken) {
            AppendParams(params, takenParams);
          } else {
            AppendEmpty(params, CountCaptures(node->GetAt(k)));
          }
        }
        break;
      }
      case EUsage::kSequence: {
        const char* message = MatchUsage(node, 0, error, params);
        if (message != nullptr) return fail(message);
        break;
      }
      default: {
        // The element types left for this branch hold no captures, so no parameter array is
        // passed.
        const char* message = MatchUsageElement(node, error, nullptr);
        if (message != nullptr) return fail(message);
        break;
      }
    }
  }
  return nullptr;
}

// ---- searching ----

namespace {
// Differs from the other results of a search: a position from 0 up, -1 for nothing found, and -2
// for not decided yet.
constexpr std::int64_t kAnchorInProgress = -3;
}  // namespace

// Searches nest one level per element that lets the search pass on to the next one (an
// optional part that may be absent, an empty alternative); past this many the way is taken
// as leading nowhere, so a template of thousands of such parts cannot exhaust the stack.
constexpr std::uint32_t kMaxAnchorNesting = 1024;

// Results shared by all nested searches of one outermost call. Without them templates with many
// optional parts would search the same stretch again and again. The keys hold node pointers, so a
// memo must not outlive its tree.
struct EStreamWideString::AnchorMemo {
  std::map<std::tuple<const EUsage*, std::int64_t, std::uint32_t, int>, std::int64_t> results;
  std::uint32_t nesting = 0;
};

// Finds the first place at or after position_ where node could start, or -1. It is a pure query:
// position_ is the same afterwards.
std::int64_t EStreamWideString::FindUsageElementStart(EUsage* seq, std::int64_t index,
                                                      EUsage* node, int stepKind) {
  if (node->type == EUsage::kAlternatives) {
    std::int64_t best = -1;
    for (EUsage* alternative : *node) {
      const std::int64_t a = FindUsageAnchor(alternative, 0, stepKind);
      // The alternative that starts earliest in the text wins, not the one written first.
      if (a >= 0 && (best < 0 || a < best)) best = a;
    }
    return best >= 0 && best < static_cast<std::int64_t>(length_) ? best : -1;
  }
  if (node->type == EUsage::kOptional) {
    const std::int64_t a = FindUsageAnchor(node, 0, stepKind);
    // The optional part is preferred wherever it starts ahead. Only when it is found nowhere does
    // the search pass on to the element after it.
    if (a != -1) return a;
    return seq != nullptr ? FindUsageAnchor(seq, index + 1, stepKind) : -1;
  }
  const std::uint32_t saved = position_;
  std::int64_t result = -1;
  for (;;) {
    const std::uint32_t tryAt = position_;
    if (MatchUsageElement(node, nullptr, nullptr) == nullptr) {
      result = tryAt;
      break;
    }
    // Tested after the attempt, so that an element which can match at the very end of the text
    // gets its chance there.
    if (position_ >= length_) break;
    if (stepKind == kStepTerms) {
      PassTerm();
    } else if (stepKind == kStepTokens ||
               (node->type != EUsage::kLiteral && node->type != EUsage::kCharClass)) {
      PassToken(nullptr);
    } else {
      ++position_;
    }
    if (position_ <= tryAt) position_ = tryAt + 1;  // every step moves forward
    // Blanks are passed before the next attempt, so they fall to the span in front of the anchor.
    PassSpace();
  }
  position_ = saved;
  return result;
}

// Finds where the elements from index on could begin, looking ahead from position_; -1 means
// nowhere. The outermost call owns the memo and the nested ones find it through anchorMemo_.
std::int64_t EStreamWideString::FindUsageAnchor(EUsage* seq, std::int64_t index, int stepKind) {
  AnchorMemo* memo = anchorMemo_;
  AnchorMemo ownMemo;
  if (memo == nullptr) anchorMemo_ = memo = &ownMemo;
  // Runs on each return path. If the owner left anchorMemo_ set, the next search would use a memo
  // that no longer exists.
  struct Reset {
    EStreamWideString* self;
    AnchorMemo* memo;
    bool owner;
    ~Reset() {
      --memo->nesting;
      if (owner) self->anchorMemo_ = nullptr;
    }
  } reset{this, memo, memo == &ownMemo};
  // Reset is already in place, so the early return lowers the count again too.
  if (++memo->nesting > kMaxAnchorNesting) return -1;

  // The position is part of the key, because an element tried further ahead may contain a span
  // that starts its own search from there.
  const auto key = std::make_tuple(static_cast<const EUsage*>(seq), index, position_, stepKind);
  const auto found = memo->results.find(key);
  if (found != memo->results.end()) {
    // A search that comes back to itself (a repeated group whose alternative is empty
    // leads to the element after the repetition, which is the repetition again) finds
    // nothing along that way.
    return found->second == kAnchorInProgress ? -1 : found->second;
  }
  memo->results[key] = kAnchorInProgress;

  std::int64_t result = -2;  // not decided within this sequence
  const std::int64_t count = seq->GetLength();
  for (std::int64_t j = index < 0 ? 0 : index; j < count && result == -2; ++j) {
    EUsage* element = seq->GetAt(static_cast<std::uint32_t>(j));
    switch (element->type) {
      // Blanks and capture marks can match without taking any text, so they give no anchor and the
      // next element decides.
      case EUsage::kSpace:
      case EUsage::kCaptureStart:
      case EUsage::kCaptureEnd:
        break;
      case EUsage::kRepeat: {
        if (j == 0) break;
        const std::int64_t r =
            FindUsageElementStart(nullptr, -1, seq->GetAt(static_cast<std::uint32_t>(j - 1)), stepKind);
        if (r == -1) break;
        const std::int64_t after = FindUsageAnchor(seq, j + 1, stepKind);
        // The repeated element may occur again or be over, so the nearer place counts: with r 12
        // and after 7 the result is 7.
        result = after == -1 ? r : std::min(r, after);
        break;
      }
      default:
        result = FindUsageElementStart(seq, j, element, stepKind);
        break;
    }
  }
  if (result == -2) {
    // Past the sequence's end: the anchor is what follows it in its parent.
    result = -1;
    const EUsage* child = seq;
    for (EUsage* parent = seq->parent; parent != nullptr; parent = parent->parent) {
      const int at = parent->IndexOf(child);
      if (at < 0) break;
      if (parent->type == EUsage::kOptional || parent->type == EUsage::kSequence) {
        result = FindUsageAnchor(parent, at + 1, stepKind);
        break;
      }
      if (parent->type != EUsage::kAlternatives) break;
      // A sibling alternative never follows this one, so the climb goes over the whole group to
      // what comes after it.
      child = parent;
    }
  }
  memo->results[key] = result;
  return result;
}

// ---- whole-template operations ----

const char* EStreamWideString::MatchUsageText(EStreamWideString* templ, EString* error,
                                              EObjArray<EWideString>* params) {
  // Returns null for a match, else a message that lives in the caller's error or in static
  // storage.
  EString localError;
  if (error == nullptr) error = &localError;
  EUsage root;
  EString compileError;
  if (ParseUsage(&root, templ, &compileError) != 0) {
    *error = EString::ConcatPrefix(Fixed(kSyntaxErrorPrefix), compileError);
    // Without the caller's error the composed message would die with localError on return, so a
    // fixed text is given instead. The same holds for the match below.
    return error == &localError ? Fixed(kSyntaxError) : error->GetText();
  }
  // Cleared only after the template has compiled, so a syntax error leaves the caller's parameters
  // as they were.
  if (params != nullptr) params->RemoveAll();
  const char* message = MatchUsage(&root, 0, error, params);
  if (message != nullptr && error == &localError) return Fixed(kNoMatchingFormat);
  return message;
}

// Gives the place where the template could begin, without checking that the rest matches there. A
// syntax error and an unsuccessful search both give -1, and position_ is not moved.
std::int64_t EStreamWideString::FindUsage(EStreamWideString* templ, int stepKind) {
  EUsage root;
  EString compileError;
  if (ParseUsage(&root, templ, &compileError) != 0) return -1;
  return FindUsageAnchor(&root, 0, stepKind);
}

const char EStreamWideString::kReplacedTooLong[] = "the replaced text would pass its length limit";

// Builds the text from position_ on with each match replaced; what lies before that position does
// not go into out. out is written only on success.
const char* EStreamWideString::ReplaceUsage(EWideString* out, EStreamWideString* templ,
                                            const wchar_t* replacement, int stepKind,
                                            std::uint32_t maxLength) {
  EUsage root;
  EString compileError;
  if (ParseUsage(&root, templ, &compileError) != 0) return Fixed(kSyntaxError);
  EWideString result;
  const EWideString replacementText(replacement != nullptr ? replacement : L"");
  // Start of the text not yet copied to result. It moves only when a match has been replaced, so
  // passed-over characters are copied later in one piece.
  std::uint32_t last = std::min(position_, length_);
  // The end itself is included, so that a template matching empty text is tried there too.
  while (position_ <= length_) {
    const std::int64_t u = FindUsageAnchor(&root, 0, stepKind);
    if (u < 0) break;
    const auto at = static_cast<std::uint32_t>(u);
    position_ = at;
    EString error;
    EObjArray<EWideString> params;
    // The search found only a possible start; the full match decides and also fills the
    // parameters.
    if (MatchUsage(&root, 0, &error, &params) == nullptr) {
      const std::uint32_t kept = at >= last ? at - last : 0;
      EWideString expanded(replacementText);
      if (ExpandUsageParameters(&expanded, &params, maxLength) != nullptr ||
          std::uint64_t{result.GetLength()} + kept + expanded.GetLength() > maxLength) {
        return kReplacedTooLong;
      }
      // With the text "x = 12;", a match from 4 to 6 and the expansion "<12>", kept is 4 and last
      // becomes 6. The tail ";" is added after the loop, giving "x = <12>;".
      if (kept != 0) result.AppendChars(text_ + last, kept);
      result += expanded;
      last = std::max(position_, at);
      // A match that took text continues right behind itself, so matches do not overlap. An empty
      // one falls through to the step by one character, without which the loop would stay in
      // place.
      if (position_ > at) continue;
    }
    // No match here, or an empty one: search on from the next character.
    if (at >= length_) break;
    position_ = at + 1;
  }
  if (last < length_) {
    if (std::uint64_t{result.GetLength()} + (length_ - last) > maxLength) return kReplacedTooLong;
    result.AppendChars(text_ + last, length_ - last);
  }
  *out = result;
  position_ = length_;
  return nullptr;
}

// Replaces each %n% by parameter n, counted from 0. The result is built aside, because s points
// into text, and inserted values are not scanned again, so a '%' in them stays as it is.
const char* EStreamWideString::ExpandUsageParameters(EWideString* text,
                                                     const EObjArray<EWideString>* params,
                                                     std::uint32_t maxLength) {
  if (text == nullptr) return nullptr;
  const wchar_t* s = text->GetText();
  const std::uint32_t len = text->GetLength();
  std::uint32_t i = 0;
  while (i < len && s[i] != L'%') ++i;
  if (i == len) return nullptr;

  EWideString out = EWideString::FromChars(s, i);
  while (i < len) {
    if (s[i] != L'%') {
      out.AppendChar(s[i++]);
      continue;
    }
    std::uint32_t close = i + 1;
    while (close < len && s[close] != L'%') ++close;
    if (close >= len) {
      // A '%' without a partner is ordinary text and is copied with all that follows.
      out.AppendChars(s + i, len - i);
      break;
    }
    bool digits = false;
    bool negative = false;
    std::int64_t n = 0;
    for (std::uint32_t k = i + 1; k < close; ++k) {
      const wchar_t ch = s[k];
      // Blanks are ignored, so "% 1 %" equals "%1%". Any other character ends the number: "%1x%"
      // also names parameter 1.
      if (static_cast<std::uint32_t>(ch) <= 32) continue;
      if (!digits && (ch == L'+' || ch == L'-')) {
        negative = ch == L'-';
        continue;
      }
      if (ch >= L'0' && ch <= L'9') {
        digits = true;
        // Stops growing once n reaches the bound. n therefore stays within 64 bits however many
        // digits there are.
        if (n < 0x7FFFFFFF) n = n * 10 + (ch - L'0');
        continue;
      }
      break;
    }
    if (negative) n = -n;
    // A number out of range, or no number at all, inserts nothing and the marker disappears; "%%"
    // therefore yields no '%'.
    if (digits && params != nullptr && n >= 0 && n < params->GetLength()) {
      const EWideString* value = params->GetAt(static_cast<std::uint32_t>(n));
      if (value != nullptr) {
        // Only inserted values are checked here. Plain characters are added without a test, so the
        // caller still has to check the total, as ReplaceUsage does.
        if (std::uint64_t{out.GetLength()} + value->GetLength() > maxLength) {
          return kReplacedTooLong;
        }
        out += *value;
      }
    }
    i = close + 1;
  }
  *text = out;
  return nullptr;
}
