// Executables made by a real Windows tool chain (Debian's mingw-w64 packages), checked against
// python3-pefile's reading of the same files. Skipped when the tools are not installed; no
// binary made elsewhere is kept in the repository.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "launcher/config_error.h"
#include "launcher/game_discovery.h"
#include "launcher/pe_resource_reader.h"
#include "launcher_test_support.h"

using namespace ruxal::launcher;
namespace fs = std::filesystem;

namespace {

// Runs a shell command with its messages dropped; output meant for a file is redirected by the
// command itself.
bool Succeeds(const std::string &command) { return std::system(("{ " + command + "; } 2>/dev/null").c_str()) == 0; }
bool Quietly(const std::string &command) { return Succeeds(command + " >/dev/null"); }

// A Python interpreter that has pefile, or empty.
std::string PefilePython() {
  for (const char *python : {"python3", "/usr/bin/python3"}) {
    if (Quietly(std::string(python) + " -c 'import pefile'")) return python;
  }
  return std::string();
}

bool HasTools(const std::string &prefix) {
  return Quietly("command -v " + prefix + "-gcc") && Quietly("command -v " + prefix + "-windres");
}

std::string ReadText(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Hex(const std::vector<uint8_t> &bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// pefile's view: the optional-header magic, then one line of hex per distinct IDR_PERIAN
// RCDATA resource.
const char kPefileScript[] = R"PY(
import sys, pefile
pe = pefile.PE(sys.argv[1])
print(hex(pe.OPTIONAL_HEADER.Magic))
seen = []
types = pe.DIRECTORY_ENTRY_RESOURCE.entries if hasattr(pe, 'DIRECTORY_ENTRY_RESOURCE') else []
for t in types:
    if t.id != pefile.RESOURCE_TYPE['RT_RCDATA']:
        continue
    for n in t.directory.entries:
        if n.name is None or str(n.name) != 'IDR_PERIAN':
            continue
        for lang in n.directory.entries:
            d = lang.data.struct
            data = pe.get_data(d.OffsetToData, d.Size)
            if data not in seen:
                seen.append(data)
for data in seen:
    print(data.hex())
)PY";

class RealPeTest : public launcher_test::GameFolderTest {
 protected:
  // Builds Game.exe with `prefix`'s tool chain from a resource script; false with a reason when
  // the tools are missing.
  std::string Build(const std::string &prefix, const std::string &rc) {
    Write("build/main.c", "int main(void) { return 0; }\n");
    Write("build/launch.xml", "<script src=\"game.vkx\"><display caption=\"Real\"/></script>");
    Write("build/other.xml", "<script src=\"other.vkx\"/>");
    Write("build/game.rc", rc);
    const std::string dir = Path("build");
    const std::string command = "cd '" + dir + "' && " + prefix + "-windres game.rc -O coff -o res.o && " + prefix +
                                "-gcc -o Game.exe main.c res.o";
    if (!Quietly(command)) return std::string();
    return Path("build/Game.exe");
  }

  std::vector<std::string> PefileResources(const std::string &python, const std::string &exe, std::string &magic) {
    Write("build/list.py", kPefileScript);
    const std::string out = Path("build/pefile.txt");
    EXPECT_TRUE(Succeeds(python + " '" + Path("build/list.py") + "' '" + exe + "' > '" + out + "'"));
    std::istringstream lines(ReadText(out));
    std::vector<std::string> result;
    std::getline(lines, magic);
    for (std::string line; std::getline(lines, line);) result.push_back(line);
    return result;
  }

  void Check(const std::string &prefix, const char *expected_magic, const std::string &rc, size_t expected_count) {
    const std::string python = PefilePython();
    if (!HasTools(prefix) || python.empty()) {
      GTEST_SKIP() << prefix << " tools (mingw-w64) or python3-pefile are not installed";
    }
    const std::string exe = Build(prefix, rc);
    ASSERT_FALSE(exe.empty()) << "the tool chain failed to build the executable";
    std::string magic;
    const std::vector<std::string> expected = PefileResources(python, exe, magic);
    EXPECT_EQ(magic, expected_magic);
    const std::vector<uint8_t> bytes = launcher_test::Bytes(ReadText(exe));
    std::vector<std::string> found;
    for (const LaunchResource &r : FindLaunchResources(bytes)) {
      EXPECT_EQ(r.embedded_offset, 0u);
      found.push_back(Hex(r.bytes));
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(found.size(), expected_count);
  }
};

const char kOneResource[] =
    "#include <winver.h>\n"
    "OTHER RCDATA \"other.xml\"\n"
    "7 RCDATA \"other.xml\"\n"
    "STRINGTABLE { 1, \"text\" }\n"
    "IDR_PERIAN RCDATA \"launch.xml\"\n";

const char kTwoLanguages[] =
    "LANGUAGE 0x11, 0x01\n"
    "IDR_PERIAN RCDATA \"launch.xml\"\n"
    "LANGUAGE 0x09, 0x01\n"
    "IDR_PERIAN RCDATA \"other.xml\"\n";

TEST_F(RealPeTest, Pe32FromMingw) { Check("i686-w64-mingw32", "0x10b", kOneResource, 1); }

TEST_F(RealPeTest, Pe32PlusFromMingw) { Check("x86_64-w64-mingw32", "0x20b", kOneResource, 1); }

TEST_F(RealPeTest, TwoLanguagesWithDifferentBytes) {
  Check("x86_64-w64-mingw32", "0x20b", kTwoLanguages, 2);
  if (IsSkipped() || HasFatalFailure()) return;
  fs::copy_file(Path("build/Game.exe"), Path("Game.exe"));
  try {
    DiscoverGame(root_, "Game.exe");
    FAIL();
  } catch (const ConfigError &e) {
    EXPECT_STREQ(e.what(),
                 "Executable contains multiple different IDR_PERIAN configurations; provide ruxal-launcher.xml");
  }
}

TEST_F(RealPeTest, DiscoveryReadsTheRealExecutable) {
  Check("x86_64-w64-mingw32", "0x20b", kOneResource, 1);
  if (IsSkipped() || HasFatalFailure()) return;
  fs::copy_file(Path("build/Game.exe"), Path("Game.exe"));
  fs::remove_all(Path("build"));
  const GameLaunchConfig c = DiscoverGame(root_, "");
  EXPECT_EQ(c.config_source, "Game.exe:IDR_PERIAN");
  EXPECT_EQ(c.title, "Real");
  EXPECT_EQ(c.entry_script, "game.vkx");
}

}  // namespace
