// Seeds of the widget fuzz targets, made by our own writers: every widget, filter, effect,
// movie and input-device class written by the object stream (each must read back as its own
// class), tone files written by the chunk writer, bar and frame styles, and key-assign
// documents. RUXAL_WRITE_WIDGET_FUZZ_SEEDS=1 writes them into tests/fuzz/corpus/ (files named
// gen_*); tools/make_fuzz_corpora.sh runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/movenagl/object/mgl_object.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_blend_alpha.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_mesh_warp.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_shading_off.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_tone.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_transparency_drawer.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "common/movenaglx/sprite/input/mglx_virtual_input.h"
#include "common/movenaglx/sprite/mesh/mglx_sprite_mesh_highlight.h"
#include "common/movenaglx/sprite/movie/mglx_sprite_movie.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_frame.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_list.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_progress_bar.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_rectangle.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_scroll_bar.h"
#include "media/s_chunk_file.h"
#include "sprite/sprite_test_support.h"
#include "tests/media/media_test_support.h"
#include "system/file/s_memory_reference_file.h"
#include "tests/support/golden_png.h"

namespace {

// Leaves the disk alone unless the rewrite variable asks for seeds, so an ordinary test run never
// changes the corpus. The function returns void because ASSERT_NE needs that; a failed open ends
// this call alone, and the calling test goes on to its next seed with the failure recorded.
void WriteWidgetSeed(const std::string &target, const std::string &name, const std::vector<uint8_t> &bytes) {
  if (!golden_png::RewriteRequested("RUXAL_WRITE_WIDGET_FUZZ_SEEDS")) return;
  // The target names a directory that has to exist already, since fopen creates none. For example,
  // target tone_file and name tone_all give tests/fuzz/corpus/tone_file/gen_tone_all.
  const std::string path = std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/" + target + "/gen_" + name;
  // Binary mode keeps the bytes exactly as written on every platform, and an older seed of the
  // same name is replaced rather than extended.
  FILE *file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

using SavedObjects = std::vector<std::pair<std::string, std::unique_ptr<MovenaGL::MGLObject>>>;

// Writes every object as a record, reads it back as its own class and keeps it as a seed.
void WriteObjectSeeds(const std::string &target, const SavedObjects &objects) {
  // A failed ASSERT in this loop leaves the whole function, so the objects after the failing one
  // are neither checked nor written. The EXPECT checks let the loop run on.
  for (const auto &entry : objects) {
    sprite_test::MemoryStream out;
    ASSERT_EQ(MovenaGL::MGLObject::WriteObject(entry.second.get(), &out.file), 0) << entry.first;
    const std::vector<uint8_t> bytes = out.Written();
    SSystem::SByteBuffer in;
    sprite_test::LoadStream(&in, bytes);
    // The reader is given the bytes and no hint of the class, so the class check below depends on
    // what the record itself says. The result belongs to this loop and is tested for null before
    // it is used.
    std::unique_ptr<MovenaGL::MGLObject> back(MovenaGL::MGLObject::ReadObject(&in));
    ASSERT_NE(back, nullptr) << entry.first;
    EXPECT_EQ(back->GetRuntimeClass(), entry.second->GetRuntimeClass()) << entry.first;
    // Ending exactly at the last byte shows that reading and writing agree on the length of the
    // record. A field that is written but not read would leave the position short even though the
    // class matches.
    EXPECT_EQ(in.GetPosition(), bytes.size()) << entry.first;
    WriteWidgetSeed(target, entry.first, bytes);
  }
}

using WidgetFuzzSeeds = sprite_test::SpriteTest;

TEST_F(WidgetFuzzSeeds, EveryWidgetClassRoundTripsThroughTheObjectStream) {
  SavedObjects objects;
  auto tone = std::make_unique<MovenaGL::MGLSpriteFilterTone>();
  // Settings are made before the object joins the list, because std::move leaves the local pointer
  // null. The same order holds for each configured object in these two tests.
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
  // The first argument is the corpus directory, shared here with the alpha-mask record written
  // further down. An ASSERT that fails inside the call does not end this test, so the part below
  // still runs.
  WriteObjectSeeds("sprite_objects", objects);

  // An alpha-mask filter comes back only with a mask its path loads: without one (the fuzz
  // target opens no files) the record reaches the path and is refused.
  MovenaGL::MGLSpriteFilterBlendAlpha blend;
  // This filter stays out of the list because WriteObjectSeeds insists that each record reads
  // back. It can live on the stack, as writing takes a plain pointer.
  blend.SetAlphaParameter(512);
  sprite_test::MemoryStream out;
  // Writing must succeed even though the filter has no mask; it is the reading side that refuses.
  ASSERT_EQ(MovenaGL::MGLObject::WriteObject(&blend, &out.file), 0);
  const std::vector<uint8_t> bytes = out.Written();
  SSystem::SByteBuffer in;
  sprite_test::LoadStream(&in, bytes);
  std::unique_ptr<MovenaGL::MGLObject> back(MovenaGL::MGLObject::ReadObject(&in));
  // Null is the wanted result here. The refused record is still kept as a seed, so that the fuzz
  // target starts with an input that gets as far as the mask path.
  EXPECT_EQ(back, nullptr);
  WriteWidgetSeed("sprite_objects", "widget_blend_alpha", bytes);
}

TEST_F(WidgetFuzzSeeds, EveryEffectMovieAndInputClassRoundTripsThroughTheObjectStream) {
  SavedObjects objects;
  auto shading = std::make_unique<MovenaGL::MGLSpriteFilterShadingOff>();
  shading->MapFilterParameters(64, 128);
  shading->SetTransitionOption(true, 0xFF000000u);
  objects.emplace_back("shading_off", std::move(shading));
  auto regular = std::make_unique<MovenaGL::MGLSpriteFilterMeshWarp>();
  // Both mesh warps use the same grid, 100, 50, 2, 1. This one is written with nothing else set,
  // while the next adds a rectangle, flags and an effector, so the two seeds show a sparse and a
  // fuller record of one class.
  regular->SetMeshGrid(100, 50, 2, 1);
  objects.emplace_back("mesh_warp_regular", std::move(regular));
  auto fixed = std::make_unique<MovenaGL::MGLSpriteFilterMeshWarp>();
  fixed->SetMeshGrid(100, 50, 2, 1);
  fixed->SetDrawRect(1, 2, 100, 50);
  fixed->ResetMesh();
  fixed->SetFlags(true, true, true);
  // The test keeps no pointer to the effector and never deletes it; it is left to the filter. The
  // effectors given to the wave sprite below are handled the same way.
  fixed->AddEffector(new MovenaGL::MGLSpriteFilterMeshWarp::Effector());
  objects.emplace_back("mesh_warp_fixed", std::move(fixed));
  auto highlight = std::make_unique<MovenaGL::MGLSpriteMeshHighlight>();
  highlight->SetMeshGrid(32, 16, 2, 1);
  highlight->SetLightDirection(0.5f, -1.0f, 2.0f);
  objects.emplace_back("mesh_highlight", std::move(highlight));
  auto wave = std::make_unique<MovenaGL::MGLSpriteWaveHighlight>();
  wave->SetMeshGrid(64, 32, 2, 2);
  // A raw pointer is kept just long enough to set the fields before the effector is handed over.
  auto *ripple = new MovenaGL::MGLSpriteWaveHighlight::WaveEffector();
  ripple->centreX = 7;
  ripple->repeat = 2;
  ripple->spacingX = 16;
  wave->AddEffector(ripple);
  // A second effector of another type makes the written list a mixed one.
  wave->AddEffector(new MovenaGL::MGLSpriteWaveHighlight::Effector());
  // The timer runs before the write, so the record is taken from a sprite that has already been
  // given 500 units of time, not from a fresh one.
  wave->OnTimer(500);
  objects.emplace_back("wave_highlight", std::move(wave));
  objects.emplace_back("movie_without_movie", std::make_unique<MovenaGL::MGLSpriteMovie>());
  objects.emplace_back("virtual_input", std::make_unique<MovenaGL::MGLVirtualInput>());
  WriteObjectSeeds("effect_objects", objects);
}

TEST_F(WidgetFuzzSeeds, ToneFilesAndStylesOfTheSeedsAreRead) {
  // The first row has four channels of 256 bytes, each filled with its own value, and four bytes
  // of info. The second cuts info to 2 bytes and red to 7, leaves out the other channels and adds
  // a misc chunk. Both must be read with result 0, so short, absent or extra chunks do not count
  // as errors.
  const std::vector<std::pair<const char *, std::vector<std::pair<const char *, media_test::Bytes>>>> files = {
      {"all", {{"red", media_test::Bytes(256, 1)}, {"green", media_test::Bytes(256, 2)},
               {"blue", media_test::Bytes(256, 3)}, {"alpha", media_test::Bytes(256, 4)}, {"info", {14, 0, 0, 0}}}},
      {"short", {{"info", {1, 0}}, {"red", media_test::Bytes(7, 9)}, {"misc", media_test::Bytes(3, 0)}}},
  };
  for (const auto &file : files) {
    media_test::MemoryFile written;
    {
      // The writer lives in an inner block, so it is closed and destroyed before the bytes are
      // used, while the memory file it writes to outlives it.
      SSystem::SChunkFile writer;
      SSystem::SChunkFile::FileHeader header;
      SSystem::SChunkFile::MakeFileHeader(header, 0, "tone");
      ASSERT_EQ(writer.Open(&written, false, 1, &header), 0);
      for (const auto &chunk : file.second) {
        // Each descend is matched by an ascend before the next chunk begins, which keeps the
        // chunks side by side instead of nested.
        ASSERT_EQ(writer.DescendChunk(chunk.first), 0);
        writer.Write(chunk.second.data(), chunk.second.size());
        ASSERT_EQ(writer.AscendChunk(), 0);
      }
      ASSERT_EQ(writer.Close(), 0);
    }
    // Reading goes through a second memory file made from the finished bytes, independent of where
    // the writer left the first one.
    media_test::MemoryFile reading(written.Data());
    MovenaGL::MGLSpriteFilterTone filter;
    // The check covers the result code; the contents of the tone tables are not compared.
    EXPECT_EQ(filter.ReadToneFile(&reading), 0) << file.first;
    WriteWidgetSeed("tone_file", std::string("tone_") + file.first, written.Data());
  }
  // These texts go straight to the corpus, and no widget parses them in this test. The first fills
  // in many of the elements and attributes; the second has a negative length and two style blocks.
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
  // The position in the array becomes the file name, gen_styles_0 and gen_styles_1, so reordering
  // the texts would swap the contents of the seeds.
  int index = 0;
  for (const char *style : styles) {
    // Going through a string gives the length, and the copied range leaves out the terminating
    // zero.
    const std::string text(style);
    WriteWidgetSeed("widget_styles", "styles_" + std::to_string(index++), std::vector<uint8_t>(text.begin(), text.end()));
  }
}

TEST_F(WidgetFuzzSeeds, KeyAssignDocumentsOfTheSeedsAreRead) {
  // Every device, key form and output kind; then a refused device, a button past 31 and an
  // entry without output, which are skipped.
  const std::pair<const char *, const char *> documents[] = {
      {"all",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<filter>\n"
       "\t<key_assign><input device=\"keyboard\" key=\"Return\"/><output device=\"joystick\" device_number=\"6\" "
       "key=\"button:0\"/></key_assign>\n"
       "\t<key_assign><input device=\"keyboard\" key=\"code:1048641\"/><output device=\"joystick\" "
       "device_number=\"6\" key=\"Up\"/></key_assign>\n"
       "\t<key_assign><input device=\"mouse\" key=\"RClick\"/><output device=\"command\" "
       "command=\"Menu\\Save\"/></key_assign>\n"
       "\t<key_assign><input device=\"keyboard\" key=\"ascii:a\"/><output device=\"signal\" "
       "command=\"Skip\"/></key_assign>\n"
       "\t<key_assign><input device=\"joystick\" device_number=\"2\" key=\"button:31\"/><output "
       "device=\"keyboard\" key=\"Function12\"/></key_assign>\n"
       "\t<key_assign><input device=\"command\" command=\"A\"/><output device=\"command\" "
       "command=\"B\"/></key_assign>\n"
       "\t<key_assign><input device=\"command\" command=\"B\"/><output device=\"command\" "
       "command=\"A\"/></key_assign>\n"
       "</filter>\n"},
      {"broken",
       "<filter><key_assign><input device=\"Keyboard\" key=\"A\"/><output device=\"keyboard\" "
       "key=\"button:32\"/></key_assign><key_assign><input device=\"keyboard\"/></key_assign></filter>\n"},
  };
  // Expected map sizes, in the order of the documents. The first has seven key_assign elements and
  // each yields an entry, including the last two, which turn command A into B and B into A. The
  // second has two elements and yields none.
  const size_t entries[] = {7, 0};
  for (size_t i = 0; i < 2; ++i) {
    const std::string text(documents[i].second);
    // The bytes are declared before the file, which is given just their address and length, so
    // they are destroyed after it.
    std::vector<uint8_t> bytes(text.begin(), text.end());
    SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
    MovenaGL::MGLVirtualInput device;
    // The broken document also returns 0: a skipped entry does not make the whole read fail, which
    // is why the map size is checked as well.
    EXPECT_EQ(device.ReadPrefilter(&file), 0) << documents[i].first;
    EXPECT_EQ(device.GetPrefilterMap().size(), entries[i]) << documents[i].first;
    WriteWidgetSeed("key_assign", std::string("key_assign_") + documents[i].first, bytes);
  }
}

}  // namespace
