// The movie-file player: display order of lossless and lossy movies, skipping and seeking by
// key frames, palettes, narrowed lossy pictures, feeding sound from a frame's time, and
// streams that are damaged or full of foreign chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/imageio/mgl_olb_image_decoder.h"
#include "common/movenagl/movie/mgl_movie_file_player.h"
#include "tests/movenagl/movie/movie_test_support.h"

namespace {

using movie_test::Bytes;
using movie_test::MemoryFile;
using movie_test::MovieSpec;
using OLBIN::MGLMovieFilePlayer;

// A player whose sound output accepts (or refuses) the format and records what it is given.
class RecordingMovieFilePlayer : public MGLMovieFilePlayer {
 public:
  ~RecordingMovieFilePlayer() override { Close(); }
  bool OpenSoundOutput(uint32_t, uint32_t, uint32_t) override {
    ++opens;
    return accept;
  }
  void WriteSoundData(const void *data, uint64_t bytes) override {
    const auto *p = static_cast<const uint8_t *>(data);
    writes.emplace_back(p, p + bytes);
  }
  void SetFeeding(bool on) { feeding_ = on; }

  bool accept = true;
  int opens = 0;
  std::vector<Bytes> writes;
};

int32_t OpenMovie(MGLMovieFilePlayer &player, const Bytes &bytes) {
  return player.Open(new MemoryFile(bytes), true, 1);
}

// The RGB bytes of the image equal frame `frame` of the test pictures.
::testing::AssertionResult ShowsFrame(MovenaGL::MGLImageObject *image, uint32_t width, uint32_t height, uint32_t frame) {
  if (image == nullptr) return ::testing::AssertionFailure() << "no image";
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatRGB;
  info.depth = 32;
  info.width = width;
  info.height = height;
  info.pitchPixel = 4;
  info.pitchLine = int32_t(width * 4);
  std::vector<uint32_t> pixels(size_t(width) * height);
  if (image->ReadFrameBuffer(&info, pixels.data(), 0, 0) != 0) return ::testing::AssertionFailure() << "read failed";
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t want = movie_test::MoviePixel(x, y, frame) & 0xFFFFFF;
      const uint32_t got = pixels[size_t(y) * width + x] & 0xFFFFFF;
      if (want != got) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") " << std::hex << got << " != " << want;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(MovieFilePlayer, LosslessFramesAreShownInOrderThenTheLastStays) {
  MovieSpec spec;
  spec.frames = 3;
  const Bytes movie = movie_test::MakeMovie(spec);
  ASSERT_FALSE(movie.empty());
  RecordingMovieFilePlayer player;
  ASSERT_EQ(OpenMovie(player, movie), 0);
  EXPECT_EQ(player.opens, 0);  // no "SoundInf"
  EXPECT_EQ(player.GetFrameImage(1), nullptr);
  const uint64_t expected[] = {0, 1, 2, 2};
  for (size_t step = 0; step < 4; ++step) {
    if (step != 0) player.AdvanceFrames(0);
    EXPECT_EQ(player.GetDisplayedFrame(), expected[step]) << step;
    EXPECT_EQ(player.GetDisplayedImage(), player.GetFrameImage(0));
    EXPECT_TRUE(ShowsFrame(player.GetDisplayedImage(), 16, 16, uint32_t(expected[step]))) << step;
  }
}

// A file written by the media writer shows its first frame upright in the movie player and
// in the still-image reader, whichever line order its record names (the image exporter's
// negative height stores the top line first).
TEST(MovieFilePlayer, FilesShowUprightInThePlayerAndTheStillReader) {
  const struct {
    uint32_t transformation;
    int32_t height;
  } rows[] = {{OLBIN::kMediaLosslessCoding, -16}, {OLBIN::kMediaLosslessCoding, 16}, {OLBIN::kOLBBlockDCT, -32}};
  for (const auto &row : rows) {
    MovieSpec spec;
    spec.transformation = row.transformation;
    spec.height = row.height;
    spec.frames = 1;
    const uint32_t lines = OLBIN::OLBLineCount(row.height);
    const Bytes movie = movie_test::MakeMovie(spec);
    MGLMovieFilePlayer player;
    ASSERT_EQ(OpenMovie(player, movie), 0) << row.height;
    MovenaGL::MGLImage still;
    MovenaGL::MGLOLBImageDecoder reader;
    MemoryFile file(movie);
    ASSERT_EQ(reader.DecodeImage(&still, &file, 0), 0) << row.height;
    if (row.transformation == OLBIN::kMediaLosslessCoding) {
      EXPECT_TRUE(ShowsFrame(player.GetDisplayedImage(), 16, lines, 0)) << row.height;
      EXPECT_TRUE(ShowsFrame(&still, 16, lines, 0)) << row.height;
      continue;
    }
    // Lossy: the top and bottom lines must be nearer their own colours than each other's.
    for (MovenaGL::MGLImageObject *image : {player.GetDisplayedImage(), static_cast<MovenaGL::MGLImageObject *>(&still)}) {
      ASSERT_NE(image, nullptr);
      MovenaGL::MGLImageBufferInfo info{MovenaGL::formatRGB, 32, 16, lines, 0, 0, 0, 4, 64, 0};
      std::vector<uint32_t> pixels(size_t(16) * lines);
      ASSERT_EQ(image->ReadFrameBuffer(&info, pixels.data(), 0, 0), 0);
      auto distance = [](uint32_t a, uint32_t b) {
        int d = 0;
        for (int k = 0; k < 24; k += 8) d += std::abs(int((a >> k) & 0xFF) - int((b >> k) & 0xFF));
        return d;
      };
      int upright = 0, flipped = 0;
      for (uint32_t y = 0; y < lines; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
          const uint32_t got = pixels[size_t(y) * 16 + x];
          upright += distance(got, movie_test::MoviePixel(x, y, 0));
          flipped += distance(got, movie_test::MoviePixel(x, lines - 1 - y, 0));
        }
      }
      EXPECT_LT(upright * 4, flipped) << row.height;
    }
  }
}

TEST(MovieFilePlayer, LossyBidirectionalFramesAreShownBetweenTheirReferences) {
  MovieSpec spec;
  spec.transformation = OLBIN::kOLBBlockDCT;
  spec.width = 48;
  spec.height = -32;
  spec.frames = 4;
  const Bytes movie = movie_test::MakeMovie(spec);
  // Stored as I0 B1 B2 P3.
  const movie_test::MovieChunks chunks = movie_test::ReadMovieChunks(movie);
  ASSERT_EQ(movie_test::ChunkIds(chunks), (std::vector<std::string>{"ImageFrm", "DiffeFrm", "DiffeFrm", "DiffeFrm"}));
  ASSERT_TRUE(chunks.stream[1].data[1] & 2);
  ASSERT_TRUE(chunks.stream[2].data[1] & 2);
  ASSERT_FALSE(chunks.stream[3].data[1] & 2);

  {
    MGLMovieFilePlayer player;
    ASSERT_EQ(OpenMovie(player, movie), 0);
    EXPECT_EQ(player.GetDisplayedFrame(), 0u);
    EXPECT_EQ(player.GetFramesDecoded(), 2u);  // I0 shown, P3 decoded ahead
    const struct {
      uint64_t frame;
      uint32_t image;
    } steps[] = {{1, 2}, {2, 2}, {3, 0}};
    for (const auto &step : steps) {
      player.AdvanceFrames(0);
      EXPECT_EQ(player.GetDisplayedFrame(), step.frame);
      EXPECT_EQ(player.GetDisplayedImage(), player.GetFrameImage(step.image)) << step.frame;
    }
  }
  {
    MGLMovieFilePlayer player;
    ASSERT_EQ(OpenMovie(player, movie), 0);
    player.AdvanceFrames(2);
    EXPECT_EQ(player.GetDisplayedFrame(), 3u);
    EXPECT_EQ(player.GetFramesDecoded(), 2u);  // B1 and B2 released undecoded
  }
}

// Skipping onto a bidirectional frame whose later reference is the last skipped key frame:
// every skipped frame before that key is decoded too, so that the earlier reference is the
// frame just before the bidirectional one and not an older picture.
TEST(MovieFilePlayer, ASkipOntoABidirectionalFrameKeepsItsEarlierReference) {
  MovieSpec forward;
  forward.transformation = OLBIN::kOLBBlockDCT;
  forward.width = 48;
  forward.height = -32;
  forward.frames = 3;
  forward.deferPeriod = 1;
  movie_test::MovieChunks movie = movie_test::ReadMovieChunks(movie_test::MakeMovie(forward));
  ASSERT_EQ(movie_test::ChunkIds(movie), (std::vector<std::string>{"ImageFrm", "DiffeFrm", "DiffeFrm"}));
  ASSERT_FALSE(movie.stream[1].data[1] & 2);
  ASSERT_FALSE(movie.stream[2].data[1] & 2);
  MovieSpec deferred = forward;
  deferred.frames = 4;
  deferred.deferPeriod = 3;
  const movie_test::MovieChunks other = movie_test::ReadMovieChunks(movie_test::MakeMovie(deferred));
  ASSERT_EQ(other.stream.size(), 4u);
  ASSERT_TRUE(other.stream[1].data[1] & 2);
  // Stored as I0 P1 P2 B3 I4, taken as I0 P1 P2 I4 B3.
  movie.stream.push_back(other.stream[1]);
  movie.stream.push_back(movie.stream[0]);
  movie.fileHeader.frameCount = 5;

  MGLMovieFilePlayer player;
  ASSERT_EQ(OpenMovie(player, movie_test::AssembleMovie(movie)), 0);
  EXPECT_EQ(player.GetDisplayedFrame(), 0u);
  EXPECT_EQ(player.GetFramesDecoded(), 2u);  // I0 shown, P1 decoded ahead
  player.AdvanceFrames(2);                   // passes over P2 and I4, then shows B3
  EXPECT_EQ(player.GetDisplayedFrame(), 3u);
  EXPECT_EQ(player.GetDisplayedImage(), player.GetFrameImage(2));
  EXPECT_EQ(player.GetFramesDecoded(), 5u);  // P2, I4, B3
  std::vector<int64_t> references = {player.GetImageFrame(0), player.GetImageFrame(1)};
  std::sort(references.begin(), references.end());
  EXPECT_EQ(references, (std::vector<int64_t>{2, 4}));
}

TEST(MovieFilePlayer, ALosslessSkipOntoAKeyFrameDecodesOnlyThatFrame) {
  MovieSpec spec;
  spec.frames = 4;
  spec.keyInterval = 2;
  const Bytes bytes = movie_test::MakeMovie(spec);
  ASSERT_EQ(movie_test::ChunkIds(movie_test::ReadMovieChunks(bytes)),
            (std::vector<std::string>{"ImageFrm", "DiffeFrm", "ImageFrm", "DiffeFrm"}));
  MGLMovieFilePlayer player;
  ASSERT_EQ(OpenMovie(player, bytes), 0);
  const uint64_t decoded = player.GetFramesDecoded();
  player.AdvanceFrames(1);  // passes over D1 onto I2
  EXPECT_EQ(player.GetDisplayedFrame(), 2u);
  EXPECT_EQ(player.GetFramesDecoded(), decoded + 1);
  EXPECT_TRUE(ShowsFrame(player.GetDisplayedImage(), 16, 16, 2));
}

TEST(MovieFilePlayer, GoToFrameSeeksTheKeyFrameOfAnotherInterval) {
  MovieSpec spec;
  spec.frames = 30;
  spec.keyInterval = 10;
  const Bytes movie = movie_test::MakeMovie(spec);
  MGLMovieFilePlayer player;
  ASSERT_EQ(OpenMovie(player, movie), 0);
  player.GoToFrame(3);
  const struct {
    uint64_t target;
    bool seeks;
    uint64_t seekFrame;
    uint64_t skip;
  } rows[] = {
      {25, true, 20, 4},   // into another interval: seek 20, show it, skip 21 to 24
      {27, false, 0, 1},   // forward in the same interval: skip 26
      {12, true, 10, 1},   // backward: seek 10
      {12, false, 0, 0},   // already there: nothing
      {0, true, 0, 0},
  };
  for (const auto &row : rows) {
    const uint64_t seeks = player.GetSeekCount();
    player.GoToFrame(row.target);
    EXPECT_EQ(player.GetDisplayedFrame(), row.target);
    EXPECT_EQ(player.GetSeekCount() != seeks, row.seeks) << row.target;
    if (row.seeks) { EXPECT_EQ(player.GetLastSeekFrame(), row.seekFrame) << row.target; }
    if (row.target != 12 || row.seeks) { EXPECT_EQ(player.GetLastSkip(), row.skip) << row.target; }
    EXPECT_TRUE(ShowsFrame(player.GetDisplayedImage(), 16, 16, uint32_t(row.target))) << row.target;
  }

  // Without key positions after frame 0 every backward move starts over from frame 0.
  spec.keyInterval = 0;
  spec.frames = 8;
  MGLMovieFilePlayer plain;
  ASSERT_EQ(OpenMovie(plain, movie_test::MakeMovie(spec)), 0);
  plain.GoToFrame(6);
  EXPECT_EQ(plain.GetSeekCount(), 1u);  // Open's rewind only
  plain.GoToFrame(4);
  EXPECT_EQ(plain.GetLastSeekFrame(), 0u);
  EXPECT_EQ(plain.GetLastSkip(), 3u);
  EXPECT_TRUE(ShowsFrame(plain.GetDisplayedImage(), 16, 16, 4));
}

TEST(MovieFilePlayer, PaletteChunksSetAtMost256Entries) {
  const struct {
    uint32_t entries;  // 4 bytes each
    uint32_t applied;
  } rows[] = {{275, 256}, {10, 10}};
  for (const auto &row : rows) {
    MovieSpec spec;
    spec.frames = 2;
    std::vector<uint32_t> palette(row.entries, 0x00102030);
    spec.between = [&](OLBIN::MGLMediaFileWriter &writer, uint32_t i) {
      if (i == 1) writer.WritePalette(palette.data(), uint32_t(palette.size()));
    };
    MGLMovieFilePlayer player;
    ASSERT_EQ(OpenMovie(player, movie_test::MakeMovie(spec)), 0);
    EXPECT_EQ(player.GetPaletteCount(), 0u);
    player.AdvanceFrames(0);
    EXPECT_EQ(player.GetDisplayedFrame(), 1u);
    EXPECT_EQ(player.GetPaletteCount(), row.applied) << row.entries;
  }
  // A palette ahead of the first frame is in force when the first frame shows (the rewind of
  // the opening applies it while it drains the queue to frame 0).
  MovieSpec spec;
  spec.frames = 3;
  std::vector<uint32_t> palette(12, 0x00405060);
  spec.between = [&](OLBIN::MGLMediaFileWriter &writer, uint32_t i) {
    if (i == 0) writer.WritePalette(palette.data(), uint32_t(palette.size()));
  };
  MGLMovieFilePlayer player;
  ASSERT_EQ(OpenMovie(player, movie_test::MakeMovie(spec)), 0);
  EXPECT_EQ(player.GetDisplayedFrame(), 0u);
  EXPECT_EQ(player.GetPaletteCount(), 12u);
}

TEST(MovieFilePlayer, LossyPicturesOfOddSizesAreNarrowedFromAlignedImages) {
  const struct {
    int32_t height;
    int32_t top;  // first line of the view inside the 80-line image
  } rows[] = {{75, 5}, {-75, 0}};
  for (const auto &row : rows) {
    MovieSpec spec;
    spec.transformation = OLBIN::kOLBBlockDCT;
    spec.width = 100;
    spec.height = row.height;
    spec.frames = 2;
    MGLMovieFilePlayer player;
    ASSERT_EQ(OpenMovie(player, movie_test::MakeMovie(spec)), 0) << row.height;
    for (uint32_t i = 0; i < MGLMovieFilePlayer::kImageCount; ++i) {
      MovenaGL::MGLImageObject *image = player.GetFrameImage(i);
      ASSERT_NE(image, nullptr);
      MovenaGL::MGLImageBufferInfo info{};
      image->GetImageInfo(&info);
      EXPECT_EQ(info.width, 100u);
      EXPECT_EQ(info.height, 75u);
      EXPECT_EQ(info.pitchLine, 112 * 4);
      MovenaGL::MGLRect place{};
      image->GetReferenceRectOfAtlas(&place, 0);
      EXPECT_EQ(place.y, row.top) << row.height;
    }
  }
}

// The sound output sees the samples from the frame's time on: a block that starts before it
// gives only its part from that sample.
TEST(MovieFilePlayer, FeedingStartsInsideTheBlockAtTheFrameTime) {
  const uint32_t frequency = 20000;
  const std::vector<int16_t> pcm = audio_test::MakeSignal(46000, 2);
  audio_test::ZPHSoundSpec soundSpec;
  soundSpec.frequency = frequency;
  soundSpec.frameSamples = 1000;
  soundSpec.keyInterval = 1;
  const movie_test::MovieChunks sound = movie_test::ReadMovieChunks(audio_test::MakeZPHSound(pcm, soundSpec));
  ASSERT_EQ(sound.stream.size(), 46u);

  MovieSpec spec;
  spec.frames = 200;
  spec.width = 8;
  spec.height = -8;
  spec.keyInterval = 1;
  movie_test::MovieChunks movie = movie_test::ReadMovieChunks(movie_test::MakeMovie(spec));
  ASSERT_EQ(movie.stream.size(), 200u);
  // Frame n at n x 25 ms: frame 89 is due at 2,225 ms, sample 44,500.
  movie.fileHeader.totalTime = 5000;
  movie.soundInfo = sound.soundInfo;
  movie.presence |= OLBIN::MGLMediaFile::kHasSoundInfo;
  movie.stream.insert(movie.stream.begin(), sound.stream.begin(), sound.stream.end());

  RecordingMovieFilePlayer player;
  ASSERT_EQ(OpenMovie(player, movie_test::AssembleMovie(movie)), 0);
  ASSERT_EQ(player.opens, 1);
  EXPECT_TRUE(player.writes.empty());  // not feeding yet
  player.SetFeeding(true);
  player.FeedSound(89);
  ASSERT_EQ(player.writes.size(), 2u);
  ASSERT_EQ(player.writes[0].size(), 2000u);
  EXPECT_EQ(std::memcmp(player.writes[0].data(), pcm.data() + 44500 * 2, 2000), 0);
  ASSERT_EQ(player.writes[1].size(), 4000u);
  EXPECT_EQ(std::memcmp(player.writes[1].data(), pcm.data() + 45000 * 2, 4000), 0);

  // A refused output leaves the movie silent.
  RecordingMovieFilePlayer silent;
  silent.accept = false;
  ASSERT_EQ(OpenMovie(silent, movie_test::AssembleMovie(movie)), 0);
  silent.SetFeeding(true);
  silent.FeedSound(89);
  silent.AdvanceFrames(40);
  EXPECT_TRUE(silent.writes.empty());
}

TEST(MovieFilePlayer, ForeignChunksBeyondTheLimitEndTheStream) {
  MovieSpec spec;
  spec.frames = 2;
  spec.between = [](OLBIN::MGLMediaFileWriter &writer, uint32_t i) {
    if (i != 0) return;
    for (int n = 0; n < 1500; ++n) {
      writer.DescendChunk("Junk");
      writer.AscendChunk();
    }
  };
  MGLMovieFilePlayer player;
  ASSERT_EQ(OpenMovie(player, movie_test::MakeMovie(spec)), 0);
  EXPECT_EQ(player.GetImageFrame(0), 1);
  EXPECT_EQ(player.GetDisplayedFrame(), 1u);  // frame count - 1, nothing decoded
  EXPECT_EQ(player.GetFramesDecoded(), 0u);
}

// Damaged streams: every case opens or fails cleanly and plays to its end without reading
// past what the file holds.
TEST(MovieFilePlayer, DamagedStreamsEndWhereTheirBytesEnd) {
  MovieSpec spec;
  spec.frames = 4;
  spec.pcm = audio_test::MakeSignal(4000, 2);
  spec.samplesPerFrame = 1000;
  const Bytes good = movie_test::MakeMovie(spec);
  const movie_test::MovieChunks chunks = movie_test::ReadMovieChunks(good);
  ASSERT_FALSE(chunks.stream.empty());

  auto edited = [&](const std::function<void(movie_test::MovieChunks &)> &edit) {
    movie_test::MovieChunks copy = chunks;
    edit(copy);
    return movie_test::AssembleMovie(copy);
  };
  auto patchLength = [](Bytes bytes, const char *id, uint64_t length) {
    // The first chunk record with this id gets another length.
    const std::string name = std::string(id) + std::string(8 - std::strlen(id), ' ');
    for (size_t i = 0; i + 16 <= bytes.size(); ++i) {
      if (std::memcmp(bytes.data() + i, name.data(), 8) == 0) {
        std::memcpy(bytes.data() + i + 8, &length, 8);
        break;
      }
    }
    return bytes;
  };
  const struct {
    const char *name;
    Bytes file;
    int32_t opened;
  } rows[] = {
      {"cut inside a frame", Bytes(good.begin(), good.end() - 40), 0},
      {"frame longer than the file", patchLength(good, "ImageFrm", uint64_t{1} << 40), 0},
      {"frame longer than a picture can need", patchLength(good, "ImageFrm", uint64_t{1} << 31), 0},
      {"stream longer than the file", patchLength(good, "Stream", UINT64_MAX), 0},
      {"sound block shorter than its header",
       edited([](movie_test::MovieChunks &m) { m.stream[0].data.resize(5); }), 0},
      {"sound block stating 4 billion samples",
       edited([](movie_test::MovieChunks &m) {
         const uint32_t huge = 0xFFFFFFFFu;
         std::memcpy(m.stream[0].data.data() + 4, &huge, 4);
       }),
       0},
      {"no image record", edited([](movie_test::MovieChunks &m) { m.presence &= ~OLBIN::MGLMediaFile::kHasImageInfo; }), 1},
      {"frame count far beyond the stream",
       edited([](movie_test::MovieChunks &m) { m.fileHeader.frameCount = 0xFFFFFFF0u; }), 0},
      {"not a container", Bytes(100, 0x41), 1},
  };
  for (const auto &row : rows) {
    RecordingMovieFilePlayer player;
    ASSERT_EQ(OpenMovie(player, row.file), row.opened) << row.name;
    if (row.opened != 0) continue;
    player.SetFeeding(true);
    player.FeedSound(0);
    for (int i = 0; i < 6; ++i) player.AdvanceFrames(0);
    player.GoToFrame(1);
    player.GoToFrame(1000);
    player.Rewind();
    EXPECT_LE(player.GetKeyFrameTable().size(), 8u) << row.name;
  }
}

}  // namespace
