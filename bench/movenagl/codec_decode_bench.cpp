// Decode speed of our codecs against their usual peers, on the same content, outputs checked
// before anything is timed:
//   OLB lossless (each coder), 1920 x 1080 BGRA with alpha, against libpng (level 6), pixels
//     identical on both sides;
//   an OLB lossy key frame (transformation 1, 4:2:0; one worker, and all workers beside),
//     1280 x 720 photo-like, against libjpeg-turbo's tjDecompress2 at 4:2:0 with the quality
//     whose PSNR is nearest ours;
//   ZPH (rotated pair, Huffman coder, degree 10), 60 s of 44.1 kHz stereo, against libvorbis's
//     ov_read at the quality whose size is nearest ours (within 20 %);
//   beside them, the lossy frame's entropy decoding alone (no peer), and the all-workers lossy
//     decode timed frame by frame against libjpeg-turbo's.
// The last lines print "ours / theirs: ratio" for each pair (peer_ratio.h: medians of interleaved
// repetitions).
#include <benchmark/benchmark.h>
#include <png.h>
#include <turbojpeg.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_content.h"
#include "peer_ratio.h"
#include "common/movenagl/codec/mgl_image_decoder.h"
#include "common/movenagl/codec/mgl_image_decoder_lossy.h"
#include "common/movenagl/codec/mgl_image_encoder.h"
#include "common/movenagl/codec/mgl_sound_decoder.h"
#include "common/movenagl/codec/mgl_sound_encoder.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/s_output_stream.h"
#include "system/platform/processor_count.h"

namespace {

using Bytes = std::vector<uint8_t>;
using codec_bench::Picture;

// Gathers an encoder's output in memory; callers take `bytes` once the encoding is done.
class ByteSink : public SSystem::SOutputStream {
 public:
  uint64_t Write(const void *data, uint64_t count) override {
    const auto *p = static_cast<const uint8_t *>(data);
    bytes.insert(bytes.end(), p, p + count);
    return count;
  }
  Bytes bytes;
};

// Describes a tightly packed buffer of 4 bytes per pixel: a width of 1920 gives lines of 7680
// bytes. The positive line pitch means that the first row in memory comes first.
MovenaGL::MGLImageBufferInfo Describe(uint32_t width, uint32_t height, uint32_t format) {
  MovenaGL::MGLImageBufferInfo info{};
  info.format = format;
  info.depth = 32;
  info.width = width;
  info.height = height;
  info.pitchPixel = 4;
  info.pitchLine = static_cast<int32_t>(width * 4);
  return info;
}

// The height goes into the record negated, 1080 as -1080. The 4:2:0 sampling is passed for
// lossless pictures too.
OLBIN::MediaImageInfo ImageRecord(uint32_t transformation, int32_t coder, uint32_t format, uint32_t w, uint32_t h) {
  return OLBIN::MakeImageInfo(transformation, coder, format, 32, int32_t(w), -int32_t(h), OLBIN::kOLBSampling420);
}

// Stops the program on any error, so nothing is ever timed on a broken stream.
Bytes EncodeImage(const OLBIN::MediaImageInfo &info, Picture &p) {
  OLBIN::MGLImageEncoder encoder;
  if (encoder.Initialize(info) != 0) std::abort();
  ByteSink sink;
  OLBIN::MGLEncodeBitStream bits(65536);
  bits.AttachOutputStream(&sink);
  if (encoder.EncodeImage(Describe(p.width, p.height, info.formatType), p.pixels.data(), &bits, 0) != 0) std::abort();
  return sink.bytes;
}

// Source and bit stream are made anew on each call while the caller's decoder is reused, so the
// same payload can be decoded again and again from its start. Callers take any result other than 0
// as a failure.
int32_t DecodeImage(OLBIN::MGLImageDecoder &decoder, const Bytes &payload, Bytes &out, uint32_t width, uint32_t height, uint32_t format) {
  SSystem::SMemoryReferenceFile source(const_cast<uint8_t *>(payload.data()), payload.size());
  OLBIN::MGLDecodeBitStream bits(&source, 65536);
  return decoder.DecodeFrame(Describe(width, height, format), out.data(), &bits, OLBIN::kDecodeTopDown);
}

// Both buffers must have the same length. Equal pictures give 200, which avoids a division by
// zero. If every colour byte is off by 5, the mean square is 25 and the result 10 * log10(65025 /
// 25), about 34.2 dB.
double Psnr(const Bytes &a, const Bytes &b) {
  double sum = 0.0;
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    // Every fourth byte is alpha; it counts neither in the sum nor in n.
    if (i % 4 == 3) continue;
    const double d = double(a[i]) - b[i];
    sum += d * d;
    ++n;
  }
  return sum == 0.0 ? 200.0 : 10.0 * std::log10(255.0 * 255.0 * n / sum);
}

// Prepare fills this once and the benchmarks only read it, so each side of a pair decodes streams
// made from the same content.
struct Prepared {
  Picture lossless;
  // One stream for each entry of kCoders, at the same index.
  Bytes olb[3];
  Bytes png;
  Picture photo;
  Bytes lossy;
  double lossyPsnr = 0.0;
  Bytes jpeg;
  int jpegQuality = 0;
  double jpegPsnr = 0.0;
  OLBIN::ZPHSoundInfo sound{};
  std::vector<Bytes> zph;
  // Entry i belongs to zph[i]; both hold one second of sound.
  std::vector<OLBIN::ZPHFrameHeader> zphHeaders;
  // Includes the frame headers, not only the coded payloads.
  size_t zphSize = 0;
  double zphSnr = 0.0;
  std::vector<int16_t> music;
  Bytes vorbis;
  float vorbisQuality = 0.0f;
} g;

// The index is the argument of BM_OLBLossless, and main's size line names the coders in this
// order.
constexpr int32_t kCoders[3] = {OLBIN::kOLBGamma, OLBIN::kOLBHuffman, OLBIN::kOLBOLBIN};
constexpr uint32_t kRate = 44100;
constexpr uint32_t kSeconds = 60;
// The encoder at its default quality keeps the benchmark's music above this.
constexpr double kZphSnrFloor = 20.0;

Bytes EncodePng(const Picture &p) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = p.width;
  image.height = p.height;
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  // A first pass that only finds the size the buffer needs; the write follows below.
  png_image_write_get_memory_size(image, size, 0, p.pixels.data(), 0, nullptr);
  Bytes out(size);
  // libpng's simplified writer uses zlib's default level, 6.
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, p.pixels.data(), 0, nullptr)) std::abort();
  // Keeps only the bytes that were written.
  out.resize(size);
  return out;
}

bool DecodePng(const Bytes &png, Bytes &out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
  // Set after the header is read, because that step fills in the file's own format. The new value
  // asks libpng to convert to BGRA, and PNG_IMAGE_SIZE below depends on it.
  image.format = PNG_FORMAT_BGRA;
  out.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out.data(), 0, nullptr) != 0;
}

// Vorbis in memory: an Ogg stream encoded at a quality, read back through callbacks.
Bytes EncodeVorbis(const std::vector<int16_t> &pcm, float quality) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  vorbis_encode_init_vbr(&vi, 2, kRate, quality);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);
  Bytes out;
  // A page counts as two separate pieces of memory; the stream needs its header directly followed
  // by its body.
  auto emit = [&](ogg_page &page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, comment, code;
  // The three header packets must come first in the stream. Flushing after them ends their page,
  // so the sound starts on a new one.
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) emit(page);
  const size_t frames = pcm.size() / 2;
  // `<=` gives one more pass after the last sample, with n = 0, to close the stream. The minute
  // has 2,646,000 frames: 645 blocks of 4096, one of 4080, then the empty one.
  for (size_t at = 0; at <= frames;) {
    const size_t n = std::min<size_t>(4096, frames - at);
    if (n == 0) {
      // Zero samples tells the encoder that the input has ended, so it hands out the blocks it
      // still holds.
      vorbis_analysis_wrote(&vd, 0);
    } else {
      // libvorbis takes each channel in a buffer of its own, as floats from -1 to 1, so the
      // interleaved samples are split and scaled.
      float **buffer = vorbis_analysis_buffer(&vd, int(n));
      for (size_t i = 0; i < n; ++i) {
        buffer[0][i] = pcm[2 * (at + i)] / 32768.0f;
        buffer[1][i] = pcm[2 * (at + i) + 1] / 32768.0f;
      }
      vorbis_analysis_wrote(&vd, int(n));
    }
    // One write may complete no block or several, so all that are ready are drained before more
    // samples go in.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) emit(page);
      }
    }
    if (n == 0) break;
    at += n;
  }
  while (ogg_stream_flush(&os, &page) != 0) emit(page);
  // The clean-up runs in reverse order of the set-up, with the vorbis_info last because the
  // encoder state refers to it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// The read position in an Ogg stream held in memory. It points at the caller's bytes and owns
// nothing.
struct MemoryOgg {
  const Bytes *bytes;
  size_t position = 0;
};
// Follows fread: the result counts items, not bytes, and 0 means the end.
size_t OggRead(void *ptr, size_t size, size_t count, void *source) {
  auto *m = static_cast<MemoryOgg *>(source);
  const size_t n = std::min(size * count, m->bytes->size() - m->position);
  std::memcpy(ptr, m->bytes->data() + m->position, n);
  m->position += n;
  return size != 0 ? n / size : 0;
}

// Decodes the whole stream and returns its length in bytes, or 0 if it cannot be opened. Each
// chunk overwrites the last in `buffer`, since only the amount is wanted.
size_t DecodeVorbis(const Bytes &ogg, std::vector<char> &buffer) {
  MemoryOgg source{&ogg};
  OggVorbis_File file;
  // Without a seek callback libvorbisfile treats the source as a plain stream and reads it once,
  // front to back. Without a close callback the source stays ours.
  const ov_callbacks callbacks{OggRead, nullptr, nullptr, nullptr};
  if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0) return 0;
  size_t total = 0;
  int section = 0;
  for (;;) {
    // Asks for little-endian, 16-bit, signed samples, the layout of the music itself.
    const long n = ov_read(&file, buffer.data(), int(buffer.size()), 0, 2, 1, &section);
    // 0 is the end and a negative value an error; both end the loop, so an error shows up as a
    // short total.
    if (n <= 0) break;
    total += size_t(n);
  }
  ov_clear(&file);
  return total;
}

// Makes and checks everything the benchmarks decode. It must run before them, as they use g
// without testing it.
void Prepare() {
  // Lossless pictures.
  g.lossless = codec_bench::MakePicture(1920, 1080, true, 4.0);
  Bytes out(g.lossless.pixels.size());
  for (int c = 0; c < 3; ++c) {
    const auto info = ImageRecord(OLBIN::kOLBLossless, kCoders[c], MovenaGL::formatARGB, 1920, 1080);
    g.olb[c] = EncodeImage(info, g.lossless);
    OLBIN::MGLImageDecoder decoder;
    decoder.Initialize(info);
    // A lossless coder has to return every byte, alpha included, so one difference ends the
    // program.
    if (DecodeImage(decoder, g.olb[c], out, 1920, 1080, MovenaGL::formatARGB) != 0 || out != g.lossless.pixels) {
      std::fprintf(stderr, "OLB lossless coder %d does not give the picture back\n", kCoders[c]);
      std::abort();
    }
  }
  g.png = EncodePng(g.lossless);
  if (!DecodePng(g.png, out) || out != g.lossless.pixels) std::abort();

  // A lossy key frame and the JPEG nearest it in PSNR.
  g.photo = codec_bench::MakePicture(1280, 720, false, 4.0);
  const auto lossyInfo = ImageRecord(OLBIN::kOLBBlockDCT, OLBIN::kOLBGamma, MovenaGL::formatRGB, 1280, 720);
  g.lossy = EncodeImage(lossyInfo, g.photo);
  Bytes photoOut(g.photo.pixels.size());
  OLBIN::MGLImageDecoder decoder;
  decoder.Initialize(lossyInfo);
  if (DecodeImage(decoder, g.lossy, photoOut, 1280, 720, MovenaGL::formatRGB) != 0) std::abort();
  // The measured quality of our frame is the target for the JPEG search below.
  g.lossyPsnr = Psnr(g.photo.pixels, photoOut);
  tjhandle compressor = tjInitCompress();
  tjhandle decompressor = tjInitDecompress();
  double bestDistance = 1e9;
  // Tries all 71 qualities and keeps the one whose PSNR is closest to ours, above or below it.
  for (int q = 30; q <= 100; ++q) {
    // A null pointer makes libjpeg-turbo allocate the output itself, hence the tjFree in every
    // round.
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(compressor, g.photo.pixels.data(), 1280, 1280 * 4, 720, TJPF_BGRA, &jpeg, &size, TJSAMP_420, q, TJFLAG_ACCURATEDCT);
    Bytes decoded(g.photo.pixels.size());
    // Decodes with the same flags as BM_JPEG, so the PSNR belongs to the decode that is timed.
    tjDecompress2(decompressor, jpeg, size, decoded.data(), 1280, 1280 * 4, 720, TJPF_BGRA, 0);
    const double psnr = Psnr(g.photo.pixels, decoded);
    // The strict comparison keeps the lower quality when two are equally near.
    if (std::fabs(psnr - g.lossyPsnr) < bestDistance) {
      bestDistance = std::fabs(psnr - g.lossyPsnr);
      g.jpeg.assign(jpeg, jpeg + size);
      g.jpegQuality = q;
      g.jpegPsnr = psnr;
    }
    tjFree(jpeg);
  }
  tjDestroy(compressor);
  tjDestroy(decompressor);

  // A minute of music as ZPH, and the Vorbis stream nearest its size.
  g.music = codec_bench::MakeMusic(kSeconds, kRate);
  g.sound.formatCode = 0x105;
  g.sound.architecture = -4;
  g.sound.channelCount = 2;
  g.sound.samplesPerSecond = kRate;
  g.sound.transformDegree = 10;
  g.sound.lappedDegree = 1;
  g.sound.bitsPerSample = 16;
  OLBIN::MGLSoundEncoder encoder;
  encoder.Initialize(g.sound);
  // One encoder takes the music in frames of one second. Second 3 starts at sample 3 * 44100 * 2 =
  // 264,600. The header's second field is 1 at seconds 0, 10, 20 and so on, and 0 otherwise.
  for (uint32_t second = 0; second < kSeconds; ++second) {
    const OLBIN::ZPHFrameHeader header{1, uint8_t(second % 10 == 0 ? 1 : 0), 0, kRate};
    ByteSink sink;
    OLBIN::MGLEncodeBitStream bits(65536);
    bits.AttachOutputStream(&sink);
    if (encoder.EncodeFrame(&bits, header, g.music.data() + size_t{second} * kRate * 2) != 0) std::abort();
    // Read the size before the push_back below, which moves the bytes out of the sink.
    g.zphSize += sink.bytes.size() + sizeof header;
    g.zph.push_back(std::move(sink.bytes));
    g.zphHeaders.push_back(header);
  }
  // The decoded minute must be the music, within the coder's loss.
  {
    std::vector<int16_t> decoded(g.music.size());
    // A single decoder takes all frames in the order they were encoded, with the headers they were
    // encoded with.
    OLBIN::MGLSoundDecoder check;
    check.Initialize(g.sound);
    for (size_t i = 0; i < g.zph.size(); ++i) {
      SSystem::SMemoryReferenceFile source(g.zph[i].data(), g.zph[i].size());
      OLBIN::MGLDecodeBitStream bits(&source, 65536);
      if (check.DecodeFrame(&bits, g.zphHeaders[i], decoded.data() + i * kRate * 2) != 0) std::abort();
    }
    double signal = 0.0, noise = 0.0;
    for (size_t i = 0; i < decoded.size(); ++i) {
      signal += double(g.music[i]) * g.music[i];
      noise += (double(g.music[i]) - decoded[i]) * (double(g.music[i]) - decoded[i]);
    }
    // Signal energy over error energy, across both channels. An error of a hundredth of the
    // signal's energy gives 20 dB, which is just the floor.
    g.zphSnr = noise == 0.0 ? 200.0 : 10.0 * std::log10(signal / noise);
    if (g.zphSnr < kZphSnrFloor) {
      std::fprintf(stderr, "ZPH decodes the music at %.2f dB, below the %.0f dB floor\n", g.zphSnr, kZphSnrFloor);
      std::abort();
    }
  }
  double nearest = 1e18;
  // Encodes the whole minute at each quality step and keeps the stream whose size is nearest to
  // g.zphSize, headers included.
  for (float q = -0.1f; q <= 1.0f; q += 0.1f) {
    Bytes ogg = EncodeVorbis(g.music, q);
    const double distance = std::fabs(double(ogg.size()) - double(g.zphSize));
    if (distance < nearest) {
      nearest = distance;
      g.vorbis = std::move(ogg);
      g.vorbisQuality = q;
    }
  }
  std::vector<char> pcm(1 << 16);
  // Two bytes per sample make 10,584,000 bytes. A difference is only reported, and the run goes
  // on.
  if (DecodeVorbis(g.vorbis, pcm) != g.music.size() * 2) std::fprintf(stderr, "Vorbis decodes a different length\n");
}

void BM_OLBLossless(benchmark::State &state) {
  const int c = int(state.range(0));
  const auto info = ImageRecord(OLBIN::kOLBLossless, kCoders[c], MovenaGL::formatARGB, 1920, 1080);
  OLBIN::MGLImageDecoder decoder;
  // Set up once outside the loop, so only the frame's decoding is timed. Prepare has already
  // checked the output of this same stream.
  decoder.Initialize(info);
  Bytes out(g.lossless.pixels.size());
  for (auto _ : state) benchmark::DoNotOptimize(DecodeImage(decoder, g.olb[c], out, 1920, 1080, MovenaGL::formatARGB));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
  state.counters["bytes"] = double(g.olb[c].size());
}

void BM_PNG(benchmark::State &state) {
  // DecodePng sizes the buffer in the first iteration; later ones find it large enough.
  Bytes out;
  for (auto _ : state) benchmark::DoNotOptimize(DecodePng(g.png, out));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g.lossless.pixels.size()));
  state.counters["bytes"] = double(g.png.size());
}

void BM_OLBLossy(benchmark::State &state) {
  // The count is overridden only while the decoder is initialized and put back to 0 right after,
  // so later benchmarks are not affected. Argument 1 gives one worker; 0 leaves the machine's own
  // count.
  SSystem::SetLogicalProcessorCountForTesting(int32_t(state.range(0)));
  const auto info = ImageRecord(OLBIN::kOLBBlockDCT, OLBIN::kOLBGamma, MovenaGL::formatRGB, 1280, 720);
  OLBIN::MGLImageDecoder decoder;
  decoder.Initialize(info);
  SSystem::SetLogicalProcessorCountForTesting(0);
  Bytes out(g.photo.pixels.size());
  for (auto _ : state) benchmark::DoNotOptimize(DecodeImage(decoder, g.lossy, out, 1280, 720, MovenaGL::formatRGB));
  state.counters["bytes"] = double(g.lossy.size());
  state.counters["psnr"] = g.lossyPsnr;
  // Reports the number of workers the decoder really has.
  state.counters["workers"] = decoder.GetWorkerCount();
}

// The lossy frame's entropy decoding alone, row by row as the pipeline's entropy part runs it
// (the header and the scales before it included, no reconstruction): the floor of the
// all-workers decode's wall time. A diagnostic, with no peer.
void BM_OLBLossyEntropy(benchmark::State &state) {
  SSystem::SetLogicalProcessorCountForTesting(1);
  const auto info = ImageRecord(OLBIN::kOLBBlockDCT, OLBIN::kOLBGamma, MovenaGL::formatRGB, 1280, 720);
  OLBIN::MGLImageDecoder decoder;
  decoder.Initialize(info);
  SSystem::SetLogicalProcessorCountForTesting(0);
  Bytes out(g.photo.pixels.size());
  // A global switch, set only around the loop. Left on, it would make every later lossy decode
  // skip its reconstruction.
  OLBIN::SetLossyEntropyOnlyForTesting(true);
  for (auto _ : state) {
    if (DecodeImage(decoder, g.lossy, out, 1280, 720, MovenaGL::formatRGB) != 0) std::abort();
  }
  OLBIN::SetLossyEntropyOnlyForTesting(false);
  state.counters["bytes"] = double(g.lossy.size());
}

void BM_JPEG(benchmark::State &state) {
  // The handle is created once and reused, as the decoder is on our side.
  tjhandle decompressor = tjInitDecompress();
  Bytes out(g.photo.pixels.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(tjDecompress2(decompressor, g.jpeg.data(), g.jpeg.size(), out.data(), 1280, 1280 * 4, 720, TJPF_BGRA, 0));
  }
  tjDestroy(decompressor);
  state.counters["bytes"] = double(g.jpeg.size());
  state.counters["psnr"] = g.jpegPsnr;
  state.counters["quality"] = g.jpegQuality;
}

// The all-workers decode beside libjpeg-turbo's frame by frame: each iteration decodes both
// frames, in turn first, and the counter "ratio" is the median of the frames' wall-time
// ratios, which the load of a shared machine shifts far less than it shifts the ratio of
// separate runs (its phases last about as long as a run).
std::vector<double> g_besideRatios;  // each call's median

void BM_OLBLossyBesideJPEG(benchmark::State &state) {
  SSystem::SetLogicalProcessorCountForTesting(0);
  const auto info = ImageRecord(OLBIN::kOLBBlockDCT, OLBIN::kOLBGamma, MovenaGL::formatRGB, 1280, 720);
  OLBIN::MGLImageDecoder decoder;
  decoder.Initialize(info);
  tjhandle decompressor = tjInitDecompress();
  Bytes out(g.photo.pixels.size()), jpegOut(g.photo.pixels.size());
  std::vector<double> ratios;
  // Swapped after each iteration, so neither decoder always runs first and gains or loses by its
  // place.
  bool jpegFirst = false;
  for (auto _ : state) {
    double took[2];
    for (int k = 0; k < 2; ++k) {
      // With jpegFirst false, k = 0 gives false and ours runs first; k = 1 then gives true. With
      // jpegFirst true it is the other way round.
      const bool jpeg = (k == 0) == jpegFirst;
      const auto start = std::chrono::steady_clock::now();
      if (jpeg) {
        tjDecompress2(decompressor, g.jpeg.data(), g.jpeg.size(), jpegOut.data(), 1280, 1280 * 4, 720, TJPF_BGRA, 0);
      } else if (DecodeImage(decoder, g.lossy, out, 1280, 720, MovenaGL::formatRGB) != 0) {
        std::abort();
      }
      // Stored by decoder, not by order: took[0] is ours and took[1] theirs.
      took[jpeg ? 1 : 0] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Below 1 means ours was faster: 4 ms against 5 ms gives 0.8.
    ratios.push_back(took[0] / took[1]);
    jpegFirst = !jpegFirst;
  }
  tjDestroy(decompressor);
  std::sort(ratios.begin(), ratios.end());
  state.counters["ratio"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
  // The library first calls the function with small iteration counts to find a fitting one.
  // Medians of fewer than 16 frames are left out of the final figure.
  if (ratios.size() >= 16) g_besideRatios.push_back(ratios[ratios.size() / 2]);
}

void BM_ZPH(benchmark::State &state) {
  // Room for one second of stereo, 88,200 samples; each frame overwrites the one before.
  std::vector<int16_t> out(size_t{kRate} * 2);
  for (auto _ : state) {
    // A new decoder in each iteration, so every pass over the minute starts from the same state
    // and the set-up is part of the time.
    OLBIN::MGLSoundDecoder decoder;
    decoder.Initialize(g.sound);
    for (size_t i = 0; i < g.zph.size(); ++i) {
      SSystem::SMemoryReferenceFile source(g.zph[i].data(), g.zph[i].size());
      OLBIN::MGLDecodeBitStream bits(&source, 65536);
      benchmark::DoNotOptimize(decoder.DecodeFrame(&bits, g.zphHeaders[i], out.data()));
    }
  }
  state.counters["bytes"] = double(g.zphSize);
}

void BM_Vorbis(benchmark::State &state) {
  std::vector<char> buffer(1 << 16);
  // Every iteration opens the stream again, so reading the Vorbis headers is timed as well.
  for (auto _ : state) benchmark::DoNotOptimize(DecodeVorbis(g.vorbis, buffer));
  state.counters["bytes"] = double(g.vorbis.size());
  state.counters["quality"] = g.vorbisQuality;
}

BENCHMARK(BM_OLBLossless)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PNG)->Unit(benchmark::kMillisecond);
// The arguments become part of the names, which main looks up as BM_OLBLossy/1 and BM_OLBLossy/0.
BENCHMARK(BM_OLBLossy)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OLBLossyEntropy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JPEG)->Unit(benchmark::kMillisecond);
// The frames are decoded on several threads, so wall time, not the calling thread's CPU time,
// decides how long this one runs.
BENCHMARK(BM_OLBLossyBesideJPEG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZPH)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Vorbis)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  // Must come before Initialize, which parses the arguments this call may change.
  peer_bench::AddPeerDefaults(&argc, &argv);
  benchmark::Initialize(&argc, argv);
  // All encoding and checking happens here, outside any timed loop.
  Prepare();
  std::printf("OLB lossless sizes: gamma %zu, Huffman %zu, OLBIN %zu; PNG %zu bytes\n", g.olb[0].size(), g.olb[1].size(), g.olb[2].size(),
              g.png.size());
  std::printf("OLB lossy %zu bytes at %.2f dB; JPEG quality %d: %zu bytes at %.2f dB\n", g.lossy.size(), g.lossyPsnr, g.jpegQuality,
              g.jpeg.size(), g.jpegPsnr);
  std::printf("ZPH %zu bytes at %.2f dB SNR; Vorbis quality %.1f: %zu bytes (%.0f %% of ours)\n", g.zphSize, g.zphSnr, g.vorbisQuality,
              g.vorbis.size(), 100.0 * double(g.vorbis.size()) / double(g.zphSize));
  peer_bench::PeerRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nours / theirs (CPU time unless marked)\n");
  reporter.PrintRatio("BM_OLBLossless/0", "BM_PNG");
  reporter.PrintRatio("BM_OLBLossless/1", "BM_PNG");
  reporter.PrintRatio("BM_OLBLossless/2", "BM_PNG");
  reporter.PrintRatio("BM_OLBLossy/1", "BM_JPEG");
  reporter.PrintRatio("BM_OLBLossy/0", "BM_JPEG", true);
  // Empty when the benchmark was filtered out or no call reached 16 iterations; the line is then
  // left out.
  if (!g_besideRatios.empty()) {
    std::sort(g_besideRatios.begin(), g_besideRatios.end());
    std::printf("BM_OLBLossy/0 / BM_JPEG frame by frame: %.2f (wall time, median of %zu runs' medians)\n",
                g_besideRatios[g_besideRatios.size() / 2], g_besideRatios.size());
  }
  reporter.PrintRatio("BM_ZPH", "BM_Vorbis");
  benchmark::Shutdown();
  return 0;
}
