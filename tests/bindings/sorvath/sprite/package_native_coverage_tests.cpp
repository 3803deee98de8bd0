// The engine package's natives against its declarations, both ways: a declaration without its
// registration raises when called, and a registration that the package numbers under another
// overload (a WindowSprite's postUpdate_1 once Sprite's postUpdate returned the same type) is
// never reached.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/bindings/sorvath/image/package_native_driver.h"

namespace sorvath_sprite_test {
namespace {

std::string Ascii(const std::vector<std::u32string> &names) {
  std::string text;
  for (const std::u32string &name : names) {
    for (char32_t c : name) text += c < 0x80 ? static_cast<char>(c) : '?';
    text += ' ';
  }
  return text;
}

TEST(SorvathPackageBinding, EveryDeclarationHasItsRegistrationAndEveryRegistrationItsDeclaration) {
  sorvath_image_test::PackageNativeDriver driver;
  EXPECT_EQ(Ascii(driver.UnimplementedDeclarations(U"RuxalTez4.")), "");
  EXPECT_EQ(Ascii(driver.UnboundRegistrations(U"RuxalTez4.")), "");
}

}  // namespace
}  // namespace sorvath_sprite_test
