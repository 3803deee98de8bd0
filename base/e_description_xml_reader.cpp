/*
 * Builds a node tree from XML bytes by recursive descent. LoadXML takes the bytes from a buffer,
 * settles the encoding and the attribute syntax with the help of a leading declaration, decodes
 * everything into a local stream and starts ParseLevel, which calls itself for each element that
 * has content. All levels and the token helpers advance one shared position in that stream. Faults
 * go to the report hooks of the node being filled; a warning leaves the result alone, an error
 * makes it non-zero.
 */
#include "base/e_description_xml_reader.h"

#include <cstring>
#include <string>

#include "base/e_stream_buffer.h"
#include "base/e_string.h"
#include "base/text_encoding.h"
#include "base/xml_entity_names.h"

namespace {

bool TagMatches(const EWideString& tag, const EWideString& name) {
  if (tag.GetLength() != name.GetLength()) return false;
  for (std::uint32_t i = 0; i < tag.GetLength(); ++i) {
    wchar_t a = tag.GetText()[i], b = name.GetText()[i];
    if (a >= L'a' && a <= L'z') a -= L'a' - L'A';
    if (b >= L'a' && b <= L'z') b -= L'a' - L'A';
    if (a != b) return false;
  }
  return true;
}

// Reports are UTF-8; names quoted in them are converted the same way.
EString Utf8(const EWideString& text) {
  EString out;
  EString::StoreEncodedText(out, text, kEncodingUTF8);
  return out;
}

}  // namespace

EDescription::EStreamXMLString::~EStreamXMLString() = default;

// Stops on the character without passing it, or at the end of the text when there is none. When a
// quote is sought in mode 1, a backslash and the character behind it are passed as a pair, so in
// a\"b" the search ends at the second quote. A search for '>' ignores backslashes.
void EDescription::EStreamXMLString::SkipToCharacter(wchar_t ch, int mode) {
  const bool escapes = mode == 1 && (ch == L'"' || ch == L'\'');
  while (position_ < length_) {
    const wchar_t c = text_[position_];
    if (c == ch) return;
    if (escapes && c == L'\\' && position_ + 1 < length_) ++position_;
    ++position_;
  }
}

void EDescription::EStreamXMLString::PassToken(int* tokenClass) {
  // Nothing is consumed at the end, and the class is not a word, so a caller that needs a name
  // cannot mistake the end for one.
  if (position_ >= length_) {
    if (tokenClass != nullptr) *tokenClass = kTokenOperator;
    return;
  }
  const auto c = static_cast<std::uint32_t>(text_[position_++]);
  if (c < 128 && IsSymbol(c)) {
    if (tokenClass != nullptr) *tokenClass = kTokenSymbol;
    return;
  }
  if (c < 128 && IsDelimiter(c)) {
    while (position_ < length_) {
      const auto d = static_cast<std::uint32_t>(text_[position_]);
      if (d < 0x21 || d > 0x7F || !IsDelimiter(d) || IsSymbol(d)) break;
      ++position_;
    }
    if (tokenClass != nullptr) *tokenClass = kTokenOperator;
    return;
  }
  // A word runs to the next ASCII delimiter, but '-', '.' and ':' do not end it, so xml:lang is
  // one name. Characters from 128 up belong to the word.
  while (position_ < length_) {
    const auto d = static_cast<std::uint32_t>(text_[position_]);
    if (d < 128 && IsDelimiter(d) && d != '-' && d != '.' && d != ':') break;
    ++position_;
  }
  if (tokenClass != nullptr) *tokenClass = kTokenWord;
}

int EDescription::EStreamXMLString::ReadDeclaredEncoding(const char* bytes, std::uint32_t length,
                                                         int encoding) {
  EStreamXMLString decl;
  // The slice has no terminating zero of its own; the std::string supplies one.
  decl.EStreamWideString::operator=(std::string(bytes, length).c_str());  // Shift-JIS
  // Each round reads one name="value" pair: with version="1.0" encoding="UTF-8" the first is
  // passed over and the second sets the result. A name without '=' ends the walk. If no encoding
  // entry was met, the code passed in is returned.
  for (;;) {
    if (decl.PassSpace()) break;
    const std::uint32_t nameStart = decl.position_;
    decl.PassToken(nullptr);
    const EWideString name =
        EWideString::FromChars(decl.text_ + nameStart, decl.position_ - nameStart);
    decl.PassSpace();
    if (decl.PeekChar() != L'=' || decl.IsAtEnd()) break;
    ++decl.position_;
    decl.PassSpace();
    EWideString value;
    if (!decl.IsAtEnd() && decl.PeekChar() == L'"') {
      ++decl.position_;
      const std::uint32_t start = decl.position_;
      decl.EStreamWideString::SkipToCharacter(L'"', 0);
      value = EWideString::FromChars(decl.text_ + start, decl.position_ - start);
      if (!decl.IsAtEnd()) ++decl.position_;
    } else {
      const std::uint32_t start = decl.position_;
      decl.PassToSpace();
      value = EWideString::FromChars(decl.text_ + start, decl.position_ - start);
    }
    if (name == L"encoding") {
      const EString narrow(value.GetText(), static_cast<int>(value.GetLength()));
      encoding = EncodingCodeFromName(narrow.GetText());
    }
  }
  return encoding;
}

std::uintptr_t EDescription::EStreamXMLString::LoadXML(EDescription* node, EStreamBuffer* buffer,
                                                       int loadMode, int defaultEncoding) {
  // A null or empty buffer leaves this empty and loading goes on with an empty text.
  EString bytes;
  if (buffer != nullptr && buffer->GetTotal() != 0) {
    std::uint32_t size = 0;
    const std::uint8_t* all = buffer->GetContiguousBuffer(0, &size);
    if (all != nullptr) {
      bytes = EString::FromBytes(reinterpret_cast<const char*>(all), size);
      buffer->Read(nullptr, size);
    }
  }
  const char* b = bytes.GetText();
  const std::uint32_t n = bytes.GetLength();

  int encoding = defaultEncoding;
  bool declared = false;
  // A declaration counts only as the very first bytes. It is looked for in the raw bytes because
  // the encoding must be known before anything can be decoded.
  if ((loadMode == 0 || loadMode == 2) && n >= 5 && std::memcmp(b, "<?xml", 5) == 0) {
    declared = true;
    for (std::uint32_t i = 5; i + 1 < n; ++i) {
      if (b[i] == '?' && b[i + 1] == '>') {
        encoding = ReadDeclaredEncoding(b + 5, i - 5, encoding);
        break;
      }
    }
  }
  // Selects how attribute values are unescaped: 0 for entities, otherwise backslashes. A
  // declaration forces 0, load mode 2 without one gives 1, and load mode 1 does not look for a
  // declaration.
  const int parseMode = declared ? 0 : (loadMode == 2 ? 1 : loadMode);

  EStreamXMLString stream;
  const char* message = stream.LoadEncodedText(bytes, encoding);
  // The address of the decoder's message travels in the integer result. Returning before the node
  // is cleared keeps its old content when decoding fails.
  if (message != nullptr) return reinterpret_cast<std::uintptr_t>(message);
  if (node == nullptr) return kLoadSyntaxErrors;
  node->ClearAttributesAndChildren();
  return static_cast<std::uintptr_t>(stream.ParseElementContent(node, parseMode));
}

int EDescription::EStreamXMLString::ParseElementContent(EDescription* node, int parseMode) {
  return ParseLevel(node, parseMode, 0);
}

// Expects the position just behind the '&' and appends the decoded character to text. A missing
// semicolon costs only a warning.
void EDescription::EStreamXMLString::ReadEntity(EDescription* node, EWideString& text) {
  PassSpace();
  if (!IsAtEnd() && PeekChar() == L'#') {
    ++position_;
    const int radix = GetNumberRadix();
    if (radix == -1) {
      node->ReportWarning("&#xxx; 構文で文字コードの指定が不正です。\n");
      text += L'&';
      text += L'#';
      return;
    }
    const std::int64_t value = ReadLongInteger(radix);
    text += static_cast<wchar_t>(static_cast<std::uint32_t>(value));
    PassSpace();
    if (!IsAtEnd() && PeekChar() == L';') {
      ++position_;
    } else {
      node->ReportWarning("&#xxx; 構文がセミコロンで閉じられていません。\n");
    }
    return;
  }
  const EWideString name = GetToken(nullptr);
  const wchar_t ch = NamedEntityCharacter(name);
  // An unknown name goes back into the text with its '&', and what follows is left to the caller:
  // for &foo; this appends &foo, and ParseLevel then adds the semicolon as an ordinary character.
  if (ch == 0) {
    node->ReportWarning("& 記号は &amp; と記述しなければなりません。\n");
    text += L'&';
    text += name;
    return;
  }
  PassSpace();
  if (!IsAtEnd() && PeekChar() == L';') {
    ++position_;
  } else {
    node->ReportWarning("特殊文字の終端はセミコロンで終わらなければなりません。\n");
  }
  text += ch;
}

int EDescription::EStreamXMLString::ParseLevel(EDescription* node, int parseMode,
                                               std::uint32_t depth) {
  EWideString text;
  bool textBegun = false;
  int errorFlag = 0;

  // Turns the collected text into a child node with an empty tag. It runs at each '<', before the
  // markup is read, so text and elements keep their order among the children.
  auto flushText = [&] {
    if (text.IsEmpty()) return;
    EDescription* t = node->CreateDescription();
    if (t != nullptr) {
      t->GetContents() = text;
      node->AppendChild(t);
    }
    text.SetLength(0);
  };

  while (position_ < length_) {
    const wchar_t c = text_[position_++];
    if (c == L'&') {
      ReadEntity(node, text);
      textBegun = true;
      continue;
    }
    if (c == L'<') {
      flushText();
      PassSpace();
      if (!IsAtEnd() && PeekChar() == L'/') {
        ++position_;
        const EWideString name = GetToken(nullptr);
        // The end tag of this node finishes the level, compared without ASCII case. Any other end
        // tag is reported and reading goes on here, with the flag making the level return 1 later.
        if (TagMatches(node->GetTag(), name)) {
          PassSpace();
          if (!IsAtEnd() && PeekChar() == L'>') {
            ++position_;
            return errorFlag;
          }
          node->ReportError(
              EString::ConcatSuffix(EString::ConcatPrefix("</", Utf8(name)), "> の閉じ括弧がありません。")
                  .GetText());
          return 1;
        }
        node->ReportError(
            EString::ConcatSuffix(EString::ConcatPrefix("</", Utf8(name)), "> に対応するタグがありません。")
                .GetText());
        errorFlag = 1;
        SkipToCharacter(L'>', parseMode);
        continue;
      }
      PassSpace();
      if (!IsAtEnd() && PeekChar() == L'!' && position_ + 2 < length_ &&
          text_[position_ + 1] == L'-' && text_[position_ + 2] == L'-') {
        // A comment ends at the first '>' after two or more dashes of its own.
        const std::uint32_t bang = position_;
        // Counting starts behind the opening dashes, so they cannot close the comment themselves:
        // <!----> needs its second pair. A '>' after fewer than two dashes is part of the comment,
        // and without an end the comment takes the rest of the text.
        std::uint32_t i = bang + 3;
        std::uint32_t dashes = 0;
        std::uint32_t end = length_;
        for (; i < length_; ++i) {
          if (text_[i] == L'-') {
            ++dashes;
          } else if (text_[i] == L'>' && dashes >= 2) {
            end = i + 1;
            break;
          } else {
            dashes = 0;
          }
        }
        position_ = end;
        auto* comment = new (std::nothrow) EDescription;
        if (comment != nullptr) {
          comment->GetTag() = EWideString(L"!--");
          // The contents run from '!' through the closing '>': <!-- a --> is kept as "!-- a -->".
          comment->GetContents() = EWideString::FromChars(text_ + bang, end - bang);
          node->AppendChild(comment);
        }
        continue;
      }
      // These constructs leave no node. The <?xml line that LoadXML examined is still in the text
      // and is passed over here.
      if (!IsAtEnd() && (PeekChar() == L'!' || PeekChar() == L'?')) {
        ++position_;
        SkipToCharacter(L'>', parseMode);
        PassSpace();
        if (!IsAtEnd() && PeekChar() == L'>') ++position_;
        continue;
      }

      // An element.
      EDescription* element = node->CreateDescription();
      if (element == nullptr) return 1;
      element->SetParent(node);
      EWideString tag = GetToken(nullptr);
      if (tag == L">") {
        // The element is not yet among the children, so it is deleted here; once AppendChild is
        // called, that is no longer this method's task, even on failure.
        delete element;
        continue;
      }
      element->GetTag() = tag;
      if (!node->AppendChild(element)) return 1;
      bool empty = false;
      for (;;) {
        if (PassSpace()) break;
        const wchar_t ch = PeekChar();
        if (ch == L'/') {
          ++position_;
          PassSpace();
          if (!IsAtEnd() && PeekChar() == L'>') {
            ++position_;
          } else {
            node->ReportError("書式中に不正な / 記号を見つけました。");
            errorFlag = 1;
          }
          empty = true;
          break;
        }
        if (ch == L'>') {
          ++position_;
          break;
        }
        int tokenClass = 0;
        const EWideString token = GetToken(&tokenClass);
        if (tokenClass != kTokenWord) {
          EString message = EString::ConcatPrefix("<", Utf8(tag));
          message = EString::ConcatSuffix(message, "> タグに不正なタグ属性 '");
          message = EString::Concatenate(message, Utf8(token));
          message = EString::ConcatSuffix(message, "' が指定されています。");
          node->ReportError(message.GetText());
          errorFlag = 1;
          SkipToCharacter(L'>', parseMode);
          break;
        }
        PassSpace();
        EWideString value;
        // An attribute without '=' is stored with an empty value.
        if (!IsAtEnd() && PeekChar() == L'=') {
          ++position_;
          PassSpace();
          if (!IsAtEnd() && PeekChar() == L'"') {
            ++position_;
            const std::uint32_t start = position_;
            SkipToCharacter(L'"', parseMode);
            value = EWideString::FromChars(text_ + start, position_ - start);
            if (!IsAtEnd()) ++position_;
          } else {
            value = GetWord();
          }
          if (parseMode == 0) {
            value.DecodeEntityReferences();
          } else {
            value.DecodeEscapeSequence();
          }
        }
        auto* stored = new (std::nothrow) EWideString(value);
        if (stored != nullptr) {
          element->GetAttributes().InsertElement(token.GetText(), token.GetLength(), stored);
        }
      }
      if (!empty) {
        // Each open element costs one level of recursion, and this limit bounds the stack used. An
        // element closed by "/>" does not recurse and is accepted even at the limit.
        if (depth + 1 >= kMaxDepth) {
          node->ReportError("要素の入れ子が深すぎます。");
          return 1;
        }
        const int result = ParseLevel(element, parseMode, depth + 1);
        // An error inside a child ends all enclosing levels at once, while an error flagged at
        // this level still lets the following siblings be read. Nodes built so far stay in the
        // tree.
        if (result != 0) return result;
      }
      continue;
    }
    // Blanks are kept only once text has begun. A line break is dropped and starts the wait anew,
    // which removes indentation: "one " followed by an indented "two" on the next line gives "one
    // two".
    if (static_cast<std::int32_t>(c) > 0x20) {
      text += c;
      textBegun = true;
    } else if (c == L' ' || c == L'\t') {
      if (textBegun) text += c;
    } else {
      textBegun = false;
    }
  }
  // Text behind the last tag has no '<' to trigger the flush, so it becomes a node here.
  flushText();
  return errorFlag;
}
