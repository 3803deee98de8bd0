/*
 * Checks a wide string that carries a read position, from its character classes up to number
 * parsing and text loading. The reading calls work from the position and move it past what they
 * accept, so most tests check both the value and where the position stops. The loading calls
 * replace the text and put the position back to 0. Small file classes below imitate streams that
 * hide their length, deliver little at a time or end early.
 */
#include "base/e_stream_wide_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/e_memory_file.h"

namespace {

std::wstring W(const EWideString& s) { return std::wstring(s.GetText(), s.GetLength()); }

// A file object that hides its length, as a stream of unknown size does.
class UnsizedFile : public EMemoryFile {
 public:
  // Length 0 with data present forces the loader to read until nothing more comes.
  std::uint64_t GetLength() override { return 0; }
};

// An unsized stream whose first read gives one byte, as a pipe may.
class TricklingFile : public UnsizedFile {
 public:
  std::uint64_t Read(void* buffer, std::uint64_t bytes) override {
    // The comma expression clears the flag and limits this one read to a single byte; later reads
    // pass through unchanged.
    return EMemoryFile::Read(buffer, first_ ? (first_ = false, std::min<std::uint64_t>(bytes, 1)) : bytes);
  }

 private:
  bool first_ = true;
};

// A file that claims more bytes than it gives: a read stopped short.
class ShortFile : public EMemoryFile {
 public:
  // Claims 8 bytes that do not exist, so a loader that trusts the length gets fewer than it asked
  // for.
  std::uint64_t GetLength() override { return EMemoryFile::GetLength() + 8; }
};

void Fill(EMemoryFile& f, const std::string& bytes) {
  // The block must exist before the write, and the position must go back to 0 or the loader would
  // start at the end.
  f.SetBufferLength(bytes.size());
  if (!bytes.empty()) f.Write(bytes.data(), bytes.size());
  f.Seek(0, BSLFileObject::kSeekBegin);
}

}  // namespace

TEST(EStreamWideString, DefaultSetsAndClass) {
  EStreamWideString s(L"");
  // Space, control characters and DEL count as delimiters too. The characters ?, @ and _ do not,
  // which is why a_b?c@d is a single token further down.
  for (unsigned char c : {'!', '"', '#', '$', '%', '&', '\'', '(', ')', '*', '+', ',', '-', '.',
                          '/', ':', ';', '<', '=', '>', '[', '\\', ']', '^', '`', '{', '|', '}',
                          '~', ' ', '\0', '\x1F', '\x7F'}) {
    EXPECT_TRUE(s.IsDelimiter(c)) << c;
  }
  for (std::uint32_t c : {std::uint32_t{'?'}, std::uint32_t{'@'}, std::uint32_t{'_'}, std::uint32_t{'a'}, std::uint32_t{'0'}, std::uint32_t{200}}) EXPECT_FALSE(s.IsDelimiter(c)) << c;
  for (char c : {'"', '\'', '(', ')', ',', ';', '<', '>', '[', ']', '{', '}'}) {
    EXPECT_TRUE(s.IsSymbol(c)) << c;
  }
  EXPECT_FALSE(s.IsSymbol('+'));
  EXPECT_STREQ(s.GetClassName(), "EStreamWideString");
  EXPECT_TRUE(s.IsKindOf(BSL_RUNTIME_CLASS(EWideString)));
  EXPECT_TRUE(s.IsKindOf(BSL_RUNTIME_CLASS(BSLObject)));
}

TEST(EStreamWideString, PassSpaceAndLines) {
  // The control character 1 is passed like white space, so all six characters go. The result true
  // means that the end was reached.
  EStreamWideString spaces(L" \t\r\n\x01 ");
  EXPECT_TRUE(spaces.PassSpace());
  EXPECT_EQ(spaces.GetPosition(), 6u);

  struct Row { const wchar_t* text; wchar_t stopsAt; std::uint32_t pos; };
  // A carriage return and a line feed in either order are one line end, but two carriage returns
  // are two, so the third row stops at the second one.
  const Row rows[] = {{L"a\r\nb", L'b', 3}, {L"a\n\rb", L'b', 3}, {L"a\r\rb", L'\r', 2}};
  for (const Row& r : rows) {
    EStreamWideString s(r.text);
    EXPECT_FALSE(s.PassLine());
    EXPECT_EQ(s.GetPosition(), r.pos);
    EXPECT_EQ(s.PeekChar(), r.stopsAt);
  }
  EStreamWideString last(L"abc\n");
  EXPECT_TRUE(last.PassLine());
}

TEST(EStreamWideString, Tokens) {
  EStreamWideString s(L"  x+=1");
  int cls = 99;
  // The class tells what was read: 0 for a word, 1 for a run of operators, 2 for a single symbol
  // and -1 when nothing is left.
  EXPECT_EQ(W(s.GetToken(&cls)), L"x");
  EXPECT_EQ(cls, 0);
  EXPECT_EQ(W(s.GetToken(&cls)), L"+=");
  EXPECT_EQ(cls, 1);
  EXPECT_EQ(W(s.GetToken(&cls)), L"1");
  EXPECT_EQ(cls, 0);
  EXPECT_EQ(W(s.GetToken(&cls)), L"");
  EXPECT_EQ(cls, -1);

  EStreamWideString p(L"(a)");
  EXPECT_EQ(W(p.GetToken(&cls)), L"(");
  EXPECT_EQ(cls, 2);
  EStreamWideString words(L"a_b?c@d あい::x");
  EXPECT_EQ(W(words.GetToken(&cls)), L"a_b?c@d");
  EXPECT_EQ(W(words.GetToken(&cls)), L"あい");
  EXPECT_EQ(W(words.GetToken(&cls)), L"::");
  EXPECT_EQ(cls, 1);
  EStreamWideString ops(L"+(");  // a symbol ends an operator run
  EXPECT_EQ(W(ops.GetToken(&cls)), L"+");
  EStreamWideString end(L"x");
  end.PassToken(nullptr);
  cls = 99;
  end.PassToken(&cls);  // at the end: an operator class, nothing consumed
  EXPECT_EQ(cls, 1);
  EXPECT_EQ(end.GetPosition(), 1u);
}

TEST(EStreamWideString, WordsAndCharacters) {
  EStreamWideString s(L"abc;def");
  // The character searched for is consumed but not returned. If it does not occur, the rest of the
  // text is returned.
  EXPECT_EQ(W(s.GetToCharacter(L';')), L"abc");
  EXPECT_EQ(s.PeekChar(), L'd');
  EStreamWideString t(L"abc");
  EXPECT_EQ(W(t.GetToCharacter(L';')), L"abc");
  EXPECT_TRUE(t.IsAtEnd());
  EStreamWideString w(L"  hello world");
  EXPECT_EQ(W(w.GetWord()), L"hello");
  EXPECT_EQ(W(w.GetWord()), L"world");
  EXPECT_EQ(W(w.GetWord()), L"");

  EStreamWideString minus(L"  -5");
  EXPECT_EQ(minus.HasNextChar(L"+-"), L'-');
  EXPECT_EQ(minus.PeekChar(), L'5');
  EStreamWideString five(L"  5");
  // Without a match the result is 0, but the blanks before the character stay passed.
  EXPECT_EQ(five.HasNextChar(L"+-"), 0);
  EXPECT_EQ(five.PeekChar(), L'5');

  EStreamWideString tok(L" if x");
  // Unlike HasNextChar, a failed match puts the position back to where it was, before the blank.
  EXPECT_FALSE(tok.HasNextToken(L"x"));
  EXPECT_EQ(tok.GetPosition(), 0u);
  EXPECT_TRUE(tok.HasNextToken(L"if"));
  EXPECT_EQ(tok.GetPosition(), 3u);
}

TEST(EStreamWideString, NumberRadix) {
  struct Row { const wchar_t* text; int radix; };
  // A closing letter names the radix. 0 means a number with no usable suffix, as in 19o, where 9
  // is no octal digit. -1 means no number, as in 1e5, where e is a hexadecimal digit but no h
  // follows.
  const Row rows[] = {{L"17o", 8},  {L"19o", 0},  {L"0FFh", 16}, {L"101b", 2}, {L"12t", 10},
                      {L"1.5", 0},  {L".5", 0},   {L".", -1},    {L"abc", -1}, {L"1e5", -1},
                      {L"0x1F", 0}, {L" - 7", 0}, {L"", -1},     {L"-", -1},   {L"8O", 0},
                      // A letter first is a word; a second '.' ends the scan; a 't' after a
                      // letter digit is no radix.
                      {L"fh", -1},  {L"b", -1},   {L"1.2.5h", 0}, {L"1At", -1}};
  for (const Row& r : rows) {
    EStreamWideString s(r.text);
    EXPECT_EQ(s.GetNumberRadix(), r.radix) << std::wstring(r.text).size() << " " << r.radix;
    // The scan looks ahead and must restore the position, so that a read can start from the same
    // place.
    EXPECT_EQ(s.GetPosition(), 0u);
  }
  // Only blanks up to the end: no number, and the blanks stay passed.
  EStreamWideString blanks(L"  ");
  EXPECT_EQ(blanks.GetNumberRadix(), -1);
  EXPECT_EQ(blanks.GetPosition(), 2u);
}

TEST(EStreamWideString, ReadIntegers) {
  struct Row { const wchar_t* text; std::int64_t value; std::uint32_t pos; };
  // Radix 0 has the suffix decide. For -17o after two blanks the value is -(8 + 7) = -15, and the
  // position 6 includes the suffix. A blank after the number is left unread.
  const Row rows[] = {{L"  -17o", -15, 6}, {L"0FFh", 255, 4}, {L"101b", 5, 4},
                      {L"42 ", 42, 2},     {L"- 3", -3, 3},   {L"abc", 0, 0},
                      {L"12t", 12, 3},     {L"", 0, 0},       {L"b", 0, 0}};
  for (const Row& r : rows) {
    EStreamWideString s(r.text);
    EXPECT_EQ(s.ReadLongInteger(0), r.value) << r.value;
    EXPECT_EQ(s.GetPosition(), r.pos) << r.value;
  }
  // Nine F digits make 36 bits; the low 32 are kept, which is -1.
  EStreamWideString big(L"FFFFFFFFF");
  EXPECT_EQ(big.ReadInteger(16), -1);
  // With a radix given, the suffix is not consulted: the 0 is read and the F stops the scan.
  EStreamWideString given(L"0FFh");
  EXPECT_EQ(given.ReadInteger(10), 0);  // F is no decimal digit
  EStreamWideString negativeRadix(L"12");
  EXPECT_EQ(negativeRadix.ReadInteger(-2), 0);
  EStreamWideString letter(L"t");
  EXPECT_EQ(letter.ReadInteger(-2), 0);
  EXPECT_EQ(letter.GetPosition(), 0u) << "a negative radix consumes nothing";
}

TEST(EStreamWideString, ReadReals) {
  EStreamWideString a(L"1.5");
  EXPECT_DOUBLE_EQ(a.ReadRealNumber(0), 1.5);
  EStreamWideString b(L"0.8h");
  // The digit after the point counts sixteenths: 8/16 is 0.5. The h is consumed as well.
  EXPECT_DOUBLE_EQ(b.ReadRealNumber(0), 0.5);
  EXPECT_TRUE(b.IsAtEnd());
  EStreamWideString c(L"1.2.3");
  EXPECT_DOUBLE_EQ(c.ReadRealNumber(0), 1.2);
  // The second point ends the number and remains for the next read.
  EXPECT_EQ(c.PeekChar(), L'.');
  EXPECT_EQ(c.GetPosition(), 3u);
  EStreamWideString d(L"-.25");
  EXPECT_DOUBLE_EQ(d.ReadRealNumber(0), -0.25);
  EStreamWideString e(L"1e5");
  EXPECT_DOUBLE_EQ(e.ReadRealNumber(0), 0.0);
  EStreamWideString hex(L"1F.8h");
  EXPECT_DOUBLE_EQ(hex.ReadRealNumber(0), 31.5);
  EStreamWideString word(L"b");
  EXPECT_DOUBLE_EQ(word.ReadRealNumber(0), 0.0);
  EXPECT_EQ(word.GetPosition(), 0u) << "no number: nothing consumed";
  EStreamWideString letter(L"t");
  EXPECT_DOUBLE_EQ(letter.ReadRealNumber(-1), 0.0);
  EXPECT_EQ(letter.GetPosition(), 0u);
}

TEST(EStreamWideString, ResetAndAssign) {
  EStreamWideString s(L"abc");
  s.GetWord();
  s.ResetText();
  EXPECT_EQ(s.GetPosition(), 0u);
  // The reset text is not of length 0: it holds one zero character.
  EXPECT_EQ(s.GetLength(), 1u);
  EXPECT_EQ(s.GetText()[0], 0);
  EXPECT_GE(s.GetCapacity(), 15u);
  s = "\x82\xA0x";  // Shift-JIS
  EXPECT_EQ(W(s), L"あx");
  // The cast selects the narrow-string assignment; a null pointer gives an empty text.
  s = static_cast<const char*>(nullptr);
  EXPECT_EQ(s.GetLength(), 0u);
  EStreamWideString copy(L"a b");
  copy.GetWord();
  EStreamWideString other(copy);
  // Copying takes the position along; GetWord had left it right after the a.
  EXPECT_EQ(other.GetPosition(), 1u);
}

TEST(EStreamWideString, LoadTextDataEncodings) {
  struct Row { std::string bytes; const char* name; std::wstring text; };
  // With no name given, a byte-order mark decides and is removed; without a mark, text that is
  // valid UTF-8 is read as such, and otherwise Shift-JIS applies. A named encoding skips this
  // detection, so its mark stays as a character.
  const std::vector<Row> rows = {
      {std::string("\xFF\xFE\x41\x00", 4), nullptr, L"A"},
      {"\xEF\xBB\xBF\x41", nullptr, L"A"},
      {"\xEF\xBB\xBF", nullptr, L""},
      {"\xE3\x81\x82 ", nullptr, L"あ "},
      {"\x82\xA0", nullptr, L"あ"},
      {"\xE3\x81\x82", "utf-8", L"あ"},
      {std::string("\xFF\xFE\x41\x00", 4), "utf-16", L"\xFEFF" L"A"},  // a named encoding keeps the mark
      {"\xFD\xFD\x41", nullptr, L"?A"},  // fits nothing: the Shift-JIS reading
  };
  for (const Row& r : rows) {
    EMemoryFile f;
    Fill(f, r.bytes);
    EStreamWideString s(L"old");
    // Moves the position off 0 so that the check after loading proves the reset.
    s.GetWord();
    EXPECT_EQ(s.LoadTextData(&f, r.name), 0);
    EXPECT_EQ(W(s), r.text) << r.bytes;
    EXPECT_EQ(s.GetPosition(), 0u);
  }
}

TEST(EStreamWideString, LoadTextDataOfUnknownLength) {
  UnsizedFile f;
  // After the two-byte mark come 9000 bytes, two for each character, which gives 4500. The
  // replacement puts A, low byte first, at the start.
  Fill(f, std::string("\xFF\xFE", 2) + std::string(9000, '\0').replace(0, 2, "A\0", 2));
  EStreamWideString s;
  s.LoadTextData(&f, nullptr);
  EXPECT_EQ(s.GetLength(), 4500u);
  EXPECT_EQ(s.GetText()[0], L'A');

  UnsizedFile plain;
  Fill(plain, std::string(8192 + 5, 'q'));
  EStreamWideString t;
  t.LoadTextData(&plain, nullptr);
  EXPECT_EQ(t.GetLength(), 8197u);

  // A short first read is read on from.
  TricklingFile trickle;
  // A single first byte must not be mistaken for the end of the stream or for the whole sample.
  Fill(trickle, "abc def");
  EStreamWideString u;
  u.LoadTextData(&trickle, nullptr);
  EXPECT_EQ(W(u), L"abc def");
}

TEST(EStreamWideString, LoadMultiByteAndWideText) {
  EMemoryFile f;
  // The data has a zero byte after z, and the loaded text ends there; the bytes t, a and i are
  // ignored.
  Fill(f, std::string("\x82\xA0z\0tail", 7));
  EStreamWideString s;
  s = "xy";
  s.GetWord();
  EXPECT_EQ(s.LoadMultiByteText(&f), 0);
  EXPECT_EQ(W(s), L"あz");
  EXPECT_EQ(s.GetPosition(), 0u);

  EMemoryFile w;
  const wchar_t chars[2] = {L'h', L'\x3042'};
  // Eight bytes are two characters of four bytes, so this assumes a four-byte wchar_t. The two
  // extra bytes form no whole character and are dropped.
  Fill(w, std::string(reinterpret_cast<const char*>(chars), 8) + "xy");
  s.GetWord();
  EXPECT_EQ(s.LoadWideText(&w), 0);
  EXPECT_EQ(W(s), L"hあ");
  EXPECT_EQ(s.GetPosition(), 0u);
}

TEST(EStreamWideString, ShortReadsAreReportedAndKeepTheText) {
  ShortFile bytes;
  Fill(bytes, "\x82\xA0z");
  EStreamWideString s(L"kept");
  // Result 1 reports the short read, and the text held before must survive it, so the bytes have
  // to be complete before the text is replaced.
  EXPECT_EQ(s.LoadMultiByteText(&bytes), 1);
  EXPECT_EQ(W(s), L"kept");

  ShortFile chars;
  const wchar_t two[2] = {L'h', L'i'};
  Fill(chars, std::string(reinterpret_cast<const char*>(two), 8));
  EStreamWideString w(L"x");
  EXPECT_EQ(w.LoadWideText(&chars), 1);
}
