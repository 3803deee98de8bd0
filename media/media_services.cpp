#include "media/media_services.h"

#include <memory>

#include "media/mgl_archive_file.h"
#include "media/mgl_decode_bit_stream.h"
#include "media/mgl_decrypt32_file.h"
#include "media/mgl_encrypt32_file_writer.h"
#include "media/mgl_huffman_decode_context.h"
#include "system/file/archive_services.h"

namespace OLBIN {

namespace {

SSystem::SFileOpener *OpenArchive(SSystem::SFileInterface *file, const wchar_t *key) {
  auto *archive = new MGLArchiveFile();
  if (archive->Open(file, true, SSystem::OpenRead, nullptr) != 0) {
    delete archive;  // the file went with it
    return nullptr;
  }
  archive->SetKeyString(key);
  return archive;
}

SSystem::SFileInterface *OpenDecrypt32(SSystem::SFileInterface *file, const wchar_t *key) {
  auto *reader = new MGLDecrypt32File();
  if (reader->Open(file, true, key) != 0) {
    delete reader;
    return nullptr;
  }
  return reader;
}

SSystem::SFileInterface *OpenEncrypt32Writer(SSystem::SFileInterface *file, const wchar_t *key) {
  auto writer = std::make_unique<MGLEncrypt32FileWriter>();
  // A failed open has already deleted the file it was to own.
  if (writer->Open(file, true, key) != 0) return nullptr;
  return writer.release();
}

// The olbna byte code of fragment files: a Huffman decoder with one tree per previous byte
// over a 64 KiB bit stream. Deleting the stream frees both, not the source.
class OlbnaDecoderStream : public SSystem::SInputStream {
 public:
  explicit OlbnaDecoderStream(SSystem::SInputStream *source)
      : bits_(source, 0x10000), decoder_(&bits_) {}
  int32_t Prepare() { return decoder_.PrepareHuffmanTrees(1); }
  uint64_t Read(void *buffer, uint64_t count) override { return decoder_.Read(buffer, count); }

 private:
  MGLDecodeBitStream bits_;
  MGLHuffmanDecodeContext decoder_;
};

SSystem::SInputStream *OpenOlbnaDecoder(SSystem::SInputStream *source) {
  auto stream = std::make_unique<OlbnaDecoderStream>(source);
  if (stream->Prepare() != 0) return nullptr;
  return stream.release();
}

// Installed when the library is loaded (the plug-in links every subsystem whole).
const bool kInstalled = (InstallArchiveServices(), true);

}  // namespace

void InstallArchiveServices() {
  SSystem::ArchiveServices services = SSystem::GetArchiveServices();
  services.openArchive = OpenArchive;
  services.openDecrypt32 = OpenDecrypt32;
  services.openEncrypt32Writer = OpenEncrypt32Writer;
  services.openOlbnaDecoder = OpenOlbnaDecoder;
  SSystem::SetArchiveServices(services);
}

}  // namespace OLBIN
