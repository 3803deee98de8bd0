/*
 * Takes source text from raw bytes to tokens and checks what is kept on the way: decoding by order
 * mark, loading through a directory, comments gathered during the skip to the next token, and a
 * registry that shares loaded files. The disc is replaced by an in-memory directory, whose
 * OpenFile hands out file objects that count their reads back in that directory, so a test can
 * tell a fresh read from a shared one. The size limit is set through free functions rather than on
 * a parser, so the test that lowers it has to put it back.
 */
#include "sorvath/text/l_source_file.h"

#include <gtest/gtest.h>

#include <map>

#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/text/l_source_producer.h"

namespace {

using Sorvath::LString;

std::string Utf8Of(const LString &s) {
  std::string out;
  s.ToUtf8(out);
  return out;
}

class MemoryFile : public Sorvath::LPureFile {
 public:
  // The counter is borrowed, not owned: it points into the MemoryDirectory that opened the file,
  // so that directory has to outlive it.
  MemoryFile(std::string bytes, std::u32string fullPath, int *reads)
      : m_bytes(std::move(bytes)), m_fullPath(std::move(fullPath)), m_pReads(reads) {}
  bool ReadAll(Sorvath::LArrayBufStorage &out, uint64_t maxBytes) override {
    ++*m_pReads;
    // A file of exactly maxBytes is accepted. A refusal leaves the output untouched but has
    // already been counted as a read.
    if (m_bytes.size() > maxBytes) return false;
    out.assign(m_bytes.begin(), m_bytes.end());
    return true;
  }
  LString GetFullPath() const override { return LString(m_fullPath); }

 private:
  std::string m_bytes;
  std::u32string m_fullPath;
  int *m_pReads;
};

// Files by exact path; counts opens and reads.
class MemoryDirectory : public Sorvath::LDirectory {
 public:
  std::shared_ptr<Sorvath::LPureFile> OpenFile(const char32_t *path, uint32_t mode) override {
    // The expectation sits inside the fake, so a load that opens with any other mode fails
    // whichever test it runs in.
    EXPECT_EQ(mode, 0x1000u);
    ++m_nOpens;
    // Paths are looked up unchanged: another case or another kind of slash is a different file and
    // gives null.
    auto found = m_files.find(path);
    if (found == m_files.end()) return nullptr;
    return std::make_shared<MemoryFile>(found->second, U"/game/" + found->first, &m_nReads);
  }
  std::shared_ptr<Sorvath::LDirectory> Duplicate() const override {
    // The copy takes the files and the current counts with it. Reads made through the copy are
    // counted there and don't show in the original.
    return std::make_shared<MemoryDirectory>(*this);
  }
  std::map<std::u32string, std::string> m_files;
  int m_nOpens = 0;
  int m_nReads = 0;
};

// The UTF-16 rows give a byte count because a plain literal would end at its first zero byte. With
// 5 bytes the mark takes two, 'a' takes two, and the odd last byte is dropped.
TEST(SorvathSourceFile, BytesDecodeByTheirOrderMark) {
  struct Row {
    const char *name;
    std::string bytes;
    std::u32string text;
  } rows[] = {
      {"UTF-8 mark", std::string("\xEF\xBB\xBF" "ab"), U"ab"},
      {"UTF-16", std::string("\xFF\xFE" "a\0b\0", 6), U"ab"},
      {"UTF-16 odd byte", std::string("\xFF\xFE" "a\0b", 5), U"a"},
      {"UTF-16 mark only", std::string("\xFF\xFE"), U""},
      {"short UTF-8 mark", std::string("\xEF\xBB"), std::u32string(1, char32_t(0x3BB << 0 | (0xF << 12)))},
      {"plain", std::string("x\xC3\xA9"), U"x\u00E9"},
  };
  for (const Row &row : rows) {
    MemoryDirectory dir;
    dir.m_files[U"f.svs"] = row.bytes;
    Sorvath::LTextFileParser parser;
    ASSERT_TRUE(parser.LoadTextFile(U"f.svs", &dir)) << row.name;
    // Two bytes of a three-byte mark are no mark, so they stay in the text. The expected value is
    // whatever LString decodes from the same two bytes.
    if (std::string(row.name) == "short UTF-8 mark") {
      LString expected(row.bytes);
      EXPECT_EQ(parser.Text(), expected.Text()) << row.name;
    } else {
      EXPECT_EQ(parser.Text(), row.text) << row.name;
    }
    EXPECT_EQ(parser.m_end, parser.GetLength());
  }
}

TEST(SorvathSourceFile, LoadingKeepsNameAndFolderAndRefusesOversizedFiles) {
  MemoryDirectory dir;
  dir.m_files[U"lib\\sub/util.svs"] = "int x;";
  Sorvath::LTextFileParser parser(U"old");
  EXPECT_FALSE(parser.LoadTextFile(U"missing.svs", &dir));
  // A failed load leaves the earlier text in place.
  EXPECT_EQ(Utf8Of(parser), "old");
  EXPECT_FALSE(parser.LoadTextFile(U"lib\\sub/util.svs", nullptr));  // no global opener
  ASSERT_TRUE(parser.LoadTextFile(U"lib\\sub/util.svs", &dir));
  EXPECT_EQ(Utf8Of(parser.GetFileName()), "lib\\sub/util.svs");
  // The folder is cut at the last separator, here the '/', and the backslash before it stays as
  // written: "lib\sub/util.svs" gives "lib\sub".
  auto folder = std::dynamic_pointer_cast<Sorvath::LSubDirectory>(parser.GetDirectory());
  ASSERT_TRUE(folder);
  EXPECT_EQ(Utf8Of(folder->GetFolder()), "lib\\sub");
  ASSERT_TRUE(folder->GetParent());

  const Sorvath::SorvathLimits saved = Sorvath::GetSorvathLimits();
  Sorvath::SorvathLimits limits = saved;
  // The file holds 6 bytes, so a limit of 5 is one too few. The old limits go back by hand at the
  // end of the test, so a check that returns early, such as ASSERT_TRUE, must not be put in
  // between.
  limits.maxSourceBytes = 5;
  Sorvath::SetSorvathLimits(limits);
  Sorvath::LTextFileParser big;
  EXPECT_FALSE(big.LoadTextFile(U"lib\\sub/util.svs", &dir));
  EXPECT_TRUE(big.IsEmpty());
  Sorvath::SetSorvathLimits(saved);
}

// The comment buffer after the skip that leads to the first token of `tail`.
std::string CommentBefore(const std::u32string &text, const std::u32string &token) {
  Sorvath::LSourceFile file(text.c_str());
  LString next;
  while (file.NextToken(next) != 0) {
    // The buffer is read straight after the matching token, before a further NextToken call can
    // skip ahead and change it.
    if (next.Text() == token) return Utf8Of(file.m_strComment);
  }
  return "<no token>";
}

// Line comments keep their line end and block comments are trimmed. A comment trailing the
// previous statement is gathered too, so "a; // tail" followed by "// next" gives both lines,
// while a comment in front of an earlier token is gone by then.
TEST(SorvathSourceFile, CommentsReachTheNextDeclaration) {
  struct Row {
    std::u32string text;
    std::u32string token;
    std::string comment;
  } rows[] = {
      {U"/// text\r\nint", U"int", "text\r\n"},
      {U"/** text **/int", U"int", "text"},
      {U"// one\n\n// two\nint", U"int", "one\ntwo\n"},
      {U"a; // tail\n// next\nint", U"int", "tail\nnext\n"},
      {U"/* old */ a;\n// new\nint", U"int", "new\n"},
      {U"a;\n/* b */\nint", U"int", "b"},
      {U"//\nint", U"int", ""},
      {U"/* unterminated", U"x", "<no token>"},
  };
  for (const Row &row : rows) EXPECT_EQ(CommentBefore(row.text, row.token), row.comment) << Utf8Of(row.text);

  // A slash that opens no comment has to come out as a token: a, / and b make three.
  Sorvath::LSourceFile divide(U"a / b");
  LString token;
  int count = 0;
  while (divide.NextToken(token) != 0) ++count;
  EXPECT_EQ(count, 3);

  Sorvath::LSourceFile inLine(U"  // c\nx");
  // False here doesn't mean that nothing moved: the skip has passed the comment and its line end
  // and stands on the next line's first character.
  EXPECT_FALSE(inLine.PassSpaceInLine());
  EXPECT_EQ(inLine.CurrentChar(), U'x');
  Sorvath::LSourceFile lineFeed(U" \n x");
  EXPECT_FALSE(lineFeed.PassSpaceInLine());
  // Index 2 is just behind the line feed; the space that opens the next line is left unread.
  EXPECT_EQ(lineFeed.m_index, 2u);
}

TEST(SorvathSourceFile, TheRegistryReadsEachFileOnce) {
  Sorvath::LSourceProducer producer;
  MemoryDirectory dir;
  dir.m_files[U"Lib/Main.svs"] = "main";
  EXPECT_EQ(Utf8Of(producer.MakeSourceKey(U"Lib\\Util", nullptr)), "lib/util");
  EXPECT_EQ(Utf8Of(producer.MakeSourceKey(U"lib/util", nullptr)), "lib/util");
  // The "/game/" prefix is added by MemoryDirectory when it opens a file, so with a directory the
  // key is built from the opened file's full path, in lower case.
  EXPECT_EQ(Utf8Of(producer.MakeSourceKey(U"Lib/Main.svs", &dir)), "/game/lib/main.svs");

  auto first = producer.LoadSourceFile(U"Lib/Main.svs", &dir);
  ASSERT_TRUE(first);
  EXPECT_EQ(Utf8Of(*first), "main");
  auto second = producer.LoadSourceFile(U"Lib/Main.svs", &dir);
  EXPECT_EQ(first, second);
  // One read for two loads shows that the second was answered from the registry. Opens are not
  // checked.
  EXPECT_EQ(dir.m_nReads, 1);
  EXPECT_EQ(producer.FindSourceFile(U"Lib/Main.svs", &dir), first);
  EXPECT_EQ(producer.LoadSourceFile(U"none.svs", &dir), nullptr);
  // Asked about a file it already holds, the registry returns that same object instead of wrapping
  // its text in a new one.
  EXPECT_EQ(producer.GetSourceFileOf(first.get(), false), first);
}

TEST(SorvathSourceFile, AnonymousSourcesGoWithTheirParser) {
  Sorvath::LSourceProducer producer;
  auto parser = std::make_unique<Sorvath::LStringParser>(U"code");
  auto registered = producer.GetSourceFileOf(parser.get(), false);
  EXPECT_EQ(Utf8Of(*registered), "code");
  EXPECT_EQ(producer.GetSourceFileOf(parser.get(), false), registered);
  EXPECT_NE(producer.GetSourceFileOf(parser.get(), true), nullptr);
  Sorvath::LStringParser other(U"x");
  // Both results stay alive until they are compared, so they can't differ or match merely through
  // reused memory. With true, two calls for one parser give two separate files.
  EXPECT_NE(producer.GetSourceFileOf(&other, true), producer.GetSourceFileOf(&other, true));
  // A new parser in the old one's place is not the old one.
  Sorvath::LStringParser *place = parser.release();
  place->~LStringParser();
  // Building in the same storage gives the new parser the old one's address, so a registry that
  // went by address alone would answer with "code". The registered pointer is still held, which
  // keeps the comparison below meaningful.
  auto *reborn = ::new (static_cast<void *>(place)) Sorvath::LStringParser(U"new");
  auto fresh = producer.GetSourceFileOf(reborn, false);
  EXPECT_NE(fresh, registered);
  EXPECT_EQ(Utf8Of(*fresh), "new");
  // This also frees the storage that make_unique allocated, since release gave up its ownership.
  delete reborn;
}

}  // namespace

namespace {

TEST(SorvathSourceFile, ManyCommentLinesCollectInOneSkip) {
  std::u32string text;
  for (int i = 0; i < 20000; ++i) text += U"// a comment line that is collected\n";
  text += U"int";
  Sorvath::LSourceFile file(text.c_str());
  ASSERT_TRUE(file.PassSpace());
  EXPECT_TRUE(file.m_bReadComment);
  // Each line adds 33 characters: 32 of text and the line feed, without the slashes and the space
  // after them.
  EXPECT_EQ(file.m_strComment.GetLength(), 20000u * 33);
  EXPECT_EQ(file.CurrentChar(), U'i');
}

}  // namespace

namespace {

// The inline skip answers the usual case itself and leaves the rest to the file's own: both
// must leave the position, the answer and the collected comment alike.
TEST(SorvathSourceFile, TheQuickSkipLeavesWhatTheFullSkipLeaves) {
  const std::u32string texts[] = {
      U"x",         U"  x",      U"\n  x",     U"\r\n\tx",        U"// note\nx", U"/* note */ x",
      U"/x",        U"\u00A0x",  U"\uFEFFx",   U"",               U"   ",        U"\n\n// a\n\n x",
      U"// a\n// b\ny", U"x // after", U"  /x",     U" \t\n x",   U" \t// c\nx", U" \t"};
  for (const std::u32string &text : texts) {
    for (const bool withComment : {false, true}) {
      Sorvath::LSourceFile quick(text.c_str());
      Sorvath::LSourceFile full(text.c_str());
      if (withComment) {
        quick.m_strComment = LString(U"doc");
        full.m_strComment = LString(U"doc");
      }
      // Both flags start as true, so a skip that fails to clear or set the flag as the other does
      // shows up in the comparison.
      quick.m_bReadComment = full.m_bReadComment = true;
      const bool quickAnswer = quick.SkipSpace();
      const bool fullAnswer = full.PassSpace();
      const std::string where = Utf8Of(LString(text)) + (withComment ? " (with a comment)" : "");
      EXPECT_EQ(quickAnswer, fullAnswer) << where;
      EXPECT_EQ(quick.m_index, full.m_index) << where;
      EXPECT_EQ(quick.m_bReadComment, full.m_bReadComment) << where;
      EXPECT_EQ(Utf8Of(quick.m_strComment), Utf8Of(full.m_strComment)) << where;
    }
  }
}

}  // namespace
