// Decode throughput of the OLBINN and OLBIN coders on 64 MB of mixed data (text, image-like
// rows and random bytes), next to the mainstream decoders of the same data: liblzma (preset 6,
// the yardstick for OLBINN), libbz2 (level 9, the yardstick for OLBIN) and zlib's inflate
// (level 6). OLBINN and liblzma also decode 8 MB of each kind alone, which shows where the
// difference lies. After the runs the ratios are printed.
#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/ratio_reporter.h"
#include "media/mgl_decode_bit_stream.h"
#include "media/mgl_encode_bit_stream.h"
#include "media/mgl_olbin_decode_context.h"
#include "media/mgl_olbin_encode_context.h"
#include "media/mgl_olbinn_decode_context.h"
#include "media/mgl_olbinn_encode_context.h"
#include "system/file/s_input_stream.h"
#include "system/file/s_output_stream.h"

namespace {

constexpr size_t kDataBytes = 64u << 20;
constexpr size_t kKindBytes = 8u << 20;
constexpr size_t kPiece = 1u << 20;  // bytes per coder call, as a reader of a file would ask

using Bytes = std::vector<uint8_t>;

// Feeds coded bytes held in memory to a bit stream, as a file would. It keeps a reference, not a
// copy, so the vector must outlive the source.
class MemorySource : public SSystem::SInputStream {
 public:
  explicit MemorySource(const Bytes &bytes) : bytes_(bytes) {}
  // Gives fewer bytes than asked near the end and 0 once all are read. position_ never passes the
  // size, so the unsigned subtraction cannot wrap.
  uint64_t Read(void *buffer, uint64_t count) override {
    const uint64_t n = count < bytes_.size() - position_ ? count : bytes_.size() - position_;
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }

 private:
  const Bytes &bytes_;
  size_t position_ = 0;
};

// Collects everything an encoder puts out, in order. The vector grows as needed, so a write takes
// the whole count.
class MemorySink : public SSystem::SOutputStream {
 public:
  uint64_t Write(const void *data, uint64_t count) override {
    const auto *p = static_cast<const uint8_t *>(data);
    bytes.insert(bytes.end(), p, p + count);
    return count;
  }
  Bytes bytes;
};

// The order matters: DataSets casts 0 to 2 to a Kind, the benchmark arguments index the same way,
// and main's labels follow it.
enum class Kind { kText, kImageRows, kRandom };

// Appends one stretch of `kind` up to `end` bytes.
void AppendStretch(Kind kind, std::mt19937 &rng, Bytes &out, size_t end) {
  // "the " stands in the table twice, so it is drawn twice as often as any other entry.
  static const char *const kWords[] = {"the ", "heroine ", "looked ", "at ", "the ", "sky ", "and ",
                                       "said ", "\"", "I ", "will ", "wait ", "for ", "you", ".\"\n",
                                       "\xe3\x81\x82\xe3\x82\x8a\xe3\x81\x8c\xe3\x81\xa8\xe3\x81\x86",
                                       "\xe3\x80\x82", "(", "voice_012", ")\n"};
  if (kind == Kind::kText) {
    while (out.size() < end) {
      // The copy also stops at `end`, so the last word of a stretch may be cut short.
      const char *w = kWords[rng() % (sizeof kWords / sizeof kWords[0])];
      while (*w && out.size() < end) out.push_back(static_cast<uint8_t>(*w++));
    }
  } else if (kind == Kind::kImageRows) {
    // Between 320 and 959 pixels, three bytes each. The width is drawn once per stretch, so all
    // rows of one stretch have the same length.
    const uint32_t width = 320 + rng() % 640;
    std::vector<uint8_t> row(width * 3);
    // Each channel rises across the row with its own slope: 1/4, 2/4 or 3/4 per pixel. Byte 302 is
    // channel 2 of pixel 100 and gets 100 * 3 / 4 = 75. Values past 255 wrap in the cast.
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>((i / 3) * (1 + i % 3) / 4);
    while (out.size() < end) {
      // The row is changed in place, so each row starts from the one before and the noise adds up
      // downwards. About one byte in eight is picked and moved by -2 to +2, wrapping at the ends
      // of the byte range.
      for (auto &b : row) {
        if (rng() % 8 == 0) b = static_cast<uint8_t>(b + static_cast<int>(rng() % 5) - 2);
      }
      for (size_t i = 0; i < row.size() && out.size() < end; ++i) out.push_back(row[i]);
    }
  } else {
    while (out.size() < end) out.push_back(static_cast<uint8_t>(rng()));
  }
}

// Stretches of 64 KiB to 1 MiB: dialogue-like text, 24-bit image rows (smooth gradients with
// noise, neighbouring rows alike) and random bytes, in a 2:2:1 mix.
Bytes MakeMixedData() {
  // The fixed seed gives the same bytes on every run, so figures from different runs compare the
  // same work.
  std::mt19937 rng(20240601);
  Bytes out;
  out.reserve(kDataBytes);
  while (out.size() < kDataBytes) {
    // Of the five equally likely picks, 0 and 1 give text, 2 and 3 image rows, and 4 random bytes,
    // which makes the 2:2:1 mix.
    const uint32_t pick = rng() % 5;
    const size_t stretch = (64u << 10) + rng() % (960u << 10);
    const Kind kind = pick < 2 ? Kind::kText : pick < 4 ? Kind::kImageRows : Kind::kRandom;
    // AppendStretch takes the size to reach, not a length to add. The min cuts the last stretch so
    // that the data ends at exactly kDataBytes.
    AppendStretch(kind, rng, out, std::min(kDataBytes, out.size() + stretch));
  }
  return out;
}

// Stretches of one kind only.
Bytes MakeKindData(Kind kind) {
  // Adding the kind to the seed gives each kind a random sequence of its own.
  std::mt19937 rng(20240601 + static_cast<uint32_t>(kind));
  Bytes out;
  out.reserve(kKindBytes);
  while (out.size() < kKindBytes) {
    const size_t stretch = (64u << 10) + rng() % (960u << 10);
    AppendStretch(kind, rng, out, std::min(kKindBytes, out.size() + stretch));
  }
  return out;
}

// Runs one encoder over the data and returns its whole output. `flags` reaches only the OLBINN
// encoder; for any other it is ignored. The sink is read only after Flush.
template <class Encoder>
Bytes EncodeWith(const Bytes &data, uint32_t flags) {
  MemorySink sink;
  OLBIN::MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&sink);
  Encoder encoder(&bits);
  // The two encoders' PrepareToEncode take different arguments. `if constexpr` drops the branch
  // that does not fit the Encoder, which would otherwise fail to compile.
  if constexpr (std::is_same_v<Encoder, OLBIN::MGLOLBINNEncodeContext>) {
    encoder.PrepareToEncode(flags);
  } else {
    encoder.PrepareToEncode();
  }
  // The last piece may be shorter; 64 MB makes 64 full pieces.
  for (size_t i = 0; i < data.size(); i += kPiece) encoder.Write(data.data() + i, std::min(kPiece, data.size() - i));
  encoder.Flush();
  return sink.bytes;
}

// `size` goes in as the room in `out` and comes back as the length written. compressBound covers
// the worst case. A failure leaves an empty result, which RunDecode then reports as an error.
Bytes DeflateLevel6(const Bytes &data) {
  uLongf size = compressBound(data.size());
  Bytes out(size);
  if (compress2(out.data(), &size, data.data(), data.size(), 6) != Z_OK) size = 0;
  out.resize(size);
  return out;
}

// Here `size` is a write position that starts at 0, and the room is passed separately. The CRC64
// is stored in the stream, so decoding it later includes checking it.
Bytes LzmaPreset6(const Bytes &data) {
  Bytes out(lzma_stream_buffer_bound(data.size()));
  size_t size = 0;
  if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, data.data(), data.size(), out.data(), &size,
                              out.size()) != LZMA_OK) {
    size = 0;
  }
  out.resize(size);
  return out;
}

Bytes Bzip2Level9(const Bytes &data) {
  // libbz2 asks for room of the input plus 1 % plus 600 bytes to be sure that the output fits.
  Bytes out(data.size() + data.size() / 100 + 600);
  auto size = static_cast<unsigned int>(out.size());
  if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char *>(out.data()), &size,
                               const_cast<char *>(reinterpret_cast<const char *>(data.data())),
                               static_cast<unsigned int>(data.size()), 9, 0, 0) != BZ_OK) {
    size = 0;
  }
  out.resize(size);
  return out;
}

// One data set and its code in every format measured on it (empty where not measured).
struct Coded {
  // The kinds fill only data, olbinn and lzma; the other formats are coded for the mix alone.
  Bytes data, olbinn, olbin, lzma, bzip2, deflate;
};

// The mix and the three kinds, coded once before anything is timed, the slow encoders side by
// side.
struct DataSets {
  Coded mix;
  // Indexed by the value of Kind.
  Coded kinds[3];

  // All data is made before the first thread starts, since the threads read it. Each thread writes
  // members that no other touches, so no lock is needed, and all are joined before the object
  // counts as built.
  DataSets() {
    mix.data = MakeMixedData();
    for (int k = 0; k < 3; ++k) kinds[k].data = MakeKindData(static_cast<Kind>(k));
    std::vector<std::thread> coders;
    coders.emplace_back([this] { mix.lzma = LzmaPreset6(mix.data); });
    coders.emplace_back([this] { mix.bzip2 = Bzip2Level9(mix.data); });
    coders.emplace_back([this] { mix.olbinn = EncodeWith<OLBIN::MGLOLBINNEncodeContext>(mix.data, 1); });
    // The three small sets share one thread and are coded one after another.
    coders.emplace_back([this] {
      for (Coded &c : kinds) {
        c.lzma = LzmaPreset6(c.data);
        c.olbinn = EncodeWith<OLBIN::MGLOLBINNEncodeContext>(c.data, 1);
      }
    });
    // These two run on the constructing thread while the others work.
    mix.olbin = EncodeWith<OLBIN::MGLOLBINEncodeContext>(mix.data, 0);
    mix.deflate = DeflateLevel6(mix.data);
    for (std::thread &t : coders) t.join();
  }
};

// The first call builds the sets and later calls return the same object. main calls it before it
// runs the benchmarks, so the coding stays out of the timed loops.
DataSets &Sets() {
  static DataSets sets;
  return sets;
}

// Decodes `code` into `out` (sized to the data); false when the decoder fails.
using DecodeFunction = bool (*)(const Bytes &code, Bytes &out);

// Source, bit stream and decoder are built anew on each call, so every run starts at the first
// byte and its time includes the set-up.
template <class Decoder>
bool DecodeOLBIN(const Bytes &code, Bytes &out) {
  MemorySource source(code);
  OLBIN::MGLDecodeBitStream bits(&source, 65536);
  Decoder decoder(&bits);
  decoder.PrepareToDecode();
  size_t done = 0;
  while (done < out.size()) {
    const uint64_t got = decoder.Read(out.data() + done, std::min(kPiece, out.size() - done));
    // A decoder that stops early leaves `done` below the wanted size, which makes the result false
    // instead of looping forever.
    if (got == 0) break;
    done += got;
  }
  return done == out.size();
}

bool DecodeLzma(const Bytes &code, Bytes &out) {
  // The highest value means no memory limit for the decoder.
  uint64_t memory = UINT64_MAX;
  size_t in = 0, size = 0;
  return lzma_stream_buffer_decode(&memory, 0, nullptr, code.data(), &in, code.size(), out.data(), &size,
                                   out.size()) == LZMA_OK &&
         size == out.size();
}

bool DecodeBzip2(const Bytes &code, Bytes &out) {
  // Room in `out` on the way in, decoded length on the way back. Comparing it afterwards catches a
  // stream that decodes cleanly but comes out short.
  auto size = static_cast<unsigned int>(out.size());
  return BZ2_bzBuffToBuffDecompress(reinterpret_cast<char *>(out.data()), &size,
                                    const_cast<char *>(reinterpret_cast<const char *>(code.data())),
                                    static_cast<unsigned int>(code.size()), 0, 0) == BZ_OK &&
         size == out.size();
}

bool DecodeInflate(const Bytes &code, Bytes &out) {
  uLongf size = out.size();
  return uncompress(out.data(), &size, code.data(), code.size()) == Z_OK && size == out.size();
}

// Times `decode` on one data set; every decoded byte is checked after each run.
void RunDecode(benchmark::State &state, const Bytes &data, const Bytes &code, DecodeFunction decode) {
  // Allocated once, outside the loop, and reused by every iteration. The memcmp does run inside
  // the loop, so it counts in the time, by the same amount of data for each coder.
  Bytes out(data.size());
  for (auto _ : state) {
    if (!decode(code, out) || std::memcmp(out.data(), data.data(), out.size()) != 0) {
      state.SkipWithError("decoded data differs");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  // Counts decoded bytes, not coded ones, so coders with different compression can be compared
  // directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  // Coded size over plain size: 16 MB of code for 64 MB of data gives 0.25, and lower is denser.
  state.counters["ratio"] = static_cast<double>(code.size()) / static_cast<double>(data.size());
}

void BM_OLBINNDecode(benchmark::State &state) {
  RunDecode(state, Sets().mix.data, Sets().mix.olbinn, DecodeOLBIN<OLBIN::MGLOLBINNDecodeContext>);
}
void BM_LzmaDecodePreset6(benchmark::State &state) {
  RunDecode(state, Sets().mix.data, Sets().mix.lzma, DecodeLzma);
}
void BM_OLBINDecode(benchmark::State &state) {
  RunDecode(state, Sets().mix.data, Sets().mix.olbin, DecodeOLBIN<OLBIN::MGLOLBINDecodeContext>);
}
void BM_Bzip2DecodeLevel9(benchmark::State &state) {
  RunDecode(state, Sets().mix.data, Sets().mix.bzip2, DecodeBzip2);
}
void BM_ZlibInflateLevel6(benchmark::State &state) {
  RunDecode(state, Sets().mix.data, Sets().mix.deflate, DecodeInflate);
}
// Argument: 0 text, 1 image rows, 2 random bytes.
void BM_OLBINNDecodeKind(benchmark::State &state) {
  // The argument must be 0 to 2; DenseRange(0, 2) below passes just these.
  const Coded &c = Sets().kinds[state.range(0)];
  RunDecode(state, c.data, c.olbinn, DecodeOLBIN<OLBIN::MGLOLBINNDecodeContext>);
}
void BM_LzmaDecodeKind(benchmark::State &state) {
  const Coded &c = Sets().kinds[state.range(0)];
  RunDecode(state, c.data, c.lzma, DecodeLzma);
}

// The iteration count is fixed, so the library does not search for one by running the slow
// decoders again and again.
BENCHMARK(BM_OLBINNDecode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LzmaDecodePreset6)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OLBINDecode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Bzip2DecodeLevel9)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZlibInflateLevel6)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OLBINNDecodeKind)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LzmaDecodeKind)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

// "OLBINN decode: 61.2 MB/s = 1.050 x liblzma (58.3 MB/s), 0.120 x inflate (510.0 MB/s)"
void PrintRatio(const bench::RatioReporter &reporter, const std::string &label, const std::string &name,
                const std::string &peerLabel, const std::string &peer, bool withInflate) {
  const auto &speed = reporter.bytes_per_second;
  const double ratio = bench::RatioReporter::Ratio(speed, name, peer);
  // A ratio of zero or less prints no line at all. The test comes before the at() lookups below.
  if (ratio <= 0) return;
  std::printf("%s decode: %.1f MB/s = %.3f x %s (%.1f MB/s)", label.c_str(), speed.at(name) / 1e6, ratio,
              peerLabel.c_str(), speed.at(peer) / 1e6);
  const double inflate = bench::RatioReporter::Ratio(speed, name, "BM_ZlibInflateLevel6");
  // The inflate figure comes from the mix, so the lines for single kinds pass false and leave it
  // out.
  if (withInflate && inflate > 0) {
    std::printf(", %.3f x inflate (%.1f MB/s)", inflate, speed.at("BM_ZlibInflateLevel6") / 1e6);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("coding %zu MB of mixed data and %zu MB of each kind...\n", kDataBytes >> 20, kKindBytes >> 20);
  // Builds and codes every set now, before any benchmark runs.
  const DataSets &sets = Sets();
  std::printf("mix: OLBINN %zu bytes, xz-6 %zu bytes, OLBIN %zu bytes, bzip2-9 %zu bytes, deflate-6 %zu bytes\n",
              sets.mix.olbinn.size(), sets.mix.lzma.size(), sets.mix.olbin.size(), sets.mix.bzip2.size(),
              sets.mix.deflate.size());
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatio(reporter, "OLBINN", "BM_OLBINNDecode", "liblzma", "BM_LzmaDecodePreset6", true);
  PrintRatio(reporter, "OLBIN", "BM_OLBINDecode", "libbz2", "BM_Bzip2DecodeLevel9", true);
  // In the order of Kind, since the index also forms the benchmark names looked up below.
  const char *const kKinds[] = {"text", "image rows", "random bytes"};
  for (int k = 0; k < 3; ++k) {
    PrintRatio(reporter, std::string("  OLBINN ") + kKinds[k] + " alone", "BM_OLBINNDecodeKind/" + std::to_string(k),
               "liblzma", "BM_LzmaDecodeKind/" + std::to_string(k), false);
  }
  benchmark::Shutdown();
  return 0;
}
