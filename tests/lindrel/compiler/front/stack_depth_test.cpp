// Every recursive reader stops at its depth limit before a small thread stack runs out: the
// deepest nestings run on a thread of 1 MiB, as script threads on the device have.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "tests/lindrel/compiler/support/recording_compiler.h"

namespace {

void* DeepNestings(void* out) {
  auto& errors = *static_cast<std::vector<std::string>*>(out);
  std::wstring parens(400, L'(');
  std::wstring containers, prefixes;
  for (int i = 0; i < 400; ++i) {
    containers += L"Array<";
    prefixes += L"not ";
  }
  compilertest::RecordingCompiler c;
  c.Define(L"S", 0);
  c.Compile((L"@Let S := " + parens + L"1\n@Let S := static_cast<" + containers + L"Integer>(1)\n" +
             L"@Macro r()\n@ExitMacro r()\n@EndMacro\n@Let S := r()\n" + L"@Let S := " + prefixes + L"1\n")
                .c_str());
  for (const auto& e : c.errors) errors.push_back(e.message);
  return nullptr;
}

// ThreadSanitizer's instrumented frames are several times larger than the device's: its build
// gives the thread as many times the stack.
#if defined(__SANITIZE_THREAD__)
constexpr size_t kDeviceStackBytes = size_t{4} << 20;
#else
constexpr size_t kDeviceStackBytes = size_t{1} << 20;
#endif

}  // namespace

TEST(StackDepth, DeepNestingsFitAOneMegabyteThread) {
  std::vector<std::string> errors;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kDeviceStackBytes);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, &DeepNestings, &errors), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_EQ(errors[0], BVSCompiler::kNestingTooDeep);
  EXPECT_EQ(errors[1], BVSCompiler::kNestingTooDeep);
  EXPECT_NE(errors[2].find("マクロ展開の入れ子が深すぎます。"), std::string::npos);
  EXPECT_EQ(errors[3], BVSCompiler::kNestingTooDeep);
}
