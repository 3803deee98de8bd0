// The movie-file player's decoding against the image decoder alone: AdvanceFrames(0) through a
// 1280 x 720 lossy movie with bidirectional frames, written by our media writer, against
// MGLImageDecoder::DecodeFrame of the same frame payloads in the same decoding order with the
// same reference pictures. The ratio is what the player adds (read-ahead, chunk reading,
// reordering and the frame images); the goal is at most 1.15. Also prints the player's
// milliseconds per frame against the 33 ms of a 30 frames-per-second movie.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_content.h"
#include "peer_ratio.h"
#include "common/movenagl/codec/mgl_image_decoder.h"
#include "common/movenagl/codec/mgl_media_file_writer.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/movie/mgl_movie_file_player.h"
#include "system/file/s_memory_reference_file.h"
#include "system/platform/processor_count.h"
#include "system/thread/system_locks.h"

namespace {

// The pan in PrepareMovie needs 2 extra source columns per frame, so the source picture is 1280 +
// 2 * 30 = 1340 pixels wide. The last frame (i = 29) starts at column 58 and ends at 1338, still
// inside it.
constexpr uint32_t kMovieWidth = 1280, kMovieHeight = 720, kMovieFrames = 30;

struct MovieBenchContent {
  std::vector<uint8_t> movie;
  // The same record goes into the movie and into BM_DecodeFrame's decoder, so both sides decode
  // one format.
  OLBIN::MediaImageInfo info{};
  // The frame payloads in decoding order, with whether each is a difference frame and, for
  // difference frames, whether it is bidirectional.
  struct Payload {
    std::vector<uint8_t> bytes;
    // A bidirectional payload has both flags set; a frame that needs no reference has neither.
    bool difference, bidirectional;
  };
  std::vector<Payload> decodingOrder;
};
// Filled once by PrepareMovie before the benchmarks run. Both of them take their input from here,
// so neither pays for encoding or for splitting the movie into payloads.
MovieBenchContent g_movie;

// A growing memory file for the writer.
class MovieBenchFile : public SSystem::SFileInterface {
 public:
  // The file is for writing: it can't be duplicated and reads give zero bytes. PrepareMovie takes
  // the result straight from `bytes`.
  SSystem::SFileInterface *Duplicate() override { return nullptr; }
  uint64_t Read(void *, uint64_t) override { return 0; }
  uint64_t Write(const void *data, uint64_t count) override {
    // A write after a seek back overwrites in place, and the vector grows just by what passes the
    // end. With 10 bytes held, 8 bytes written at position 4 give a length of 12.
    if (position_ + count > bytes.size()) bytes.resize(position_ + count);
    std::memcpy(bytes.data() + position_, data, count);
    position_ += count;
    return count;
  }
  bool IsOpen() override { return true; }
  uint64_t GetLength() override { return bytes.size(); }
  uint64_t Seek(int64_t offset, int32_t origin) override {
    // An origin other than current or end counts from the start. A target before the start is
    // clamped to 0, and seeking alone leaves the length unchanged.
    const int64_t base = origin == SSystem::SeekCurrent ? int64_t(position_) : origin == SSystem::SeekEnd ? int64_t(bytes.size()) : 0;
    position_ = uint64_t(std::max<int64_t>(0, base + offset));
    return position_;
  }
  uint64_t GetPosition() override { return position_; }
  int32_t SetEndOfFile() override {
    // Cuts the file at the position, or extends it with zero bytes when the position lies past the
    // end.
    bytes.resize(position_);
    return 0;
  }
  std::vector<uint8_t> bytes;

 private:
  uint64_t position_ = 0;
};

void PrepareMovie() {
  const codec_bench::Picture base = codec_bench::MakePicture(kMovieWidth + 2 * kMovieFrames, kMovieHeight, false, 4.0);
  // The height is cast before it is negated: negating the unsigned constant would wrap round
  // instead of giving -720.
  g_movie.info = OLBIN::MakeImageInfo(OLBIN::kOLBBlockDCT, OLBIN::kOLBGamma, MovenaGL::formatRGB, 32, kMovieWidth,
                                      -int32_t(kMovieHeight), OLBIN::kOLBSampling444);
  MovieBenchFile file;
  {
    OLBIN::MGLMediaFileWriter writer;
    SSystem::SChunkFile::FileHeader header;
    SSystem::SChunkFile::MakeFileHeader(header, 0, "");
    // The calls run in this order and stop at the first non-zero result. Without a movie there is
    // nothing to measure, so a failure ends the process.
    if (writer.Create(&file, header) != 0 || writer.BeginFile(15, 0, 3) != 0 || writer.WriteImageInfo(g_movie.info) != 0 ||
        writer.EndHeader() != 0 || writer.BeginStream() != 0) {
      std::abort();
    }
    for (uint32_t i = 0; i < kMovieFrames; ++i) {
      // The picture pans two pixels a frame.
      MovenaGL::MGLSmartImage image;
      MovenaGL::MGLImageBufferInfo info{};
      info.format = MovenaGL::formatRGB;
      info.depth = 32;
      info.width = kMovieWidth;
      info.height = kMovieHeight;
      image.CreateBuffer(&info, 0, 1, 0);
      auto *p = static_cast<uint8_t *>(image.LockBuffer(&info, MovenaGL::lockWrite, nullptr));
      for (uint32_t y = 0; y < kMovieHeight; ++y) {
        // The row step comes from info after the lock, since a buffer line may be longer than 1280
        // * 4 = 5120 bytes. The source starts 2 * i pixels into its row: frame 3 begins at column
        // 6, byte 24.
        std::memcpy(p + size_t(info.pitchLine) * y, base.pixels.data() + (size_t(y) * base.width + 2 * i) * 4, kMovieWidth * 4);
      }
      image.UnlockBuffer(MovenaGL::lockWrite);
      if (writer.WriteImageFrame(&image) != 0) std::abort();
    }
    if (writer.EndStream(kMovieFrames * 33) != 0 || writer.Close() != 0) std::abort();
  }
  // Copied after the writer's scope has ended, so both Close and the writer's destructor are done
  // with the file.
  g_movie.movie = file.bytes;

  // The payloads in the order the player decodes them: every bidirectional frame after the
  // reference frame that follows it in the stream.
  OLBIN::MGLMediaFile media;
  SSystem::SMemoryReferenceFile source(g_movie.movie.data(), g_movie.movie.size());
  if (media.Open(&source, OLBIN::MGLMediaFile::kOpenStream, false, 0) != 0) std::abort();
  std::vector<MovieBenchContent::Payload> waiting;
  while (media.DescendChunk(nullptr) == 0) {
    MovieBenchContent::Payload payload;
    payload.bytes.resize(media.GetCurrentChunk()->length);
    media.Read(payload.bytes.data(), payload.bytes.size());
    payload.difference = OLBIN::MGLMediaFile::IsChunkID(media.GetCurrentChunk()->id, OLBIN::kMediaDifferenceFrameChunk);
    // The flag is bit 2 of the payload's second byte and is looked at for difference frames alone.
    // The size test keeps a payload shorter than two bytes from being read past its end.
    payload.bidirectional = payload.difference && payload.bytes.size() >= 2 && (payload.bytes[1] & 2) != 0;
    media.AscendChunk();
    // Bidirectional frames wait until the next reference frame is stored, then follow it in stream
    // order. With I, B and P for plain, bidirectional and other difference frames, the stream I0
    // B1 B2 P3 becomes I0 P3 B1 B2.
    if (payload.bidirectional) {
      waiting.push_back(std::move(payload));
      continue;
    }
    g_movie.decodingOrder.push_back(std::move(payload));
    for (auto &b : waiting) g_movie.decodingOrder.push_back(std::move(b));
    waiting.clear();
  }
  // Bidirectional frames at the end of the stream have no later reference to wait for and go last.
  for (auto &b : waiting) g_movie.decodingOrder.push_back(std::move(b));
  media.Close();
}

// Argument: the decoder's processor count (1: one thread, so CPU time compares; 0: all, so
// wall time compares).
void BM_AdvanceFrames(benchmark::State &state) {
  OLBIN::MGLMovieFilePlayer player;
  auto *file = new SSystem::SMemoryReferenceFile(g_movie.movie.data(), g_movie.movie.size());
  // The processor count is overridden just while Open runs. It is put back before the result is
  // tested, so the early return can't leave it set for later benchmarks.
  SSystem::SetLogicalProcessorCountForTesting(int32_t(state.range(0)));
  const int32_t opened = player.Open(file, true, 1);
  SSystem::SetLogicalProcessorCountForTesting(0);
  if (opened != 0) {
    state.SkipWithError("the movie does not open");
    return;
  }
  uint64_t frames = 0;
  for (auto _ : state) {
    player.Rewind();
    // Rewind counts as one frame, and each AdvanceFrames call adds another until frame 29 is
    // displayed.
    ++frames;
    while (player.GetDisplayedFrame() + 1 < kMovieFrames) {
      player.AdvanceFrames(0);
      ++frames;
    }
  }
  state.counters["frames"] = double(kMovieFrames);
  state.counters["ms_per_frame"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DecodeFrame(benchmark::State &state) {
  OLBIN::MGLImageDecoder decoder;
  SSystem::SetLogicalProcessorCountForTesting(int32_t(state.range(0)));
  const int32_t initialized = decoder.Initialize(g_movie.info);
  SSystem::SetLogicalProcessorCountForTesting(0);
  if (initialized != 0) {
    state.SkipWithError("the record is refused");
    return;
  }
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatRGB;
  info.depth = 32;
  info.width = kMovieWidth;
  info.height = kMovieHeight;
  info.pitchPixel = 4;
  info.pitchLine = int32_t(kMovieWidth * 4);
  // Pictures 0 and 1 take turns as the newest reference. Picture 2 receives bidirectional frames,
  // which no later frame refers to, so overwriting it loses nothing.
  std::vector<uint8_t> pictures[3];
  for (auto &p : pictures) p.assign(size_t(kMovieWidth) * kMovieHeight * 4, 0);
  for (auto _ : state) {
    uint32_t current = 0;
    for (const MovieBenchContent::Payload &payload : g_movie.decodingOrder) {
      uint32_t output;
      if (!payload.difference) {
        // Even a frame without references goes to the other buffer, because the previous reference
        // may still be needed by the bidirectional frames that follow.
        current ^= 1;
        output = current;
      } else if (!payload.bidirectional) {
        decoder.firstReference = info;
        // The reference is taken before `current` flips, so the frame is never decoded over its
        // own source. With current = 1 it reads picture 1 and writes picture 0.
        decoder.firstReferencePixels = pictures[current].data();
        decoder.secondReferencePixels = nullptr;
        current ^= 1;
        output = current;
      } else {
        decoder.firstReference = info;
        // `current` is the reference decoded last, which is the later one in display order, so the
        // other buffer holds the earlier one. For I0 P3 B1, I0 lands in picture 1 and P3 in
        // picture 0; B1 then reads 1 first and 0 second.
        decoder.firstReferencePixels = pictures[current ^ 1].data();
        decoder.secondReference = info;
        decoder.secondReferencePixels = pictures[current].data();
        output = 2;
      }
      decoder.halfPixelTargetPixels = nullptr;
      // A new source and bit reader per payload start each frame at its first byte.
      SSystem::SMemoryReferenceFile source(const_cast<uint8_t *>(payload.bytes.data()), payload.bytes.size());
      OLBIN::MGLDecodeBitStream bits(&source, 16384);
      benchmark::DoNotOptimize(decoder.DecodeFrame(info, pictures[output].data(), &bits,
                                                   1 | (payload.difference ? OLBIN::kDecodeDifference : 0)));
    }
  }
}

// The arguments become the "/1" and "/0" endings that main looks up. PrintRatio prints nothing for
// a name it doesn't find, so a rename here must be made there too. Both benchmarks need the same
// time unit, as the ratio divides the adjusted times.
BENCHMARK(BM_AdvanceFrames)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  // Must come before Initialize, which parses the flags added here.
  peer_bench::AddPeerDefaults(&argc, &argv);
  benchmark::Initialize(&argc, argv);
  SSystem::CreateSystemLocks();
  PrepareMovie();
  std::printf("movie: %u x %u lossy, %u frames, %zu bytes, %zu payloads\n", kMovieWidth, kMovieHeight, kMovieFrames,
              g_movie.movie.size(), g_movie.decodingOrder.size());
  peer_bench::PeerRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nplayer / decoder alone (goal 1.15 or less)\n");
  reporter.PrintRatio("BM_AdvanceFrames/1", "BM_DecodeFrame/1");
  reporter.PrintRatio("BM_AdvanceFrames/0", "BM_DecodeFrame/0", true);
  std::printf("a frame is due every 33 ms at 30 frames per second: see ms_per_frame above\n");
  benchmark::Shutdown();
  return 0;
}
