// Seeds of the script objects' fuzz targets, made by our own writers: tone filter files from the
// tone file writer (each read by the script ToneFilter with the result it should give), and saved
// script contexts holding a Sprite with a buffer, a tone filter and a running activation, a
// ToneFilter, an AudioPlayer and a MovieSprite (each loads back into a fresh context, the objects
// committed as their own classes). RUXAL_WRITE_SCRIPT_OBJECT_FUZZ_SEEDS=1 writes them into
// tests/fuzz/corpus/ (files named gen_*); tools/make_fuzz_corpora.sh runs it. The sample game's
// save, which its second run reads, seeds the saved-context target too: RUXAL_SAMPLE_SAVE names
// a sample.sav of the first screens' first run (make_fuzz_corpora.sh makes one), whose context
// record becomes gen_sample_first_screens.sav; the checked-in seed is read either way.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "lindrel/runtime/files/bmc_file.h"
#include "lindrel/runtime/files/save_files.h"
#include "lindrel/runtime/globals/bvs_global.h"
#include "bindings/lindrel/objects/media/bvs_audio_player.h"
#include "bindings/lindrel/objects/media/bvs_movie_sprite.h"
#include "bindings/lindrel/objects/install_script_objects.h"
#include "bindings/lindrel/objects/sprite/bvs_tone_filter.h"
#include "sprite/sprite_method_fixture.h"
#include "sprite/tone_file_writer.h"
#include "tests/fuzz/fuzz_saved_context.h"
#include "tests/support/golden_png.h"

namespace {

void WriteSeed(const std::string &target, const std::string &name, const std::vector<uint8_t> &bytes) {
  if (!golden_png::RewriteRequested("RUXAL_WRITE_SCRIPT_OBJECT_FUZZ_SEEDS")) return;
  const std::string path = std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/" + target + "/gen_" + name;
  FILE *file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

int32_t LoadTone(BVSToneFilter &filter, const std::vector<uint8_t> &bytes) {
  EMemoryFile file;
  file.SetBufferLength(bytes.size() + 1);
  file.Write(bytes.data(), bytes.size());
  file.Seek(0, BSLFileObject::kSeekBegin);
  return filter.LoadFilterFile(&file);
}

TEST(ScriptObjectFuzzSeeds, ToneFilterFiles) {
  std::vector<uint8_t> ramp(256), reversed(256);
  for (int i = 0; i < 256; ++i) {
    ramp[i] = static_cast<uint8_t>(i / 2 + 64);
    reversed[i] = static_cast<uint8_t>(255 - i);
  }
  using spritetest::ToneFile;
  const struct {
    const char *name;
    std::vector<uint8_t> bytes;
    int32_t expected;
  } rows[] = {
      {"every_table", ToneFile().Chunk("blue", ramp).Chunk("green", reversed).Chunk("red", ramp).Chunk("alpha", reversed)
                          .Chunk("info", {6, 0, 0, 0}).bytes, 0},
      {"red_and_unknown", ToneFile().Chunk("misc", {1, 2, 3}).Chunk("red", reversed).bytes, 0},
      {"grey_info_only", ToneFile().Chunk("info", {8, 0, 0, 0}).bytes, 0},
      {"header_only", ToneFile().bytes, 0},
      {"short_red", ToneFile().Chunk("red", std::vector<uint8_t>(255, 7)).bytes, 1},
      {"past_the_end", ToneFile().Chunk("green", reversed, 257).bytes, 1},
      {"info_16", ToneFile().Chunk("info", {16, 0, 0, 0}).bytes, 3},
  };
  for (const auto &row : rows) {
    BVSToneFilter filter;
    EXPECT_EQ(LoadTone(filter, row.bytes), row.expected) << row.name;
    WriteSeed("script_tone_filter", row.name, row.bytes);
  }
}

class ScriptObjectContextSeeds : public spritetest::SpriteMethodFixture {
 protected:
  ScriptObjectContextSeeds() { BVSScriptObjects::InstallScriptObjects(); }
};

TEST_F(ScriptObjectContextSeeds, SavedContextsHoldingScriptObjects) {
  std::vector<uint8_t> saved;
  {
    fuzz::SavedContextState state;
    fuzz::PrepareSavedContext(state);
    fuzz::DeclareScriptObjectClasses(state);
    BVSGlobal &globals = state.image->GetWorkingGlobals();
    auto *tone = new BVSToneFilter();
    ASSERT_EQ(tone->SetGeneralTone({-40, 0, 128, 1, 10, 2, 0, 0}, 1), nullptr);
    BVSSprite *sprite = BVSSprite::CreateWithCallbackNative();
    ASSERT_TRUE(globals.AddElement(L"tone", tone));
    ASSERT_TRUE(globals.AddElement(L"hero", sprite));
    ASSERT_EQ(Call(*sprite, L"CreateSprite", {Int(1), Int(16), Int(8)}).Integer(), 0);
    ASSERT_EQ(Call(*sprite, L"MovePosition", {Int(30), Int(-4)}).Integer(), 0);
    ASSERT_EQ(Call(*sprite, L"AttachToneFilter", {tone}).Error(), "");
    ASSERT_EQ(Call(*sprite, L"BeginActivation", {Int(1000)}).Integer(), 0);
    ASSERT_TRUE(globals.AddElement(L"player", new BVSAudioPlayer()));
    ASSERT_TRUE(globals.AddElement(L"movie", new BVSMovieSprite()));
    saved = fuzz::SaveOf(*state.context);
    ASSERT_FALSE(saved.empty()) << log.All();
  }
  fuzz::SavedContextState state;
  fuzz::PrepareSavedContext(state);
  fuzz::DeclareScriptObjectClasses(state);
  EMemoryFile file;
  file.SetBufferLength(saved.size() + 1);
  file.Write(saved.data(), saved.size());
  file.Seek(0, BSLFileObject::kSeekBegin);
  const char *failure = state.context->Load(&file);
  ASSERT_EQ(failure, nullptr) << BVSContext::ResultText(failure) << "\n" << log.All();
  BVSExecutionImage &image = *state.image;
  const struct {
    const wchar_t *global, *type;
  } expected[] = {{L"tone", L"ToneFilter"}, {L"hero", L"Sprite"}, {L"player", L"AudioPlayer"}, {L"movie", L"MovieSprite"}};
  for (const auto &row : expected) {
    BVSObject *object = FollowReferences(image.FindGlobalObject(row.global));
    ASSERT_NE(object, nullptr) << static_cast<const void *>(row.global);
    EXPECT_NE(object->IsTypeOf(row.type), nullptr) << static_cast<const void *>(row.global);
  }
  auto *hero = dynamic_cast<BVSSprite *>(FollowReferences(image.FindGlobalObject(L"hero")));
  ASSERT_NE(hero, nullptr);
  EXPECT_DOUBLE_EQ(hero->GetNative()->GetParameter().vDst[0], 30.0) << "the sprite was committed where it was";
  EXPECT_FALSE(fuzz::SaveOf(*state.context).empty()) << "the loaded context saves again";
  std::vector<uint8_t> seed(1, 4);  // the target's first byte: a whole save, the classes declared
  seed.insert(seed.end(), saved.begin(), saved.end());
  WriteSeed("saved_context", "script_objects.sav", seed);
}

std::vector<uint8_t> ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The decoded context record of a save file as the game writes it (a preview in front of the
// container, the context compressed); empty when it has none.
std::vector<uint8_t> ContextRecordOf(const std::vector<uint8_t> &save) {
  EMemoryFile file;
  file.SetBufferLength(save.size() + 1);
  file.Write(save.data(), save.size());
  file.Seek(0, BSLFileObject::kSeekBegin);
  BMCFile record;
  if (SaveFiles::OpenSaveContainer(record, &file) != 0) return {};
  while (record.DescendRecord(nullptr) == 0) {
    if (std::string(record.GetCurrentRecord()->tag, 8) == "context ") {
      EMemoryFile memory;
      if (SaveFiles::DecodeSaveRecord(record, memory, "context") != nullptr) return {};
      return std::vector<uint8_t>(memory.GetData(), memory.GetData() + memory.GetLength());
    }
    record.AscendRecord();
  }
  return {};
}

// The sample's save as the target meets it: a whole save (its class table starts with the
// prelude's classes, so the script objects' classes stay undeclared: they would take those
// numbers). The target's state reads the class table, the processor state and the names of the
// six saved globals, then refuses the first saved Sprite with a message (it has none of the
// sample's files); the mutations start from a real game's save.
TEST_F(ScriptObjectContextSeeds, TheSampleGamesSaveIsAWholeSaveOfItsGlobals) {
  const std::string seedPath = std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/saved_context/gen_sample_first_screens.sav";
  if (const char *save = std::getenv("RUXAL_SAMPLE_SAVE")) {
    const std::vector<uint8_t> context = ContextRecordOf(ReadBytes(save));
    ASSERT_FALSE(context.empty()) << save << ": no context record";
    std::vector<uint8_t> seed(1, 0);  // the target's first byte: a whole save, no classes declared
    seed.insert(seed.end(), context.begin(), context.end());
    std::ofstream(seedPath, std::ios::binary).write(reinterpret_cast<const char *>(seed.data()),
                                                   static_cast<std::streamsize>(seed.size()));
  }
  const std::vector<uint8_t> seed = ReadBytes(seedPath);
  ASSERT_GT(seed.size(), 1u) << seedPath;
  ASSERT_EQ(seed[0] & 5, 0) << "a whole save, no classes declared";
  fuzz::SavedContextState state;
  fuzz::PrepareSavedContext(state);
  EMemoryFile file;
  file.SetBufferLength(seed.size());
  file.Write(seed.data() + 1, seed.size() - 1);
  file.Seek(0, BSLFileObject::kSeekBegin);
  state.context->Load(&file);  // refused at the first saved Sprite; the names are read either way
  const wchar_t *expected[] = {L"background", L"character", L"frame", L"message", L"chime", L"filter"};
  BVSGlobal &globals = state.image->GetWorkingGlobals();
  ASSERT_EQ(globals.Elements().count, std::size(expected)) << log.All();
  for (uint32_t i = 0; i < std::size(expected); ++i) {
    const wchar_t *name = globals.GetElementName(i);
    EXPECT_TRUE(name != nullptr && std::wcscmp(name, expected[i]) == 0) << i;
  }
  EXPECT_EQ(state.image->FindGlobalObject(L"score"), nullptr) << "the target's own globals gave way to the save's";
}

}  // namespace
