// Every file of the W3C XML conformance suite read without crash, hang or sanitizer report.
// The reader is forgiving by design, so only robustness is checked, not the verdicts. The
// suite is fetched by a ctest fixture (see CMakeLists.txt) and found through
// RUXAL_XML_SUITE_DIR; without it the test skips.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "system/file/s_memory_reference_file.h"
#include "system/string/s_parser_error_interface.h"
#include "system/xml/s_xml_document.h"

namespace {

class CountingSink : public SSystem::SParserErrorInterface {
 public:
  void ReportError(SSystem::SStringParser *, const wchar_t *) override { ++errors; }
  void ReportWarning(SSystem::SStringParser *, const wchar_t *) override { ++warnings; }
  uint64_t errors = 0;
  uint64_t warnings = 0;
};

}  // namespace

TEST(XmlConformance, SuiteFilesReadWithoutCrash) {
  const char *root = std::getenv("RUXAL_XML_SUITE_DIR");
  if (root == nullptr || !std::filesystem::is_directory(root)) {
    GTEST_SKIP() << "the XML conformance suite is not available (run through ctest, online)";
  }
  uint64_t files = 0;
  uint64_t refused = 0;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string extension = entry.path().extension().string();
    if (extension != ".xml" && extension != ".ent" && extension != ".dtd" && extension != ".xsl") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int32_t code : {-1, 1, 0, 4}) {
      SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
      SSystem::SXMLDocument document;
      CountingSink sink;
      if (document.ReadDocument(&file, &sink, code) != 0) ++refused;
      // Writing back what was read must work too.
      SSystem::SString text;
      document.GetXMLText(text, 0);
    }
    ++files;
  }
  EXPECT_GT(files, 2000u);
  std::printf("read %llu suite files; %llu reads reported errors\n",
              static_cast<unsigned long long>(files), static_cast<unsigned long long>(refused));
}
