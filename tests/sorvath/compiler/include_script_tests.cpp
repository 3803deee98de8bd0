/*
 * Feeds scripts held in memory to the compiler's include call and watches the machine's package
 * list and the error lines. A folder object hands out files by name, and the file's full path is
 * what the error lines start with. Including the same name again must add neither a package nor a
 * line.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "machine_codegen_fixture.h"
#include "sorvath/classes/l_package.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/text/l_directory.h"
#include "sorvath/text/l_pure_file.h"
#include "sorvath/vm/l_array_buf_storage.h"

namespace {

using namespace Sorvath;

class ScriptFile : public LPureFile {
 public:
  ScriptFile(std::string bytes, std::u32string path) : m_bytes(std::move(bytes)), m_path(std::move(path)) {}
  // A file larger than maxBytes is refused whole, before out is touched.
  bool ReadAll(LArrayBufStorage &out, uint64_t maxBytes) override {
    if (m_bytes.size() > maxBytes) return false;
    out.assign(m_bytes.begin(), m_bytes.end());
    return true;
  }
  LString GetFullPath() const override { return LString(m_path); }

 private:
  std::string m_bytes;
  std::u32string m_path;
};

// Script files by name; counts the opens.
class ScriptFolder : public LDirectory {
 public:
  // An unknown name gives null and still counts as an open. The map key becomes the path of the
  // file.
  std::shared_ptr<LPureFile> OpenFile(const char32_t *path, uint32_t) override {
    ++m_nOpens;
    auto found = m_files.find(path);
    if (found == m_files.end()) return nullptr;
    return std::make_shared<ScriptFile>(found->second, found->first);
  }
  // The copy takes the files and the count so far; opens made through it do not show in this
  // folder.
  std::shared_ptr<LDirectory> Duplicate() const override { return std::make_shared<ScriptFolder>(*this); }
  std::map<std::u32string, std::string> m_files;
  int m_nOpens = 0;
};

using SorvathIncludeScript = sorvath_test::MachineCodegenTest;

TEST_F(SorvathIncludeScript, AFileIsCompiledOnceIntoItsPackageAndItsErrorsNameIt) {
  m_compiler.m_spContext.reset();
  ScriptFolder folder;
  folder.m_files[U"a.svs"] = "int x = 1;\n";
  folder.m_files[U"b.svs"] = "int y = 2;\n\nint z = 1 +;\n";
  std::vector<std::u32string> lines;
  LCompilerToReceiveOutput compiler(&vm(), nullptr, [&](const LString &line) { lines.push_back(line.Text()); });
  // The machine may hold packages already, so the test compares against the number before the
  // includes.
  const size_t packages = vm().m_packages.size();
  compiler.IncludeScript(U"a.svs", &folder);
  compiler.IncludeScript(U"a.svs", &folder);
  EXPECT_EQ(vm().m_packages.size(), packages + 1);
  EXPECT_EQ(vm().m_packages.back()->m_nType, LPackage::typeInclude);
  EXPECT_EQ(vm().m_packages.back()->m_name.Text(), U"a.svs");
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(LPackage::t_pCurrent, nullptr);

  // Its error is written once: the second include compiles nothing.
  compiler.IncludeScript(U"b.svs", &folder);
  compiler.IncludeScript(U"b.svs", &folder);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind(U"b.svs(3:", 0), 0u) << std::string(lines[0].begin(), lines[0].end());

  compiler.IncludeScript(U"missing.svs", &folder);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find(U"'missing.svs'"), std::u32string::npos);
  EXPECT_NE(lines[1].find(U"ソースファイルが見つかりません"), std::u32string::npos);
}

}  // namespace
