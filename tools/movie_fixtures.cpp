// Developer tool: writes the movie seeds of the fuzz targets with our own media writer and
// ZPH encoder: a lossless movie, a lossy one with bidirectional frames, one with sound and key
// frames every 10 frames, one with palettes, and one whose stream carries foreign chunks.
// The movie input stream target gets all of them; the audio decoder target the one with sound.
//   ruxal_movie_fixtures CORPUS_ROOT    (tools/make_movie_fixtures.sh runs it)
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "system/thread/system_locks.h"
#include "tests/movenagl/movie/movie_test_support.h"
#include "tools/common/tool_output_file.h"

namespace fs = std::filesystem;

namespace {

bool WriteMovieSeed(const fs::path &root, const std::string &target, const std::string &name, const movie_test::Bytes &bytes) {
  if (bytes.empty()) {
    std::fprintf(stderr, "%s: the writer refused it\n", name.c_str());
    return false;
  }
  std::error_code error;
  fs::create_directories(root / target, error);
  std::string failed;
  if (error || !tool_output::WriteWholeFile((root / target / name).string(), bytes.data(), bytes.size(), failed)) {
    std::fprintf(stderr, "cannot write %s\n", (root / target / name).string().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_ROOT\n", argv[0]);
    return 2;
  }
  SSystem::CreateSystemLocks();
  const fs::path root = argv[1];
  bool ok = true;

  movie_test::MovieSpec lossless;
  lossless.frames = 4;
  ok &= WriteMovieSeed(root, "movie_input_stream", "lossless.mxi", movie_test::MakeMovie(lossless));

  movie_test::MovieSpec lossy;
  lossy.transformation = OLBIN::kOLBBlockDCT;
  lossy.width = 40;
  lossy.height = 24;
  lossy.frames = 7;
  ok &= WriteMovieSeed(root, "movie_input_stream", "lossy_bidirectional.mxi", movie_test::MakeMovie(lossy));

  movie_test::MovieSpec sound;
  sound.width = 8;
  sound.height = -8;
  sound.frames = 24;
  sound.keyInterval = 10;
  sound.totalTime = 2400;
  sound.pcm = audio_test::MakeSignal(24 * 441, 2);
  sound.frequency = 4410;
  sound.samplesPerFrame = 441;
  sound.description = U"#title\r\nseed\r\n#rewind-point\r\n100,2000\r\n";
  const movie_test::Bytes withSound = movie_test::MakeMovie(sound);
  ok &= WriteMovieSeed(root, "movie_input_stream", "sound.mxi", withSound);
  ok &= WriteMovieSeed(root, "audio_decoder", "movie_sound.mxi", withSound);

  movie_test::MovieSpec paletted;
  paletted.frames = 3;
  std::vector<uint32_t> palette(256);
  for (uint32_t i = 0; i < palette.size(); ++i) palette[i] = i * 0x010203u;
  paletted.between = [&](OLBIN::MGLMediaFileWriter &writer, uint32_t i) {
    if (i < 2) writer.WritePalette(palette.data(), i == 0 ? 256 : 16);
  };
  ok &= WriteMovieSeed(root, "movie_input_stream", "palette.mxi", movie_test::MakeMovie(paletted));

  movie_test::MovieSpec foreign;
  foreign.frames = 2;
  foreign.between = [](OLBIN::MGLMediaFileWriter &writer, uint32_t) {
    for (int n = 0; n < 3; ++n) {
      writer.DescendChunk("Junk");
      writer.Write("junk", 4);
      writer.AscendChunk();
    }
  };
  ok &= WriteMovieSeed(root, "movie_input_stream", "foreign_chunks.mxi", movie_test::MakeMovie(foreign));
  return ok ? 0 : 1;
}
