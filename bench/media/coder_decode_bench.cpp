// Decode throughput of the OLBINN and OLBIN coders on 64 MB of mixed data (text, image-like
// rows and random bytes), next to zlib's inflate of the same data compressed at level 6.
// After the runs the ratios to inflate are printed.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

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
constexpr size_t kPiece = 1u << 20;  // bytes per coder call, as a reader of a file would ask

using Bytes = std::vector<uint8_t>;

class MemorySource : public SSystem::SInputStream {
 public:
  explicit MemorySource(const Bytes &bytes) : bytes_(bytes) {}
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

class MemorySink : public SSystem::SOutputStream {
 public:
  uint64_t Write(const void *data, uint64_t count) override {
    const auto *p = static_cast<const uint8_t *>(data);
    bytes.insert(bytes.end(), p, p + count);
    return count;
  }
  Bytes bytes;
};

// Stretches of 64 KiB to 1 MiB: dialogue-like text, 24-bit image rows (smooth gradients with
// noise, neighbouring rows alike) and random bytes, in a 2:2:1 mix.
const Bytes &MixedData() {
  static const Bytes data = [] {
    std::mt19937 rng(20240601);
    static const char *const kWords[] = {"the ", "heroine ", "looked ", "at ", "the ", "sky ", "and ",
                                         "said ", "\"", "I ", "will ", "wait ", "for ", "you", ".\"\n",
                                         "\xe3\x81\x82\xe3\x82\x8a\xe3\x81\x8c\xe3\x81\xa8\xe3\x81\x86",
                                         "\xe3\x80\x82", "(", "voice_012", ")\n"};
    Bytes out;
    out.reserve(kDataBytes);
    while (out.size() < kDataBytes) {
      const uint32_t kind = rng() % 5;
      const size_t stretch = (64u << 10) + rng() % (960u << 10);
      const size_t end = std::min(kDataBytes, out.size() + stretch);
      if (kind < 2) {
        while (out.size() < end) {
          const char *w = kWords[rng() % (sizeof kWords / sizeof kWords[0])];
          while (*w && out.size() < end) out.push_back(static_cast<uint8_t>(*w++));
        }
      } else if (kind < 4) {
        const uint32_t width = 320 + rng() % 640;
        std::vector<uint8_t> row(width * 3);
        for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>((i / 3) * (1 + i % 3) / 4);
        while (out.size() < end) {
          for (auto &b : row) {
            if (rng() % 8 == 0) b = static_cast<uint8_t>(b + static_cast<int>(rng() % 5) - 2);
          }
          for (size_t i = 0; i < row.size() && out.size() < end; ++i) out.push_back(row[i]);
        }
      } else {
        while (out.size() < end) out.push_back(static_cast<uint8_t>(rng()));
      }
    }
    return out;
  }();
  return data;
}

template <class Encoder>
Bytes EncodeWith(uint32_t flags) {
  const Bytes &data = MixedData();
  MemorySink sink;
  OLBIN::MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&sink);
  Encoder encoder(&bits);
  if constexpr (std::is_same_v<Encoder, OLBIN::MGLOLBINNEncodeContext>) {
    encoder.PrepareToEncode(flags);
  } else {
    encoder.PrepareToEncode();
  }
  for (size_t i = 0; i < data.size(); i += kPiece) encoder.Write(data.data() + i, std::min(kPiece, data.size() - i));
  encoder.Flush();
  return sink.bytes;
}

const Bytes &OLBINNCode() {
  static const Bytes code = EncodeWith<OLBIN::MGLOLBINNEncodeContext>(1);
  return code;
}
const Bytes &OLBINCode() {
  static const Bytes code = EncodeWith<OLBIN::MGLOLBINEncodeContext>(0);
  return code;
}
const Bytes &DeflateCode() {
  static const Bytes code = [] {
    const Bytes &data = MixedData();
    uLongf size = compressBound(data.size());
    Bytes out(size);
    compress2(out.data(), &size, data.data(), data.size(), 6);
    out.resize(size);
    return out;
  }();
  return code;
}

template <class Decoder>
void RunDecoder(benchmark::State &state, const Bytes &code) {
  const Bytes &data = MixedData();
  Bytes out(data.size());
  for (auto _ : state) {
    MemorySource source(code);
    OLBIN::MGLDecodeBitStream bits(&source, 65536);
    Decoder decoder(&bits);
    decoder.PrepareToDecode();
    size_t done = 0;
    while (done < out.size()) {
      const uint64_t got = decoder.Read(out.data() + done, std::min(kPiece, out.size() - done));
      if (got == 0) break;
      done += got;
    }
    if (done != out.size() || std::memcmp(out.data(), data.data(), out.size()) != 0) {
      state.SkipWithError("decoded data differs");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["ratio"] = static_cast<double>(code.size()) / static_cast<double>(data.size());
}

void BM_OLBINNDecode(benchmark::State &state) { RunDecoder<OLBIN::MGLOLBINNDecodeContext>(state, OLBINNCode()); }
void BM_OLBINDecode(benchmark::State &state) { RunDecoder<OLBIN::MGLOLBINDecodeContext>(state, OLBINCode()); }

void BM_ZlibInflateLevel6(benchmark::State &state) {
  const Bytes &data = MixedData();
  const Bytes &code = DeflateCode();
  Bytes out(data.size());
  for (auto _ : state) {
    uLongf size = out.size();
    if (uncompress(out.data(), &size, code.data(), code.size()) != Z_OK || size != data.size()) {
      state.SkipWithError("inflate failed");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["ratio"] = static_cast<double>(code.size()) / static_cast<double>(data.size());
}

BENCHMARK(BM_OLBINNDecode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OLBINDecode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZlibInflateLevel6)->Unit(benchmark::kMillisecond)->Iterations(5);

// Keeps each run's bytes per second for the closing comparison.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) speed[run.benchmark_name()] = it->second.value;
    }
  }
  std::map<std::string, double> speed;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  // Code the data before timing anything.
  std::printf("coding %zu MB of mixed data...\n", kDataBytes >> 20);
  std::printf("OLBINN %zu bytes, OLBIN %zu bytes, deflate-6 %zu bytes\n", OLBINNCode().size(),
              OLBINCode().size(), DeflateCode().size());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double inflate = reporter.speed["BM_ZlibInflateLevel6/iterations:5"];
  if (inflate > 0) {
    for (const char *name : {"BM_OLBINNDecode/iterations:3", "BM_OLBINDecode/iterations:3"}) {
      const double s = reporter.speed[name];
      std::printf("%-30s %8.1f MB/s  = %.3f x inflate (%.1f MB/s)\n", name, s / 1e6, s / inflate, inflate / 1e6);
    }
  }
  benchmark::Shutdown();
  return 0;
}
