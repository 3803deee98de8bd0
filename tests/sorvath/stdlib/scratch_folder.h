// A fresh folder under /tmp made the only file root for one test, removed afterwards.
#pragma once

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "sorvath/stdlib/file/file_roots.h"
#include "sorvath/text/l_string.h"

namespace sorvath_library_test {

class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/sorvath_lib_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_folder = tmpl;
    Sorvath::ClearFileRoots();
    ASSERT_TRUE(Sorvath::AddFileRoot(m_folder, true));
  }
  void TearDown() override {
    Sorvath::ClearFileRoots();
    const std::string command = "rm -rf '" + m_folder + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  // The absolute path of a name inside the folder, as script text.
  std::u32string In(const std::string &name) const {
    Sorvath::LString text;
    text.FromUtf8(m_folder + "/" + name);
    return text.Text();
  }
  std::string m_folder;
};

}  // namespace sorvath_library_test
