/*
 * Checks how sound and movie assets turn their options into a load mode and a volume line, and how
 * a scene load makes players from files. The first test calls the option reader directly, row by
 * row. The second loads a whole scene from memory and looks at the resulting players and messages,
 * which needs the standard decoders registered beforehand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/movenagl/audio/mgl_audio_decoder_interface.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "system/file/s_memory_reference_file.h"
#include "tests/scene3d/composer/composer_files_support.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::MemoryFolder;
using composer_test::RecordingComposer;

using composer_test::Utf8;
using MovenaGL::S3DSceneComposer;

// 16-bit mono PCM, eight silent samples at 8 kHz.
std::string SilentWav() {
  std::string wav;
  // Numbers are appended in the machine's own byte order; WAV wants the low byte first, so this
  // relies on a little-endian machine.
  auto u32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char *>(&v), 4); };
  auto u16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char *>(&v), 2); };
  wav += "RIFF";
  // The size of all that follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the data
  // header, then 16 bytes of samples.
  u32(36 + 16);
  wav += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(8000);
  // Bytes per second: 8000 samples of 2 bytes.
  u32(16000);
  u16(2);
  u16(16);
  wav += "data";
  u32(16);
  wav.append(16, '\0');
  return wav;
}

TEST(SoundResource, OptionsGiveLoadModesAndVolumeLines) {
  // A missing element and an empty one differ: without options the line is 0, while an empty
  // element gives 4 for a sound and 2 for a movie. In the masks bits 0 and 1 stay set and the line
  // adds its own bit: 4 gives 0x13, -1 gives the top bit, and 33 lies beyond 32 bits and adds
  // none.
  struct Row {
    const char *xml;  // null: no options element
    bool movie;
    int64_t mode, line;
    uint32_t mask;
  } rows[] = {
      {nullptr, false, 2, 0, 0x3},
      {"<options/>", false, 2, 4, 0x13},
      {"<options load=\"dynamic\" volume_line=\"33\"/>", false, 3, 33, 0x3},
      {"<options load=\"streaming\" volume_line=\"-1\"/>", false, 2, -1, 0x80000003},
      {nullptr, true, 4, 0, 0},
      {"<options/>", true, 4, 2, 0},
      {"<options load=\"dynamic\" volume_line=\"5\"/>", true, 4, 5, 0},
      {"<options load=\"static\"/>", true, 1, 2, 0},
  };
  for (const Row &row : rows) {
    SSystem::SXMLDocument document;
    const SSystem::SXMLDocument *options = row.xml != nullptr ? composer_test::FirstElement(document, row.xml) : nullptr;
    const S3DSceneComposer::PlayerOptions o = S3DSceneComposer::ReadPlayerOptions(options, row.movie);
    const std::string name = std::string(row.xml != nullptr ? row.xml : "(none)") + (row.movie ? " movie" : " sound");
    EXPECT_EQ(o.loadMode, row.mode) << name;
    EXPECT_EQ(o.volumeLine, row.line) << name;
    // The mask is checked for sounds alone; the zeros in the movie rows are not compared.
    if (!row.movie) {
      EXPECT_EQ(S3DSceneComposer::SoundVolumeLineMask(o.volumeLine), row.mask) << name;
    }
  }
}

TEST(SoundResource, APlayerIsMadeFromTheFileOnItsVolumeLine) {
  MovenaGL::MGLAudioDecoderInterface::RegisterStandardDecoders();
  RecordingComposer composer(nullptr);
  MemoryFolder folder;
  folder.files[L"beep.wav"] = SilentWav();
  // This file opens but cannot be decoded, while gone.mpg is not in the folder, so the two
  // failures give different messages and neither stops the load.
  folder.files[L"junk.wav"] = "not a sound";
  composer.SetCurrentFileSource(&folder);
  std::string scene =
      "<scene><assets><audio id=\"beep\" src=\"beep.wav\"><options volume_line=\"-1\"/></audio>"
      "<audio id=\"junk\" src=\"junk.wav\"/><movie id=\"gone\" src=\"gone.mpg\"/></assets></scene>";
  SSystem::SMemoryReferenceFile file(scene.data(), scene.size());
  ASSERT_EQ(composer.LoadStream(&file, nullptr), 0u);
  S3DSceneComposer::ResourceAssets &table = composer.GetResourceAssets();
  MovenaGL::MGLAudioPlayer *beep = table.GetAudio(L"beep");
  ASSERT_NE(beep, nullptr);
  EXPECT_EQ(beep->GetVolumeLineMask(), 0x80000003u);
  EXPECT_EQ(table.GetAudio(L"junk"), nullptr);
  EXPECT_EQ(table.GetMovie(L"gone"), nullptr);
  EXPECT_EQ(composer.messages,
            (std::vector<std::string>{"junk.wav : 読み込みに失敗しました", "gone.mpg : 開けませんでした"}));
}

}  // namespace
