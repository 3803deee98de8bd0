/*
 * Cuts a private copy of the source into tokens on request. NextToken asks Scan, which first
 * empties a queue of ready tokens, then continues an open embeddable string or lets ScanToken read
 * at the cursor and hand over to a scanner for the kind of text found there. Literals and names go
 * into a value list and are reported by index. Errors are thrown at the cursor's position and end
 * the token stream in NextToken. The cursor, the bracket depth and the two flags the parser sets
 * are shared by all these steps, so their order matters.
 */
#include "rxs2/compiler/rxs_tokenizer.h"

#include <array>
#include <bit>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "rxs2/compiler/rxs_compile_diagnostics.h"
#include "rxs2/compiler/rxs_conditional_evaluator.h"
#include "rxs2/compiler/rxs_token_codes.h"
#include "rxs2/core/rxs_custom_object.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_message.h"
#include "rxs2/core/rxs_number_reader.h"
#include "rxs2/core/rxs_octet_block.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs2/core/rxs_text_format.h"

namespace RXS {

namespace {

// Fills the engines' shared reserved-word object once per generation of engines.
std::mutex &ReservedWordMutex() {
  // A static inside a function is built on first use, and the language makes that safe between
  // threads.
  static std::mutex m;
  return m;
}

void RegisterReservedWords() {
  // Checked without the lock first, as every new lexer comes through here, and again under it,
  // because another thread may have filled the object in the meantime.
  if (ReservedWordsRegistered()) return;
  std::lock_guard<std::mutex> lock(ReservedWordMutex());
  if (ReservedWordsRegistered()) return;
  tRXSCustomObject *words = ReservedWordObject();
  // The flag stays unset here, so the next lexer tries again.
  if (!words) return;
  for (const tRXSReservedWord &w : kReservedWords) {
    tRXSVariant code = tRXSVariant::FromInteger(w.code);
    words->PropSet(0x200, w.word, nullptr, &code, words);
  }
  // Set after the loop, so that the flag stands for a complete set of words.
  SetReservedWordsRegistered(true);
}

// The lexer's own lookup: read-only once built, so lexers on several threads never touch the
// shared object's chains (its lookups reorder them). Keys view the static word texts.
int32_t ReservedWordCode(std::u16string_view name) {
  // Bit n of an ASCII letter's entry: some word of n characters starts with it. Most names
  // are ruled out by it without hashing.
  static const std::array<uint32_t, 128> lengths = [] {
    std::array<uint32_t, 128> l{};
    for (const tRXSReservedWord &w : kReservedWords) {
      std::u16string_view word(w.word);
      // "new" sets bit 3 and "null" bit 4 of the entry for "n", which makes it 24. Lengths of 32
      // and more share bit 0, since a 32-bit value cannot be shifted that far.
      l[word[0] & 127] |= word.size() < 32 ? 1u << word.size() : 1u;
    }
    return l;
  }();
  // Keeps the index below inside the 128 entries; 0 means "not a reserved word" throughout.
  if (name.empty() || name[0] >= 128) return 0;
  // With the entry 24 for "n", "number" (bit 6) is turned away here, while "name" (bit 4) passes
  // and is only ruled out by the table.
  if (!(lengths[name[0]] & (name.size() < 32 ? 1u << name.size() : 1u))) return 0;
  static const std::unordered_map<std::u16string_view, int32_t> table = [] {
    std::unordered_map<std::u16string_view, int32_t> t;
    for (const tRXSReservedWord &w : kReservedWords) t.emplace(w.word, w.code);
    return t;
  }();
  auto it = table.find(name);
  return it == table.end() ? 0 : it->second;
}

// The range above 255 takes in the marker 0xFFFF, so a marker does not cut a name in two;
// ScanIdentifier removes it afterwards. Characters from 128 to 255 start no name.
bool StartsIdentifier(char16_t c) {
  return c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c > 255;
}
bool ContinuesIdentifier(char16_t c) { return StartsIdentifier(c) || (c >= u'0' && c <= u'9'); }

// A plain function with an untyped pointer, so that the block can ask for the position through the
// callback it was given.
int32_t PositionSource(const void *tokenizer) {
  return static_cast<const tRXSTokenizer *>(tokenizer)->CurrentPosition();
}

tRXSVariant StringValue(const std::u16string &text) {
  tRXSVariant v;
  v.SetString(text.c_str());
  return v;
}

}  // namespace

bool SkipSpaces(const char16_t *&cursor) {
  while (*cursor && IsSpaceCharacter(*cursor)) ++cursor;
  return *cursor != 0;
}

// Works on a copy, because line ends and a leading "#!" are rewritten in place. Those rewrites
// swap one character for another, so positions still fit the caller's text.
tRXSTokenizer::tRXSTokenizer(tRXSScriptBlock *block, const char16_t *text, bool expressionMode, bool resultWanted)
    : block_(block), expressionMode_(expressionMode), resultWanted_(resultWanted) {
  text_ = text ? text : u"";
  if (expressionMode)
    text_ += u";";
  else if (text_.size() >= 2 && text_[0] == u'#' && text_[1] == u'!')
    text_[0] = text_[1] = u'/';
  // Room for two more characters behind the terminating 0, as the scanners look ahead.
  text_.push_back(0);
  text_.push_back(0);
  // The size goes back so that the added zeros do not count as text; shrinking leaves the capacity
  // as it was.
  text_.resize(text_.size() - 2);
  // The cursor and the views in names_ point into this buffer, so the text must not grow or be
  // reassigned from here on.
  cursor_ = text_.c_str();
  // Takes index 0, so that 0 can mean "no value" in NextToken's answer and "not met yet" in
  // shortNames_.
  Values.emplace_back();
  RegisterReservedWords();
  // The block now holds a pointer to this object, which the destructor has to take back.
  if (block_) block_->SetPositionSource(PositionSource, this);
}

tRXSTokenizer::~tRXSTokenizer() {
  if (block_) block_->SetPositionSource(nullptr, nullptr);
}

int32_t tRXSTokenizer::AddValue(const tRXSVariant &value) {
  Values.push_back(value);
  return int32_t(Values.size() - 1);
}

void tRXSTokenizer::Fail(const char16_t *text) const { ThrowScriptErrorText(text, block_, CurrentPosition()); }

// The character is escaped before it replaces %1, so that an unprintable one can still be shown in
// the message.
void tRXSTokenizer::FailInvalidCharacter(char16_t c) const {
  char16_t one[2] = {c, 0};
  tRXSString message(RXSInvalidChar().GetText());
  ReplaceMessagePlaceholder(message, tRXSString(u"%1"), EscapeString(tRXSString(one)), false);
  ThrowScriptError(message, block_, CurrentPosition());
}

void tRXSTokenizer::StepOverMarkers() {
  while (*cursor_ == kRemovedCharacter) ++cursor_;
}

// Compares with a pointer of its own, so a failed match leaves the cursor alone and the next
// candidate can be tried from the same place. It looks no further than its text: ">" also matches
// at ">=", so callers must offer longer signs first. The terminating 0 matches nothing, which
// stops it at the end.
bool tRXSTokenizer::MatchText(const char16_t *text) {
  const char16_t *p = cursor_;
  for (; *text; ++text) {
    while (*p == kRemovedCharacter) ++p;
    if (*p != *text) return false;
    ++p;
  }
  cursor_ = p;
  return true;
}

int32_t tRXSTokenizer::SkipComment() {
  if (cursor_[0] != u'/' || (cursor_[1] != u'/' && cursor_[1] != u'*')) return 2;
  // A line comment ends at the line feed; carriage returns were already replaced on the first
  // NextToken call.
  if (cursor_[1] == u'/') {
    cursor_ += 2;
    while (*cursor_ && *cursor_ != u'\n') ++cursor_;
    if (!*cursor_) return 1;
    ++cursor_;
    return SkipSpaces(cursor_) ? 0 : 1;
  }
  cursor_ += 2;
  int level = 0;
  for (;;) {
    char16_t c = *cursor_;
    if (!c) Fail(RXSUnclosedComment().GetText());
    if (c == u'/' && cursor_[1] == u'*') {
      ++level;
      cursor_ += 2;
      continue;
    }
    if (c == u'*' && cursor_[1] == u'/') {
      if (level == 0) {
        cursor_ += 2;
        break;
      }
      --level;
      ++cursor_;  // the "/" may open another comment
      continue;
    }
    ++cursor_;
  }
  return SkipSpaces(cursor_) ? 0 : 1;
}

int32_t tRXSTokenizer::Deliver(int32_t code, int32_t value, int32_t *valueIndex) {
  if (valueIndex) *valueIndex = value;
  return code;
}

int32_t tRXSTokenizer::QueueConstant(const std::u16string &text) {
  int32_t index = AddValue(StringValue(text));
  pending_.emplace_back(T_CONSTANT, index);
  return index;
}

// Hands out one token per call and is where lexical errors stop: script errors thrown by the
// scanners become a reported compile error and an end of input.
int32_t tRXSTokenizer::NextToken(int32_t *valueIndex) {
  if (valueIndex) *valueIndex = 0;
  // Once the end or an error was met, further calls keep answering 0 and do not scan again.
  if (ended_) return 0;
  if (firstCall_) {
    firstCall_ = false;
    for (size_t i = 0; i < text_.size(); ++i) {
      if (text_[i] != u'\r') continue;
      // A lone carriage return becomes a line feed; one before a line feed becomes a marker. In
      // "a\r\nb" the letter b therefore stays at position 3.
      text_[i] = i + 1 < text_.size() && text_[i + 1] == u'\n' ? kRemovedCharacter : u'\n';
    }
    cursor_ = text_.c_str();
    // An expression is compiled as the return of its value.
    if (expressionMode_ && resultWanted_) return T_RETURN;
  }
  try {
    int32_t code = Scan(valueIndex);
    if (code == 0) ended_ = true;
    return code;
  } catch (const eRXSScriptError &e) {
    // Reported where the lexer stands, which is where it was raised.
    ReportCompileError(e.GetMessageText(), block_, -1);
    ended_ = true;
    if (valueIndex) *valueIndex = 0;
    return 0;
  }
}

// Runs embeddable strings as a small state machine on top of ScanToken. @"a&b;c" comes out as (
// "a" + string ( b ) + "c" ). The brackets it queues itself do not touch Depth, which counts only
// those read from the source.
int32_t tRXSTokenizer::Scan(int32_t *valueIndex) {
  for (;;) {
    // The queue goes first, so the tokens of a finished piece are delivered before the cursor
    // moves on.
    if (!pending_.empty()) {
      auto [code, value] = pending_.front();
      pending_.pop_front();
      return Deliver(code, value, valueIndex);
    }
    int32_t code;
    if (embedded_.empty()) {
      SkipSpaces(cursor_);
      code = ScanToken(valueIndex);
    } else {
      EmbeddedString &e = embedded_.back();
      if (e.State == 0) {
        pending_.emplace_back(T_LPAREN, 0);
        e.State = 1;
        continue;
      }
      if (e.State == 1) {
        std::u16string piece;
        BodyEnd end = ScanStringBody(e.Delimiter, true, piece);
        // Take the record again: nothing above pushes, but keep the reference honest.
        EmbeddedString &r = embedded_.back();
        if (end == kBodyEnded) {
          if (!piece.empty()) {
            if (r.HasPrevious) pending_.emplace_back(T_PLUS, 0);
            QueueConstant(piece);
          } else if (!r.HasPrevious) {
            // An empty piece is normally dropped, but @"" must still yield a value, so it becomes
            // ( "" ).
            QueueConstant(piece);
          }
          pending_.emplace_back(T_RPAREN, 0);
          embedded_.pop_back();
        } else {
          if (!piece.empty()) {
            if (r.HasPrevious) pending_.emplace_back(T_PLUS, 0);
            QueueConstant(piece);
            r.HasPrevious = true;
          }
          // A plus is needed only if something stands before it: @"&x;" gives ( string ( x ) ).
          if (r.HasPrevious) pending_.emplace_back(T_PLUS, 0);
          pending_.emplace_back(T_STRING, 0);
          pending_.emplace_back(T_LPAREN, 0);
          r.State = 2;
          if (end == kBodyAmpersand) {
            r.Terminator = T_SEMICOLON;
          } else {
            r.Terminator = T_RBRACE;
            // The closing brace will lower Depth again in ScanToken. With a saved depth of 2 it is
            // 3 inside the expression and 2 at the matching brace, while an inner pair of braces
            // ends at 3 and is passed through.
            ++Depth;  // the brace was read inside the string
          }
        }
        continue;
      }
      SkipSpaces(cursor_);
      code = ScanToken(valueIndex);
      // ScanToken may have pushed a record for a string nested in the expression, which can move
      // the vector's storage, so the reference taken earlier is not used any more.
      EmbeddedString &r = embedded_.back();
      // The depth test lets a ";" inside brackets of the expression pass as an ordinary token. The
      // terminator itself is swallowed and replaced by the closing bracket of string( ).
      if (code == r.Terminator && Depth == r.SavedDepth && r.State == 2) {
        pending_.emplace_back(T_RPAREN, 0);
        r.HasPrevious = true;
        r.State = 1;
        continue;
      }
    }
    // A negative code means ScanAt has just opened an embeddable string; the next round starts it.
    if (code < 0) continue;
    // The text ended inside an @if whose condition held and whose @endif never came.
    if (code == 0 && ConditionalDepth != 0) Fail(RXSPPError().GetText());
    return code;
  }
}

// Loops because comments and directives yield no token: after either, scanning starts afresh at
// the new cursor.
int32_t tRXSTokenizer::ScanToken(int32_t *valueIndex) {
  if (valueIndex) *valueIndex = 0;
  for (;;) {
    SkipSpaces(cursor_);
    if (!*cursor_) return 0;
    // Must come before TokenStart is set, since the expression is read again from the slash that
    // the previous token began with.
    if (RegularExpressionNext) {
      RegularExpressionNext = false;
      return ScanRegularExpression(valueIndex);
    }
    TokenStart = CurrentPosition();
    const char16_t c = *cursor_;
    auto single = [&](int32_t code) {
      ++cursor_;
      StepOverMarkers();
      return code;
    };
    // Tries the choices in the order given and takes the first match, so each list has a longer
    // sign before its own beginnings. Answers 0 if none fits.
    auto pick = [&](std::initializer_list<std::pair<const char16_t *, int32_t>> choices) -> int32_t {
      for (const auto &[text, code] : choices) {
        if (MatchText(text)) {
          StepOverMarkers();
          return code;
        }
      }
      return 0;
    };
    switch (c) {
      case u'!': return pick({{u"!==", T_STRICT_NOT_EQUAL}, {u"!=", T_NOT_EQUAL}, {u"!", T_EXCLAMATION}});
      case u'\'':
      case u'"': return ScanStringLiteral(valueIndex);
      case u'#': return single(T_SHARP);
      case u'$': return single(T_DOLLAR);
      // All three kinds of bracket share one counter, which Scan compares with the depth saved for
      // an embeddable string.
      case u'(': ++Depth; return single(T_LPAREN);
      case u')': --Depth; return single(T_RPAREN);
      case u',': return single(T_COMMA);
      case u':': return single(T_COLON);
      case u';': return single(T_SEMICOLON);
      case u'?': return single(T_QUESTION);
      case u'[': ++Depth; return single(T_LBRACKET);
      case u']': --Depth; return single(T_RBRACKET);
      case u'{': ++Depth; return single(T_LBRACE);
      case u'}': --Depth; return single(T_RBRACE);
      case u'~': return single(T_TILDE);
      case u'%': return pick({{u"%=", T_PERCENT_EQUAL}, {u"%", T_PERCENT}});
      case u'&':
        return pick({{u"&&=", T_LOGICAL_AND_EQUAL}, {u"&&", T_LOGICAL_AND}, {u"&=", T_AMPERSAND_EQUAL}, {u"&", T_AMPERSAND}});
      case u'*': return pick({{u"*=", T_ASTERISK_EQUAL}, {u"*", T_ASTERISK}});
      case u'+': return pick({{u"++", T_INCREMENT}, {u"+=", T_PLUS_EQUAL}, {u"+", T_PLUS}});
      case u'-': return pick({{u"-=", T_MINUS_EQUAL}, {u"--", T_DECREMENT}, {u"-", T_MINUS}});
      case u'.': {
        const char16_t *p = cursor_ + 1;
        while (*p == kRemovedCharacter) ++p;
        // ".5" is a number, while a dot without a digit behind it is an operator.
        if (*p >= u'0' && *p <= u'9') return ScanNumber(valueIndex);
        return pick({{u"...", T_ELLIPSIS}, {u".", T_DOT}});
      }
      case u'/': {
        int32_t comment = SkipComment();
        if (comment == 0) continue;
        if (comment == 1) return 0;
        return pick({{u"/=", T_SLASH_EQUAL}, {u"/", T_SLASH}});
      }
      case u'<': {
        // Plain "<" is left out of the list, so that 0 leads on to the test for "<%", which opens
        // an octet literal.
        int32_t code = pick({{u"<<=", T_SHIFT_LEFT_EQUAL}, {u"<->", T_SWAP}, {u"<=", T_LESS_EQUAL}, {u"<<", T_SHIFT_LEFT}});
        if (code) return code;
        const char16_t *p = cursor_ + 1;
        while (*p == kRemovedCharacter) ++p;
        if (*p == u'%') {
          cursor_ = p + 1;
          return ScanOctetLiteral(valueIndex);
        }
        return single(T_LESS);
      }
      case u'=':
        // "a => b" gives the same tokens as "a, b".
        return pick({{u"===", T_STRICT_EQUAL}, {u"==", T_EQUAL_EQUAL}, {u"=>", T_COMMA}, {u"=", T_EQUAL}});
      case u'>':
        return pick({{u">>>=", T_SHIFT_RIGHT_UNSIGNED_EQUAL}, {u">>>", T_SHIFT_RIGHT_UNSIGNED}, {u">>=", T_SHIFT_RIGHT_EQUAL},
                     {u">>", T_SHIFT_RIGHT}, {u">=", T_GREATER_EQUAL}, {u">", T_GREATER}});
      case u'@': {
        bool ran = false;
        int32_t code = ScanAt(ran);
        if (ran) continue;
        return code;
      }
      case u'\\': return pick({{u"\\=", T_BACKSLASH_EQUAL}, {u"\\", T_BACKSLASH}});
      case u'^': return pick({{u"^=", T_CARET_EQUAL}, {u"^", T_CARET}});
      case u'|': return pick({{u"||=", T_LOGICAL_OR_EQUAL}, {u"||", T_LOGICAL_OR}, {u"|=", T_BAR_EQUAL}, {u"|", T_BAR}});
      default: break;
    }
    if (c >= u'0' && c <= u'9') return ScanNumber(valueIndex);
    if (StartsIdentifier(c)) return ScanIdentifier(valueIndex);
    FailInvalidCharacter(c);
  }
}

int32_t tRXSTokenizer::ScanNumber(int32_t *valueIndex) {
  tRXSVariant value;
  const char16_t *p = cursor_;
  // The reader moves a copy, so on failure the error is reported at the start of the number.
  if (!ReadNumberLiteral(value, p)) Fail(RXSNumberError().GetText());
  cursor_ = p;
  return Deliver(T_CONSTANT, AddValue(value), valueIndex);
}

// One-character ASCII names are found through an array without hashing, others through the map.
// The map stores the view and not the characters, so the name must point into text_ or
// cleanedNames_.
int32_t tRXSTokenizer::IdentifierValue(std::u16string_view name) {
  // A name met again shares its first value: values are only read.
  const bool isShort = name.size() == 1 && name[0] < 128;
  if (isShort && shortNames_[name[0]] != 0) return shortNames_[name[0]];
  auto it = names_.find(name);
  if (it != names_.end()) return it->second;
  int32_t index = AddValue(StringValue(std::u16string(name)));
  names_.emplace(name, index);
  if (isShort) shortNames_[name[0]] = index;
  return index;
}

int32_t tRXSTokenizer::ScanIdentifier(int32_t *valueIndex) {
  const char16_t *start = cursor_;
  bool marked = false;
  for (; ContinuesIdentifier(*cursor_); ++cursor_) marked |= *cursor_ == kRemovedCharacter;
  std::u16string_view name(start, size_t(cursor_ - start));
  // A name right before a CR LF has run over the marker: "else" arrives with five characters and
  // would not be found as a reserved word without this copy.
  if (marked) {
    std::u16string clean;
    for (char16_t c : name)
      if (c != kRemovedCharacter) clean.push_back(c);
    // A deque does not move its elements when it grows at the end, so views of earlier names stay
    // valid.
    cleanedNames_.push_back(std::move(clean));
    name = cleanedNames_.back();
  }
  // The flag counts for one name and skips the reserved words, so that "class" can be a member's
  // name.
  if (MemberNameNext) {
    MemberNameNext = false;
    return Deliver(T_IDENTIFIER, IdentifierValue(name), valueIndex);
  }
  int32_t code = ReservedWordCode(name);
  switch (code) {
    case 0: return Deliver(T_IDENTIFIER, IdentifierValue(name), valueIndex);
    // Truth values are plain integers, 0 and 1; the parser sees no separate token for them.
    case T_FALSE: return Deliver(T_CONSTANT, AddValue(tRXSVariant::FromInteger(0)), valueIndex);
    case T_TRUE: return Deliver(T_CONSTANT, AddValue(tRXSVariant::FromInteger(1)), valueIndex);
    case T_NULL: return Deliver(T_CONSTANT, AddValue(tRXSVariant::Null()), valueIndex);
    case T_NAN:
      return Deliver(T_CONSTANT, AddValue(tRXSVariant::FromReal(std::bit_cast<double>(0x7FF8000000000000ull))),
                     valueIndex);
    case T_INFINITY:
      return Deliver(T_CONSTANT, AddValue(tRXSVariant::FromReal(std::bit_cast<double>(0x7FF0000000000000ull))),
                     valueIndex);
    // No value belongs to these; ScanToken has already set the index to 0.
    default: return code;
  }
}

int32_t tRXSTokenizer::ScanRegularExpression(int32_t *valueIndex) {
  // Goes back to just behind the opening slash. If the token was "/=", the "=" thus becomes part
  // of the pattern.
  cursor_ = text_.c_str() + TokenStart + 1;
  std::u16string pattern;
  bool escaped = false;
  for (;;) {
    char16_t c = *cursor_;
    if (!c) Fail(RXSStringParseError().GetText());
    ++cursor_;
    if (c == kRemovedCharacter) continue;
    if (c == u'/' && !escaped) break;
    pattern.push_back(c);
    // A backslash that is itself escaped does not escape what follows: \/ stays in the pattern,
    // but in \\/ the slash ends it. The backslashes are kept.
    escaped = c == u'\\' ? !escaped : false;
  }
  std::u16string flags;
  for (;; ++cursor_) {
    if (*cursor_ == kRemovedCharacter) continue;
    if (*cursor_ < u'a' || *cursor_ > u'z') break;
    flags.push_back(*cursor_);
  }
  // Flags come first, and as they are lowercase letters only, the next slash ends them: /a\/b/gi
  // is stored as //gi/a\/b.
  return Deliver(T_REGEXP, AddValue(StringValue(u"//" + flags + u"/" + pattern)), valueIndex);
}

int32_t tRXSTokenizer::ScanStringLiteral(int32_t *valueIndex) {
  char16_t delimiter = *cursor_++;
  std::u16string text;
  ScanStringBody(delimiter, false, text);
  return Deliver(T_CONSTANT, AddValue(StringValue(text)), valueIndex);
}

// Reads from behind the opening quote, or from where an embedded expression ended, and resolves
// escapes as it goes. The answer tells Scan whether the string closed or an expression begins.
tRXSTokenizer::BodyEnd tRXSTokenizer::ScanStringBody(char16_t delimiter, bool embeddable, std::u16string &out) {
  auto next = [&]() -> char16_t {
    while (*cursor_ == kRemovedCharacter) ++cursor_;
    char16_t c = *cursor_;
    if (!c) Fail(RXSStringParseError().GetText());
    ++cursor_;
    return c;
  };
  // Passes markers but leaves the character, so a caller that accepts it must advance the cursor
  // itself.
  auto peek = [&]() -> char16_t {
    while (*cursor_ == kRemovedCharacter) ++cursor_;
    return *cursor_;
  };
  for (;;) {
    char16_t c = next();
    if (c == delimiter) {
      // "ab" "cd" is one literal; a comment or the other quote between them stops this.
      const char16_t *behind = cursor_;
      SkipSpaces(cursor_);
      if (*cursor_ == delimiter) {
        ++cursor_;
        continue;
      }
      // No further piece follows, so the white space is given back and the cursor stands right
      // behind the quote.
      cursor_ = behind;
      return kBodyEnded;
    }
    if (embeddable && c == u'&') return kBodyAmpersand;
    if (embeddable && c == u'$' && peek() == u'{') {
      ++cursor_;
      return kBodyDollarBrace;
    }
    if (c != u'\\') {
      out.push_back(c);
      continue;
    }
    char16_t e = next();
    uint32_t code;
    switch (e) {
      case u'a': code = 7; break;
      case u'b': code = 8; break;
      case u'f': code = 12; break;
      case u'n': code = 10; break;
      case u'r': code = 13; break;
      case u't': code = 9; break;
      case u'v': code = 11; break;
      case u'x':
      case u'X': {
        code = 0;
        // Takes up to four hex digits and stops at the first other character: \x41g gives "A" and
        // "g".
        for (int i = 0; i < 4; ++i) {
          int d = HexDigitValue(peek());
          if (d < 0) break;
          code = code * 16 + uint32_t(d);
          ++cursor_;
        }
        break;
      }
      case u'0': {
        code = 0;
        // Takes as many octal digits as follow and keeps the low 16 bits: \0101 runs through 1 and
        // 8 to 65, which is "A".
        for (int d; (d = OctalDigitValue(peek())) >= 0; ++cursor_) code = ((code << 3) + uint32_t(d)) & 0xFFFF;
        break;
      }
      // Any other character stands for itself, which is how a quote, a backslash or, in an
      // embeddable string, an "&" is written.
      default: code = e; break;
    }
    if (code != 0) out.push_back(char16_t(code));  // no embedded NUL
  }
}

// Collects hex digits in pairs, with `pending` holding a first digit or -1. White space does not
// split a pair, a comma does: 1,2f a yields the bytes 01, 2F and 0A.
int32_t tRXSTokenizer::ScanOctetLiteral(int32_t *valueIndex) {
  std::vector<uint8_t> bytes;
  int pending = -1;
  for (;;) {
    // Comments may stand between digits, and a line comment hides a "%>" on the same line.
    int32_t comment = SkipComment();
    if (comment == 1) Fail(RXSStringParseError().GetText());
    if (comment == 0) continue;
    char16_t c = *cursor_;
    if (!c) Fail(RXSStringParseError().GetText());
    if (c == u'%') {
      const char16_t *p = cursor_ + 1;
      while (*p == kRemovedCharacter) ++p;
      if (*p == u'>') {
        cursor_ = p + 1;
        if (pending >= 0) bytes.push_back(uint8_t(pending));
        break;
      }
      // A "%" without ">" behind it is passed over like other characters that are no digits.
      ++cursor_;
      continue;
    }
    ++cursor_;
    int d = HexDigitValue(c);
    if (d >= 0) {
      if (pending < 0) {
        pending = d;
      } else {
        bytes.push_back(uint8_t(pending * 16 + d));
        pending = -1;
      }
    } else if (c == u',' && pending >= 0) {
      bytes.push_back(uint8_t(pending));
      pending = -1;
    }
  }
  tRXSVariant value;
  tRXSOctetBlock *block = nullptr;
  // An empty literal creates no block and stores a null one in the value.
  if (!bytes.empty()) {
    try {
      block = tRXSOctetBlock::Create(bytes.data(), uint32_t(bytes.size()));
    } catch (const std::bad_alloc &) {
      Fail(RXSInsufficientMem().GetText());
    }
  }
  value.SetOctet(block);
  return Deliver(T_CONSTANT, AddValue(value), valueIndex);
}

int32_t tRXSTokenizer::ScanAt(bool &ran) {
  ++cursor_;
  StepOverMarkers();
  if (!*cursor_) return 0;
  const char16_t *behind = cursor_;
  SkipSpaces(cursor_);
  if (*cursor_ == u'\'' || *cursor_ == u'"') {
    char16_t delimiter = *cursor_++;
    if (!*cursor_) return 0;
    // Saves the depth at the opening quote, the level at which an expression's terminator counts.
    embedded_.push_back({0, Depth, 0, delimiter, false});
    return -1;
  }
  // White space is allowed before a quote but not before a directive's name, so the cursor goes
  // back.
  cursor_ = behind;
  if (MatchText(u"set")) {
    RunDirectiveExpression(false);
  } else if (MatchText(u"if")) {
    RunDirectiveExpression(true);
  } else if (MatchText(u"endif")) {
    if (ConditionalDepth == 0) Fail(RXSPPError().GetText());
    --ConditionalDepth;
  } else {
    // Steps back, so that the error is not reported behind the sign it complains about.
    cursor_ = behind - 1;
    FailInvalidCharacter(u'@');
  }
  ran = true;
  return 0;
}

// Copies the text without its outer brackets and without markers: "(a(b)c)" gives "a(b)c", the
// level going 1, 2, 1, 0.
std::u16string tRXSTokenizer::TakeParenthesised() {
  SkipSpaces(cursor_);
  if (*cursor_ != u'(') Fail(RXSPPError().GetText());
  ++cursor_;
  std::u16string inside;
  int32_t level = 1;
  for (;; ++cursor_) {
    char16_t c = *cursor_;
    if (!c) Fail(RXSPPError().GetText());
    if (c == u'(') ++level;
    if (c == u')' && --level == 0) break;
    if (c != kRemovedCharacter) inside.push_back(c);
  }
  ++cursor_;
  return inside;
}

void tRXSTokenizer::RunDirectiveExpression(bool isIf) {
  if (block_) block_->SetUsesConditionalCompiling();
  std::u16string expression = TakeParenthesised();
  int32_t value;
  try {
    value = EvaluateConditionalExpression(block_, expression.c_str(), expression.size());
  } catch (const eRXSError &) {
    // Whatever the evaluator reports this way is replaced by the general directive error at the
    // cursor.
    Fail(RXSPPError().GetText());
  }
  // For @set the evaluation is all there is to do and its result is not used.
  if (!isIf) return;
  // Raised before skipping, because SkipRegion derives the level to return to from it. With a
  // non-zero value, scanning simply goes on inside the region.
  ++ConditionalDepth;
  if (value == 0) SkipRegion();
}

// Drops text up to the @endif that belongs to the failed @if. Inner directives are stepped over
// without being evaluated, but inner @if still count: from depth 1 an inner one gives 2, its
// @endif 1, and the next @endif reaches the outer level 0 and returns.
void tRXSTokenizer::SkipRegion() {
  const int32_t outer = ConditionalDepth - 1;
  for (;;) {
    char16_t c = *cursor_;
    if (!c) Fail(RXSPPError().GetText());
    if (c == u'@') {
      ++cursor_;
      if (MatchText(u"if")) {
        ++ConditionalDepth;
        TakeParenthesised();
      } else if (MatchText(u"set")) {
        TakeParenthesised();
      } else if (MatchText(u"endif")) {
        if (--ConditionalDepth == outer) return;
      }
      continue;
    }
    if (c == u'/') {
      // Comments are skipped whole, so an "@endif" inside one does not end the region; a lone
      // slash falls through to the step below.
      int32_t comment = SkipComment();
      if (comment == 1) Fail(RXSPPError().GetText());
      if (comment == 0) continue;
    }
    ++cursor_;
  }
}

}  // namespace RXS
