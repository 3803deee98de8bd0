// File.queryState on the record a script passes: called as the machine calls it, since scripts
// name the nested structure only through the compiler.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/stdlib/file/l_file_class.h"
#include "sorvath/stdlib/file/l_file_state.h"
#include "tests/sorvath/stdlib/scratch_folder.h"
#include "vm/native_call_fixture.h"

namespace {

using namespace Sorvath;

class SorvathFileState : public sorvath_test::NativeCallFixture {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/sorvath_state_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_folder = tmpl;
    ClearFileRoots();
    ASSERT_TRUE(AddFileRoot(m_folder, true));
    StartMachine(Current::Context);
  }
  void TearDown() override {
    StopMachine();
    ClearFileRoots();
    EXPECT_EQ(std::system(("rm -rf '" + m_folder + "'").c_str()), 0);
  }
  static uint64_t Word(LObject *object) { return reinterpret_cast<uintptr_t>(object); }
  // Queries path into a record of `bytes` bytes holding `state`; gives the result and the record.
  bool Query(const std::string &path, LFileState &state, uint64_t bytes = sizeof(LFileState)) {
    std::vector<uint8_t> image(bytes, 0xEE);
    std::memcpy(image.data(), &state, std::min<uint64_t>(bytes, sizeof state));
    LObjPtr pointer = LObjPtr::Adopt(m_context->NewPointerObjOnMemory(image.data(), bytes));
    LString text;
    text.FromUtf8(path);
    LObjPtr name = LObjPtr::Adopt(new LStringObj(vm().m_pStringClass, std::move(text)));
    Call(&LFileClass::method_queryState, {Word(pointer.Get()), Word(name.Get())});
    auto *p = static_cast<LPointerObj *>(pointer.Get());
    std::memcpy(&state, p->m_pData + p->m_iPos, std::min<uint64_t>(bytes, sizeof state));
    return m_context->m_valResult.m_value != 0;
  }
  std::string m_folder;
};

TEST_F(SorvathFileState, TheDirectoryFillsTheRecordOrLeavesItAsItWas) {
  std::ofstream(m_folder + "/f.txt") << "12345";
  LFileState state;
  ASSERT_TRUE(Query(m_folder + "/f.txt", state));
  EXPECT_NE(state.fields & LFileState::stateHasFileSize, 0u);
  EXPECT_EQ(state.fileSizeInBytes, 5u);
  EXPECT_EQ(state.attributes & LFileState::attrDirectory, 0u);
  EXPECT_GE(state.dateModified.year, 2000);

  LFileState untouched;
  untouched.fileSizeInBytes = 77;
  EXPECT_FALSE(Query("res://f.txt", untouched));  // an unregistered scheme
  EXPECT_EQ(untouched.fileSizeInBytes, 77u);
  EXPECT_FALSE(Query("/etc/passwd", untouched));  // outside the root
  EXPECT_EQ(untouched.fileSizeInBytes, 77u);
  EXPECT_FALSE(Query(m_folder + "/f.txt", untouched, sizeof(LFileState) - 1));  // too short a record
  EXPECT_EQ(untouched.fileSizeInBytes, 77u);
}

}  // namespace
