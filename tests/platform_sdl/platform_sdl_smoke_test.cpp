#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

// The platform library links FreeType; a library that cannot start fails here first.
TEST(PlatformSdlLink, FreeTypeStarts) {
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Done_FreeType(library);
}
