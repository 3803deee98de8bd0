// Files a script opens through its context: without a script environment the last resort is a
// plain file, and only inside the host's folders.
#include <fstream>
#include <memory>
#include <string>

#include "base/bsl_file_object.h"
#include "context/context_fixture.h"

namespace context_test {
namespace {

class ContextFiles : public ContextTest {};

TEST_F(ContextFiles, PlainFilesOnlyInsideTheHostsFolders) {
  const std::string inside = runtime.GameRoot() + "/notes.txt";
  std::ofstream(inside) << "abc";
  const std::wstring insidePath(inside.begin(), inside.end());
  std::unique_ptr<BSLFileObject> file(context.OpenFile(insidePath.c_str(), 0));
  ASSERT_NE(file, nullptr);
  char bytes[3] = {};
  EXPECT_EQ(file->Read(bytes, 3), 3u);
  EXPECT_EQ(std::string(bytes, 3), "abc");

  for (const wchar_t *outside : {L"/etc/hostname", L"/tmp/../etc/passwd"}) {
    EXPECT_EQ(context.OpenFile(outside, 0), nullptr) << outside;
  }
  EXPECT_EQ(context.OpenFile(nullptr, 0), nullptr);
}

}  // namespace
}  // namespace context_test
