/*
 * Checks how paths are split, routed and joined by the directory classes, without touching a disk.
 * Nearly every routing test fills a schemer, search list or sub-directory with recorders, makes
 * calls through it, and compares the recorders' shared log with the paths that should have reached
 * them. An empty or unchanged log therefore proves that a call was refused before any directory
 * was asked. The log belongs to the test and the recorders only point to it. The root schemer is
 * shared by the whole process, so what the last test registers there is not local to that test.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sorvath/stdlib/file/l_directory_schemer.h"
#include "sorvath/stdlib/file/l_file_state.h"
#include "sorvath/stdlib/file/l_url_schemer.h"
#include "sorvath/text/l_directory.h"

namespace {

using namespace Sorvath;

std::string Utf8(const std::u32string &text) {
  std::string out;
  LString(text).ToUtf8(out);
  return out;
}

// Answers every call with `answer` and records "op:path[>path]".
class RecordingDirectory : public LDirectory {
 public:
  // The log is borrowed, so it must outlive every call made on this object or on its duplicates.
  explicit RecordingDirectory(std::vector<std::string> *log, bool answer = true, bool isFolder = false)
      : m_pLog(log), m_answer(answer), m_isFolder(isFolder) {}
  std::shared_ptr<LPureFile> OpenFile(const char32_t *path, uint32_t) override {
    Note("open", path);
    return m_answer ? std::make_shared<LPureFile>() : nullptr;
  }
  // The copy writes to the same log, which lets a test see calls made through a duplicated schemer
  // or sub-directory.
  std::shared_ptr<LDirectory> Duplicate() const override {
    return std::make_shared<RecordingDirectory>(m_pLog, m_answer, m_isFolder);
  }
  // The state is written only on a positive answer; a refusing recorder leaves the caller's record
  // as it was.
  bool QueryFileState(LFileState *state, const char32_t *path) override {
    Note("state", path);
    if (m_answer) {
      state->fields = LFileState::stateHasAttribute;
      state->attributes = m_isFolder ? uint32_t{LFileState::attrDirectory} : 0u;
    }
    return m_answer;
  }
  // Adds a name even when m_answer is false, so a listing counts the recorders asked, whatever
  // they answer to other calls.
  void ListFiles(std::vector<LString> &names, const char32_t *path) override {
    Note("list", path);
    names.emplace_back(U"x");
  }
  bool DeleteFile(const char32_t *path) override { return Note("delete", path); }
  // Both paths go into one entry, as in "rename:x>y", so a test sees what became of each.
  bool RenameFile(const char32_t *a, const char32_t *b) override {
    return Note("rename", (std::u32string(a) + U">" + b).c_str());
  }

 private:
  // Returns the fixed answer so that deleting and renaming can log and reply in one expression.
  bool Note(const char *op, const char32_t *path) {
    m_pLog->push_back(std::string(op) + ":" + Utf8(path));
    return m_answer;
  }
  std::vector<std::string> *m_pLog;
  bool m_answer;
  bool m_isFolder;
};

TEST(SorvathDirectorySchemes, SchemesSplitByTheirRules) {
  struct Row {
    const char32_t *path;
    bool url;
    const char32_t *scheme;
    size_t rest;
  };
  const Row rows[] = {
      {U"file:///d/a.txt", true, U"file", 7}, {U"file://a.txt", true, U"file", 7},
      {U"C:/x", true, U"", 0},                {U"a:b://c", true, U"a:b", 6},
      {U"a.txt", true, U"", 0},               {nullptr, true, U"", 0},
      {U"data/bg/a.png", false, U"data", 5},  {U"/a.png", false, U"", 1},
      {U"data\\a.png", false, U"data", 5},    {U"a.png", false, U"", 0},
  };
  for (const Row &row : rows) {
    size_t index = 0;
    const LString scheme = row.url ? LURLSchemer::ParseURLScheme(row.path, index)
                                   : LDirectorySchemer::ParseScheme(row.path, index);
    const std::string name = row.path ? Utf8(row.path) : "(null)";
    EXPECT_EQ(scheme.Text(), std::u32string(row.scheme)) << name;
    EXPECT_EQ(index, row.rest) << name;
  }
}

TEST(SorvathDirectorySchemes, SchemersRouteTheRestAndRefuseUnknownSchemes) {
  std::vector<std::string> log;
  LURLSchemer urls;
  urls.m_schemes[U""] = std::make_shared<RecordingDirectory>(&log);
  // The empty key serves paths without a scheme, and both keys lead to one recorder, so the log
  // shows only how the path was cut.
  urls.m_schemes[U"file"] = urls.m_schemes[U""];
  EXPECT_NE(urls.OpenFile(U"file:///d/a.txt", 0), nullptr);
  EXPECT_NE(urls.OpenFile(U"C:/x", 0), nullptr);
  EXPECT_EQ(urls.OpenFile(U"res://a.txt", 0), nullptr);
  EXPECT_FALSE(urls.IsExisting(U"res://a.txt"));
  EXPECT_FALSE(urls.DeleteFile(U"res://a.txt"));
  std::vector<LString> names;
  urls.ListFiles(names, U"res://a");
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(log, (std::vector<std::string>{"open:/d/a.txt", "open:C:/x"}));

  log.clear();
  LDirectorySchemer first;
  first.m_schemes[U""] = std::make_shared<RecordingDirectory>(&log);
  first.m_schemes[U"data"] = first.m_schemes[U""];
  EXPECT_NE(first.OpenFile(U"/a.png", 0), nullptr);
  EXPECT_NE(first.OpenFile(U"data\\a.png", 0), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"open:a.png", "open:a.png"}));
}

TEST(SorvathDirectorySchemes, RenameKeepsTheSchemeOfBothPaths) {
  struct Row {
    bool url;
    const char32_t *from;
    const char32_t *to;
    const char *reached;  // null: refused without asking
  };
  const Row rows[] = {
      {false, U"data/x", U"data/y", "rename:x>y"},
      {false, U"data/x", U"other/y", nullptr},
      {false, U"data/x", U"data\\y", nullptr},
      {false, U"data/x", U"da", nullptr},
      {true, U"file://a", U"b", nullptr},
      {true, U"a", U"file://b", "rename:a>file://b"},
  };
  for (const Row &row : rows) {
    std::vector<std::string> log;
    auto dir = std::make_shared<RecordingDirectory>(&log);
    LURLSchemer urls;
    LDirectorySchemer first;
    LDirectorySchemer &schemer = row.url ? urls : first;
    // Every scheme used in the rows is registered, and to the same directory, so a refusal can't
    // come from a missing entry or from two different directories.
    schemer.m_schemes[U""] = dir;
    schemer.m_schemes[U"data"] = dir;
    schemer.m_schemes[U"other"] = dir;
    schemer.m_schemes[U"file"] = dir;
    const bool renamed = schemer.RenameFile(row.from, row.to);
    const std::string name = Utf8(row.from) + " -> " + Utf8(row.to);
    EXPECT_EQ(renamed, row.reached != nullptr) << name;
    EXPECT_EQ(log, row.reached ? std::vector<std::string>{row.reached} : std::vector<std::string>{}) << name;
  }
}

TEST(SorvathDirectorySchemes, PathTextFunctions) {
  struct Row {
    const char32_t *base;
    const char32_t *offset;
    const char32_t *joined;
  };
  // Trailing separators of the base collapse into the one given: "dir\" joins as "dir/a.txt" and
  // "///" as "/a". An offset that starts with a slash, a scheme or a drive replaces the base. An
  // empty base adds no separator, and null counts as empty.
  const Row joins[] = {
      {U"dir", U"a.txt", U"dir/a.txt"}, {U"dir\\", U"a.txt", U"dir/a.txt"}, {U"/", U"a", U"/a"},
      {U"///", U"a", U"/a"},            {U"dir", U"/a", U"/a"},             {U"dir", U"res://a", U"res://a"},
      {U"dir", U"C:x", U"C:x"},         {U"", U"a", U"a"},                  {U"dir", nullptr, U"dir"},
      {nullptr, nullptr, U""},
  };
  for (const Row &row : joins) {
    EXPECT_EQ(LURLSchemer::CatenatePath(row.base, row.offset, U'/').Text(), std::u32string(row.joined))
        << (row.base ? Utf8(row.base) : "(null)") << " + " << (row.offset ? Utf8(row.offset) : "(null)");
  }
  struct Parts {
    const char32_t *path;
    const char32_t *folder, *name, *title, *extension;
  };
  const Parts parts[] = {
      {U"a/b/c.txt", U"a/b", U"c.txt", U"c", U"txt"},
      {U"/c.txt", U"", U"c.txt", U"c", U"txt"},
      {U"file:///c.txt", U"file://", U"c.txt", U"c", U"txt"},
      {U"a/b/", U"a/b", U"", U"", U""},
      {U"a/c.tar.gz", U"a", U"c.tar.gz", U"c.tar", U"gz"},
      {U"a/.profile", U"a", U".profile", U"", U"profile"},
      {U"x.d/b", U"x.d", U"b", U"b", U""},
      {U"b.", U"", U"b.", U"b", U""},
      {nullptr, U"", U"", U"", U""},
  };
  for (const Parts &row : parts) {
    const std::string name = row.path ? Utf8(row.path) : "(null)";
    EXPECT_EQ(LURLSchemer::GetDirectoryOf(row.path).Text(), std::u32string(row.folder)) << name;
    EXPECT_EQ(LURLSchemer::GetFileNameOf(row.path).Text(), std::u32string(row.name)) << name;
    EXPECT_EQ(LURLSchemer::GetFileTitleOf(row.path).Text(), std::u32string(row.title)) << name;
    EXPECT_EQ(LURLSchemer::GetFileExtensionOf(row.path).Text(), std::u32string(row.extension)) << name;
  }
}

TEST(SorvathDirectorySchemes, SearchListAsksInOrder) {
  LDirectories empty;
  EXPECT_EQ(empty.OpenFile(U"a", 0), nullptr);
  EXPECT_FALSE(empty.IsExisting(U"a"));
  std::vector<LString> names;
  empty.ListFiles(names, U"");
  EXPECT_TRUE(names.empty());

  std::vector<std::string> log;
  LDirectories list;
  // The first entry refuses everything, the second knows the path as a file, the third as a
  // folder.
  list.m_dirs.push_back(std::make_shared<RecordingDirectory>(&log, false));
  list.m_dirs.push_back(std::make_shared<RecordingDirectory>(&log, true, false));
  list.m_dirs.push_back(std::make_shared<RecordingDirectory>(&log, true, true));
  EXPECT_NE(list.OpenFile(U"p", 0), nullptr);
  // Two entries, not three: the refusal moves the search on and the first success ends it.
  EXPECT_EQ(log, (std::vector<std::string>{"open:p", "open:p"}));
  // The first entry that knows the path decides: a file there hides a later folder.
  EXPECT_FALSE(list.IsDirectory(U"p"));
  EXPECT_TRUE(list.DeleteFile(U"p"));
  list.ListFiles(names, U"d");
  EXPECT_EQ(names.size(), 3u);  // every entry's names, duplicates kept
}

TEST(SorvathDirectorySchemes, SubDirectoryPrefixesPaths) {
  std::vector<std::string> log;
  auto parent = std::make_shared<RecordingDirectory>(&log);
  LSubDirectory sub(parent, LString(U"base"));
  // Relative paths get "base/" in front, an empty one becomes plain "base", and rooted or drive
  // paths pass unchanged. ".." is kept as text, not resolved. Renaming treats its two paths
  // separately, hence "base/a>/b".
  for (const char32_t *path : {U"x/y", U"/x", U"C:x", U"", U"../x"}) sub.OpenFile(path, 0);
  sub.RenameFile(U"a", U"/b");
  EXPECT_EQ(log, (std::vector<std::string>{"open:base/x/y", "open:/x", "open:C:x", "open:base",
                                           "open:base/../x", "rename:base/a>/b"}));
  auto copy = sub.Duplicate();
  log.clear();
  copy->DeleteFile(U"z");
  EXPECT_EQ(log, (std::vector<std::string>{"delete:base/z"}));
}

TEST(SorvathDirectorySchemes, RootKeepsFirstRegistrationAndItsCopyFollowsLaterOnes) {
  std::vector<std::string> log;
  std::shared_ptr<LDirectory> copy = GetRootSchemer().Duplicate();
  LURLSchemer::RegisterScheme(U"rec", std::make_shared<RecordingDirectory>(&log));
  // This recorder would answer null, so the successful opens below prove that the first
  // registration stayed.
  LURLSchemer::RegisterScheme(U"rec", std::make_shared<RecordingDirectory>(&log, false));
  EXPECT_NE(copy->OpenFile(U"rec://a", 0), nullptr);
  EXPECT_NE(LURLSchemer::OpenURLFile(U"rec://b", 0), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"open:a", "open:b"}));

  LURLSchemer other;
  other.m_schemes[U"rec"] = std::make_shared<RecordingDirectory>(&log);
  std::shared_ptr<LDirectory> frozen = other.Duplicate();
  // Unlike the root's copy, the duplicate of an ordinary schemer has its own table: emptying the
  // original leaves "rec" reachable through it.
  other.m_schemes.clear();
  EXPECT_NE(frozen->OpenFile(U"rec://c", 0), nullptr);
}

}  // namespace
