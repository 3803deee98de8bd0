/*
 * Exercises the image natives from creation and locking to saving, loading, references and
 * argument checks. Script-side handles go in through Call, while ObjectAt gives the host object
 * whose state is compared. Saved and Reloaded turn an image into bytes and back, which lets tests
 * cut or patch a record between the two steps. Size limits are checked on three routes: a patched
 * record, a script call and a whole heap load under one allowance. The last part uses an image and
 * a decoder that note the global pause bit, to show which work happens while processors stand
 * still.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_multi_image.h"
#include "common/movenagl/imageio/mgl_image_codec.h"
#include "bindings/lindrel/natives/graphics_natives.h"
#include "bindings/lindrel/natives/image_object.h"
#include "vm/core/processor_context.h"
#include "vm/core/runtime.h"
#include "vm/memory/load_allowance.h"
#include "vm/memory/object_heap.h"
#include "vm/natives/files/file_object.h"
#include "system/file/s_smart_buffer.h"
#include "tests/vm/natives/native_call_fixture.h"

namespace {

using BVSMovena2::BVSImageObject;

// Adds the standard decoders and encoders to the native-call fixture, with helpers that make
// images, records and bitmap files. The helpers that return values use EXPECT, since the ASSERT
// macros return without a value and compile only in void functions.
class ImageNativesTest : public vmtest::NativeCallTest {
 protected:
  void SetUp() override {
    NativeCallTest::SetUp();
    MovenaGL::MGLImage::RegisterStandardDecoders();
    MovenaGL::MGLImage::RegisterStandardEncoders();
    BVSMovena2::InstallGraphicsNatives();
  }
  // An image-info record in machine memory.
  uint64_t InfoRecord(uint32_t format, uint32_t depth, uint32_t width, uint32_t height, int32_t pitchPixel = 0,
                      int32_t pitchLine = 0) {
    // The record is 40 bytes: format, depth, width and height from 0, the pixel pitch at 28 and
    // the line pitch at 32. The bytes between 16 and 28 are left as Block hands them out.
    const uint64_t record = Block(40);
    const uint32_t fields[4] = {format, depth, width, height};
    std::memcpy(vmtest::Bytes(Context(), record, 16), fields, 16);
    std::memcpy(vmtest::Bytes(Context(), record + 28, 4), &pitchPixel, 4);
    std::memcpy(vmtest::Bytes(Context(), record + 32, 4), &pitchLine, 4);
    return record;
  }
  // Makes a 32-bit image through the natives, as a script would, and returns its address in the
  // machine. With pitches of 0 in the description, the line length is left to the image, so tests
  // read it back instead of computing it.
  uint64_t NewImage(uint32_t width, uint32_t height, uint64_t frames = 1) {
    const uint64_t image = New(L"MovenaGL_Image");
    EXPECT_EQ(Call(L"MovenaGL_Image_CreateBuffer", {image, InfoRecord(0, 32, width, height), 0, frames, 0}), L"");
    EXPECT_EQ(R0(), 0u);
    return image;
  }
  // Gives the object's saved record as plain bytes, so that tests can compare, cut or patch it.
  std::string Saved(BVSImageObject *image) {
    SSystem::SSmartBuffer stream;
    EXPECT_EQ(image->SaveObjectDefault(&stream, machine_.get(), Context()), 0);
    std::string bytes(stream.GetLength(), '\0');
    stream.Seek(0, SSystem::SeekBegin);
    stream.Read(bytes.data(), bytes.size());
    return bytes;
  }
  // A heap object rebuilt from saved bytes (registered, relinked).
  BVSImageObject *Reloaded(const std::string &bytes, int32_t *loadResult = nullptr) {
    SSystem::SSmartBuffer stream;
    stream.Write(bytes.data(), bytes.size());
    stream.Seek(0, SSystem::SeekBegin);
    auto *image = new BVSImageObject;
    // The object joins the machine's heap before it loads, and the result is later fetched again
    // by this address.
    const uint64_t address = machine_->AddObject(image, 0);
    const int32_t result = image->LoadObjectDefault(&stream, machine_.get(), Context());
    if (loadResult != nullptr) *loadResult = result;
    // Runs after a failed load too, so the tests with cut or oversized records also cover
    // finishing an image that was not rebuilt.
    image->FinishLoading(machine_.get(), Context());
    return ObjectAt<BVSImageObject>(address);
  }
  // A 3 x 2 32-bit picture written by our bitmap encoder into the storage folder.
  std::u16string WriteBitmap(const std::string &name) {
    MovenaGL::MGLMultiImage picture;
    MovenaGL::MGLImageBufferInfo info{};
    info.depth = 32;
    info.width = 3;
    info.height = 2;
    EXPECT_EQ(picture.CreateBuffer(&info, 0, 1, 0), 0);
    MovenaGL::MGLImageMemory *block = picture.GetImageMemory();
    // Rows are stepped by the block's own line pitch, which may exceed the 12 bytes in use. The
    // pixel bytes run from 0 to 11 in the first row and from 10 to 21 in the second.
    for (uint32_t y = 0; y < 2; ++y)
      for (uint32_t x = 0; x < 12; ++x) block->pixels[y * block->info.pitchLine + x] = static_cast<uint8_t>(10 * y + x);
    SSystem::SSmartBuffer out;
    EXPECT_EQ(MovenaGL::MGLImage::WriteImage(&out, &picture, U"image/bmp", nullptr), 0);
    std::string bytes(out.GetLength(), '\0');
    out.Seek(0, SSystem::SeekBegin);
    out.Read(bytes.data(), bytes.size());
    WriteHostFile(StoragePath(name), bytes);
    // Returns the path as host text. Callers pass it through Text to get a machine address for the
    // native.
    return Units(StoragePath(name));
  }
};

TEST_F(ImageNativesTest, LockedPixelsAreAddressesInsideTheImageObjectThatKernelsReach) {
  const uint64_t image = NewImage(64, 32);
  const uint64_t info = Block(40);
  const uint64_t rect = Block(16);
  // x 10, y 20, then a width and height of 4.
  const int32_t area[4] = {10, 20, 4, 4};
  std::memcpy(vmtest::Bytes(Context(), rect, 16), area, 16);
  ASSERT_EQ(Call(L"MovenaGL_Image_LockBuffer", {image, info, 3, rect}), L"");
  MovenaGL::MGLImageMemory *block = ObjectAt<BVSImageObject>(image)->GetImageMemory();
  const uint64_t pitchLine = static_cast<uint32_t>(block->info.pitchLine);
  // The address is the image's own handle plus an offset: 20 whole lines, then 10 pixels of 4
  // bytes, which is the 40. With lines of 256 bytes that would be 5160.
  EXPECT_EQ(R0(), image + 20 * pitchLine + 40);
  const uint64_t locked = R0();

  // A kernel over a record naming the locked pixels changes the image itself.
  const uint64_t record = Block(56);
  // The buffer record starts with the same 40 bytes that LockBuffer filled in, so the kernel steps
  // by the image's real pitches. The pixel address follows at 48.
  std::memcpy(vmtest::Bytes(Context(), record, 40), vmtest::Bytes(Context(), info, 40), 40);
  vmtest::PutQuad(Context(), record + 48, locked);
  const uint8_t blue[4] = {0, 0, 255, 7};
  // Written through the host pointer and then changed through the machine address, so the check on
  // 74 proves that both name the same memory.
  std::memcpy(block->pixels + 20 * pitchLine + 40, blue, 4);
  ASSERT_EQ(Call(L"MovenaGL_mglMakeGrayImageFromRGB", {record}), L"");
  EXPECT_EQ(R0(), 0u);
  EXPECT_EQ(block->pixels[20 * pitchLine + 40], 74);
  // The fourth byte of the pixel is no part of the gray value and keeps its 7.
  EXPECT_EQ(block->pixels[20 * pitchLine + 43], 7);
  EXPECT_EQ(Call(L"MovenaGL_Image_UnlockBuffer", {image, 3}), L"");

  // Rows past the image's memory are refused before any kernel runs.
  uint32_t tall = 40;
  // Offset 12 is the height. Counting from row 20 of an image with 32 rows, 40 rows would end at
  // row 59.
  std::memcpy(vmtest::Bytes(Context(), record + 12, 4), &tall, 4);
  EXPECT_EQ(Call(L"MovenaGL_mglMakeGrayImageFromRGB", {record}),
            L"invalid pointer for imgbuf of mglMakeGrayImageFromRGB");
}

TEST_F(ImageNativesTest, ANewImageSavesOnlyItsHeader) {
  const uint64_t image = New(L"MovenaGL_Image");
  std::string golden(8, '\0');                           // no volatile interface
  // The length is given explicitly because a string built from a bare literal would stop at its
  // first zero byte and come out empty.
  golden += std::string("\0\0\0\0", 4);                  // sourceNone
  golden += std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);  // frame -1
  golden += std::string(4 + 4 + 4 + 8, '\0');            // side, buffer flags, frames, duration
  // The parts add up to a header of 40 bytes. The size tests further down patch fields at offsets
  // that follow from this layout.
  EXPECT_EQ(Saved(ObjectAt<BVSImageObject>(image)), golden);

  // A released buffer is not rebuilt either.
  const uint64_t released = NewImage(4, 4);
  ASSERT_EQ(Call(L"MovenaGL_Image_ReleaseBuffer", {released}), L"");
  EXPECT_EQ(ObjectAt<BVSImageObject>(released)->GetReloadKind(), BVSImageObject::sourceNone);
  // Comparing the size is enough to show that no buffer description follows the header.
  EXPECT_EQ(Saved(ObjectAt<BVSImageObject>(released)).size(), golden.size());
}

TEST_F(ImageNativesTest, SavedImagesAreRebuiltByHowTheyWereMade) {
  // A buffer: its description and frame selection, not its pixels.
  const uint64_t buffer = NewImage(5, 3, 2);
  // Selects the second of the two frames, so that a restored selection differs from the default.
  ASSERT_EQ(Call(L"MovenaGL_Image_SelectFrame", {buffer, 1, 0}), L"");
  BVSImageObject *rebuilt = Reloaded(Saved(ObjectAt<BVSImageObject>(buffer)));
  EXPECT_EQ(rebuilt->GetReloadKind(), BVSImageObject::sourceBuffer);
  EXPECT_EQ(rebuilt->GetFrameCount(), 2u);
  EXPECT_EQ(rebuilt->GetSelectedFrame(nullptr), 1);
  MovenaGL::MGLImageBufferInfo info{};
  ASSERT_EQ(rebuilt->GetImageInfo(&info), 0);
  EXPECT_EQ(info.width, 5u);
  EXPECT_EQ(info.height, 3u);

  // A file normalised to a texture is loaded and normalised again, even after a denormalise.
  const uint64_t file = New(L"MovenaGL_Image");
  ASSERT_EQ(Call(L"MovenaGL_Image_LoadImage", {file, Text(WriteBitmap("pic.bmp")), 0, 0}), L"");
  ASSERT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_Image_NormalizeToTexture", {file, 0}), L"");
  // Taken while the image is still normalised, because the next call changes the live flags and
  // the rebuilt image is compared with this state.
  const uint64_t normalisedFlags = ObjectAt<BVSImageObject>(file)->GetBufferFlags();
  ASSERT_EQ(Call(L"MovenaGL_Image_DenormalizeForTexture", {file, 0}), L"");
  BVSImageObject *loaded = Reloaded(Saved(ObjectAt<BVSImageObject>(file)));
  EXPECT_EQ(loaded->GetReloadKind(), BVSImageObject::sourceFile);
  // The recorded flags keep the texture bit although the image was denormalised before saving.
  // That record is what makes the load normalise again.
  EXPECT_NE(loaded->GetRecordedBufferFlags() & MovenaGL::bufferForTexture, 0u);
  EXPECT_EQ(loaded->GetBufferFlags(), normalisedFlags);
  ASSERT_EQ(loaded->GetImageInfo(&info), 0);
  EXPECT_EQ(info.width, 3u);

  // A reference: rebuilt from its source in the heap, clip and all.
  const uint64_t rect = Block(16);
  // x 1, y 0 and a size of 2 x 2, which lies inside the 3 x 2 picture and touches its right edge.
  const int32_t clip[4] = {1, 0, 2, 2};
  std::memcpy(vmtest::Bytes(Context(), rect, 16), clip, 16);
  const uint64_t source = New(L"MovenaGL_Image");
  ASSERT_EQ(Call(L"MovenaGL_Image_LoadImage", {source, Text(WriteBitmap("ref.bmp")), 0, 0}), L"");
  ASSERT_EQ(Call(L"MovenaGL_Image_NewReference", {source, rect, 0, 0}), L"");
  const uint64_t reference = R0();
  ASSERT_NE(reference, 0u);
  BVSImageObject *relinked = Reloaded(Saved(ObjectAt<BVSImageObject>(reference)));
  EXPECT_EQ(relinked->GetReloadKind(), BVSImageObject::sourceReference);
  ASSERT_NE(relinked->GetImageMemory(), nullptr);
  EXPECT_EQ(relinked->GetImageMemory()->info.width, 2u);
  // Equal pointers, not equal contents: the rebuilt reference looks into the source's pixels at
  // the same clipped position and holds no copy of them.
  EXPECT_EQ(relinked->GetImageMemory()->pixels, ObjectAt<BVSImageObject>(reference)->GetImageMemory()->pixels);
}

TEST_F(ImageNativesTest, ACutRecordFailsItsLoad) {
  const uint64_t file = New(L"MovenaGL_Image");
  ASSERT_EQ(Call(L"MovenaGL_Image_LoadImage", {file, Text(WriteBitmap("cut.bmp")), Text(u"image/bmp"), 0}), L"");
  const std::string bytes = Saved(ObjectAt<BVSImageObject>(file));
  // Tries each shorter length, including the empty record, so a cut falls inside every field. The
  // load has to report 1 for each, however much it had already read.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    int32_t result = 0;
    Reloaded(bytes.substr(0, cut), &result);
    EXPECT_EQ(result, 1);
  }
  // Starts at the failure value, so a load that left it unset could not pass for a success.
  int32_t whole = 1;
  Reloaded(bytes, &whole);
  EXPECT_EQ(whole, 0);
}

// A saved buffer is made again only as large as a decoded picture may be, over all frames.
TEST_F(ImageNativesTest, ASavedBufferIsHeldToAPicturesSize) {
  // Two frames of 5 x 3 serve as the template. Each row below patches a copy, so no change carries
  // over to the next row.
  const std::string bytes = Saved(ObjectAt<BVSImageObject>(NewImage(5, 3, 2)));
  // The 40-byte header plus a 40-byte image-info record.
  ASSERT_EQ(bytes.size(), 80u);
  // One frame of 8192 x 8192 at 4 bytes a pixel is 256 MiB and still passes; two frames make 512
  // MiB and fail. The limit covers the total: 64 x 64 pixels are just 16 KiB, but 65536 such
  // frames reach 1 GiB.
  const struct {
    const char *name;
    uint32_t width, height, frames;
    int32_t pitchPixel;  // 0: as saved
    int32_t result;
    uint32_t flags = 0;
  } rows[] = {
      {"as saved", 5, 3, 2, 0, 0},
      {"8192 x 8192, one frame", 8192, 8192, 1, 0, 0},
      {"8192 x 8192, two frames", 8192, 8192, 2, 0, 1},
      {"16384 x 16384", 16384, 16384, 1, 0, 1},
      {"65536 frames of 5 x 3", 5, 3, 65536, 0, 0},
      {"65536 frames of 64 x 64", 64, 64, 65536, 0, 1},
      {"the widest row", 0xFFFFFFFFu, 1, 1, 0, 1},
      // An empty picture is one pixel whose pitch the record names: 4 GB over the frames.
      {"65536 frames of one 64 KiB pixel", 0, 0, 65536, 65536, 1},
      // A cube map has six faces whatever its frame count: 384 MB.
      {"a cube map of 4096 x 4096 faces", 4096, 4096, 0, 0, 1, MovenaGL::bufferCubeMapTexture},
      {"a multisampled buffer of 16 layers", 4096, 4096, 16, 0, 0, MovenaGL::bufferMultisample},
  };
  for (const auto &row : rows) {
    std::string record = bytes;
    // In the header, the buffer flags lie at 24 and the frame count at 28. The info record begins
    // at 40, which puts its width at 48, its height at 52 and its pixel pitch at 68.
    std::memcpy(&record[24], &row.flags, 4);
    std::memcpy(&record[28], &row.frames, 4);
    std::memcpy(&record[48], &row.width, 4);
    std::memcpy(&record[52], &row.height, 4);
    if (row.pitchPixel != 0) std::memcpy(&record[68], &row.pitchPixel, 4);
    int32_t result = -1;
    BVSImageObject *image = Reloaded(record, &result);
    EXPECT_EQ(result, row.result) << row.name;
    // A refused record leaves an image without frames. The accepted row that carries flags is the
    // multisampled one, whose 16 layers count as a single frame; the other accepted rows keep the
    // frame count they name.
    EXPECT_EQ(image->GetFrameCount(), row.result != 0 ? 0u : row.flags != 0 ? 1u : row.frames) << row.name;
  }
}

// A script names the size it likes: a buffer past a decoded picture's size is refused with 3
// before anything is made, and the image keeps the buffer it had.
TEST_F(ImageNativesTest, AScriptBufferIsHeldToAPicturesSize) {
  // Starts out 5 wide, so the width of 64 checked below can only come from the first row's call.
  const uint64_t image = NewImage(5, 3, 2);
  const struct {
    const char *name;
    uint32_t width, height;
    uint64_t frames;
    uint64_t result;
  } rows[] = {
      {"64 x 64", 64, 64, 1, 0},
      {"8192 x 8192, two frames", 8192, 8192, 2, 3},
      {"16384 x 16384", 16384, 16384, 1, 3},
      {"65536 frames of 64 x 64", 64, 64, 65536, 3},
  };
  // The order of the rows matters. The first one succeeds and makes the buffer of 64 x 64, and
  // each refused row after it has to leave exactly that buffer in place.
  for (const auto &row : rows) {
    EXPECT_EQ(Call(L"MovenaGL_Image_CreateBuffer", {image, InfoRecord(0, 32, row.width, row.height), 0, row.frames, 0}),
              L"")
        << row.name;
    EXPECT_EQ(R0(), row.result) << row.name;
    MovenaGL::MGLImageBufferInfo info{};
    ASSERT_EQ(ObjectAt<BVSImageObject>(image)->GetImageInfo(&info), 0) << row.name;
    EXPECT_EQ(info.width, 64u) << row.name;
  }
}

// The images one heap load makes again take their pixels from one allowance: records each
// within a picture's size add up past it and fail the load, and a heap read inside another
// load (a nested machine's) shares the outer one.
TEST_F(ImageNativesTest, AHeapLoadRebuildsImagesWithinOneAllowance) {
  // 262144 bytes, the pixels of one image of 256 x 256 at 4 bytes each.
  constexpr uint64_t kImageBytes = 256 * 256 * 4;
  BVSMovena2::ObjectHeap saved(0);
  for (int i = 0; i < 3; ++i) {
    auto *image = new BVSImageObject;
    MovenaGL::MGLImageBufferInfo info{};
    info.depth = 32;
    info.width = 256;
    info.height = 256;
    ASSERT_EQ(image->CreateBuffer(&info, 0, 1, 0), 0);
    ASSERT_NE(saved.AddObject(image), BVSMovena2::ObjectHeap::kNoSlot);
  }
  machine_->AddClassImport(saved.GetAt(0)->GetTypeName());
  SSystem::SSmartBuffer stream;
  // The heap is written once, and each row below reads the same bytes again under a different
  // allowance.
  ASSERT_EQ(saved.WriteHeapSecondPass(&stream, machine_.get(), Context()), 0);

  // With one byte too few, the third image no longer fits and two remain. In the shared row, four
  // images' worth is allowed: the first read uses three, so the second can rebuild one before it
  // fails.
  const struct {
    const char *name;
    uint64_t allowance;
    uint32_t loads;  // heap reads inside the one allowance
    int32_t lastResult;
    uint32_t lastImagesWithPixels;
  } rows[] = {
      {"all three fit", 3 * kImageBytes, 1, 0, 3},
      {"one byte short", 3 * kImageBytes - 1, 1, 1, 2},
      {"a second read shares the allowance", 4 * kImageBytes, 2, 1, 1},
      {"the whole allowance", BVSMovena2::LoadAllowance::kBytes, 2, 0, 3},
  };
  for (const auto &row : rows) {
    // Stands outside the loop over the reads, so all of them draw on this one allowance until the
    // end of the row.
    const BVSMovena2::LoadAllowance allowance(row.allowance);
    int32_t result = -1;
    uint32_t withPixels = 0;
    for (uint32_t load = 0; load < row.loads; ++load) {
      BVSMovena2::ObjectHeap heap(1);
      stream.Seek(0, SSystem::SeekBegin);
      result = heap.ReadHeapSecondPass(&stream, machine_.get(), Context());
      // Counted afresh for each read, so the expectations describe the last one.
      withPixels = 0;
      for (uint32_t slot = 0; slot < heap.GetSlotCount(); ++slot) {
        auto *image = BSLCast<BVSImageObject>(heap.GetAt(slot));
        // An image whose pixels were refused has no frames, so a frame count of 1 marks one that
        // was really rebuilt.
        if (image != nullptr && image->GetFrameCount() == 1) ++withPixels;
      }
      // Emptying the heap does not give its share back: in the shared row, the second read still
      // finds room for one image and no more.
      heap.Clear(machine_.get(), Context());
    }
    EXPECT_EQ(result, row.lastResult) << row.name;
    EXPECT_EQ(withPixels, row.lastImagesWithPixels) << row.name;
  }
}

TEST_F(ImageNativesTest, LoadingFindsTheDecoderByExtensionOrByContent) {
  const uint64_t image = New(L"MovenaGL_Image");
  // The only dot lies in a folder name: no extension, the content decides.
  std::filesystem::create_directories(StoragePath("photos.old"));
  // The file name itself has no dot, so a search for the last dot in the whole path would wrongly
  // find an extension in the folder name.
  const std::u16string picture = WriteBitmap("photos.old/picture");
  ASSERT_EQ(Call(L"MovenaGL_Image_LoadImage", {image, Text(picture), 0, 0}), L"");
  EXPECT_EQ(R0(), 0u);
  EXPECT_EQ(ObjectAt<BVSImageObject>(image)->GetReloadKind(), BVSImageObject::sourceFile);
  ASSERT_EQ(Call(L"MovenaGL_Image_LoadImage", {image, Text(Units(StoragePath("missing.bmp"))), 0, 0}), L"");
  // A failed load also drops the picture loaded just before, as the next two checks show: no
  // reload source and no frames.
  EXPECT_EQ(R0(), 1u);
  EXPECT_EQ(ObjectAt<BVSImageObject>(image)->GetReloadKind(), BVSImageObject::sourceNone);
  EXPECT_EQ(ObjectAt<BVSImageObject>(image)->GetFrameCount(), 0u);
  // A null path is no path: it opens nothing, without a message.
  ASSERT_EQ(Call(L"MovenaGL_Image_LoadImage", {image, Text(picture), 0, 0}), L"");
  // The image was filled again one line earlier, so the frame count of 0 below shows that a null
  // path empties it too.
  ASSERT_EQ(Call(L"MovenaGL_Image_LoadImage", {image, 0, 0, 0}), L"");
  EXPECT_EQ(R0(), 1u);
  EXPECT_EQ(ObjectAt<BVSImageObject>(image)->GetFrameCount(), 0u);

  // The two extension rows differ only in the text passed, and true is again all 64 bits.
  const struct {
    const wchar_t *native;
    std::u16string text;
    uint64_t answer;
  } rows[] = {
      {L"MovenaGL_Image_IsLoadableFileExtension", u"bmp", ~uint64_t{0}},
      {L"MovenaGL_Image_IsLoadableFileExtension", u"xyz", 0},
      {L"MovenaGL_Image_IsLoadableMIMEType", u"image/bmp", ~uint64_t{0}},
  };
  for (const auto &row : rows) {
    ASSERT_EQ(Call(row.native, {Text(row.text)}), L"");
    EXPECT_EQ(R0(), row.answer);
  }
}

// A decoder of ".half" files and "image/x-half" data that makes its 3 x 1 picture from data
// starting with "HALF" and then fails, as a decoder does that finds the pixels cut short.
class FailsAfterItsBufferDecoder : public MovenaGL::MGLImageDecoderInterface {
 public:
  // The view compares the characters. Comparing the bare pointers would test addresses instead.
  bool IsLoadableFileExtension(const char32_t *extension) override { return std::u32string_view(extension) == U"half"; }
  bool IsLoadableMIMEType(const char32_t *mime) override { return std::u32string_view(mime) == U"image/x-half"; }
  int32_t DecodeImage(MovenaGL::MGLImageObject *image, SSystem::SFileInterface *file, uint32_t) override {
    char magic[4] = {};
    // A short read and a wrong start are both refused before the image is touched, so this failure
    // leaves nothing behind.
    if (file->Read(magic, 4) != 4 || std::memcmp(magic, "HALF", 4) != 0) return 1;
    MovenaGL::MGLImageBufferInfo info{};
    info.depth = 32;
    info.width = 3;
    info.height = 1;
    if (image->CreateBuffer(&info, 0, 1, 0) != 0) return 1;
    // Fails with the buffer already in the image, which is the state the test below looks for.
    return 2;
  }
};

// A failed load or read leaves what its last decoding attempt made: a decoder that made the
// buffer before it failed leaves that buffer, recorded as a buffer (not as the file).
TEST_F(ImageNativesTest, AFailedDecodeLeavesWhatItsLastAttemptMade) {
  // Registered before any row runs, since both the file extension and the MIME type lead to this
  // decoder.
  MovenaGL::mglAppendImageDecoder(new FailsAfterItsBufferDecoder);
  WriteHostFile(StoragePath("cut.half"), "HALF and no pixels");
  WriteHostFile(StoragePath("none.half"), "nothing an image decoder takes");
  auto *stream = new SSystem::SSmartBuffer;
  stream->Write("HALF", 4);
  // Writing leaves the position at the end, where the decoder would find no bytes to read.
  stream->Seek(0, SSystem::SeekBegin);
  const uint64_t file = machine_->AddObject(new BVSMovena2::FileObject(u"in memory", stream, 0, true), 0);
  ASSERT_NE(file, 0u);
  // The two files share an extension and differ in their first four bytes, which decides whether
  // the decoder makes a buffer before it fails. The third row takes the same path from an open
  // file object, chosen by MIME type.
  const struct {
    const char *name;
    const wchar_t *native;
    uint64_t arguments[3];  // after `this`
    uint64_t frames;
    uint32_t kind;
  } rows[] = {
      {"load, buffer made", L"MovenaGL_Image_LoadImage", {Text(Units(StoragePath("cut.half"))), 0, 0}, 1,
       BVSImageObject::sourceBuffer},
      {"load, nothing made", L"MovenaGL_Image_LoadImage", {Text(Units(StoragePath("none.half"))), 0, 0}, 0,
       BVSImageObject::sourceNone},
      {"read, buffer made", L"MovenaGL_Image_ReadImage", {file, Text(u"image/x-half"), 0}, 1,
       BVSImageObject::sourceBuffer},
  };
  for (const auto &row : rows) {
    // Each row starts with a fresh 7 x 5 image, so a buffer that survived the failed call would be
    // recognised by its width.
    const uint64_t image = NewImage(7, 5);
    ASSERT_EQ(Call(row.native, {image, row.arguments[0], row.arguments[1], row.arguments[2]}), L"") << row.name;
    EXPECT_NE(R0(), 0u) << row.name;
    auto *object = ObjectAt<BVSImageObject>(image);
    EXPECT_EQ(object->GetFrameCount(), row.frames) << row.name;
    // A leftover buffer is recorded as a buffer, so saving and loading it would not try the broken
    // file again.
    EXPECT_EQ(object->GetReloadKind(), row.kind) << row.name;
    MovenaGL::MGLImageBufferInfo info{};
    if (row.frames != 0) {
      ASSERT_EQ(object->GetImageInfo(&info), 0) << row.name;
      EXPECT_EQ(info.width, 3) << row.name;  // the decoder's, not the old 7 x 5
    }
  }
}

TEST_F(ImageNativesTest, ReferencesPastTheFramesAreNoneAndWholeOnesRecordTheImageSize) {
  const uint64_t image = NewImage(7, 5, 2);
  // A marker that must be overwritten: the 0 expected next is an answer, not an untouched
  // register.
  SetR0(99);
  // The image has frames 0 and 1, so frame 2 is the first one past the end. That yields no
  // reference and no message.
  ASSERT_EQ(Call(L"MovenaGL_Image_NewReference", {image, 0, 2, 0}), L"");
  EXPECT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_Image_NewReference", {image, 0, 1, 0}), L"");
  ASSERT_NE(R0(), 0u);
  const BVSImageObject::ReferenceRecord &record = ObjectAt<BVSImageObject>(R0())->GetReference();
  // The record keeps the selector taken from the image's address, not the address itself.
  EXPECT_EQ(record.sourceHandle, BVSMovena2::SelectorOf(image));
  EXPECT_EQ(record.frame, 1);
  // No rectangle was passed, and the record names the full 7 x 5 instead of an empty one.
  EXPECT_EQ(record.rect.width, 7);
  EXPECT_EQ(record.rect.height, 5);

  // Animation references of frames that live in separate blocks are none.
  ASSERT_EQ(Call(L"MovenaGL_Image_NewAnimationReference", {image, Block(32), 2}), L"");
  // The block offers room for two 16-byte records and the count matches the two frames, so the
  // refusal is due to how the frames are stored.
  EXPECT_EQ(R0(), 0u);
}

TEST_F(ImageNativesTest, ArgumentsThatAreNotWhereTheyClaim) {
  const uint64_t image = NewImage(2, 2);
  // Memory that exists in the machine but belongs to no image or file, so the failing part is the
  // kind of object and not the address.
  const uint64_t notAnImage = ExactBlock(64);
  // The short rows miss by small amounts: 39 bytes for a 40-byte info, 12 bytes for four palette
  // entries that need 16, and 12 bytes for two rows of 8 that need 16.
  const struct {
    const char *name;
    const wchar_t *native;
    std::vector<uint64_t> slots;
    const wchar_t *message;
  } rows[] = {
      {"this of GetFrameCount", L"MovenaGL_Image_GetFrameCount", {notAnImage}, L"invalid this pointer at Image::GetFrameCount"},
      {"this of LockBuffer", L"MovenaGL_Image_LockBuffer", {notAnImage, Block(40), 3, 0}, L"invalid this pointer at Image::LockBuffer"},
      {"this of LoadImage", L"MovenaGL_Image_LoadImage", {0, Text(u"a.bmp"), 0, 0}, L"invalid this pointer at Image::LoadImage"},
      {"short info", L"MovenaGL_Image_GetImageInfo", {image, ExactBlock(39)}, L"invalid pointer for Image::GetImageInfo"},
      {"null info", L"MovenaGL_Image_LockBuffer", {image, 0, 3, 0}, L"invalid pointer for Image::LockBuffer"},
      {"short palette", L"MovenaGL_Image_SetPaletteTable", {image, ExactBlock(12), 4}, L"invalid pointer for Image::SetPaletteTable"},
      {"null sequence", L"MovenaGL_Image_GetSequenceTable", {image, 0, 2}, L"invalid pointer for Image::GetSequenceTable"},
      {"destination rows past", L"MovenaGL_Image_ReadFrameBuffer", {image, InfoRecord(0, 32, 2, 2, 4, 8), ExactBlock(12), 0, 0},
       L"invalid pointer for Image::ReadFrameBuffer"},
      {"file that is no file", L"MovenaGL_Image_ReadImage", {image, notAnImage, 0, 0}, L"invalid object pointer at Image::ReadImage"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<uint64_t> slots = row.slots;
    // The rows list just the arguments that matter. Padding to eight slots keeps a native that
    // reads further arguments inside the array, where it finds zeros.
    slots.resize(8, 0);
    // Looks the native up and calls it directly with the slots. A null message means no complaint
    // and is turned into empty text for the comparison.
    const wchar_t *message = machine_->FindSystemCall(row.native)(Context(), slots.data());
    EXPECT_EQ(std::wstring(message != nullptr ? message : L""), row.message);
  }
  // An empty table with a zero count passes.
  EXPECT_EQ(Call(L"MovenaGL_Image_GetSequenceTable", {image, 0, 0}), L"");
  // With a count of 0 nothing has to be stored, so the null table that failed above is accepted
  // here.
  EXPECT_EQ(R0(), 0u);
}

}  // namespace

namespace {

// Reads the pause bit of the global status, which is shared by the whole runtime and not tied to
// one processor.
bool ProcessorsPaused() {
  return (BVSMovena2::Runtime().globalStatus.load() & BVSMovena2Processor::Status::kHeapAccessPause) != 0;
}

// An image that notes whether every processor stood paused for object-heap access while its
// pixels were replaced or freed.
class PausedChangeProbe : public BVSImageObject {
 public:
  // Like the other overrides, notes the state before handing on to the base class, so the pause
  // has to be in place before the change begins.
  int32_t CreateBuffer(const MovenaGL::MGLImageBufferInfo *info, uint64_t flags, uint32_t frames,
                       uint64_t duration) override {
    Note();
    return BVSImageObject::CreateBuffer(info, flags, frames, duration);
  }
  void ReleaseBuffer() override {
    Note();
    BVSImageObject::ReleaseBuffer();
  }
  int32_t NormalizeToTexture(uint64_t flags) override {
    Note();
    return BVSImageObject::NormalizeToTexture(flags);
  }
  int32_t NormalizeToMipmapTexture(uint64_t flags) override {
    Note();
    return BVSImageObject::NormalizeToMipmapTexture(flags);
  }
  int32_t NormalizeToRenderTarget(uint64_t flags) override {
    Note();
    return BVSImageObject::NormalizeToRenderTarget(flags);
  }
  int32_t DenormalizeForTexture(uint64_t flags) override {
    Note();
    return BVSImageObject::DenormalizeForTexture(flags);
  }
  int32_t NormalizeFormat(uint32_t format, uint32_t depth, uint32_t flags, uint32_t width, uint32_t height) override {
    Note();
    return BVSImageObject::NormalizeFormat(format, depth, flags, width, height);
  }
  // Calls counts the changes seen and paused counts those that found the bit set. Equal growth of
  // both means that no change ran outside the pause.
  int calls = 0;
  int paused = 0;

 private:
  void Note() {
    ++calls;
    // The bool adds 1 when paused and 0 otherwise.
    paused += ProcessorsPaused();
  }
};

// A decoder of ".pausedprobe" files and "image/x-paused-probe" data that notes whether the
// machine stood paused while it decoded (a 2 x 2 picture, whatever the bytes).
class PauseNotingDecoder : public MovenaGL::MGLImageDecoderInterface {
 public:
  bool IsLoadableFileExtension(const char32_t *extension) override {
    return std::u32string_view(extension) == U"pausedprobe";
  }
  bool IsLoadableMIMEType(const char32_t *mime) override { return std::u32string_view(mime) == U"image/x-paused-probe"; }
  // Runs outside the pause and creates a buffer in the image it is given. If that image were the
  // probe, its CreateBuffer would be noted as unpaused and the test would fail, so the natives
  // have to decode into a different image first.
  int32_t DecodeImage(MovenaGL::MGLImageObject *image, SSystem::SFileInterface *, uint32_t) override {
    ++decodes;
    pausedDecodes += ProcessorsPaused();
    MovenaGL::MGLImageBufferInfo info{};
    info.depth = 32;
    info.width = 2;
    info.height = 2;
    return image->CreateBuffer(&info, 0, 1, 0);
  }
  // Static, because the decoder instance is handed over to the image library and the test reads
  // the counts through the class.
  static inline int decodes = 0;
  static inline int pausedDecodes = 0;
};

// Another processor may hold a translation of the image's memory (its pixels, as LockBuffer's
// address shows them): the natives that replace or free those pixels do so with every processor
// paused, as the machine's own memory blocks are resized, so none goes on through a stale one.
// A file is decoded before that pause, with the machine going on.
TEST_F(ImageNativesTest, PixelsAreReplacedOrFreedWithEveryProcessorPaused) {
  // The pointer is kept beside the machine address: natives get the address, while the test reads
  // the counters from the object.
  auto *probe = new PausedChangeProbe;
  const uint64_t image = machine_->AddObject(probe, 0);
  ASSERT_NE(image, 0u);
  MovenaGL::mglAppendImageDecoder(new PauseNotingDecoder);
  WriteHostFile(StoragePath("paused.pausedprobe"), "any");
  auto *stream = new SSystem::SSmartBuffer;
  stream->Write("any", 3);
  stream->Seek(0, SSystem::SeekBegin);
  const uint64_t file = machine_->AddObject(new BVSMovena2::FileObject(u"in memory", stream, 0, true), 0);
  ASSERT_NE(file, 0u);
  // The rows share one image and run in order. CreateBuffer comes first so that the normalising
  // natives have pixels to work on, and the two decoding natives come after ReleaseBuffer has
  // emptied it.
  const struct {
    const wchar_t *native;
    std::vector<uint64_t> arguments;
  } rows[] = {
      {L"MovenaGL_Image_CreateBuffer", {image, InfoRecord(0, 32, 4, 4), 0, 1, 0}},
      {L"MovenaGL_Image_NormalizeToTexture", {image, 0}},
      {L"MovenaGL_Image_DenormalizeForTexture", {image, 0}},
      {L"MovenaGL_Image_NormalizeToMipmapTexture", {image, 0}},
      {L"MovenaGL_Image_NormalizeToRenderTarget", {image, 0}},
      {L"MovenaGL_Image_NormalizeFormat", {image, 0, 24, 0, 0, 0}},
      {L"MovenaGL_Image_ReleaseBuffer", {image}},
      {L"MovenaGL_Image_LoadImage", {image, Text(Units(StoragePath("paused.pausedprobe"))), 0, 0}},
      {L"MovenaGL_Image_ReadImage", {image, file, Text(u"image/x-paused-probe"), 0}},
  };
  // Takes the slots as a vector because the rows differ in length, and adds eight zeros as spare
  // arguments. A name that is not installed gives a visible text, so the row fails on its message
  // instead of calling through a null pointer.
  const auto call = [&](const wchar_t *native, std::vector<uint64_t> slots) {
    BVSMovena2::SystemCallNative function = machine_->FindSystemCall(native);
    if (function == nullptr) return std::wstring(L"(missing)");
    slots.resize(slots.size() + 8, 0);
    const wchar_t *message = function(Context(), slots.data());
    return message != nullptr ? std::wstring(message) : std::wstring();
  };
  for (const auto &row : rows) {
    const std::wstring name(row.native);
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    // Differences are compared, since the counters run on over all rows and one native may pass
    // through more than one override.
    const int before = probe->calls;
    const int pausedBefore = probe->paused;
    EXPECT_EQ(call(row.native, row.arguments), L"");
    // Without this, a native that reached none of the overrides would pass the next check with 0
    // equal to 0.
    EXPECT_GT(probe->calls, before);
    EXPECT_EQ(probe->paused - pausedBefore, probe->calls - before);
  }
  // One decode for LoadImage and one for ReadImage, neither of them during the pause.
  EXPECT_EQ(PauseNotingDecoder::decodes, 2);
  EXPECT_EQ(PauseNotingDecoder::pausedDecodes, 0);
  EXPECT_EQ(probe->GetFrameCount(), 1u);  // the picture read last
  // The pause is lifted again after the last native; a bit left set would show here.
  EXPECT_EQ(BVSMovena2::Runtime().globalStatus.load() & BVSMovena2Processor::Status::kHeapAccessPause, 0u);
}

}  // namespace
