// "SaveContext" writes a preview of the game's "screen" sprite ahead of the save: a bitmap whose
// longer side is the preview width, shaped like the configured display, showing the sprite's
// picture, with the saved context readable behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/bsl_file_object.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/files/save_files.h"
#include "common/movenagl/image/mgl_image.h"
#include "lindrel/runtime/globals/bvs_global.h"
#include "bindings/lindrel/objects/resources/system_functions.h"
#include "bindings/lindrel/objects/install_script_objects.h"
#include "sprite/sprite_method_fixture.h"
#include "system/file/s_smart_buffer.h"
#include "tests/lindrel/runtime/support/file_test_context.h"
#include "tests/lindrel/runtime/support/save_folder.h"

namespace {

// Red is 0x20, green 0x50 and blue 0xA0. The top byte takes no part in the comparison, since
// ChannelDistance looks at the low 24 bits.
constexpr uint32_t kScreenColour = 0xFF2050A0;

struct SavedBitmap {
  int32_t width = 0, height = 0;
  uint32_t centre = 0;  // 0xRRGGBB of the middle pixel
};

// The bitmap at the front of a save file; zero sizes when there is none.
SavedBitmap ReadSavedBitmap(const std::string &bytes) {
  SavedBitmap bitmap;
  // 54 bytes are the file header and the basic info header of a bitmap, so the fixed offsets read
  // below are in range after this check.
  if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return bitmap;
  auto u32 = [&bytes](size_t at) {
    uint32_t value = 0;
    // Copied because the header fields are not aligned: the width, for one, starts at byte 18.
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
  };
  uint16_t bits = 0;
  std::memcpy(&bits, bytes.data() + 28, 2);
  const auto width = static_cast<int32_t>(u32(18));
  const auto height = static_cast<int32_t>(u32(22));
  if (width <= 0 || height == 0 || (bits != 24 && bits != 32)) return bitmap;
  // A negative height marks a bitmap stored from the top row down; its size is the same.
  const int32_t rows = height < 0 ? -height : height;
  // Bitmap rows are padded to a multiple of 4 bytes: 94 pixels of 24 bits take 282 bytes, so the
  // pitch is 284.
  const size_t pitch = (static_cast<size_t>(width) * (bits / 8) + 3) & ~size_t{3};
  // For 94 x 70 at 24 bits with the pixels at 54, this is 54 + 284 * 35 + 47 * 3 = 10135.
  const size_t at = u32(10) + pitch * static_cast<size_t>(rows / 2) + static_cast<size_t>(width / 2) * (bits / 8);
  // The sizes are filled in after this check, so a file cut short before its middle pixel reports
  // zero sizes too.
  if (at + 3 > bytes.size()) return bitmap;
  bitmap.width = width;
  bitmap.height = rows;
  const auto *p = reinterpret_cast<const uint8_t *>(bytes.data() + at);
  // Pixels are stored blue first: the bytes A0 50 20 become 0x2050A0.
  bitmap.centre = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
  return bitmap;
}

// The largest difference in a single channel, not a sum: 0x2050A0 against 0x1E50A3 differs by 2, 0
// and 3, which gives 3.
int ChannelDistance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  }
  return worst;
}

class SaveContextPreview : public spritetest::SpriteMethodFixture {
 protected:
  SaveContextPreview() {
    BVSScriptObjects::InstallScriptObjects();
    MovenaGL::MGLImage::RegisterStandardDecoders();  // the engine's start does it in a game
  }
  // This body runs before the members are destroyed, so the process-wide pointer is cleared while
  // the environment in files still exists.
  ~SaveContextPreview() override { SSystem::CurrentEnvironment.store(nullptr); }

  // A 640 x 480 picture of one colour as the global "screen".
  void AddScreen() {
    auto screen = NewSprite();
    ASSERT_EQ(Call(*screen, L"CreateSprite", {Int(1), Int(640), Int(480)}).Integer(), 0);
    // The corners are the last column and row, 639 and 479, so the fill covers the whole 640 x 480
    // sprite.
    BVSStructure *all = Keep(spritetest::MakeRecord(L"Rect", {{L"left", 0}, {L"top", 0}, {L"right", 639}, {L"bottom", 479}}));
    ASSERT_EQ(Call(*screen, L"FillRect", {all, Int(static_cast<int32_t>(kScreenColour))}).Integer(), 0);
    ASSERT_TRUE(files.GetImage()->GetWorkingGlobals().AddElement(L"screen", screen.release()));
  }
  void Configure(const std::string &xml) {
    SSystem::SSmartBuffer document;
    document.Write(xml.data(), xml.size());
    // Writing leaves the position at the end, and the configuration is read from the current
    // position.
    document.Seek(0, SSystem::SeekBegin);
    ASSERT_EQ(files.Environment().LoadConfiguration(&document, nullptr), 0);
  }
  // "SaveContext" (path, title): the status it returns.
  int64_t SaveContext(const wchar_t *path, const wchar_t *title) {
    const BVSScriptObjects::SystemFunction save = BVSScriptObjects::BVSFindPortPluginFunction(L"SaveContext");
    EXPECT_NE(save, nullptr);
    if (save == nullptr) return -1;
    BVSArray arguments;
    arguments.Elements().Add(new BVSString(path));
    arguments.Elements().Add(new BVSString(title));
    // Null means that the call went through. Otherwise the pointer may be a small result code and
    // not text, so it is tested before it is printed as a string.
    if (const char *failure = save(&files, &arguments)) {
      ADD_FAILURE() << (BVSContext::IsResultCode(failure) ? "a failure code" : failure);
      return -1;
    }
    // The status is not returned but left on the context's stack, and the popped object belongs to
    // this function.
    std::unique_ptr<BVSObject> status(records.Pop());
    auto *integer = dynamic_cast<BVSInteger *>(status.get());
    return integer != nullptr ? integer->GetValue() : -1;
  }
  std::wstring SavedTitle(const std::string &bytes) {
    BVSFile file;
    if (file.CreateMemoryFile(16) != 0) return L"<no memory file>";
    file.GetCurrentStream()->Write(bytes.data(), bytes.size());
    // Reading starts at the front, where the bitmap lies, so the title is found only if the reader
    // gets past the preview.
    file.SeekStream(0, BSLFileObject::kSeekBegin);
    BVSObject *loaded = nullptr;
    const char *failure = SaveFiles::ReadSavedTitle(&file, &loaded, &files);
    std::unique_ptr<BVSObject> title(loaded);
    file.CloseAll();
    auto *text = dynamic_cast<BVSString *>(title.get());
    return failure == nullptr && text != nullptr && text->GetText() != nullptr ? text->GetText() : L"<none>";
  }

  // The order matters: files is built from records and the folder's path, so both must exist
  // before it and outlive it.
  runtime_test::SaveFolder folder;
  ContextDouble records;
  FileTestContext files{records, folder.Path()};
};

// The shorter side is rounded down: 94 * 480 / 640 is 70.5 and gives 70. The portrait display
// swaps the two sides.
TEST_F(SaveContextPreview, ThePreviewTakesTheDisplaysShapeWithItsLongerSide94) {
  const struct {
    const char *configuration;  // null: none
    int32_t width, height;
  } rows[] = {{nullptr, 94, 70},
              {"<lindrel><display width=\"480\" height=\"640\"/></lindrel>", 70, 94}};
  AddScreen();
  // The row without a configuration has to come first, because what Configure loads stays in files
  // for later rows.
  for (const auto &row : rows) {
    if (row.configuration != nullptr) Configure(row.configuration);
    ASSERT_EQ(SaveContext(L"slot.sav", L"第二章"), 0) << log.All();
    const std::string saved = runtime_test::ReadWholeFile(folder / "slot.sav");
    const SavedBitmap preview = ReadSavedBitmap(saved);
    EXPECT_EQ(preview.width, row.width) << row.width << "x" << row.height;
    EXPECT_EQ(preview.height, row.height) << row.width << "x" << row.height;
    // A scaled draw loses up to 4 of 255 in its filter weights.
    EXPECT_LE(ChannelDistance(preview.centre, kScreenColour), 4) << std::hex << preview.centre;
    EXPECT_EQ(SavedTitle(saved), L"第二章") << "the save behind the preview reads back";
  }
  EXPECT_FALSE(log.Has("SaveContext preview failed"));
}

}  // namespace
