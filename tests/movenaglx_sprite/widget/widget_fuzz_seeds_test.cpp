// Seeds of the widget fuzz targets, made by our own writers: every widget and filter class
// written by the object stream (each must read back as its own class), tone files written by
// the chunk writer, and bar and frame styles. RUXAL_WRITE_WIDGET_FUZZ_SEEDS=1 writes them into
// tests/fuzz/corpus/ (files named gen_*).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/movenagl/object/mgl_object.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_tone.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_transparency_drawer.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_frame.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_list.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_progress_bar.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_rectangle.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_scroll_bar.h"
#include "media/s_chunk_file.h"
#include "sprite/sprite_test_support.h"
#include "tests/media/media_test_support.h"
#include "tests/support/golden_png.h"

namespace {

void WriteWidgetSeed(const std::string &target, const std::string &name, const std::vector<uint8_t> &bytes) {
  if (!golden_png::RewriteRequested("RUXAL_WRITE_WIDGET_FUZZ_SEEDS")) return;
  const std::string path = std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/" + target + "/gen_" + name;
  FILE *file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

using WidgetFuzzSeeds = sprite_test::SpriteTest;

TEST_F(WidgetFuzzSeeds, EveryWidgetClassRoundTripsThroughTheObjectStream) {
  std::vector<std::pair<std::string, std::unique_ptr<MovenaGL::MGLObject>>> objects;
  auto tone = std::make_unique<MovenaGL::MGLSpriteFilterTone>();
  tone->MakeToneTables(20, -20, 0, 0, 2, 8);
  objects.emplace_back("widget_tone", std::move(tone));
  objects.emplace_back("widget_transparency_drawer", std::make_unique<MovenaGL::MGLSpriteFilterTransparencyDrawer>());
  auto rectangle = std::make_unique<MovenaGL::MGLSpriteRectangle>();
  rectangle->SetRectangleSize(30, 20);
  rectangle->SetRectangleColor(0x80FF0000);
  objects.emplace_back("widget_rectangle", std::move(rectangle));
  auto menu = std::make_unique<MovenaGL::MGLSpriteMenuList>();
  menu->SetViewSize(16, 8, true);
  menu->SetListFlags(3);
  objects.emplace_back("widget_menu_list", std::move(menu));
  objects.emplace_back("widget_formed", std::make_unique<MovenaGL::MGLSpriteFormed>());
  objects.emplace_back("widget_form_framed", std::make_unique<MovenaGL::MGLSpriteFormFramed>());
  objects.emplace_back("widget_frame", std::make_unique<MovenaGL::MGLSpriteFrame>());
  objects.emplace_back("widget_scroll_bar", std::make_unique<MovenaGL::MGLSpriteScrollBar>());
  objects.emplace_back("widget_progress_bar", std::make_unique<MovenaGL::MGLSpriteProgressBar>());
  for (auto &entry : objects) {
    sprite_test::MemoryStream out;
    ASSERT_EQ(MovenaGL::MGLObject::WriteObject(entry.second.get(), &out.file), 0) << entry.first;
    const std::vector<uint8_t> bytes = out.Written();
    SSystem::SByteBuffer in;
    sprite_test::LoadStream(&in, bytes);
    std::unique_ptr<MovenaGL::MGLObject> back(MovenaGL::MGLObject::ReadObject(&in));
    ASSERT_NE(back, nullptr) << entry.first;
    EXPECT_EQ(back->GetRuntimeClass(), entry.second->GetRuntimeClass()) << entry.first;
    EXPECT_EQ(in.GetPosition(), bytes.size()) << entry.first;
    WriteWidgetSeed("sprite_objects", entry.first, bytes);
  }
}

TEST_F(WidgetFuzzSeeds, ToneFilesAndStylesOfTheSeedsAreRead) {
  const std::vector<std::pair<const char *, std::vector<std::pair<const char *, media_test::Bytes>>>> files = {
      {"all", {{"red", media_test::Bytes(256, 1)}, {"green", media_test::Bytes(256, 2)},
               {"blue", media_test::Bytes(256, 3)}, {"alpha", media_test::Bytes(256, 4)}, {"info", {14, 0, 0, 0}}}},
      {"short", {{"info", {1, 0}}, {"red", media_test::Bytes(7, 9)}, {"misc", media_test::Bytes(3, 0)}}},
  };
  for (const auto &file : files) {
    media_test::MemoryFile written;
    {
      SSystem::SChunkFile writer;
      SSystem::SChunkFile::FileHeader header;
      SSystem::SChunkFile::MakeFileHeader(header, 0, "tone");
      ASSERT_EQ(writer.Open(&written, false, 1, &header), 0);
      for (const auto &chunk : file.second) {
        ASSERT_EQ(writer.DescendChunk(chunk.first), 0);
        writer.Write(chunk.second.data(), chunk.second.size());
        ASSERT_EQ(writer.AscendChunk(), 0);
      }
      ASSERT_EQ(writer.Close(), 0);
    }
    media_test::MemoryFile reading(written.Data());
    MovenaGL::MGLSpriteFilterTone filter;
    EXPECT_EQ(filter.ReadToneFile(&reading), 0) << file.first;
    WriteWidgetSeed("tone_file", std::string("tone_") + file.first, written.Data());
  }
  const char *const styles[] = {
      "<styles length=\"60\" range=\"100\" page=\"20\" pos=\"40\" x=\"3\" y=\"30\" wheel=\"-256\" width=\"40\" "
      "height=\"30\"><style><arrange type=\"vert\"/><track left=\"1\" top=\"2\" right=\"1\" bottom=\"2\"/>"
      "<stretchable x=\"0\" y=\"4\" width=\"9\" height=\"9\"/><bar_stretchable height=\"3\"/>"
      "<progress_stretchable y=\"1\"/><normal bar=\"a\" column=\"b\" progress=\"b:RECT(1,1,7,15)\"/>"
      "<focus bar=\"c\"/><frame left=\"a\" way=\"b\" right=\"a\"/><bar left=\"c\" way=\"a\" right=\"c\"/>"
      "<image upper_left=\"a\" upper=\"b:RECT(0,0,2,2)\" upper_right=\"a\" left=\"c\" pane=\"b\" right=\"c\" "
      "under_left=\"a\" under=\"a\" under_right=\"a\"/></style></styles>",
      "<styles length=\"-5\" width=\"5\" height=\"5\"><style><arrange type=\"horz\" bar_x=\"2\"/>"
      "<tracking column=\"a\"/></style><style><image pane=\"c\"/></style></styles>",
  };
  int index = 0;
  for (const char *style : styles) {
    const std::string text(style);
    WriteWidgetSeed("widget_styles", "styles_" + std::to_string(index++), std::vector<uint8_t>(text.begin(), text.end()));
  }
}

}  // namespace
