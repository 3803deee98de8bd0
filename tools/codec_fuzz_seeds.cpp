// Developer tool: writes the seed corpora of the codec fuzz targets (OLB lossless and lossy
// pictures, ZPH sound) with our own encoders and media writer. The OLB targets read one mode
// byte before the container.
//   ruxal_codec_fuzz_seeds CORPUS_ROOT    (tools/make_codec_fuzz_corpora.sh runs it)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/codec/mgl_media_file_writer.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "system/file/s_smart_buffer.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

void Seed(const fs::path &root, const std::string &target, const std::string &name, const Bytes &bytes) {
  fs::create_directories(root / target);
  std::ofstream(root / target / name, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// Small moving pictures: shading, an edge and a square that moves.
std::vector<std::unique_ptr<MovenaGL::MGLSmartImage>> Pictures(uint32_t count, uint32_t w, uint32_t h, uint32_t format, uint32_t depth) {
  std::vector<std::unique_ptr<MovenaGL::MGLSmartImage>> images;
  for (uint32_t i = 0; i < count; ++i) {
    auto image = std::make_unique<MovenaGL::MGLSmartImage>();
    MovenaGL::MGLImageBufferInfo info{};
    info.format = format;
    info.depth = depth;
    info.width = w;
    info.height = h;
    image->CreateBuffer(&info, 0, 1, 0);
    auto *p = static_cast<uint8_t *>(image->LockBuffer(&info, MovenaGL::lockWrite, nullptr));
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        uint8_t *d = p + size_t(info.pitchLine) * y + size_t(info.pitchPixel) * x;
        const bool square = x >= 2 + i && x < 8 + i && y >= 3 && y < 9;
        for (int32_t k = 0; k < info.pitchPixel; ++k) d[k] = uint8_t(square ? 220 - 40 * k : x * 7 + y * 3 + k * 50);
      }
    }
    image->UnlockBuffer(MovenaGL::lockWrite);
    images.push_back(std::move(image));
  }
  return images;
}

Bytes Container(const OLBIN::MediaImageInfo *image, const OLBIN::ZPHSoundInfo *sound, uint32_t frames, uint64_t keyInterval,
                uint64_t defer) {
  SSystem::SSmartBuffer file;
  {
    OLBIN::MGLMediaFileWriter writer;
    SSystem::SChunkFile::FileHeader header;
    SSystem::SChunkFile::MakeFileHeader(header, OLBIN::kOLBImageFileID, OLBIN::kOLBImageDescription);
    writer.Create(&file, header);
    writer.BeginFile(keyInterval, 2, defer);
    if (image != nullptr) writer.WriteImageInfo(*image);
    if (sound != nullptr) writer.WriteSoundInfo(*sound);
    writer.EndHeader();
    writer.BeginStream();
    std::vector<int16_t> pcm(2 * 700);
    for (uint32_t i = 0; i < frames; ++i) {
      if (sound != nullptr) {
        for (size_t k = 0; k < pcm.size(); ++k) pcm[k] = int16_t(8000 * std::sin(0.05 * double(k + 700 * i)));
        writer.WriteSound(pcm.data(), pcm.size() / sound->channelCount);
      }
    }
    if (image != nullptr) {
      auto pictures = Pictures(frames, uint32_t(image->width), OLBIN::OLBLineCount(image->height), image->formatType, image->bitsPerPixel);
      for (auto &picture : pictures) writer.WriteImageFrame(picture.get());
    }
    writer.EndStream(1000);
    writer.Close();
  }
  Bytes bytes(file.GetLength());
  file.Seek(0, SSystem::SeekBegin);
  file.Read(bytes.data(), bytes.size());
  return bytes;
}

Bytes WithMode(uint8_t mode, Bytes bytes) {
  bytes.insert(bytes.begin(), mode);
  return bytes;
}

OLBIN::MediaImageInfo Image(uint32_t transformation, int32_t coder, uint32_t format, uint32_t depth, uint32_t sampling) {
  return OLBIN::MakeImageInfo(transformation, coder, format, depth, 21, -13, sampling);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_ROOT\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  for (int32_t coder : {OLBIN::kOLBGamma, OLBIN::kOLBHuffman, OLBIN::kOLBOLBIN}) {
    const std::string name = "coder" + std::to_string(-coder);
    auto argb = Image(OLBIN::kOLBLossless, coder, MovenaGL::formatARGB, 32, 0);
    Seed(root, "olb_lossless", name + "_argb.olb", WithMode(0x13, Container(&argb, nullptr, 3, 0, 3)));
    auto grey = Image(OLBIN::kOLBLossless, coder, MovenaGL::formatGray, 8, 0);
    Seed(root, "olb_lossless", name + "_grey.olb", WithMode(0x20, Container(&grey, nullptr, 2, 1, 3)));
    auto rgb = Image(OLBIN::kOLBLossless, coder, MovenaGL::formatRGB, 24, 0);
    Seed(root, "olb_lossless", name + "_rgb.olb", WithMode(0x02, Container(&rgb, nullptr, 2, 0, 3)));
  }
  for (uint32_t transformation : {OLBIN::kOLBBlockDCT, OLBIN::kOLBLapped}) {
    for (uint32_t sampling : {OLBIN::kOLBSampling420, OLBIN::kOLBSampling444}) {
      auto info = Image(transformation, OLBIN::kOLBGamma, MovenaGL::formatRGB, 32, sampling);
      const std::string name = "t" + std::to_string(transformation) + (sampling == OLBIN::kOLBSampling420 ? "_420" : "_444");
      Seed(root, "olb_lossy", name + "_movie.mxi", WithMode(0x01, Container(&info, nullptr, 6, 0, 3)));
      Seed(root, "olb_lossy", name + "_still.olb", WithMode(0x10, Container(&info, nullptr, 1, 0, 3)));
    }
  }
  for (uint32_t format : {5u, 0x105u, OLBIN::kMediaLosslessCoding}) {
    for (int32_t architecture : {-1, -2, -4, -16}) {
      if (format == OLBIN::kMediaLosslessCoding && architecture != -4) continue;
      OLBIN::ZPHSoundInfo info{};
      info.formatCode = format;
      info.architecture = architecture;
      info.channelCount = 2;
      info.samplesPerSecond = 22050;
      info.transformDegree = 8;
      info.lappedDegree = 1;
      info.bitsPerSample = 16;
      Seed(root, "zph_sound", "format" + std::to_string(format) + "_coder" + std::to_string(-architecture) + ".zph",
           Container(nullptr, &info, 3, 0, 3));
    }
  }
  return 0;
}
