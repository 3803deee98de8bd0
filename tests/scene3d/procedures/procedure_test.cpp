// Resource procedures as a scene's assets see them: their parameters and XML, the build
// protocol, atlases, volumes, repeats, channel inversion and bump normals.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image_memory.h"
#include "tests/scene3d/procedures/procedure_support.h"
#include "scene3d/composer/procedures/s3d_atlas_procedures.h"
#include "scene3d/composer/procedures/s3d_image_filter_procedures.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/string/s_string_array.h"
#include "system/xml/s_xml_document.h"
#include "tests/support/golden_png.h"

namespace {

using namespace procedure_test;
using MovenaGL::S3DResourceAtlasTextureProc;
using MovenaGL::S3DRsrc3DTextureBuilderProc;
using MovenaGL::S3DRsrcImageBumpNormalProc;
using MovenaGL::S3DRsrcImageNormalInverseProc;
using MovenaGL::S3DRsrcImageRepeaterProc;

// Runs the image procedures against small tables of made-up pictures and checks status, size,
// pixels and what became of the sources. A build returns 0 when it made an image, 1 when it
// refused and 5 when a source is itself still to be built. The atlas and the repeater also change
// their sources: these become views into the new image, so the tests look at the table as well as
// at the result. That is why the table is passed in and kept by each test, and why a refused or
// deferred build is checked for having left its sources alone.
uint32_t Solid(uint32_t, uint32_t, uint32_t) { return 0xFF336699; }

// Builds and takes the result.
struct Built {
  // A value that none of the tests expect, so a status that was never written cannot pass for a
  // real one.
  uint32_t status = 99;
  std::unique_ptr<BSLObject> object;
};
template <class Procedure>
Built Build(Procedure &procedure, Assets &assets) {
  // The result starts as null and is taken over whatever the status, so a build that makes nothing
  // leaves the object null and one that makes something cannot leak it.
  Built built;
  BSLObject *result = nullptr;
  built.status = procedure.BuildResource(result, assets);
  built.object.reset(result);
  return built;
}

// Gives the memory of the frame selected at the moment, so after SelectFrame it must be asked for
// again. Null passes through.
MGLImageMemory *MemoryOf(BSLObject *object) {
  auto *image = object != nullptr ? BSLCast<MovenaGL::MGLImageObject>(object) : nullptr;
  return image != nullptr ? image->GetImageMemory() : nullptr;
}

TEST(ResourceProcedures, TheReferenceCountClampsAndKeepsDroppedIds) {
  S3DResourceAtlasTextureProc atlas;
  // The references follow the fixed parameters, so the first of them has index 5 here and in the
  // atlas tests below. A new atlas has four.
  const uint64_t fixed = 5;  // four parameters and "ref_count"
  EXPECT_EQ(atlas.GetParameterCount(), fixed + 4);
  struct Row {
    int32_t set, read;
  } rows[] = {{-5, 0}, {1000, 128}, {3, 3}};
  // The count is held to 0..128, and the number of parameters moves with it: 1000 becomes 128,
  // which makes 133 parameters.
  for (const Row &row : rows) {
    atlas.SetIntegerValue(S3DResourceAtlasTextureProc::indexRefCount, row.set);
    EXPECT_EQ(atlas.GetIntegerValue(S3DResourceAtlasTextureProc::indexRefCount), row.read) << row.set;
    EXPECT_EQ(atlas.GetParameterCount(), fixed + row.read) << row.set;
  }
  atlas.SetIntegerValue(S3DResourceAtlasTextureProc::indexRefCount, 1000);
  // Keys count from 0 but the shown names count from 1, so index 5 is reference 0 by key and [1]
  // by name.
  EXPECT_STREQ(atlas.GetParameterKey(fixed + 127), L"ref_image127");
  EXPECT_STREQ(atlas.GetParameterFriendlyName(fixed), L"参照画像[1]");

  atlas.SetIntegerValue(S3DResourceAtlasTextureProc::indexRefCount, 4);
  for (int i = 0; i < 4; ++i) atlas.SetStringValue(fixed + i, (L"img" + std::to_wstring(i)).c_str());
  // Lowering the count hides the last two references without forgetting them: their keys are no
  // longer found, yet their ids are back once the count is 4 again.
  atlas.SetIntegerValue(S3DResourceAtlasTextureProc::indexRefCount, 2);
  EXPECT_EQ(atlas.FindParameter(L"ref_image2"), -1);
  atlas.SetIntegerValue(S3DResourceAtlasTextureProc::indexRefCount, 4);
  EXPECT_STREQ(atlas.GetStringValue(fixed + 2), L"img2");
  EXPECT_STREQ(atlas.GetStringValue(fixed + 3), L"img3");
  // A null id is stored as null and reads back as null, not as an empty string.
  atlas.SetStringValue(fixed + 3, nullptr);
  EXPECT_EQ(atlas.GetStringValue(fixed + 3), nullptr);
}

TEST(ResourceProcedures, WrittenParametersReadBackAndReplaceTheChildren) {
  S3DResourceAtlasTextureProc atlas;
  atlas.SetIntegerValue(S3DResourceAtlasTextureProc::indexInitWidth, 300);
  atlas.SetBooleanValue(S3DResourceAtlasTextureProc::indexSizePot, true);
  // The count has to go up before index 5 + 6 is written, because a new atlas ends at index 8.
  atlas.SetIntegerValue(S3DResourceAtlasTextureProc::indexRefCount, 8);
  atlas.SetStringValue(5 + 6, L"far");
  SSystem::SXMLDocument element;
  element.SetTag(L"image");
  // A child that is no parameter, put there to show that writing clears the element's old children
  // first.
  element.AddElement(L"unrelated");
  atlas.WriteXML(element);
  const SSystem::SString *proc = element.FindAttrText(L"proc_id");
  ASSERT_NE(proc, nullptr);
  EXPECT_EQ(proc->Compare(L"atlas_texture"), 0);
  EXPECT_EQ(element.FindElement(SSystem::SXMLDocument::xmlTag, L"unrelated"), nullptr);
  // One child per parameter, unset references included: 5 fixed and 8 references make 13.
  EXPECT_EQ(element.GetChildCount(), 5u + 8u);

  // "ref_count" is written before the references, so index 6 exists when it is read.
  S3DResourceAtlasTextureProc again;
  again.ReadXML(element);
  EXPECT_EQ(again.GetIntegerValue(S3DResourceAtlasTextureProc::indexInitWidth), 300);
  EXPECT_TRUE(again.GetBooleanValue(S3DResourceAtlasTextureProc::indexSizePot));
  EXPECT_EQ(again.GetIntegerValue(S3DResourceAtlasTextureProc::indexRefCount), 8);
  EXPECT_STREQ(again.GetStringValue(5 + 6), L"far");

  // A reference before its count: index 3 exists by default, index 6 does not yet.
  SSystem::SXMLDocument early;
  early.AddElement(L"ref_image3")->SetAttrString(L"value", L"three");
  early.AddElement(L"ref_image6")->SetAttrString(L"value", L"six");
  early.AddElement(L"ref_count")->SetAttrString(L"value", L"8");
  S3DResourceAtlasTextureProc third;
  third.ReadXML(early);
  EXPECT_STREQ(third.GetStringValue(5 + 3), L"three");
  EXPECT_EQ(third.GetStringValue(5 + 6), nullptr);
}

TEST(ResourceProcedures, PendingMissingAndForeignReferences) {
  Assets assets;
  AddImage(assets, L"later", MakeImage(4, 4, Solid), true);
  // An entry that exists but holds no object, unlike "absent", which has no entry at all.
  AddImage(assets, L"nothing", nullptr);
  S3DRsrcImageRepeaterProc repeater;
  repeater.SetStringValue(0, L"later");
  // Pending gives 5, which asks for another try later. Clearing the flag by hand stands in for the
  // source's own build, and the same procedure then succeeds.
  EXPECT_EQ(Build(repeater, assets).status, 5u);
  assets.FindResource(L"later")->procedurePending = false;
  EXPECT_EQ(Build(repeater, assets).status, 0u);
  // A single source that cannot be had is final, so the answer is 1 and not 5: waiting would not
  // bring it.
  for (const wchar_t *id : {L"nothing", L"absent", L""}) {
    repeater.SetStringValue(0, id);
    Built built = Build(repeater, assets);
    EXPECT_EQ(built.status, 1u) << id;
    EXPECT_EQ(built.object, nullptr);
  }
  // A list skips what is missing and defers on what is pending.
  S3DRsrc3DTextureBuilderProc volume;
  volume.SetIntegerValue(S3DRsrc3DTextureBuilderProc::indexRefCount, 2);
  // The volume has one fixed parameter fewer than the atlas, so its references begin at index 4.
  volume.SetStringValue(4, L"absent");
  volume.SetStringValue(5, L"nothing");
  // With every reference skipped the volume is still built, at its fallback size of 16 x 16.
  EXPECT_EQ(InfoOf(Build(volume, assets).object.get()).width, 16u);
  assets.FindResource(L"later")->procedurePending = true;
  // The missing reference comes first, so skipping it must not end the search for pending ones.
  volume.SetStringValue(5, L"later");
  EXPECT_EQ(Build(volume, assets).status, 5u);
  // The atlas alike, before it makes anything or turns a source into a view.
  AddImage(assets, L"ready", MakeImage(4, 4, Solid));
  S3DResourceAtlasTextureProc atlas;
  // The ready source stands before the pending one on purpose: an atlas that handled its sources
  // one by one would already have turned it into a view when it met the second.
  atlas.SetStringValue(5, L"ready");
  atlas.SetStringValue(6, L"later");
  Built deferred = Build(atlas, assets);
  EXPECT_EQ(deferred.status, 5u);
  EXPECT_EQ(deferred.object, nullptr);
  // A memory that is its own root has no parent, so the ready source was not touched.
  EXPECT_EQ(MGLImageMemory::ChainRoot(assets.GetImage(L"ready")->GetImageMemory()),
            assets.GetImage(L"ready")->GetImageMemory());
  std::vector<MGLImageMemory *> memories;
  // Collecting the sources reports the pending entry with the same 5 as a build does.
  EXPECT_EQ(atlas.CollectSourceMemories(assets, memories), 5u);
}

TEST(ResourceProcedures, AReferenceOffersTheComposersImagesOnly) {
  MovenaGL::S3DCompositionManager manager;
  // Declared after the manager that made it, so it is destroyed first.
  std::unique_ptr<MovenaGL::S3DSceneComposer> composer(manager.CreateComposer());
  ASSERT_NE(composer, nullptr);
  AddImage(composer->GetResourceAssets(), L"picture", MakeImage(2, 2, Solid));
  // A second entry whose object is a model buffer, so that the list has something to leave out.
  composer->GetResourceAssets().SetResource(
      L"words", new MovenaGL::S3DSceneComposer::ResourceContainer(new SSystem::SSmartObject(static_cast<BSLObject *>(
                    (new MovenaGL::S3DModelBuffer)->DynamicCast(&BSLObject::kClassRecord))),
                                                                 L"model", nullptr, nullptr, nullptr));
  S3DRsrcImageRepeaterProc repeater;
  SSystem::SStringArray choices;
  // True says that the parameter takes choices, even when there is no composer to list them from;
  // only the list is empty then.
  EXPECT_TRUE(repeater.ListValueChoices(0, choices));
  EXPECT_EQ(choices.GetLength(), 0u) << "not attached to a composer";
  repeater.AttachComposer(composer.get());
  EXPECT_TRUE(repeater.ListValueChoices(0, choices));
  ASSERT_EQ(choices.GetLength(), 1u);
  EXPECT_EQ(choices[0]->Compare(L"picture"), 0);
}

TEST(ResourceProcedures, TheCompositionManagerMakesThemByName) {
  MovenaGL::S3DCompositionManager manager;
  // These names are what a stored scene holds as proc_id, so the name that makes a procedure and
  // the name it writes must be the same, or a saved scene would not load again.
  for (const wchar_t *name : {L"atlas_texture", L"texture3d_builder", L"image_rep", L"image_inverser", L"bump_normal"}) {
    std::unique_ptr<MovenaGL::S3DSceneComposer::ResourceProcedure> made(manager.CreateProcedure(name));
    ASSERT_NE(made, nullptr) << name;
    SSystem::SXMLDocument element;
    made->WriteXML(element);
    const SSystem::SString *proc = element.FindAttrText(L"proc_id");
    ASSERT_NE(proc, nullptr) << name;
    EXPECT_EQ(proc->Compare(name), 0) << name;
  }
}

TEST(AtlasProcedure, TwoSourcesPackIntoCellsWithAOnePixelFrame) {
  Assets assets;
  // Each pixel carries its own position, x in green and y in blue, so a shifted or swapped copy
  // shows up as a wrong value.
  AddImage(assets, L"a", MakeImage(30, 30, [](uint32_t x, uint32_t y, uint32_t) { return 0xFF000000u | x << 8 | y; }));
  AddImage(assets, L"b", MakeImage(30, 30, Solid));
  S3DResourceAtlasTextureProc atlas;
  atlas.SetStringValue(5, L"a");
  atlas.SetStringValue(6, L"b");
  Built built = Build(atlas, assets);
  ASSERT_EQ(built.status, 0u);
  const MovenaGL::MGLImageBufferInfo info = InfoOf(built.object.get());
  // Without the power of two setting the atlas keeps its starting size, although two cells of 32 x
  // 32 would need far less.
  EXPECT_EQ(info.width, 128u);
  EXPECT_EQ(info.height, 128u);
  MGLImageMemory *N = MemoryOf(built.object.get());
  ASSERT_NE(N, nullptr);
  // Each source is now a view of its cell, one pixel in from the cell's corner.
  for (const wchar_t *id : {L"a", L"b"}) {
    MGLImageMemory *source = assets.GetImage(id)->GetImageMemory();
    ASSERT_EQ(MGLImageMemory::ChainRoot(source), N) << id;
    int32_t x = 0, y = 0;
    MGLImageMemory::OffsetInRoot(source, &x, &y);
    // 30 pixels and a frame of one on each side make a cell of 32. Cells start at multiples of 32,
    // so the picture starts at 1, 33, 65 or 97.
    EXPECT_EQ(x % 32, 1) << id;
    EXPECT_EQ(y % 32, 1) << id;
    EXPECT_EQ(source->info.width, 30u);
  }
  MGLImageMemory *a = assets.GetImage(L"a")->GetImageMemory();
  EXPECT_EQ(PixelOf(a, 7, 9), 0xFF000709u);
  int32_t ax = 0, ay = 0;
  MGLImageMemory::OffsetInRoot(a, &ax, &ay);
  // The same pixel read through the view and through the atlas at the view's offset: x = 7 and y =
  // 9 give 0xFF000709 both ways.
  EXPECT_EQ(PixelOf(N, ax + 7, ay + 9), 0xFF000709u);
  // The offset is at least 1, so this reads inside the atlas; the 0 is a stored pixel and not
  // PixelOf's answer for a place outside.
  EXPECT_EQ(PixelOf(N, ax - 1, ay), 0u) << "the frame stays transparent";
}

TEST(AtlasProcedure, SizesFramesAndBorders) {
  // A width of 0 marks a row whose exact size is not fixed; only lower bounds are checked for it.
  struct Row {
    const char *name;
    bool pot;
    int32_t initWidth;
    uint32_t frames;
    uint32_t width, height;
  } rows[] = {
      {"power of two", true, 128, 1, 64, 32},
      {"power of two, small start", true, 1, 1, 64, 32},
      {"grown past the start", false, 40, 1, 0, 0},  // the allocator's growth decides the shape
  };
  for (const Row &row : rows) {
    Assets assets;
    AddImage(assets, L"a", MakeImage(30, 30, Solid));
    AddImage(assets, L"b", MakeImage(30, 30, Solid));
    S3DResourceAtlasTextureProc atlas;
    atlas.SetBooleanValue(S3DResourceAtlasTextureProc::indexSizePot, row.pot);
    atlas.SetIntegerValue(S3DResourceAtlasTextureProc::indexInitWidth, row.initWidth);
    atlas.SetIntegerValue(S3DResourceAtlasTextureProc::indexInitHeight, row.pot ? 128 : 32);
    atlas.SetStringValue(5, L"a");
    atlas.SetStringValue(6, L"b");
    Built built = Build(atlas, assets);
    ASSERT_EQ(built.status, 0u) << row.name;
    const MovenaGL::MGLImageBufferInfo info = InfoOf(built.object.get());
    if (row.width == 0) {
      EXPECT_GE(info.width, 40u) << row.name;
      EXPECT_GE(info.height, 32u) << row.name;
      // The start of 40 x 32 has 1280 pixels and the two cells need 2048, so the atlas must have
      // grown.
      EXPECT_GE(uint64_t{info.width} * info.height, 2u * 32 * 32) << row.name;
      continue;
    }
    EXPECT_EQ(info.width, row.width) << row.name;
    EXPECT_EQ(info.height, row.height) << row.name;
  }
  // Three frames make three cells, and the selected frame is selected again.
  Assets assets;
  // Each frame has one colour, its number plus one in blue, so a border pixel tells which frame it
  // was copied from.
  MGLImage *frames = MakeImage(10, 10, [](uint32_t, uint32_t, uint32_t f) { return 0xFF000000u | (f + 1); }, 3);
  // Frame 1 is neither the first nor the last, so a build that walks the frames and stops anywhere
  // else is noticed.
  frames->SelectFrame(1, 0);
  AddImage(assets, L"f", frames);
  S3DResourceAtlasTextureProc atlas;
  atlas.SetBooleanValue(S3DResourceAtlasTextureProc::indexClampBorder, true);
  atlas.SetStringValue(5, L"f");
  Built built = Build(atlas, assets);
  ASSERT_EQ(built.status, 0u);
  MGLImageMemory *N = MemoryOf(built.object.get());
  int32_t side = 0;
  // Must be read before the loop below, which selects frames itself.
  EXPECT_EQ(frames->GetSelectedFrame(&side), 1);
  for (uint32_t f = 0; f < 3; ++f) {
    frames->SelectFrame(f, 0);
    MGLImageMemory *m = frames->GetImageMemory();
    // Every frame has a memory of its own, and each must have become a view, not just the selected
    // one.
    ASSERT_EQ(MGLImageMemory::ChainRoot(m), N) << f;
    int32_t x = 0, y = 0;
    MGLImageMemory::OffsetInRoot(m, &x, &y);
    EXPECT_EQ(PixelOf(N, x, y), 0xFF000000u | (f + 1));
    // The clamped frame repeats the edges and the corners.
    EXPECT_EQ(PixelOf(N, x - 1, y + 3), 0xFF000000u | (f + 1)) << f;
    EXPECT_EQ(PixelOf(N, x - 1, y - 1), 0xFF000000u | (f + 1)) << f;
    // The picture covers x to x + 9, so x + 10, y + 10 is the corner of the frame on the far side.
    EXPECT_EQ(PixelOf(N, x + 10, y + 10), 0xFF000000u | (f + 1)) << f;
  }
}

TEST(TextureVolumeProcedure, LayersTakeTheLargestSidesAndTheFlags) {
  Assets assets;
  AddImage(assets, L"wide", MakeImage(64, 32, Solid));
  AddImage(assets, L"tall", MakeImage(32, 64, [](uint32_t, uint32_t, uint32_t) { return 0xFF445566u; }));
  S3DRsrc3DTextureBuilderProc volume;
  volume.SetIntegerValue(S3DRsrc3DTextureBuilderProc::indexRefCount, 2);
  volume.SetStringValue(4, L"wide");
  volume.SetStringValue(5, L"tall");
  Built built = Build(volume, assets);
  ASSERT_EQ(built.status, 0u);
  const MovenaGL::MGLImageBufferInfo info = InfoOf(built.object.get());
  // Each side is the largest over the sources, taken separately: 64 from the first and 64 from the
  // second, though neither source is 64 x 64.
  EXPECT_EQ(info.width, 64u);
  EXPECT_EQ(info.height, 64u);
  auto *layers = BSLCast<MovenaGL::MGLImageObject>(built.object.get());
  EXPECT_EQ(layers->GetFrameCount(), 2u);
  // Each source in its layer, a smaller one in the top-left corner; the first layer selected.
  int32_t side = 0;
  EXPECT_EQ(layers->GetSelectedFrame(&side), 0);
  EXPECT_EQ(PixelOf(MemoryOf(built.object.get()), 50, 20), 0xFF336699u);
  layers->SelectFrame(1, 0);
  EXPECT_EQ(PixelOf(MemoryOf(built.object.get()), 10, 50), 0xFF445566u);
  // The second source is only 32 wide, so column 50 of its layer stays empty and is not stretched
  // or repeated.
  EXPECT_EQ(PixelOf(MemoryOf(built.object.get()), 50, 20), 0u);
  // By default mipmaps and compression are on and together bring 0x20 and 0x800. The array setting
  // below puts 0x2000 in place of 0x1000, and with both others off 0x22000 is left.
  EXPECT_EQ(volume.GetLastBufferFlags(), 0x20000u | 0x1000 | 0x20 | 0x800);
  volume.SetBooleanValue(S3DRsrc3DTextureBuilderProc::indexTexArray, true);
  volume.SetBooleanValue(S3DRsrc3DTextureBuilderProc::indexMipmap, false);
  volume.SetBooleanValue(S3DRsrc3DTextureBuilderProc::indexCompressed, false);
  ASSERT_EQ(Build(volume, assets).status, 0u);
  EXPECT_EQ(volume.GetLastBufferFlags(), 0x22000u);
  // An ABGR source is taken as it is; one of another format is first made ARGB in place.
  struct Source {
    const wchar_t *id;
    uint32_t format, depth, after;
  } const sources[] = {{L"abgr", MovenaGL::formatABGR, 32, MovenaGL::formatABGR},
                       {L"rgb", MovenaGL::formatRGB, 24, MovenaGL::formatARGB}};
  for (const Source &source : sources) {
    // Made by hand because MakeImage makes ARGB images only. The pixels are not filled in, since
    // only the format is checked.
    auto *image = new MGLImage;
    MovenaGL::MGLImageBufferInfo made{};
    made.format = source.format;
    made.depth = source.depth;
    made.width = made.height = 4;
    ASSERT_EQ(image->CreateBuffer(&made, 0, 1, 0), 0u);
    AddImage(assets, source.id, image);
    volume.SetIntegerValue(S3DRsrc3DTextureBuilderProc::indexRefCount, 1);
    volume.SetStringValue(4, source.id);
    ASSERT_EQ(Build(volume, assets).status, 0u);
    // Looks at the source in the table, not at the volume: the conversion changes the source
    // itself.
    EXPECT_EQ(InfoOf(assets.GetImage(source.id)).format, source.after) << source.format;
  }
  volume.SetIntegerValue(S3DRsrc3DTextureBuilderProc::indexRefCount, 0);
  // No references at all end at the same 16 x 16 as a list in which every one is missing. The info
  // is copied out before the built object goes away.
  const MovenaGL::MGLImageBufferInfo empty = InfoOf(Build(volume, assets).object.get());
  EXPECT_EQ(empty.width, 16u);
  EXPECT_EQ(empty.height, 16u);
}

TEST(RepeaterProcedure, RepeatsTheSourceAndMakesItTheFirstCell) {
  Assets assets;
  AddImage(assets, L"s", MakeImage(16, 8, [](uint32_t x, uint32_t y, uint32_t) { return 0xFF000000u | x << 8 | y; }));
  S3DRsrcImageRepeaterProc repeater;
  repeater.SetStringValue(0, L"s");
  repeater.SetIntegerValue(S3DRsrcImageRepeaterProc::indexXRepeat, 3);
  repeater.SetIntegerValue(S3DRsrcImageRepeaterProc::indexYRepeat, 2);
  Built built = Build(repeater, assets);
  ASSERT_EQ(built.status, 0u);
  const MovenaGL::MGLImageBufferInfo info = InfoOf(built.object.get());
  // 16 x 3 = 48 wide and 8 x 2 = 16 high.
  EXPECT_EQ(info.width, 48u);
  EXPECT_EQ(info.height, 16u);
  MGLImageMemory *N = MemoryOf(built.object.get());
  // One inner pixel per cell is enough to prove the offset, as its value holds its position: x = 5
  // and y = 3 give 0x0503 in every cell.
  for (uint32_t cy = 0; cy < 2; ++cy)
    for (uint32_t cx = 0; cx < 3; ++cx) EXPECT_EQ(PixelOf(N, cx * 16 + 5, cy * 8 + 3), 0xFF000503u);
  MGLImageMemory *source = assets.GetImage(L"s")->GetImageMemory();
  // The source now reads from the repeated image and still shows its own pixels, so whoever holds
  // it sees no change.
  EXPECT_EQ(MGLImageMemory::ChainRoot(source), N);
  EXPECT_EQ(PixelOf(source, 5, 3), 0xFF000503u);
  struct Row {
    int32_t set, read;
  } rows[] = {{0, 1}, {-4, 1}, {100, 32}};
  // Repeats are held to 1..32, so neither zero nor a negative count can ask for an empty image.
  for (const Row &row : rows) {
    repeater.SetIntegerValue(S3DRsrcImageRepeaterProc::indexXRepeat, row.set);
    EXPECT_EQ(repeater.GetIntegerValue(S3DRsrcImageRepeaterProc::indexXRepeat), row.read) << row.set;
  }
}

TEST(InverterProcedure, InvertsTheChosenChannelsAround128) {
  // The first green value tests the cap, the second a plain inversion. Red and blue must come
  // through unchanged, because only green is turned by default.
  const uint32_t pixels[2] = {0xFF0A00C8u, 0xFF0AC880u};  // (10, 0, 200, 255), (10, 200, 128, 255)
  Assets assets;
  AddImage(assets, L"n", MakeImage(2, 1, [&](uint32_t x, uint32_t, uint32_t) { return pixels[x]; }));
  S3DRsrcImageNormalInverseProc inverter;
  inverter.SetStringValue(0, L"n");
  Built built = Build(inverter, assets);
  ASSERT_EQ(built.status, 0u);
  MGLImageMemory *I = MemoryOf(built.object.get());
  EXPECT_EQ(PixelOf(I, 0, 0), 0xFF0AFFC8u);  // (10, 255, 200, 255)
  EXPECT_EQ(PixelOf(I, 1, 0), 0xFF0A3880u);  // (10, 56, 128, 255)
  uint8_t table[256];
  // An inverted value is 256 - v, capped at 255. That keeps 128, the zero of a normal's component,
  // in place: 200 gives 56, 255 gives 1, and both 0 and 1 give 255. Turning a 0 twice therefore
  // ends at 1.
  S3DRsrcImageNormalInverseProc::MakeChannelTable(table, true);
  EXPECT_EQ(table[255], 1);
  EXPECT_EQ(table[128], 128);
  EXPECT_EQ(table[0], 255);
  EXPECT_EQ(table[1], 255);
  S3DRsrcImageNormalInverseProc::MakeChannelTable(table, false);
  // A channel that is switched off gets a table that maps each value to itself.
  for (int v : {0, 1, 127, 128, 255}) EXPECT_EQ(table[v], v);
}

// Channels 0 to 3 are red, green, blue and alpha: each switch turns its own byte only.
TEST(InverterProcedure, EachChannelSwitchTurnsItsOwnByte) {
  struct Row {
    const char *name;
    bool channels[4];
    uint32_t expected;
  } rows[] = {
      {"x only", {true, false, false, false}, 0xFFF600C8u},   // red 10 -> 246
      {"z only", {false, false, true, false}, 0xFF0A0038u},   // blue 200 -> 56
      {"w only", {false, false, false, true}, 0x010A00C8u},   // alpha 255 -> 1
      {"all four", {true, true, true, true}, 0x01F6FF38u},
      {"none", {false, false, false, false}, 0xFF0A00C8u},
  };
  for (const Row &row : rows) {
    Assets assets;
    AddImage(assets, L"n", MakeImage(1, 1, [](uint32_t, uint32_t, uint32_t) { return 0xFF0A00C8u; }));
    S3DRsrcImageNormalInverseProc inverter;
    inverter.SetStringValue(0, L"n");
    // All four switches are set in every row, since green is on by default and would otherwise
    // turn too. The four indices follow one another from indexChannel0.
    for (int k = 0; k < 4; ++k)
      inverter.SetBooleanValue(S3DRsrcImageNormalInverseProc::indexChannel0 + k, row.channels[k]);
    Built built = Build(inverter, assets);
    ASSERT_EQ(built.status, 0u) << row.name;
    EXPECT_EQ(PixelOf(MemoryOf(built.object.get()), 0, 0), row.expected) << row.name;
  }
}

TEST(BumpNormalProcedure, AFlatHeightFacesStraightUp) {
  // On a flat picture the slope is zero, so no height factor may tilt the normal, not even 0.
  for (double height : {1.0, 0.0, 5.0}) {
    // A side of 1 is the edge case in which a pixel has no neighbour but itself.
    for (uint32_t side : {1u, 8u}) {
      Assets assets;
      AddImage(assets, L"h", MakeImage(side, side, Solid));
      S3DRsrcImageBumpNormalProc bump;
      bump.SetStringValue(0, L"h");
      bump.SetRealValue(S3DRsrcImageBumpNormalProc::indexHeight, height);
      Built built = Build(bump, assets);
      ASSERT_EQ(built.status, 0u);
      MGLImageMemory *B = MemoryOf(built.object.get());
      // The last pixel of the row, whose right neighbour lies outside the picture. Straight up is
      // x = 0, y = 0, z = 1, stored as 0x80, 0x80 and 0xFF.
      EXPECT_EQ(PixelOf(B, side - 1, 0), 0xFF8080FFu) << height << " " << side;
    }
  }
}

TEST(ResourceProcedures, ImagesPastTheirPixelBudgetAreRefusedAndChangeNothing) {
  Assets assets;
  AddImage(assets, L"s", MakeImage(2048, 1024, Solid));  // 2 Mi pixels
  S3DRsrcImageRepeaterProc repeater;
  repeater.SetStringValue(0, L"s");
  // 65536 x 32768 comes to 2 Gi pixels. Each repeat count is allowed by itself, so only the check
  // on the product can refuse this.
  repeater.SetIntegerValue(S3DRsrcImageRepeaterProc::indexXRepeat, 32);
  repeater.SetIntegerValue(S3DRsrcImageRepeaterProc::indexYRepeat, 32);
  Built built = Build(repeater, assets);
  EXPECT_EQ(built.status, 1u);
  EXPECT_EQ(built.object, nullptr);
  // No parent means that the source was not made a view, so the refusal came before any
  // re-pointing.
  EXPECT_EQ(assets.GetImage(L"s")->GetImageMemory()->parent, nullptr);

  S3DResourceAtlasTextureProc atlas;
  // Here the starting size alone is too large, 16384 x 16384 = 268435456 pixels, although the one
  // source would fit a far smaller atlas.
  atlas.SetIntegerValue(S3DResourceAtlasTextureProc::indexInitWidth, 16384);
  atlas.SetIntegerValue(S3DResourceAtlasTextureProc::indexInitHeight, 16384);
  atlas.SetStringValue(5, L"s");
  EXPECT_EQ(Build(atlas, assets).status, 1u);
  EXPECT_EQ(assets.GetImage(L"s")->GetImageMemory()->parent, nullptr);
}

}  // namespace

namespace {

// The atlas of two small images, pixel for pixel. RUXAL_WRITE_ATLAS_GOLDEN=1 rewrites it after
// a deliberate change; the cells are also checked against their sources here.
TEST(AtlasProcedure, TheAtlasOfTwoSmallImagesEqualsItsGolden) {
  Assets assets;
  // The largest red is 5 x 40 = 200 and the largest blue 3 x 60 = 180, so neither runs over into
  // the next channel.
  AddImage(assets, L"ramp", MakeImage(6, 4, [](uint32_t x, uint32_t y, uint32_t) { return 0xFF000000u | x * 40 << 16 | y * 60; }));
  AddImage(assets, L"dots", MakeImage(5, 5, [](uint32_t x, uint32_t y, uint32_t) {
             // Half transparent pixels between opaque ones show that the atlas copies colour and
             // alpha as they are, without blending.
             return (x + y) % 2 == 0 ? 0xFFFFFFFFu : 0x80204080u;
           }));
  S3DResourceAtlasTextureProc atlas;
  // With their frames the pictures need 8 x 6 and 7 x 7, and 8 + 7 = 15 fits a side of 16, so the
  // atlas need not grow.
  atlas.SetIntegerValue(S3DResourceAtlasTextureProc::indexInitWidth, 16);
  atlas.SetIntegerValue(S3DResourceAtlasTextureProc::indexInitHeight, 16);
  atlas.SetBooleanValue(S3DResourceAtlasTextureProc::indexClampBorder, true);
  atlas.SetStringValue(5, L"ramp");
  atlas.SetStringValue(6, L"dots");
  Built built = Build(atlas, assets);
  ASSERT_EQ(built.status, 0u);
  const MovenaGL::MGLImageBufferInfo info = InfoOf(built.object.get());
  ASSERT_EQ(info.width, 16u);
  ASSERT_EQ(info.height, 16u);
  MGLImageMemory *N = MemoryOf(built.object.get());
  std::vector<uint32_t> pixels;
  // Row by row, so pixel (x, y) is at y * 16 + x, as the check below and the golden need it.
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 16; ++x) pixels.push_back(PixelOf(N, x, y));
  for (const wchar_t *id : {L"ramp", L"dots"}) {
    MGLImageMemory *m = assets.GetImage(id)->GetImageMemory();
    int32_t ox = 0, oy = 0;
    MGLImageMemory::OffsetInRoot(m, &ox, &oy);
    // Reads each source through its view and compares it with the atlas at the view's offset,
    // which ties the offsets to the pixels before the golden is looked at.
    for (uint32_t y = 0; y < m->info.height; ++y)
      for (uint32_t x = 0; x < m->info.width; ++x) ASSERT_EQ(pixels[(oy + y) * 16 + ox + x], PixelOf(m, x, y));
  }
  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/scene3d/atlas_two_16.png";
  // The write comes before the comparison, so a rewriting run also proves that the file reads back
  // the same.
  if (golden_png::RewriteRequested("RUXAL_WRITE_ATLAS_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteARGB(path, 16, 16, pixels));
  }
  // Comparing whole vectors also fails on a different pixel count.
  EXPECT_EQ(golden_png::ReadARGB(path, 16, 16), pixels) << path;
}

}  // namespace

namespace {

// Re-pointing walks view links that a damaged table may loop or stretch: it stops after 256.
TEST(ResourceProcedures, RepointingFollowsAtMost256ViewLinks) {
  std::unique_ptr<MovenaGL::MGLImage> target(MakeImage(8, 8, Solid));
  MGLImageMemory *N = target->GetImageMemory();
  ASSERT_NE(N, nullptr);
  // Two memories that are each other's parent: following them never reaches a root.
  MGLImageMemory loopA{}, loopB{};
  loopA.parent = &loopB;
  loopB.parent = &loopA;
  // Linked from front to back and ending in the target, so the chain is valid but long: 300 links
  // from chain[0] and 200 from chain[100]. The vector must not grow afterwards, as the links point
  // at its elements.
  std::vector<MGLImageMemory> chain(300);
  for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i].parent = &chain[i + 1];
  chain.back().parent = N;
  // With a null target the walk must end as well, for the loop and for both starting points in the
  // chain.
  MovenaGL::S3DImageProcedure::RepointInto({&loopA, &chain[0], &chain[100]}, nullptr);
  std::vector<MGLImageMemory *> list = {&loopA, &chain[0]};
  MovenaGL::S3DImageProcedure::RepointInto(list, N);  // ends, and changes neither
  // The loop has no end to re-point, and the chain's end lies past the 256th link, so both keep
  // the links they had.
  EXPECT_EQ(loopA.parent, &loopB);
  EXPECT_EQ(chain[0].parent, &chain[1]);
}

}  // namespace

namespace {

// An atlas packed into a larger atlas: the first atlas's sources end up pointing straight into
// the newest image, at their summed offsets.
TEST(AtlasProcedure, SourcesOfAnAtlasInsideAnAtlasPointIntoTheNewest) {
  Assets assets;
  AddImage(assets, L"x", MakeImage(6, 6, [](uint32_t x, uint32_t y, uint32_t) { return 0xFF000000u | x << 8 | y; }));
  // Made with new because the table's entry receives it below; it is not deleted here.
  auto *inner = new S3DResourceAtlasTextureProc;
  // The 6 pixels and two of frame fill a side of 8 exactly.
  inner->SetIntegerValue(S3DResourceAtlasTextureProc::indexInitWidth, 8);
  inner->SetIntegerValue(S3DResourceAtlasTextureProc::indexInitHeight, 8);
  inner->SetStringValue(5, L"x");
  // Built directly and not through Build, because the image goes into the table and must not be
  // owned by a local as well.
  BSLObject *first = nullptr;
  ASSERT_EQ(inner->BuildResource(first, assets), 0u);
  AddImage(assets, L"inner", BSLCast<MovenaGL::MGLImageObject>(first));
  assets.FindResource(L"inner")->SetProcedure(inner);
  // The outer atlas would answer 5 if this entry still counted as pending.
  assets.FindResource(L"inner")->procedurePending = false;

  S3DResourceAtlasTextureProc outer;
  outer.SetStringValue(5, L"inner");
  Built built = Build(outer, assets);
  ASSERT_EQ(built.status, 0u);
  MGLImageMemory *N = MemoryOf(built.object.get());
  MGLImageMemory *x = assets.GetImage(L"x")->GetImageMemory();
  EXPECT_EQ(x->parent, N);  // one link, not through the first atlas
  int32_t ox = 0, oy = 0;
  // The offset is the picture's place in the first atlas plus that atlas's place in the outer one.
  // Both reads below must find x = 4, y = 3, stored as 0x0403.
  MGLImageMemory::OffsetInRoot(x, &ox, &oy);
  EXPECT_EQ(PixelOf(N, ox + 4, oy + 3), 0xFF000403u);
  EXPECT_EQ(PixelOf(x, 4, 3), 0xFF000403u);
}

}  // namespace
