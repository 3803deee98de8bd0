// Skin fixtures made by our own archive writer: small images encoded by our image encoder, a
// short PCM wave, and the archive bytes of a skin, loaded into a manager from memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/movenagl/audio/mgl_audio_decoder_interface.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "media/mgl_archive_file.h"
#include "system/file/s_byte_buffer.h"
#include "system/file/s_smart_buffer.h"
#include "system/thread/system_locks.h"

namespace skin_test {

using SkinEntries = std::vector<std::pair<std::wstring, std::string>>;

inline std::string SkinStreamBytes(SSystem::SFileInterface &file) {
  std::string bytes(file.GetLength(), '\0');
  file.Seek(0, SSystem::SeekBegin);
  if (!bytes.empty()) file.Read(bytes.data(), bytes.size());
  return bytes;
}

// A width x height image of one colour, with its origin, in our own image format.
inline std::string SkinImageBytes(uint32_t width, uint32_t height, int32_t originX = 0, int32_t originY = 0) {
  MovenaGL::MGLImage image;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = width;
  info.height = height;
  EXPECT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0);
  image.SetImageOrigin(originX, originY);
  SSystem::SSmartBuffer file;
  EXPECT_EQ(MovenaGL::MGLImage::WriteImage(&file, &image, nullptr, nullptr), 0);
  return SkinStreamBytes(file);
}

inline void SkinPutLittle(std::string &out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 16-bit mono PCM wave of `samples` samples, sample i holding i (cut to 16 bits).
inline std::string SkinWaveBytes(uint32_t samples = 200) {
  std::string data;
  data.reserve(size_t{samples} * 2);
  for (uint32_t i = 0; i < samples; ++i) SkinPutLittle(data, i & 0xFFFF, 2);
  std::string format;
  SkinPutLittle(format, 1, 2);
  SkinPutLittle(format, 1, 2);
  SkinPutLittle(format, 22050, 4);
  SkinPutLittle(format, 44100, 4);
  SkinPutLittle(format, 2, 2);
  SkinPutLittle(format, 16, 2);
  std::string body = "WAVEfmt ";
  SkinPutLittle(body, static_cast<uint32_t>(format.size()), 4);
  body += format;
  body += "data";
  SkinPutLittle(body, static_cast<uint32_t>(data.size()), 4);
  body += data;
  std::string out = "RIFF";
  SkinPutLittle(out, static_cast<uint32_t>(body.size()), 4);
  return out + body;
}

// An archive of the entries, as our archive writer makes it.
inline std::string SkinArchiveBytes(const SkinEntries &entries) {
  OLBIN::MGLArchiveFile::Directory layout;
  for (const auto &entry : entries) {
    OLBIN::MGLArchiveEntryRecord record{};
    record.nAttribute = 0x20;
    layout.AddEntry(entry.first.c_str(), record, nullptr);
  }
  SSystem::SSmartBuffer file;
  OLBIN::MGLArchiveFile archive;
  EXPECT_EQ(archive.Open(&file, false, 0x85, &layout), 0);
  for (const auto &entry : entries) {
    EXPECT_EQ(archive.BeginWriteEntry(entry.first.c_str(), nullptr, true), 0);
    EXPECT_EQ(archive.Write(entry.second.data(), entry.second.size()), entry.second.size());
    EXPECT_EQ(archive.EndWriteEntry(), 0);
  }
  EXPECT_EQ(archive.Close(), 0);
  return SkinStreamBytes(file);
}

inline void SkinLoadBuffer(SSystem::SByteBuffer &file, const std::string &bytes) {
  file.SetLength(static_cast<uint32_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(file.items, bytes.data(), bytes.size());
  file.Seek(0, SSystem::SeekBegin);
}

// LoadSkin over the bytes of a skin archive.
inline int32_t LoadSkinBytes(MovenaGL::MGLSkinManager &skin, const std::string &bytes, bool fStaticRsrc) {
  SSystem::SByteBuffer file;
  SkinLoadBuffer(file, bytes);
  return skin.LoadSkin(&file, fStaticRsrc);
}

// The skin of a document and its resource files.
inline std::string SkinOf(const std::string &document, SkinEntries files = {}) {
  files.insert(files.begin(), {L"system.inf", document});
  return SkinArchiveBytes(files);
}

class SkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    MovenaGL::MGLAudioDecoderInterface::RegisterStandardDecoders();
    MovenaGL::MGLImage::RegisterStandardDecoders();
    MovenaGL::MGLImage::RegisterStandardEncoders();
  }
  void TearDown() override {
    MovenaGL::MGLImage::ReleaseStandardDecoders();
    MovenaGL::MGLImage::ReleaseStandardEncoders();
    MovenaGL::MGLAudioDecoderInterface::ReleaseStandardDecoders();
  }

  static int32_t ImageWidth(MovenaGL::MGLImageObject *image) {
    MovenaGL::MGLImageBufferInfo info{};
    return image != nullptr && image->GetImageInfo(&info) == 0 ? static_cast<int32_t>(info.width) : -1;
  }
  static int32_t ImageHeight(MovenaGL::MGLImageObject *image) {
    MovenaGL::MGLImageBufferInfo info{};
    return image != nullptr && image->GetImageInfo(&info) == 0 ? static_cast<int32_t>(info.height) : -1;
  }
};

}  // namespace skin_test
