/*
 * Checks how texture libraries look up images by id, by index and by pointer, across their own
 * entries, a parent and reference libraries. Tests link a few libraries, register images and
 * compare the pointers that come back. AddTextureAs leaves an image with its caller, while
 * AddTexture hands it to the library, which deletes it with the entry. Later tests cover links
 * that form cycles, the making of unique ids and normal maps computed from height images.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/scene3d/model/model_test_support.h"
#include "scene3d/model/s3d_texture_library.h"

namespace {

using MovenaGL::MGLImageObject;
using MovenaGL::MGLSmartImage;
using MovenaGL::S3DTextureLibrary;
using model_test::ModelTest;

class TextureLibraryTest : public ModelTest {
 protected:
  // Only the addresses of these images matter. As fixture members they outlive the libraries,
  // which are locals of the test bodies.
  MGLSmartImage images[6];
};

TEST_F(TextureLibraryTest, QualifiedIdsAskTheNamedLibraryFirstThenEveryLibraryWhole) {
  S3DTextureLibrary owner, a, b;
  a.SetLibraryName(L"A");
  b.SetLibraryName(L"B");
  owner.AddReferenceLibrary(&a);
  owner.AddReferenceLibrary(&b);
  a.AddTextureAs(L"T", &images[0]);
  b.AddTextureAs(L"T", &images[1]);
  // The id itself contains the separator, so it can be found only when "B#U" is asked for as a
  // whole.
  a.AddTextureAs(L"B#U", &images[2]);

  EXPECT_EQ(owner.FindTexture(L"B#T"), &images[1]);  // A's T is never asked
  EXPECT_EQ(owner.FindTexture(L"T"), &images[0]);    // whole ids: list order
  EXPECT_EQ(owner.FindTexture(L"B#U"), &images[2]);  // B has no U: the second pass finds A's
  EXPECT_EQ(owner.FindTexture(L"C#T"), nullptr);     // no library named C, none holds "C#T"
  EXPECT_EQ(owner.FindTexture(L"#T"), nullptr);  // an empty prefix: only the whole id is asked
  // With true the reference libraries are left out, and the owner has no entries of its own.
  EXPECT_EQ(owner.FindTexture(L"T", true), nullptr);
  EXPECT_EQ(owner.GetResource(L"B#T"), &images[1]);
  // Adding a library a second time returns 1 and leaves the list at two.
  EXPECT_EQ(owner.AddReferenceLibrary(&b), 1);
  EXPECT_EQ(owner.GetReferenceLibraryCount(), 2u);
}

TEST_F(TextureLibraryTest, GlobalIndicesRunOverOwnParentAndReferenceEntries) {
  S3DTextureLibrary library, parent, reference;
  library.SetParentLibrary(&parent);
  library.AddReferenceLibrary(&reference);
  // Added out of order on purpose: indices follow the sorted ids, so "a" comes before "b". The
  // parent's entries come next and the references' last.
  library.AddTextureAs(L"b", &images[1]);
  library.AddTextureAs(L"a", &images[0]);
  parent.AddTextureAs(L"p", &images[2]);
  reference.AddTextureAs(L"r", &images[3]);

  ASSERT_EQ(library.GetTextureCount(), 4);
  const std::vector<std::wstring> ids = {L"a", L"b", L"p", L"r"};
  const MGLImageObject *expected[] = {&images[0], &images[1], &images[2], &images[3]};
  for (int64_t i = 0; i < 4; ++i) {
    EXPECT_EQ(std::wstring(library.GetTextureIdentityAt(i)), ids[i]) << i;
    EXPECT_EQ(library.GetTextureAt(i), expected[i]) << i;
    EXPECT_EQ(library.IndexOfTexture(expected[i]), i) << i;
  }
  EXPECT_EQ(library.GetTextureIdentityAt(4), nullptr);
  EXPECT_EQ(library.GetTextureAt(-1), nullptr);
  EXPECT_EQ(library.IndexOfTexture(&images[5]), -1);
  // The image belongs to the reference library, so finding an id by image follows the links too.
  EXPECT_EQ(std::wstring(library.GetTextureIdentityOf(&images[3])), L"r");
  EXPECT_EQ(library.FindTexture(L"p"), &images[2]);
}

TEST_F(TextureLibraryTest, EntriesOfDestroyedImagesStayButHoldNothing) {
  S3DTextureLibrary library, parent;
  library.SetParentLibrary(&parent);
  parent.AddTextureAs(L"x", &images[0]);
  auto gone = std::make_unique<MGLSmartImage>();
  library.AddTextureAs(L"x", gone.get());
  library.AddTextureAs(L"x", &images[1]);  // two entries of one id
  EXPECT_EQ(library.GetEntries().GetCount(), 2u);
  gone.reset();
  // Two own entries, one of them emptied, and one from the parent. An entry keeps its place when
  // its image dies, so indices do not shift.
  EXPECT_EQ(library.GetTextureCount(), 3);
  // Asking for null finds the emptied entry, at 0 or 1.
  const int64_t empty = library.IndexOfTexture(nullptr);
  ASSERT_GE(empty, 0);
  EXPECT_EQ(library.GetTextureAt(empty), nullptr);
  // The search meets one of the two entries; the one left empty falls through to the parent.
  MGLImageObject *found = library.FindTexture(L"x");
  EXPECT_TRUE(found == &images[1] || found == &images[0]);
  // Of the indices 0 and 1, 1 - empty is the entry that still holds an image. With it gone, only
  // the empty one is left to answer for "x".
  library.GetEntries().RemoveRange(static_cast<uint32_t>(1 - empty), 1);
  EXPECT_EQ(library.FindTexture(L"x"), &images[0]);
}

TEST_F(TextureLibraryTest, OwnedTexturesDieWithTheirEntries) {
  int deaths = 0;
  {
    S3DTextureLibrary library;
    library.AddTexture(L"a", new model_test::CountedImage(&deaths));
    library.AddTexture(L"b", new model_test::CountedImage(&deaths));
    library.AddTexture(L"c", new model_test::CountedImage(&deaths));
    EXPECT_NE(library.FindTexture(L"b"), nullptr);
    library.GetEntries().RemoveRange(3, 1);  // past the end: nothing
    EXPECT_EQ(deaths, 0);
    // Of three entries, those at 1 and 2 go, and their images are deleted at once. The last image
    // dies with the library.
    library.GetEntries().RemoveRange(1, 5);  // clipped to the end
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(library.GetTextureCount(), 1);
  }
  EXPECT_EQ(deaths, 3);
}

TEST_F(TextureLibraryTest, CyclesOfLinksEndEveryWalk) {
  S3DTextureLibrary a, b, c;
  // The parents form a ring and the references lead back into it, so a walk that did not remember
  // or limit its steps would never end.
  a.SetParentLibrary(&b);
  b.SetParentLibrary(&a);
  a.AddReferenceLibrary(&c);
  c.AddReferenceLibrary(&a);
  c.AddReferenceLibrary(&b);
  b.AddReferenceLibrary(&c);
  c.SetLibraryName(L"C");
  c.AddTextureAs(L"t", &images[0]);
  b.AddTextureAs(L"u", &images[1]);
  EXPECT_EQ(a.FindTexture(L"missing"), nullptr);
  EXPECT_EQ(a.FindTexture(L"C#missing"), nullptr);
  EXPECT_EQ(a.FindTexture(L"C#t"), &images[0]);
  EXPECT_EQ(c.FindTexture(L"u"), &images[1]);
  EXPECT_EQ(a.GetTextureCount(), 2);  // each library once
  EXPECT_EQ(a.IndexOfTexture(&images[2]), -1);
  EXPECT_EQ(a.GetTextureAt(2), nullptr);

  // A parent chain deeper than any walk goes: the look-up stops instead of the stack.
  std::vector<std::unique_ptr<S3DTextureLibrary>> chain(2000);
  for (auto &library : chain) library = std::make_unique<S3DTextureLibrary>();
  for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->SetParentLibrary(chain[i + 1].get());
  chain.back()->AddTextureAs(L"deep", &images[2]);
  EXPECT_EQ(chain.front()->FindTexture(L"deep"), nullptr);
  // This library is 99 links from the end, near enough for the look-up. Counting, checked next,
  // still reaches the end from the front, so it is not held to the same depth.
  EXPECT_EQ(chain[chain.size() - 100]->FindTexture(L"deep"), &images[2]);
  EXPECT_EQ(chain.front()->GetTextureCount(), 1);
}

TEST_F(TextureLibraryTest, UniqueIdsCountOnPastTheLastNumberTaken) {
  S3DTextureLibrary library;
  std::vector<std::wstring> ids = {L"T"};
  // Takes "T" and every number through 65535, so the next free one no longer fits in 16 bits.
  for (int j = 1; j <= 65535; ++j) ids.push_back(L"T" + std::to_wstring(j));
  std::sort(ids.begin(), ids.end());  // appended in order: each insertion lands at the end
  for (const std::wstring &id : ids) library.AddTextureAs(id.c_str(), &images[0]);

  struct Row {
    const wchar_t *taken;  // removed before the row when not null
    const wchar_t *id;
    const wchar_t *expected;
  };
  // The rows run in order on one library. In the last row both "T2" and "T65536" are free, and the
  // lower number wins.
  const Row rows[] = {
      {nullptr, L"free", L"free"},
      {nullptr, L"T", L"T65536"},
      {L"T2", L"T", L"T2"},
  };
  for (const Row &row : rows) {
    if (row.taken != nullptr) library.GetEntries().RemoveRange(static_cast<uint32_t>(library.GetEntries().Find(row.taken)), 1);
    SSystem::SString id(row.id);
    library.MakeUniqueTextureId(id);
    EXPECT_EQ(id.Compare(row.expected), 0) << std::wstring(row.id);
  }
}

TEST_F(TextureLibraryTest, NormalMapsOfHeightImages) {
  MGLSmartImage flat, normals;
  model_test::MakeImage(&flat, 4, 3, 0xFF404040);
  ASSERT_EQ(S3DTextureLibrary::MakeNormalMapFromHeight(&normals, &flat, 2.0f), &normals);
  const std::vector<uint32_t> pixels = model_test::PixelsOf(&normals);
  ASSERT_EQ(pixels.size(), 12u);
  // On a little-endian machine the bytes lie as blue, green, red, alpha. A flat surface points
  // straight up, so blue is full, and the two slopes of zero are stored as 128.
  for (uint32_t pixel : pixels) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(&pixel);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 128);
    EXPECT_EQ(bytes[2], 128);
    EXPECT_EQ(bytes[3], 255);
  }

  // A step up to the right: the first column's left neighbour wraps to the last one.
  MGLSmartImage step;
  model_test::MakeImage(&step, 2, 1, 0xFF000000);
  MovenaGL::MGLImageBufferInfo info{};
  auto *row = static_cast<uint32_t *>(step.LockBuffer(&info, MovenaGL::lockWrite, nullptr));
  // Pixel 0 has height 0 and its wrapped neighbour 0x80, while pixel 1 has the reverse. The
  // opposite differences put their red values on opposite sides of 128.
  row[1] = 0xFF808080;
  step.UnlockBuffer(MovenaGL::lockWrite);
  S3DTextureLibrary::MakeNormalMapFromHeight(&normals, &step, 1.0f);
  const std::vector<uint32_t> tilted = model_test::PixelsOf(&normals);
  ASSERT_EQ(tilted.size(), 2u);
  EXPECT_GT((tilted[0] >> 16) & 0xFF, 128u);  // falls to the left: normal leans +x
  EXPECT_LT((tilted[1] >> 16) & 0xFF, 128u);
  EXPECT_EQ((tilted[0] >> 8) & 0xFF, 128u);   // the row is its own upper neighbour
  EXPECT_EQ(tilted[0] >> 24, 0xFFu);
}

}  // namespace
