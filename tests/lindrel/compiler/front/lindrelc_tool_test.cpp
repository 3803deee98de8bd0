// The compiler tool ruxal_lindrelc: how it reads source files (encodings, NUL characters,
// broken sequences named by line), where Include may look, and whole runs of the built tool.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/lindrel/compiler/support/lindrelc_run.h"
#include "tools/lindrel_compiler/lindrel_source_files.h"

namespace fs = std::filesystem;

using compilertest::LindrelcFolder;
using compilertest::LindrelcQuoted;
using compilertest::LindrelcRun;
using compilertest::RunLindrelc;

TEST(LindrelcSource, DecodesUTF8AndMarkedUTF16AndNamesTheBadLine) {
  const struct {
    const char* name;
    std::string bytes;
    std::wstring text;  // when decoded
    const char* error;  // when refused: the start of the message
    int line;
  } rows[] = {
      {"UTF-8", "a\n\xE6\x97\xA5", L"a\n\u65E5", nullptr, 0},
      {"UTF-8 with its byte-order mark", "\xEF\xBB\xBFInclude", L"Include", nullptr, 0},
      {"UTF-16 little-endian", std::string("\xFF\xFE" "a\0\n\0\x3D\xD8\x00\xDE", 10), L"a\n\U0001F600", nullptr, 0},
      {"UTF-16 big-endian", std::string("\xFE\xFF\0a\x65\xE5", 6), L"a\u65E5", nullptr, 0},
      {"a NUL byte", std::string("a\nb\n\0c", 6), L"", "NUL character in the source", 3},
      {"UTF-16 without its mark", std::string("a\0\n\0", 4), L"", "NUL character (a UTF-16 source needs", 1},
      {"a broken sequence", "ok\n\xC3\x28", L"", "invalid UTF-8", 2},
      {"an overlong form", "\r\n\r\n\xC0\x80", L"", "invalid UTF-8", 3},
      {"an encoded surrogate", "\n\xED\xA0\x80", L"", "invalid UTF-8", 2},
      {"a lone carriage return ends a line", "a\rb\r\n\xFF", L"", "invalid UTF-8", 3},
      {"UTF-16 with an odd length", std::string("\xFF\xFE" "a", 3), L"", "UTF-16 source with an odd number", 1},
      {"UTF-16 with a lone surrogate", std::string("\xFF\xFE\n\0\x00\xD8", 6), L"", "invalid UTF-16", 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::wstring text;
    std::string error;
    int line = 0;
    const bool decoded = lindrelc::DecodeSourceBytes(row.bytes, text, error, line);
    if (row.error == nullptr) {
      ASSERT_TRUE(decoded) << error;
      EXPECT_EQ(text, row.text);
      // The include reader gets the same text back as UTF-8 behind a byte-order mark.
      std::wstring again;
      ASSERT_TRUE(lindrelc::DecodeSourceBytes(lindrelc::EncodeForIncludeReader(text), again, error, line));
      EXPECT_EQ(again, row.text);
    } else {
      ASSERT_FALSE(decoded);
      EXPECT_EQ(error.rfind(row.error, 0), 0u) << error;
      EXPECT_EQ(line, row.line);
    }
  }
}

TEST(LindrelcSource, IncludesStayInsideTheirFolders) {
  LindrelcFolder source, extra, outside;
  source.Write("inc.lin", "x");
  source.Write("sub/deeper.lin", "x");
  extra.Write("shared.lin", "x");
  const fs::path secret = outside.Write("secret.lin", "x");
  fs::create_symlink(secret, source.Root() / "link.lin");
  const std::vector<fs::path> folders{source.Root(), extra.Root()};
  const struct {
    std::string name;
    lindrelc::IncludeLookup expected;
  } rows[] = {
      {"inc.lin", lindrelc::IncludeLookup::kFound},
      {"sub/deeper.lin", lindrelc::IncludeLookup::kFound},
      {"shared.lin", lindrelc::IncludeLookup::kFound},
      {"missing.lin", lindrelc::IncludeLookup::kMissing},
      {"", lindrelc::IncludeLookup::kMissing},
      {"../" + outside.Root().filename().string() + "/secret.lin", lindrelc::IncludeLookup::kRefused},
      {"sub/../inc.lin", lindrelc::IncludeLookup::kRefused},
      {secret.string(), lindrelc::IncludeLookup::kRefused},
      {"/dev/zero", lindrelc::IncludeLookup::kRefused},
      {"link.lin", lindrelc::IncludeLookup::kRefused},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::path found;
    EXPECT_EQ(lindrelc::FindIncludeFile(folders, row.name, found), row.expected);
  }
  fs::path found;
  ASSERT_EQ(lindrelc::FindIncludeFile(folders, "shared.lin", found), lindrelc::IncludeLookup::kFound);
  EXPECT_EQ(found, fs::canonical(extra.Root() / "shared.lin"));

  // Only regular files are read.
  std::string bytes, error;
  EXPECT_FALSE(lindrelc::ReadSourceBytes(source.Root() / "sub", bytes, error));
  EXPECT_EQ(error, "is not a regular file");
  EXPECT_FALSE(lindrelc::ReadSourceBytes("/dev/zero", bytes, error));
  EXPECT_EQ(error, "is not a regular file");
  ASSERT_TRUE(lindrelc::ReadSourceBytes(secret, bytes, error)) << error;
  EXPECT_EQ(bytes, "x");
}

TEST(LindrelcTool, RefusesWhatItCannotReadAndNamesIt) {
  LindrelcFolder folder;
  folder.Write("folder/keep.lin", "");
  folder.Write("inc.lin", std::string("a\n\xC3\x28", 4));
  // UTF-16 with its mark: the included text reaches the compiler intact.
  folder.Write("wide.lin", std::string("\xFF\xFE" "@\0E\0r\0r\0o\0r\0 \0\"\0\xE5\x65\x2C\x67\"\0", 24));
  const struct {
    const char* name;
    std::string source;
    std::string expected;  // a line of the tool's output
  } rows[] = {
      {"a folder", "Include \"folder\"\n", "folder is not a regular file"},
      {"a device", "Include \"/dev/zero\"\n", "main.lin:1: include '/dev/zero' is refused"},
      {"a parent folder", "Include \"../main.lin\"\n", "main.lin:1: include '../main.lin' is refused"},
      {"broken UTF-8 in an include", "\nInclude \"inc.lin\"\n", "inc.lin:2: invalid UTF-8"},
      {"a UTF-16 include", "Include \"wide.lin\"\n", "wide.lin:1: \u65E5\u672C"},
      {"a NUL byte", std::string("Function Integer main( )\n\0", 26), "main.lin:2: NUL character in the source"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path main = folder.Write("main.lin", row.source);
    const LindrelcRun run = RunLindrelc("-o " + LindrelcQuoted(folder.Root() / "main.vkx") + " " + LindrelcQuoted(main));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find(row.expected), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(folder.Root() / "main.vkx"));
  }
}

TEST(LindrelcTool, StartUpReportOnlyWithV) {
  LindrelcFolder folder;
  const fs::path main = folder.Write("main.lin", "Function Integer main( )\n\tReturn 0\nEndFunc\n");
  const std::string arguments = "-o " + LindrelcQuoted(folder.Root() / "main.vkx") + " " + LindrelcQuoted(main);
  const LindrelcRun quiet = RunLindrelc(arguments);
  EXPECT_EQ(quiet.exitCode, 0) << quiet.output;
  EXPECT_EQ(quiet.output, "");
  EXPECT_TRUE(fs::exists(folder.Root() / "main.vkx"));
  const LindrelcRun verbose = RunLindrelc("-v " + arguments);
  EXPECT_EQ(verbose.exitCode, 0) << verbose.output;
  EXPECT_NE(verbose.output.find("SSystem::Initialize"), std::string::npos) << verbose.output;
}

// An output that is not a regular file ("-o /dev/null", a pipe) is written in place; renaming
// the image over it would put a regular file where the device or the pipe was.
TEST(LindrelcTool, WritesIntoAPipeInsteadOfReplacingIt) {
  LindrelcFolder folder;
  const fs::path main = folder.Write("main.lin", "Function Integer main( )\n\tReturn 0\nEndFunc\n");
  const fs::path file = folder.Root() / "main.vkx";
  ASSERT_EQ(RunLindrelc("-o " + LindrelcQuoted(file) + " " + LindrelcQuoted(main)).exitCode, 0);
  std::string image;
  {
    std::ifstream in(file, std::ios::binary);
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_FALSE(image.empty());
  ASSERT_LT(image.size(), 4096u) << "the pipe must hold the whole image";

  const fs::path pipe = folder.Root() / "out.pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Held open for reading, so the tool's open for writing does not wait.
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const LindrelcRun run = RunLindrelc("-o " + LindrelcQuoted(pipe) + " " + LindrelcQuoted(main));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::string piped;
  char buffer[4096];
  ssize_t n;
  while ((n = read(reader, buffer, sizeof buffer)) > 0) piped.append(buffer, static_cast<std::size_t>(n));
  close(reader);
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_FALSE(fs::exists(folder.Root() / "out.pipe.tmp"));
  EXPECT_EQ(piped, image);
}

// -S lists each naked function's machine code by name; object-mode functions are not listed.
TEST(LindrelcTool, ListsNakedFunctionsWithS) {
  LindrelcFolder folder;
  const fs::path main = folder.Write("main.lin",
                                     "Include \"lindrel_prelude.lin\"\n"
                                     "Function Integer Twice( Integer n ) naked\n\tReturn n + n\nEndFunc\n"
                                     "Function Integer main( )\n\tReturn Twice( 2 )\nEndFunc\n");
  const fs::path prelude = compilertest::PreludeFolder();
  const std::string rest = " -I " + LindrelcQuoted(prelude) + " -o " + LindrelcQuoted(folder.Root() / "main.vkx") +
                           " " + LindrelcQuoted(main);
  const fs::path listing = folder.Root() / "main.s";
  const LindrelcRun run = RunLindrelc("-S " + LindrelcQuoted(listing) + rest);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::ifstream in(listing);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Twice:\n"), std::string::npos) << text;
  EXPECT_NE(text.find("load.64 r1, [bp + 16]"), std::string::npos) << text;
  EXPECT_NE(text.find("ret\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("main:"), std::string::npos) << text;
  // "-" writes it to standard output.
  const LindrelcRun shown = RunLindrelc("-S -" + rest);
  EXPECT_EQ(shown.output, text);
  // A standard output that cannot take the listing (a full disc stands in) fails the run and
  // says so; only standard error reaches the pipe here.
  const std::string command = std::string("'") + RUXAL_LINDRELC + "' -S -" + rest + " 2>&1 >/dev/full";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string said;
  char buffer[512];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) said.append(buffer, n);
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(said, "ruxal_lindrelc: cannot write the listing to the standard output\n");
}

// Statement words under the three reserved-word options, through the tool: by default any
// letter case; "small reserved word" only the word in small letters; "real reserved word" only
// the word as the language spells it. Operator words fold their case under every option.
TEST(LindrelcTool, StatementWordsFollowTheReservedWordOption) {
  LindrelcFolder folder;
  const struct {
    const char* option;
    const char* frame[3];  // the function's head, its return word and its end in the option's case
  } options[] = {
      {"", {"Function Integer main( String argument )", "Return", "EndFunc"}},
      {"Option small reserved word", {"function integer main( string argument )", "return", "endfunc"}},
      {"Option real reserved word", {"Function Integer main( String argument )", "Return", "EndFunc"}},
  };
  const struct {
    const char* open;
    const char* close;
    bool accepted[3];  // by default, under small, under real
  } words[] = {
      {"if", "endif", {true, true, false}},
      {"If", "EndIf", {true, false, true}},
      {"IF", "ENDIF", {true, false, false}},
  };
  for (const auto& option : options) {
    for (const auto& word : words) {
      const std::string what = std::string(option.option) + " / " + word.open;
      const std::string ret = option.frame[1];
      const fs::path main = folder.Write(
          "main.lin", std::string(option.option) + "\n" + option.frame[0] + "\n\t" + word.open + " 7 MOD 2 == 1\n\t\t" +
                          ret + " 1\n\t" + word.close + "\n\t" + ret + " 0\n" + option.frame[2] + "\n");
      const LindrelcRun run = RunLindrelc("-o " + LindrelcQuoted(folder.Root() / "main.vkx") + " " + LindrelcQuoted(main));
      const bool accepted = word.accepted[&option - options];
      EXPECT_EQ(run.exitCode, accepted ? 0 : 1) << what << "\n" << run.output;
      if (!accepted) {
        EXPECT_NE(run.output.find(std::string("main.lin:3: 定義されていない変数名 '") + word.open + "'"), std::string::npos)
            << what << "\n" << run.output;
      }
    }
  }
}
