/*
 * These tests build layer compositions in memory or from PSD documents written on the spot, then
 * check tree edits, bounds, export and import. A composition keeps its layers twice: as a flat
 * list, topmost first with a group ahead of what it holds, and as a tree of parent and children
 * links. A PSD file stores the same layers bottom first, so indexes from PSD::FileReader run
 * opposite to those of the flat list. Appended layers belong to the composition until RemoveLayer
 * hands them back. The last test changes the image memory budget, which is shared state, and has
 * to restore it.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <climits>
#include <cstdint>
#include <iterator>
#include <string>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/psd/mgl_image_composition.h"
#include "common/movenagl/psd/psd_file_reader.h"
#include "common/movenagl/psd/psd_file_writer.h"
#include "imageio/image_io_test_support.h"

namespace {

using image_io_test::Bytes;
using image_io_test::MemoryFile;
using Composition = MovenaGL::MGLImageComposition;
using CompositionLayer = MovenaGL::MGLImageComposition::Layer;

// Narrows each UTF-16 unit to one char, so it suits ASCII names only. An empty name returns early,
// without its text pointer being used.
std::string CompositionName(const CompositionLayer *layer) {
  const SSystem::SString &n = layer->name;
  return n.GetLength() == 0 ? std::string() : std::string(n.GetText(), n.GetText() + n.GetLength());
}

std::vector<std::string> CompositionNames(const std::vector<CompositionLayer *> &layers) {
  std::vector<std::string> names;
  for (const CompositionLayer *l : layers) names.push_back(CompositionName(l));
  return names;
}

// An opaque grey layer (white unless a level is given).
CompositionLayer *NewCompositionLayer(const char16_t *name, uint32_t w = 2, uint32_t h = 2, uint8_t level = 0xFF) {
  // The caller owns the new layer until AppendLayer or InsertLayerAt accepts it; a refused layer
  // is still the caller's to delete.
  auto *layer = new CompositionLayer();
  layer->name.AssignUTF16(name);
  image_io_test::MakeImage(*layer, MovenaGL::formatRGB | MovenaGL::formatFlagAlpha, 32, w, h,
                           [level](uint32_t, uint32_t, uint8_t *p) {
                             // Three equal colour bytes make the result independent of the channel
                             // order in memory.
                             p[0] = p[1] = p[2] = level;
                             p[3] = 0xFF;
                           });
  return layer;
}

// From bottom to top: a bounding divider, layers A and B, the group folder G.
Bytes CompositionGroupFile() {
  MemoryFile file;
  PSD::FileWriter writer;
  PSD::DocumentInfo document;
  document.width = 4;
  document.height = 4;
  document.channels = 4;
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
  // compile in a function that returns Bytes.
  EXPECT_EQ(writer.Open(document, &file.buffer, false), 0);
  MovenaGL::MGLImage pixels;
  image_io_test::MakeImage(pixels, MovenaGL::formatRGB | MovenaGL::formatFlagAlpha, 32, 1, 1,
                           [](uint32_t, uint32_t, uint8_t *p) { p[3] = 0xFF; });
  const uint32_t norm = PSD::MakeKey("norm");
  // The divider marks the lower end of a group, so in bottom-up order it comes before the group's
  // members and the folder comes last. The two markers carry no pixels.
  writer.AddLayer(U"divider", nullptr, 0, 0, norm, 255, 0, 0, PSD::layerEndOfGroup, norm);
  writer.AddLayer(U"A", &pixels, 0, 0, norm, 255, 0, 0, PSD::layerNormal, norm);
  writer.AddLayer(U"B", &pixels, 1, 1, norm, 255, 0, 0, PSD::layerNormal, norm);
  writer.AddLayer(U"G", nullptr, 0, 0, norm, 255, 0, 0, PSD::layerGroup, PSD::MakeKey("pass"));
  // The sections follow each other in the file: layers are collected first, then written together,
  // and the merged image comes after them.
  EXPECT_EQ(writer.WriteLayerImages(nullptr), 0);
  MovenaGL::MGLImage merged;
  image_io_test::MakeImage(merged, MovenaGL::formatRGB | MovenaGL::formatFlagAlpha, 32, 4, 4,
                           [](uint32_t, uint32_t, uint8_t *) {});
  EXPECT_EQ(writer.WriteMergedImage(&merged), 0);
  return file.Contents();
}

TEST(ImageComposition, ImportBuildsTheTree) {
  MemoryFile file(CompositionGroupFile());
  Composition composition;
  ASSERT_EQ(composition.ReadPSDFile(&file.buffer), 0);
  // The file's divider, A, B, G turns round into G, B, A, divider.
  EXPECT_EQ(CompositionNames(composition.layers), (std::vector<std::string>{"G", "B", "A", "divider"}));
  EXPECT_EQ(CompositionNames(composition.topLevel), (std::vector<std::string>{"G"}));
  CompositionLayer *g = composition.layers[0];
  EXPECT_EQ(CompositionNames(g->children), (std::vector<std::string>{"B", "A"}));
  // The divider points to G as its parent but is not among G's children, so the total below is 2
  // and not 3. Code that walks children does not meet it; code that walks the flat list does.
  EXPECT_EQ(composition.layers[3]->parent, g);
  EXPECT_EQ(composition.layers[3]->layerType, PSD::layerEndOfGroup);
  EXPECT_EQ(g->GetTotalLayerCount(), 2u);
  EXPECT_EQ(composition.width, 4);
  EXPECT_EQ(composition.channels, 4u);

  // A new last child of G goes after its last descendant, before the divider.
  ASSERT_EQ(composition.AppendLayer(NewCompositionLayer(u"C"), g), 0);
  EXPECT_EQ(CompositionNames(composition.layers), (std::vector<std::string>{"G", "B", "A", "C", "divider"}));
  EXPECT_EQ(CompositionNames(g->children), (std::vector<std::string>{"B", "A", "C"}));
}

// A child's place in the flat list: before the child now at its slot, else after the last
// descendant, found by climbing to the first ancestor with a following sibling.
TEST(ImageComposition, InsertedLayersTakeTheirPlaceInTheFlatList) {
  Composition composition;
  auto group = [](const char16_t *name) {
    CompositionLayer *layer = NewCompositionLayer(name);
    layer->layerType = PSD::layerGroup;
    return layer;
  };
  CompositionLayer *g = group(u"G");
  CompositionLayer *h = group(u"H");
  CompositionLayer *a = NewCompositionLayer(u"A");
  // g, h and a stay usable after the append because the composition keeps the very pointers it is
  // given, which lets later steps name them as parents.
  ASSERT_EQ(composition.AppendLayer(g, nullptr), 0);
  ASSERT_EQ(composition.AppendLayer(NewCompositionLayer(u"B"), g), 0);
  ASSERT_EQ(composition.AppendLayer(h, g), 0);
  ASSERT_EQ(composition.AppendLayer(a, g), 0);
  ASSERT_EQ(CompositionNames(composition.layers), (std::vector<std::string>{"G", "B", "H", "A"}));
  // H has no children yet, so the place comes from its next sibling: A stands at flat index 3, X
  // takes 3 and A moves to 4.
  ASSERT_EQ(composition.AppendLayer(NewCompositionLayer(u"X"), h), 0);
  EXPECT_EQ(CompositionNames(composition.layers), (std::vector<std::string>{"G", "B", "H", "X", "A"}))
      << "before the sibling that follows H";
  // Slot 0 of G is held by B at flat index 1, so Y takes index 1 in the list and slot 0 among the
  // children.
  ASSERT_EQ(composition.InsertLayerAt(0, NewCompositionLayer(u"Y"), g), 0);
  EXPECT_EQ(CompositionNames(composition.layers), (std::vector<std::string>{"G", "Y", "B", "H", "X", "A"}));
  EXPECT_EQ(CompositionNames(g->children), (std::vector<std::string>{"Y", "B", "H", "A"}));
  // Neither A nor its parent G has a following sibling, so the climb runs out and Z goes to the
  // end of the list. A is not of the group type, which does not stop it from taking a child.
  ASSERT_EQ(composition.AppendLayer(NewCompositionLayer(u"Z"), a), 0);
  EXPECT_EQ(CompositionNames(composition.layers), (std::vector<std::string>{"G", "Y", "B", "H", "X", "A", "Z"}))
      << "A is G's last child: after all of G";
  // Without a parent the index counts in the flat list itself: V lands at 1, between G and its
  // child Y, and still belongs to no group. Index 99 lies past the 8 entries then present, so W
  // goes last.
  ASSERT_EQ(composition.InsertLayerAt(1, NewCompositionLayer(u"V"), nullptr), 0);
  ASSERT_EQ(composition.InsertLayerAt(99, NewCompositionLayer(u"W"), nullptr), 0);
  EXPECT_EQ(CompositionNames(composition.layers),
            (std::vector<std::string>{"G", "V", "Y", "B", "H", "X", "A", "Z", "W"}));
  EXPECT_EQ(composition.layers[1]->parent, nullptr);
}

// Groups nested 25,000 deep, counted on a thread with a small stack: the count and the flat
// position after the deepest group need no stack frame per level.
TEST(ImageComposition, DeepNestingIsCountedWithoutRecursion) {
  constexpr uint32_t kDepth = 25000;
  // Bundles the input and the results, since a thread function gets a single pointer.
  struct Chain {
    Composition composition;
    CompositionLayer *root = nullptr, *deepest = nullptr;
    uint32_t total = 0, after = 0;
  } chain;
  for (uint32_t i = 0; i < kDepth; ++i) {
    auto *layer = new CompositionLayer();
    layer->layerType = PSD::layerGroup;
    chain.composition.layers.push_back(layer);  // the composition frees them
    if (chain.deepest != nullptr) {
      // Both directions must be linked by hand here: the count needs the children lists, and
      // finding the flat position needs the parent pointers.
      layer->parent = chain.deepest;
      chain.deepest->children.push_back(layer);
    } else {
      chain.root = layer;
    }
    chain.deepest = layer;
  }
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  // 256 KiB over 25,000 levels leaves about 10 bytes a level, less than a stack frame, so a
  // recursive walk would overflow.
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
  pthread_t thread;
  auto count = [](void *arg) -> void * {
    auto &c = *static_cast<Chain *>(arg);
    c.total = c.root->GetTotalLayerCount();
    c.after = c.composition.LocalIndexToGlobal(c.deepest, 0);
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, count, &chain), 0);
  // The join must come before the results are read, as the other thread writes them.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  // A layer does not count itself, hence 24,999. The deepest group stands at flat index 24,999, so
  // its first child would go to 25,000, the end of the list.
  EXPECT_EQ(chain.total, kDepth - 1);
  EXPECT_EQ(chain.after, kDepth);
}

TEST(ImageComposition, HiddenAndTransparentLayersSurviveSaving) {
  Composition composition;
  composition.SetCanvas(4, 4, 4);
  CompositionLayer *hidden = NewCompositionLayer(u"hidden");
  hidden->visible = 0;
  CompositionLayer *half = NewCompositionLayer(u"half");
  half->transparency = 128;
  half->x = 2;
  half->y = 1;
  ASSERT_EQ(composition.AppendLayer(hidden, nullptr), 0);
  ASSERT_EQ(composition.AppendLayer(half, nullptr), 0);
  MemoryFile file;
  ASSERT_EQ(composition.WritePSDFile(&file.buffer), 0);

  MemoryFile back(file.Contents());
  PSD::FileReader reader;
  ASSERT_EQ(reader.Open(&back.buffer, false), 0);
  PSD::LayerInfo info;
  ASSERT_EQ(reader.GetLayerInfo(info, 0), 0);  // bottom: the last of the list
  EXPECT_EQ(info.transparency, 129);            // opacity 127
  // The same buffer is read a second time, so it has to go back to its start first.
  back.buffer.Seek(0, SSystem::SeekBegin);
  Composition read;
  ASSERT_EQ(read.ReadPSDFile(&back.buffer), 0);
  ASSERT_EQ(read.layers.size(), 2u);
  EXPECT_EQ(read.layers[0]->visible, 0);
  EXPECT_EQ(read.layers[1]->visible, 1);
  // Transparency runs from 0 to 256 but the file keeps opacity in one byte, so a middle value may
  // shift by one on the way: 128 is saved as opacity 127 and read back as 129.
  EXPECT_EQ(read.layers[1]->transparency, 129);
  EXPECT_EQ(read.layers[1]->x, 2);
  EXPECT_EQ(read.layers[1]->y, 1);
}

// The merged image flattens the normal layers bottom-up: 'mul ' multiplies, any key without a
// kernel ('scrn') is laid over, and a background layer is not drawn.
TEST(ImageComposition, SavingFlattensTheNormalLayersByTheirBlendKeys) {
  auto grey = [](const char16_t *name, uint32_t w, uint8_t level) { return NewCompositionLayer(name, w, 1, level); };
  Composition composition;
  composition.SetCanvas(2, 1, 4);
  CompositionLayer *multiplied = grey(u"mul", 1, 0x80);
  multiplied->blendMode = Composition::blendMultiply;
  CompositionLayer *screened = grey(u"scrn", 1, 0x20);
  screened->blendMode = Composition::blendScreen;
  screened->x = 1;
  CompositionLayer *background = grey(u"background", 2, 0xFF);
  // This layer lies directly above the base. Were it drawn, its white would cover the base and the
  // left pixel would come out as 0x80 instead of 0x40.
  background->layerType = PSD::layerBackground;
  for (CompositionLayer *layer : {multiplied, screened, background, grey(u"base", 2, 0x80)}) {
    ASSERT_EQ(composition.AppendLayer(layer, nullptr), 0);  // top first
  }
  MemoryFile file;
  ASSERT_EQ(composition.WritePSDFile(&file.buffer), 0);

  MemoryFile back(file.Contents());
  PSD::FileReader reader;
  ASSERT_EQ(reader.Open(&back.buffer, false), 0);
  MovenaGL::MGLImage merged;
  ASSERT_EQ(reader.ReadMergedImage(&merged, nullptr), 0);
  MovenaGL::MGLImageBufferInfo info{};
  const Bytes pixels = image_io_test::PixelBytes(merged, &info);
  ASSERT_EQ(info.width, 2u);
  ASSERT_EQ(pixels.size(), 8u);
  // Left: 0x80 times 0x80 over 255 is 128 * 128 / 255, about 64, or 0x40. Right: 0x20 simply
  // replaces the base, where a true screen of 0x20 on 0x80 would give about 0x90.
  EXPECT_EQ(pixels, (Bytes{0x40, 0x40, 0x40, 0xFF, 0x20, 0x20, 0x20, 0xFF}));
}

// Scripts store any transparency; the export keeps the opacity to a byte instead of wrapping:
// past 256 the layer stays fully transparent, below 0 fully opaque.
TEST(ImageComposition, OutOfRangeTransparenciesExportAsTheNearestOpacity) {
  struct Row {
    int32_t stored, readBack;
  };
  // With opacity as 255 less the stored value, 512 gives -257, which cut to a byte would be 255,
  // fully opaque; it must be held at 0 instead. The INT32 limits cover values where that
  // subtraction can itself overflow 32 bits.
  const Row rows[] = {{0, 0}, {128, 129}, {256, 256}, {512, 256}, {-256, 0}, {INT32_MIN, 0}, {INT32_MAX, 256}};
  Composition composition;
  composition.SetCanvas(4, 4, 4);
  for (const Row &row : rows) {
    CompositionLayer *layer = NewCompositionLayer(u"t");
    layer->transparency = row.stored;
    ASSERT_EQ(composition.AppendLayer(layer, nullptr), 0);
  }
  MemoryFile file;
  ASSERT_EQ(composition.WritePSDFile(&file.buffer), 0);
  MemoryFile back(file.Contents());
  Composition read;
  ASSERT_EQ(read.ReadPSDFile(&back.buffer), 0);
  ASSERT_EQ(read.layers.size(), std::size(rows));
  // Export and import each reverse the order, so layer i is again the one made from row i.
  for (size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(read.layers[i]->transparency, rows[i].readBack) << "stored " << rows[i].stored;
}

TEST(ImageComposition, LayerSizeOfFindsCountingPixels) {
  CompositionLayer layer;
  image_io_test::MakeImage(layer, MovenaGL::formatRGB | MovenaGL::formatFlagAlpha, 32, 8, 8,
                           [](uint32_t x, uint32_t y, uint8_t *p) { p[3] = x == 3 && y == 4 ? 1 : 0; });
  layer.x = 10;
  layer.y = 20;
  Composition::LayerBounds bounds{};
  // The alpha of 1 counts at threshold 0 but not at threshold 1 below: a pixel must be strictly
  // above the threshold.
  ASSERT_TRUE(layer.LayerSizeOf(bounds, 0));
  // Bounds are in canvas coordinates, 10 + 3 and 20 + 4, and the right and bottom edges are
  // inclusive, so a single pixel has left equal to right.
  EXPECT_EQ(bounds.left, 13);
  EXPECT_EQ(bounds.top, 24);
  EXPECT_EQ(bounds.right, 13);
  EXPECT_EQ(bounds.bottom, 24);
  EXPECT_FALSE(layer.LayerSizeOf(bounds, 1));

  // Without alpha the three colour bytes are summed; one byte a pixel is taken as it is; other
  // depths are not scanned and answer the whole layer.
  const struct {
    const char *name;
    uint32_t format, depth;
    uint32_t threshold;
    bool found;
    Composition::LayerBounds expected;
  } rows[] = {
      {"colour sum above", MovenaGL::formatRGB, 32, 0x2F, true, {12, 21, 13, 21}},
      {"colour sum at the threshold", MovenaGL::formatRGB, 32, 0x30, false, {}},
      {"24-bit sum", MovenaGL::formatRGB, 24, 0x2F, true, {12, 21, 13, 21}},
      {"grey byte", MovenaGL::formatGray, 8, 0x0F, true, {12, 21, 13, 21}},
      {"16 bits: the whole layer", MovenaGL::formatRGB, 16, 0xFFFF, true, {10, 20, 13, 22}},
  };
  for (const auto &row : rows) {
    CompositionLayer sized;
    image_io_test::MakeImage(sized, row.format, row.depth, 4, 3, [&row](uint32_t x, uint32_t y, uint8_t *p) {
      const bool lit = y == 1 && (x == 2 || x == 3);
      const uint32_t bytes = row.depth / 8;
      // At 32 bits this also sets the unused fourth byte. The colour sum is 3 * 0x10 = 0x30; if
      // the fourth byte were added it would be 0x40, and the row at threshold 0x30 would wrongly
      // find pixels.
      for (uint32_t i = 0; i < bytes; ++i) p[i] = lit ? 0x10 : 0;
    });
    sized.x = 10;
    sized.y = 20;
    Composition::LayerBounds found{};
    EXPECT_EQ(sized.LayerSizeOf(found, row.threshold), row.found) << row.name;
    // When nothing is found the bounds are not compared.
    if (!row.found) continue;
    EXPECT_EQ(found.left, row.expected.left) << row.name;
    EXPECT_EQ(found.top, row.expected.top) << row.name;
    EXPECT_EQ(found.right, row.expected.right) << row.name;
    EXPECT_EQ(found.bottom, row.expected.bottom) << row.name;
  }
}

TEST(ImageComposition, LayerCopySharesPixelsNotPlace) {
  Composition composition;
  CompositionLayer *source = NewCompositionLayer(u"source");
  source->blendMode = Composition::blendMultiply;
  source->x = 5;
  source->transparency = 40;
  ASSERT_EQ(composition.AppendLayer(NewCompositionLayer(u"group"), nullptr), 0);
  ASSERT_EQ(composition.AppendLayer(source, composition.layers[0]), 0);
  // The copy is a local outside the composition, so it has no parent although its source sits in a
  // group.
  CompositionLayer copy(*source);
  EXPECT_EQ(CompositionName(&copy), "source");
  EXPECT_EQ(copy.blendMode, Composition::blendMultiply);
  EXPECT_EQ(copy.x, 5);
  EXPECT_EQ(copy.transparency, 40);
  EXPECT_EQ(copy.parent, nullptr);
  // Both layers started with 0xFF here, so seeing 0x42 through the copy shows that they use the
  // same pixel storage.
  image_io_test::Fill(*source, [](uint32_t, uint32_t, uint8_t *p) { p[0] = 0x42; });
  EXPECT_EQ(image_io_test::PixelBytes(copy)[0], 0x42);
}

TEST(ImageComposition, TreeChangesThatWouldBreakItAreRefused) {
  Composition composition;
  CompositionLayer *group = NewCompositionLayer(u"group");
  group->layerType = PSD::layerGroup;
  ASSERT_EQ(composition.AppendLayer(group, nullptr), 0);
  CompositionLayer *child = NewCompositionLayer(u"child");
  ASSERT_EQ(composition.AppendLayer(child, group), 0);
  EXPECT_EQ(composition.AppendLayer(child, group), 3);  // already inside
  CompositionLayer stranger;
  EXPECT_EQ(composition.RemoveLayer(&stranger), 1);
  EXPECT_EQ(composition.RemoveLayer(nullptr), 1);
  // A group moved under its own child would make the tree a cycle.
  ASSERT_EQ(composition.RemoveLayer(group), 0);
  // Removing a group detaches its child but leaves the child in the composition, which still frees
  // it. The group itself now belongs to the test.
  EXPECT_EQ(child->parent, nullptr);
  group->parent = child;
  EXPECT_EQ(composition.InsertLayerAt(0, group, group), 3);
  // The links are set by hand to make group an ancestor of child, the state in which putting group
  // below child would close a loop.
  child->parent = group;
  EXPECT_EQ(composition.InsertLayerAt(0, group, child), 3);
  // The child outlives the group, so its pointer has to be cleared before the group is deleted.
  child->parent = nullptr;
  delete group;
}

TEST(ImageComposition, DeepNestingFailsTheImport) {
  MemoryFile file;
  PSD::FileWriter writer;
  PSD::DocumentInfo document;
  document.width = 1;
  document.height = 1;
  document.channels = 3;
  ASSERT_EQ(writer.Open(document, &file.buffer, false), 0);
  const uint32_t norm = PSD::MakeKey("norm");
  // All 300 dividers lie below all 300 folders. Seen from the top, each folder opens inside the
  // one before it and none closes until the last is open, which gives 300 levels.
  for (int i = 0; i < 300; ++i) writer.AddLayer(U"end", nullptr, 0, 0, norm, 255, 0, 0, PSD::layerEndOfGroup, norm);
  for (int i = 0; i < 300; ++i) writer.AddLayer(U"g", nullptr, 0, 0, norm, 255, 0, 0, PSD::layerGroup, norm);
  ASSERT_EQ(writer.WriteLayerImages(nullptr), 0);
  MovenaGL::MGLImage merged;
  image_io_test::MakeImage(merged, MovenaGL::formatRGB, 32, 1, 1, [](uint32_t, uint32_t, uint8_t *) {});
  ASSERT_EQ(writer.WriteMergedImage(&merged), 0);
  MemoryFile back(file.Contents());
  Composition composition;
  EXPECT_EQ(composition.ReadPSDFile(&back.buffer), 1);
}

}  // namespace

namespace {

// Eight layers of 4 MiB each: the import takes them together, so past the image memory
// budget it fails, never holding more than the budget; under the default budget it succeeds.
TEST(ImageComposition, LayersPastTheImageMemoryBudgetFailTheImport) {
  Bytes bytes;
  {
    // The inner scope frees the writer and the source pixels before the baseline is measured; only
    // the encoded bytes remain.
    MemoryFile file;
    PSD::FileWriter writer;
    PSD::DocumentInfo document;
    document.width = 1024;
    document.height = 1024;
    document.channels = 4;
    ASSERT_EQ(writer.Open(document, &file.buffer, false), 0);
    MovenaGL::MGLImage pixels;
    image_io_test::MakeImage(pixels, MovenaGL::formatRGB | MovenaGL::formatFlagAlpha, 32, 1024, 1024,
                             [](uint32_t, uint32_t, uint8_t *p) { p[3] = 0xFF; });
    const uint32_t norm = PSD::MakeKey("norm");
    for (int i = 0; i < 8; ++i) writer.AddLayer(U"L", &pixels, 0, 0, norm, 255, 0, 0, PSD::layerNormal, norm);
    ASSERT_EQ(writer.WriteLayerImages(nullptr), 0);
    ASSERT_EQ(writer.WriteMergedImage(&pixels), 0);
    bytes = file.Contents();
  }
  // Writing the file raised the peak, so it is reset, or the check against the budget would
  // measure the wrong work.
  MovenaGL::mglResetImageMemoryPeak();
  const int64_t base = MovenaGL::mglGetImageMemoryStatistics().bytes;
  // Each layer takes 1024 * 1024 * 4 bytes, 4 MiB. With 10 MiB above the baseline two layers fit,
  // a third would need 12, and all eight need 32.
  const uint64_t budget = static_cast<uint64_t>(base) + (10u << 20);
  MovenaGL::mglSetImageMemoryBudget(budget);
  {
    MemoryFile file(bytes);
    Composition composition;
    // EXPECT lets the test go on after a failure; an ASSERT would return here and leave the small
    // budget in force for later tests.
    EXPECT_EQ(composition.ReadPSDFile(&file.buffer), 1);
    EXPECT_LE(MovenaGL::mglGetImageMemoryStatistics().peak, static_cast<int64_t>(budget));
  }
  MovenaGL::mglSetImageMemoryBudget(MovenaGL::kDefaultImageMemoryBudget);
  // Compared only after the scope has closed, when the composition of the failed import is gone as
  // well.
  EXPECT_EQ(MovenaGL::mglGetImageMemoryStatistics().bytes, base) << "what was read is let go";
  MemoryFile file(bytes);
  Composition composition;
  // The same bytes now load, so it was the budget and not the document that made the first import
  // fail.
  ASSERT_EQ(composition.ReadPSDFile(&file.buffer), 0);
  EXPECT_EQ(composition.layers.size(), 8u);
}

}  // namespace
