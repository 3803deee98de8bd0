// The image start writes the code address of each named symbol into the 64-bit addresses that
// vectors, instance images and symbol moves recorded under its name.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "lindrel/runtime/context/image_startup.h"

namespace {

std::uint64_t Word64(const BVSExecutionImageCompiler& image, std::uint32_t at) {
  std::uint64_t value = 0;
  std::memcpy(&value, image.GetCode().GetData() + at, sizeof value);
  return value;
}

// Code: a function "F" at 0 (8 bytes), then one code-region address placeholder at 8.
void Build(BVSExecutionImageCompiler& image, const wchar_t* referenced, std::uint32_t referenceAt) {
  for (int i = 0; i < 8; ++i) image.WriteByte(0xFE);
  const std::uint64_t placeholder = 0x0100000000000000ull;
  image.WriteBytes(&placeholder, sizeof placeholder);
  ASSERT_EQ(image.AddFunction(L"F", 0, 0), nullptr);
  ASSERT_EQ(image.AddFunction(L"G", 4, 0), nullptr);
  image.AddSymbolReference(referenced, referenceAt);
}

}  // namespace

TEST(SymbolBinding, AddressesTakeTheSymbolsCodeAddress) {
  const struct {
    const char* name;
    const wchar_t* symbol;
    std::uint32_t at;
    bool fails;
    std::uint64_t expected;
  } kCases[] = {
      {"defined symbol: low half set, region tag kept", L"G", 8, false, 0x0100000000000004ull},
      {"undefined symbol keeps its placeholder", L"H", 8, false, 0x0100000000000000ull},
      {"an address cut by the end of the code is refused", L"G", 12, true, 0x0100000000000000ull},
  };
  for (const auto& c : kCases) {
    BVSExecutionImageCompiler image;
    Build(image, c.symbol, c.at);
    const char* result = ImageStartup::BindSymbolAddresses(image);
    EXPECT_EQ(result != nullptr, c.fails) << c.name;
    EXPECT_EQ(Word64(image, 8), c.expected) << c.name;
  }
}
