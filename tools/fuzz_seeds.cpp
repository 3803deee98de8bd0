// Developer tool: writes the fuzz targets' seed corpora with the engine's own writers (archives
// in every entry code, chunk files, media containers, coded streams, saved texts, script images
// compiled from Lindrel programs, saved script contexts) and small hand-built files where the
// engine has no writer (PNG images, HTTP responses, launch and update documents). Inputs of several files use the targets' part separator. The launcher's
// checked-in Windows executables (tests/fixtures/launcher) seed the executable readers.
//   ruxal_fuzz_seeds SOURCE_ROOT CORPUS_ROOT    (tools/make_fuzz_corpora.sh runs it)
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "base/e_string.h"
#include "base/e_wide_string.h"
#include "base/saved_object_text.h"
#include "media/archive_bit_shuffle.h"
#include "media/description_tag_list.h"
#include "media/mgl_encrypt32_file_writer.h"
#include "media/archive_entry_chains.h"
#include "media/mgl_archive_directory.h"
#include "media/mgl_archive_file.h"
#include "media/mgl_encode_bit_stream.h"
#include "media/mgl_gamma_encode_context.h"
#include "media/mgl_huffman_encode_context.h"
#include "media/mgl_media_format.h"
#include "media/mgl_olbin_encode_context.h"
#include "media/mgl_olbinn_encode_context.h"
#include "media/s_chunk_file.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/text/name_text.h"
#include "lindrel/runtime/buffers/bvs_buffer.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "system/file/s_smart_buffer.h"
#include "system/string/s_string.h"
#include "system/string/text_encoding.h"
#include "tests/fuzz/fuzz_saved_context.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tools/common/tool_output_file.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

using Bytes = std::string;

// Set once by main before the first seed is written; Seed builds its paths from it.
fs::path g_corpus;
// Seeds written per target. A missing key also tells Seed that the target's folder has yet to be
// emptied, so an entry may appear only after a successful write.
std::map<std::string, int> g_written;
int g_failed = 0;  // seeds that could not be written: the run fails

// A target's folder is emptied before its first seed of the run; other targets' corpora (the
// codec targets have a generator of their own) stay as they are.
void Seed(const std::string &target, const std::string &name, const Bytes &bytes) {
  // The steps share one error code: if the old folder cannot be emptied, nothing is created or
  // written, and the seed counts as failed. A failure does not stop the run; later seeds are still
  // tried and main turns the count into the exit status. Until one write succeeds the target has
  // no entry in g_written, so the next seed empties the folder again.
  const fs::path folder = g_corpus / target;
  std::error_code error;
  if (g_written.count(target) == 0) fs::remove_all(folder, error);
  if (!error) fs::create_directories(folder, error);
  std::string failed;
  if (error || !tool_output::WriteWholeFile((folder / name).string(), bytes.data(), bytes.size(), failed)) {
    std::fprintf(stderr, "ruxal_fuzz_seeds: cannot write %s\n", (folder / name).string().c_str());
    ++g_failed;
    return;
  }
  ++g_written[target];
}

// A file that cannot be opened gives empty bytes and no error. Callers that must tell the
// difference test for empty, as the loop over the executables in LaunchDocuments does.
Bytes ReadFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One part of a multi-file input.
Bytes Part(uint8_t tag, const Bytes &bytes) { return Bytes("--8<--") + static_cast<char>(tag) + bytes; }

// Lowest byte first whatever the host's byte order, so 0x02000400 is stored as 00 04 00 02. The
// archives, saved records and legacy code built by hand below use this order; PNG needs PutBig32
// instead.
void Put32(Bytes &b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i));
}
void Put64(Bytes &b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b += static_cast<char>(v >> (8 * i));
}
// Highest byte first, the order PNG prescribes for its lengths, sizes and checksums.
void PutBig32(Bytes &b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b += static_cast<char>(v >> (8 * i));
}

// Deterministic bytes: text-like runs, repeats and noise, so the coders meet every case.
Bytes Mixed(size_t n, uint32_t seed) {
  // A multiplicative generator drives the choices, with the unsigned arithmetic wrapping by
  // design. Draws use the upper bits, since the low bits of such a generator repeat after short
  // periods. For one seed a shorter result is the beginning of a longer one, so callers pass
  // different seeds to get unrelated data.
  Bytes out;
  uint32_t x = seed * 2654435761u + 1;
  auto next = [&x] { return x = x * 1103515245u + 12345u; };
  static const char kWords[] = "the quick brown fox jumps over the lazy dog ";
  while (out.size() < n) {
    switch ((next() >> 16) % 4) {
      // A prefix of 0 to 43 of the 44 characters of the phrase; the remainder never reaches the
      // full length. The other cases add up to 39 equal bytes, 23 zeros or 31 noise bytes, and any
      // of them may add nothing, in which case the loop simply goes round again.
      case 0: out.append(kWords, (next() >> 16) % (sizeof kWords - 1)); break;
      case 1: out.append((next() >> 16) % 40, static_cast<char>(next() >> 24)); break;
      case 2: out.append((next() >> 16) % 24, '\0'); break;
      default:
        for (uint32_t i = (next() >> 16) % 32; i > 0; --i) out += static_cast<char>(next() >> 24);
    }
  }
  // The last piece usually runs past n, so the surplus is cut off to give exactly n bytes.
  out.resize(n);
  return out;
}

// ---- Streams over the engine's memory file -------------------------------------------------

Bytes Contents(SSystem::SSmartBuffer &buffer) {
  // The writers leave the position wherever they stopped, so it goes back to the start before the
  // read. Call this only once the writer on the buffer is closed.
  Bytes out(buffer.GetLength(), '\0');
  buffer.Seek(0, SSystem::SeekBegin);
  if (!out.empty()) buffer.Read(out.data(), out.size());
  return out;
}

// A sink that keeps what an encoder's bit stream writes. Returning the full count tells the writer
// that nothing was left over.
class Collect : public SSystem::SOutputStream {
 public:
  uint64_t Write(const void *data, uint64_t count) override {
    bytes.append(static_cast<const char *>(data), count);
    return count;
  }
  Bytes bytes;
};

// Runs plain bytes through one of the engine's encoders and returns the code. The prepare callback
// holds what differs between them: the OLBINN flags, the Huffman mode, or nothing for gamma. It
// runs before the first Write, because it sets up the encoder that Write then uses.
template <class Encoder, class Prepare>
Bytes Encode(const Bytes &plain, Prepare prepare) {
  // Declared before the bit stream that holds its address, so it is destroyed after it.
  Collect out;
  OLBIN::MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&out);
  Encoder encoder(&bits);
  prepare(encoder);
  encoder.Write(plain.data(), plain.size());
  // Must come before out.bytes is read, so that code still held back by the encoder or the bit
  // stream reaches the sink.
  encoder.Flush();
  return out.bytes;
}

// The default flags of 1 serve the archive entries and the compressed save records. Coders also
// passes 0 to get a stream without phrases.
Bytes Olbinn(const Bytes &plain, uint32_t flags = 1) {
  return Encode<OLBIN::MGLOLBINNEncodeContext>(plain, [flags](auto &e) { e.PrepareToEncode(flags); });
}
Bytes Olbin(const Bytes &plain) {
  return Encode<OLBIN::MGLOLBINEncodeContext>(plain, [](auto &e) { e.PrepareToEncode(); });
}
Bytes Huffman(const Bytes &plain, uint32_t mode) {
  return Encode<OLBIN::MGLHuffmanEncodeContext>(plain, [mode](auto &e) { e.PrepareHuffmanTrees(mode); });
}
Bytes Gamma(const Bytes &plain) {
  return Encode<OLBIN::MGLGammaEncodeContext>(plain, [](auto &) {});
}

// ---- Archives --------------------------------------------------------------------------------

struct Entry {
  // One node of an archive to be written. Whether children is empty decides its kind: with
  // children, data is ignored and the node becomes a directory. An empty directory therefore
  // cannot be expressed; it would be written as an empty file.
  std::wstring name;
  uint32_t code = OLBIN::kEncodeRaw;
  Bytes data;
  std::vector<Entry> children;  // a directory when not empty
};

// Builds the directory table of one level only; WriteEntries makes another for each directory it
// enters. The writer receives a level's names, codes and attributes before any of the contents.
std::unique_ptr<OLBIN::MGLArchiveFile::Directory> Layout(const std::vector<Entry> &entries) {
  auto layout = std::make_unique<OLBIN::MGLArchiveFile::Directory>();
  for (const Entry &e : entries) {
    OLBIN::MGLArchiveEntryRecord record{};
    record.nAttribute = e.children.empty() ? 0x20 : OLBIN::kArchiveAttributeDirectory;
    record.nEncodeType = e.code;
    // A fixed time, the same eight bytes FlatArchive writes, so that the seeds do not change with
    // the clock.
    const uint8_t time[8] = {30, 15, 10, 3, 24, 12, 0xE8, 0x07};
    std::memcpy(record.dtFileTime, time, 8);
    layout->AddEntry(e.name.c_str(), record, nullptr);
  }
  return layout;
}

// Walks the tree in the order Layout listed it, so each name written was announced in the table of
// its level. The key goes to every entry whatever its code; a null key is passed for archives
// without enciphered entries.
void WriteEntries(OLBIN::MGLArchiveFile &archive, const std::vector<Entry> &entries, const wchar_t *key) {
  for (const Entry &e : entries) {
    if (!e.children.empty()) {
      // Kept in a local until AscendDirectory has returned, because the archive is handed a raw
      // pointer to it.
      const auto layout = Layout(e.children);
      archive.DescendDirectory(e.name.c_str(), layout.get());
      WriteEntries(archive, e.children, key);
      archive.AscendDirectory();
    } else {
      archive.BeginWriteEntry(e.name.c_str(), key, true);
      archive.Write(e.data.data(), e.data.size());
      archive.EndWriteEntry();
    }
  }
}

// An archive as the engine's writer makes it.
Bytes WriteArchive(const std::vector<Entry> &root, const wchar_t *key) {
  // The archive works on this buffer through a raw pointer. The inner block ends the archive's
  // life before the contents are copied and the buffer is deleted. If Open fails the result is
  // empty.
  auto *buffer = new SSystem::SSmartBuffer();
  Bytes out;
  {
    OLBIN::MGLArchiveFile archive;
    const auto layout = Layout(root);
    if (archive.Open(buffer, false, 0x85, layout.get()) != 0) return out;
    WriteEntries(archive, root, key);
    archive.Close();
  }
  out = Contents(*buffer);
  delete buffer;
  return out;
}

// A flat archive built byte by byte, for entry codes the writer never produces.
struct RawEntry {
  std::string name;
  uint32_t code = 0;
  // The length after decoding, which differs from data.size() for coded entries: data may hold
  // compressed code, padding and a trailing check word.
  uint64_t size = 0;
  Bytes data;   // the "filedata" chunk's contents
  Bytes extra;  // the extra block
};

Bytes FlatArchive(const std::vector<RawEntry> &entries) {
  // Serialises the table for the given offsets. Each offset takes eight bytes whatever its value,
  // so a first call with zeros already yields the final length, from which the real offsets are
  // worked out before the second call.
  auto directory = [&entries](const std::vector<uint64_t> &offsets) {
    Bytes d;
    Put32(d, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
      const RawEntry &e = entries[i];
      Put64(d, e.size);
      Put32(d, 0x20);
      Put32(d, e.code);
      Put64(d, offsets[i]);
      d.append("\x1e\x0f\x0a\x03\x18\x0c\xe8\x07", 8);
      Put32(d, static_cast<uint32_t>(e.extra.size()));
      d += e.extra;
      // The stored length counts the closing zero byte, so "raw.txt" is announced as 8.
      Put32(d, static_cast<uint32_t>(e.name.size() + 1));
      d += e.name;
      d += '\0';
    }
    return d;
  };
  std::vector<uint64_t> offsets(entries.size());
  // Offsets count from the end of the file header and point at a chunk's own 16-byte head (8 of
  // name, 8 of length). In ShuffledArchive the table takes 172 bytes, so the first entry lies at
  // 16 + 172 = 188; its data is 320 + 4 bytes, which puts the second at 188 + 16 + 324 = 528.
  uint64_t at = 16 + directory(offsets).size();
  for (size_t i = 0; i < entries.size(); ++i) {
    offsets[i] = at;
    at += 16 + entries[i].data.size();
  }
  SSystem::SChunkFile::FileHeader header;
  SSystem::SChunkFile::MakeFileHeader(header, 0x02000400, "OLBIN archive file");
  Bytes b(reinterpret_cast<const char *>(&header), sizeof header);
  const Bytes d = directory(offsets);
  b += "DirEntry";
  Put64(b, d.size());
  b += d;
  for (const RawEntry &e : entries) {
    b += "filedata";
    Put64(b, e.data.size());
    b += e.data;
  }
  return b;
}

// The bit shuffle of whole 32-byte blocks under the key, as a shuffled entry stores them.
Bytes Scramble(const Bytes &plain, const wchar_t *key) {
  // Each target bit t of a block is fetched from source bit positions[t], both counted from the
  // highest bit of a byte. If positions[0] is 9, the bit is mask 0x40 of byte 1 and lands as 0x80
  // in byte 0. The block number goes into the permutation, so the order is asked for afresh for
  // each block.
  const std::vector<uint8_t> keyBytes = OLBIN::BitShuffleKeyBytes(key);
  Bytes padded = plain;
  // Rounds up to whole blocks with zeros: 300 bytes become (300 + 31) / 32 = 10 blocks, 320 bytes.
  // Empty input stays empty.
  padded.resize((plain.size() + 31) / 32 * 32, '\0');
  // Starts as zeros because the loop below only ever sets bits.
  Bytes stored(padded.size(), '\0');
  for (size_t block = 0; block * 32 < padded.size(); ++block) {
    uint8_t positions[256];
    OLBIN::BitShufflePermutation(keyBytes, block, positions);
    for (int t = 0; t < 256; ++t) {
      const unsigned m = positions[t];
      if (static_cast<uint8_t>(padded[block * 32 + m / 8]) & (0x80 >> (m % 8))) {
        stored[block * 32 + t / 8] = static_cast<char>(stored[block * 32 + t / 8] | (0x80 >> (t % 8)));
      }
    }
  }
  return stored;
}

// The zlib CRC-32 from its usual start value. The hand-built archive entries, the PNG chunks and
// the crc attributes of the update documents all take it from here.
uint32_t Crc(const Bytes &b) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(b.data()), static_cast<uInt>(b.size())));
}
// Folds the bytes as little-endian words, a short tail counting as padded with zeros. "abcde"
// gives 0x64636261 ^ 0x65 = 0x64636204. The zeros that Scramble appends therefore leave the value
// unchanged.
uint32_t Xor32(const Bytes &b) {
  uint32_t x = 0;
  for (size_t i = 0; i < b.size(); ++i) x ^= static_cast<uint32_t>(static_cast<uint8_t>(b[i])) << (8 * (i % 4));
  return x;
}

Bytes ShuffledArchive() {
  // Both coded entries come from the same plain bytes and state their length, 300, as the size.
  // One shuffles them directly, the other shuffles their OLBINN code.
  const Bytes plain = Mixed(300, 11);
  RawEntry shuffled{"shuffled.bin", OLBIN::kEncodeBitShuffle, plain.size(), Scramble(plain, L"key"), {}};
  // The check word is appended after Scramble has run, so it follows the last 32-byte block
  // unshuffled. The second entry carries all ones in that place.
  Put32(shuffled.data, Xor32(plain));
  Put32(shuffled.extra, Crc(plain));
  Put32(shuffled.extra, 0);
  RawEntry packed{"packed.bin", OLBIN::kEncodeOLBINBitShuffle, plain.size(), Scramble(Olbinn(plain), L"key"), {}};
  Put32(packed.data, 0xFFFFFFFF);
  Put32(packed.extra, Crc(plain));
  Put32(packed.extra, 0);
  return FlatArchive({shuffled, packed, RawEntry{"raw.txt", 0, 5, "plain", {}}});
}

// The first 64 bytes of a compiled script image, then a little more.
Bytes ScriptImage() {
  // The fields are laid over a zeroed head at offsets 0, 8 and 16, with explicit lengths because
  // the texts contain zero bytes that would otherwise end them. What follows is filler, so this
  // serves readers of the front of an image; ScriptImages produces complete ones.
  Bytes h(64, '\0');
  h.replace(0, 8, Bytes("Ruxal\x1A\0\0", 8));
  h.replace(8, 4, Bytes("\xFF\xFF\xFF\xFF", 4));
  h.replace(16, 19, Bytes("Lindrel Image file\0", 19));
  return h + Mixed(64, 3);
}

// Covers the codes the engine's writer can produce, a coded entry with no bytes, and directories
// two levels deep. The file after the directory makes a reader come back up to the root. The
// bit-shuffle codes are left to ShuffledArchive.
std::vector<Entry> EveryCode() {
  return {
      {L"plain.txt", OLBIN::kEncodeRaw, "plain bytes", {}},
      {L"secret.bin", OLBIN::kEncodeCrypt32, Mixed(200, 1), {}},
      {L"Scene",
       0,
       {},
       {{L"packed.dat", OLBIN::kEncodeOLBIN, Mixed(3000, 2), {}},
        {L"BG", 0, {}, {{L"both.dat", OLBIN::kEncodeOLBINCrypt32, Mixed(500, 3), {}}, {L"empty", OLBIN::kEncodeOLBIN, "", {}}}}}},
      {L"zz.txt", OLBIN::kEncodeOLBIN, "last", {}},
  };
}

void Archives() {
  Seed("archive_directory", "every_code.kva", WriteArchive(EveryCode(), L"key"));
  Seed("archive_directory", "shuffled.kva", ShuffledArchive());
  Seed("archive_directory", "flat_raw.kva", WriteArchive({{L"a.txt", 0, "abc", {}}, {L"b.txt", 0, "", {}}}, nullptr));

  // The scan looks for the entry script and the two message fonts in the root directory.
  const Bytes image = ScriptImage();
  Seed("archive_scan", "script_raw.kva",
       WriteArchive({{L"script.vkx", 0, image, {}}, {L"msgfont.bmf", 0, "BMF", {}}, {L"msgfont_v.bmf", 0, "BMF", {}}}, nullptr));
  // The same script under an upper-case name and coded, so that the scan has to match the name
  // without regard to case and decode the front before it can look at it.
  Seed("archive_scan", "script_coded.kva", WriteArchive({{L"SCRIPT.VKX", OLBIN::kEncodeOLBIN, image, {}}}, nullptr));
  Seed("archive_scan", "script_enciphered.kva", WriteArchive({{L"script.vkx", OLBIN::kEncodeCrypt32, image, {}}}, L"key"));
  // Here the script lies one directory down, outside the root that the scan searches.
  Seed("archive_scan", "no_script.kva", WriteArchive({{L"data", 0, {}, {{L"script.vkx", 0, image, {}}}}}, nullptr));
}

// ---- Chunk files and media containers --------------------------------------------------------

// Writes chunks with the engine's chunk-file writer: "name" opens a chunk, "" closes one, any
// other text after '=' is data.
Bytes ChunkFile(uint32_t fileId, const char *description, const std::vector<std::pair<std::string, Bytes>> &steps) {
  // Plays a list of steps into the writer: "<" ascends out of the current chunk, "=" writes its
  // bytes into it, and any other text descends into a chunk of that name. Nothing checks the
  // nesting, so the list itself must balance its chunks. An Open that fails gives empty bytes.
  auto *buffer = new SSystem::SSmartBuffer();
  Bytes out;
  {
    SSystem::SChunkFile chunks;
    SSystem::SChunkFile::FileHeader header;
    SSystem::SChunkFile::MakeFileHeader(header, fileId, description);
    if (chunks.Open(buffer, false, 0x85, &header) != 0) return out;
    for (const auto &[step, data] : steps) {
      if (step == "<") {
        chunks.AscendChunk();
      } else if (step == "=") {
        chunks.Write(data.data(), data.size());
      } else {
        chunks.DescendChunk(step.c_str());
      }
    }
    chunks.Close();
  }
  out = Contents(*buffer);
  delete buffer;
  return out;
}

// Copies the memory of a record as it stands, so T must be a plain structure without pointers, and
// the bytes follow the host's layout. Callers initialise the records first, so that no stray
// values reach a seed.
template <class T>
Bytes Record(const T &record) {
  return Bytes(reinterpret_cast<const char *>(&record), sizeof record);
}

// Builds a small container with image parts, sound parts or both; the header flags and the chunks
// hang on the same two arguments and so agree. The info chunks sit inside the header chunk, which
// is closed before the stream chunk with the coded data opens.
Bytes MediaFile(bool image, bool sound) {
  OLBIN::MediaFileHeader file{OLBIN::kMediaFileVersion, (image ? OLBIN::kMediaHasImage | OLBIN::kMediaHasPalette : 0u) |
                                                             (sound ? OLBIN::kMediaHasSound : 0u),
                              0, 2, 200};
  OLBIN::MediaImageInfo info{};
  info.transformation = OLBIN::kMediaLosslessCoding;
  info.architecture = -1;
  info.formatType = 0x0001;
  // 4 by 2 pixels of 32 bits make 4 * 2 * 4 = 32 bytes, the amount of plain data coded for the
  // image frame below. Change one and the other has to follow.
  info.width = 4;
  info.height = -2;
  info.bitsPerPixel = 32;
  OLBIN::ZPHSoundInfo soundInfo{};
  soundInfo.formatCode = OLBIN::kMediaLosslessCoding;
  soundInfo.architecture = -1;
  soundInfo.channelCount = 2;
  soundInfo.samplesPerSecond = 44100;
  soundInfo.totalSamples = 16;
  soundInfo.bitsPerSample = 16;
  std::vector<std::pair<std::string, Bytes>> steps = {
      {OLBIN::kMediaHeaderChunk, {}}, {OLBIN::kMediaFileHeaderChunk, {}}, {"=", Record(file)}, {"<", {}}};
  if (image) {
    steps.insert(steps.end(), {{OLBIN::kMediaImageInfoChunk, {}}, {"=", Record(info)}, {"<", {}},
                               {OLBIN::kMediaPreviewInfoChunk, {}}, {"=", Record(info)}, {"<", {}}});
  }
  if (sound) steps.insert(steps.end(), {{OLBIN::kMediaSoundInfoChunk, {}}, {"=", Record(soundInfo)}, {"<", {}}});
  Bytes sequence;
  // Two entries of 100 each, which agree with the 2 and the 200 in the file header.
  for (uint32_t i = 0; i < 2; ++i) sequence += Record(OLBIN::MediaSequenceEntry{i, 100});
  steps.insert(steps.end(), {{OLBIN::kMediaSequenceChunk, {}}, {"=", sequence}, {"<", {}},
                             {OLBIN::kMediaCopyrightChunk, {}}, {"=", "(c) fuzz"}, {"<", {}},
                             {OLBIN::kMediaDescriptionChunk, {}}, {"=", "#hot-spot 1,2\r\n#end-loop-point 3\r\n"}, {"<", {}},
                             {"<", {}}, {OLBIN::kMediaStreamChunk, {}}});
  if (image) {
    Bytes palette;
    // The product is taken before the OR, so the four entries run from 0xFF000000 to 0xFFC0C0C0 in
    // equal steps.
    for (uint32_t i = 0; i < 4; ++i) Put32(palette, 0xFF000000u | i * 0x404040u);
    steps.insert(steps.end(), {{OLBIN::kMediaPaletteChunk, {}}, {"=", palette}, {"<", {}},
                               {OLBIN::kMediaImageFrameChunk, {}}, {"=", Olbin(Mixed(32, 5))}, {"<", {}},
                               {OLBIN::kMediaDifferenceFrameChunk, {}}, {"=", Mixed(16, 6)}, {"<", {}}});
  }
  if (sound) steps.insert(steps.end(), {{OLBIN::kMediaSoundStreamChunk, {}}, {"=", Mixed(40, 7)}, {"<", {}}});
  return ChunkFile(OLBIN::kOLBImageFileID, OLBIN::kOLBImageDescription, steps);
}

void ChunkFiles() {
  // Modes: the first byte of a media-file input picks how far Open reads (3: to the frames).
  Seed("media_file", "image.olb", '\x03' + MediaFile(true, false));
  Seed("media_file", "sound.olb", '\x02' + MediaFile(false, true));
  Seed("media_file", "both_header.olb", '\x01' + MediaFile(true, true));

  const Bytes tree = ChunkFile(0x01000000, "chunk tree", {{"Header", {}}, {"fileinfo", {}}, {"=", "info"}, {"<", {}},
                                                          {"<", {}}, {"Stream", {}}, {"ImageFrm", {}}, {"=", Mixed(40, 8)},
                                                          {"<", {}}, {"descript", {}}, {"=", "text"}, {"<", {}}, {"<", {}}});
  Seed("chunk_file", "tree_walked.chunk", tree);
  // Operations: descend "Header" (1, id 2), descend any (0), read (3), seek (4 .. 5), ascend (2).
  Bytes ops = Bytes("\x01\x02\x00\x03\x10\x04\x04\x00\x00\x00\x15\xf8\xff\xff\xff\x02\x02\x01\x03\x00\x03\x40", 22);
  // Operations and file are joined by the bare separator, without the tag byte that Part would
  // add.
  Seed("chunk_file", "tree_operations.chunk", ops + "--8<--" + tree);
  Seed("chunk_file", "media_operations.chunk", ops + "--8<--" + MediaFile(true, true));
  Seed("chunk_file", "archive_walked.kva", WriteArchive(EveryCode(), L"key"));
}

// ---- Coders ------------------------------------------------------------------------------------

void Coders() {
  // One plain text feeds all the coders. The control byte is prepended as a char, not as a string
  // literal: a literal "\x00" would count as an empty string and the byte would be lost.
  const Bytes text = Mixed(600, 9);
  // Even first byte: the rest is code to decode; odd: plain bytes for the round trip.
  Seed("olbin_decoder", "code.bin", '\x00' + Olbin(text));
  Seed("olbin_decoder", "plain.bin", '\x01' + text);
  Seed("olbinn_decoder", "code.bin", '\x00' + Olbinn(text));
  Seed("olbinn_decoder", "code_no_phrases.bin", '\x00' + Olbinn(text, 0));
  Seed("olbinn_decoder", "plain_phrases.bin", '\x03' + text);
  Seed("huffman_decoder", "mode0.bin", '\x00' + Huffman(text, 0));
  Seed("huffman_decoder", "mode1.bin", Bytes(1, '\x31') + Huffman(text, 1));
  Seed("gamma_decoder", "bytes.bin", '\x30' + Gamma(text));
}

// ---- Saved texts --------------------------------------------------------------------------------

void SavedTexts() {
  EMemoryFile file;
  file.SetBufferLength(256);
  SavedObjectWriter writer{&file};
  for (const wchar_t *text : {L"", L"save", L"セーブデータ", L"\U0001F600 emoji", L"line\r\nbreak"}) {
    const EWideString wide(text);
    writer.WriteText(&wide);
  }
  // The length is that of the written data, not the 256 bytes set aside at the start.
  Seed("saved_text", "texts.bin", Bytes(reinterpret_cast<const char *>(file.GetData()), file.GetLength()));
  Bytes lone;
  Put32(lone, 2);
  lone += Bytes("\x00\xD8\x41\x00", 4);  // a lone high surrogate, then 'A'
  Seed("saved_text", "lone_surrogate.bin", lone);
}

// ---- Texts -------------------------------------------------------------------------------------

Bytes Utf16Bytes(const std::wstring &text) {
  // Writes UTF-16 low byte first on platforms with either width of wchar_t. Where it has 32 bits,
  // a character above U+FFFF is split: U+1F600 leaves 0xF600, whose upper bits give 0xD83D and
  // lower bits 0xDE00, stored as 3D D8 00 DE. Where it has 16, the text is already in halves and
  // the branch is never taken.
  Bytes b;
  for (wchar_t c : text) {
    if (c > 0xFFFF) {
      const uint32_t v = static_cast<uint32_t>(c) - 0x10000;
      b += static_cast<char>(0xD800 + (v >> 10));
      b += static_cast<char>((0xD800 + (v >> 10)) >> 8);
      c = static_cast<wchar_t>(0xDC00 + (v & 0x3FF));
    }
    b += static_cast<char>(c);
    b += static_cast<char>(c >> 8);
  }
  return b;
}

const wchar_t kSampleText[] = L"\u30BB\u30FC\u30D6\u30C7\u30FC\u30BF 12 \u6F22\u5B57 text\r\n\u3042\u3044\u3046 end";

void Texts() {
  // The text loader: the encoding name's index, then the bytes our encoders write.
  for (int code = 0; code <= 5; ++code) {
    EString encoded;
    // A non-null result means the text could not be stored in this encoding; both of its seeds are
    // then left out.
    if (EString::StoreEncodedText(encoded, EWideString(kSampleText), code) != nullptr) continue;
    const Bytes bytes(encoded.GetText(), encoded.GetLength());
    // Names: 0 none, 1 shift_jis, 2 utf-8, 3 iso-2022-jp, 4 euc-jp, 5 utf-16.
    static const char kName[] = {1, 2, 3, 4, 5, 0};
    // The table turns the encoder's code into the loader's name index, so code 1 is written as 2,
    // utf-8. The seed after it holds the same bytes under index 0, where the loader gets no name
    // to go by.
    Seed("load_text_data", "code" + std::to_string(code) + ".txt", Bytes(1, kName[code % 6]) + bytes);
    Seed("load_text_data", "detect" + std::to_string(code) + ".txt", Bytes(1, '\0') + bytes);
  }
  // The system decoders: the code (byte 0 mod 6, minus 1; 0 detects), then the text.
  for (int32_t code = 0; code <= 4; ++code) {
    SSystem::SByteArray out;
    SSystem::EncodeText(out, code, kSampleText, -1);
    const Bytes bytes(reinterpret_cast<const char *>(out.items), out.count);
    // One is added because the target subtracts it again: code 2 is stored as 3, and 0 stays free
    // for detection.
    Seed("system_text", "code" + std::to_string(code) + ".txt", Bytes(1, static_cast<char>(code + 1)) + bytes);
  }
  SSystem::SString base64(L"");
  const Bytes plain = Mixed(48, 3);
  base64.EncodeBase64(reinterpret_cast<const uint8_t *>(plain.data()), plain.size());
  Bytes ascii;
  // Base64 consists of ASCII characters only, so narrowing each wide character loses nothing.
  for (const wchar_t *p = base64.GetWideCharArray(); p != nullptr && *p != 0; ++p) ascii += static_cast<char>(*p);
  Seed("system_text", "base64.txt", Bytes(1, '\x03') + ascii);
  Seed("system_text", "path.txt", Bytes(1, '\x03') + "../a/./b//c/file.name.ext");
  Seed("system_text", "number.txt", Bytes(1, '\x03') + "-0x1F.8p3");

  // Record texts: what the file writes (u32 count, UTF-16 units), one after another.
  EMemoryFile records;
  records.SetBufferLength(128);
  for (const wchar_t *text : {L"", L"name", kSampleText, L"\U0001F600"}) records.WriteWideString(EWideString(text));
  Seed("read_wide_string", "texts.bin", Bytes(reinterpret_cast<const char *>(records.GetData()), records.GetLength()));

  // Number texts (UTF-16) after the control flags.
  for (const auto &[flags, text] : std::vector<std::pair<int, std::wstring>>{
           {0, L"123 -45 6.5e3 0x1F 077 1,2,3"}, {0x1F, L"0b1011 .5 1e-400 99999999999999999999 #FF"},
           {3, L"\uFF11\uFF12\uFF13 + 4.25f, -0, inf nan"}}) {
    Seed("string_parser_number", "flags" + std::to_string(flags) + ".txt", Bytes(1, static_cast<char>(flags)) + Utf16Bytes(text));
  }

  // Syntax templates: "template \0 text".
  for (const auto &[name, text] : std::vector<std::pair<std::string, Bytes>>{
           {"tokens", Bytes("&Move& (%t) &to& (%t)") + '\0' + "Move box to shelf"},
           {"numbers", Bytes("&+wait& [ (%n) ] <a-z>*") + '\0' + "WAIT 30 frames"},
           {"choices", Bytes("{ &call& | &jump& } (%s) %c, (%x)") + '\0' + "call draw( x+1, \"y\" ), next"}}) {
    // The texts were joined with a '\0' char, which puts a real zero byte between template and
    // text; inside one literal it would have ended the string.
    Seed("syntax_template", name + ".txt", text);
  }

  // Description texts as the tag list formats them, one byte per character (bytes below 8
  // stand for '#', CR, LF, space, comma, '-', U+FEFF and U+1F600).
  OLBIN::DescriptionTagList tags;
  tags.AddTag(OLBIN::DescriptionTagList::tagTitle, L"Title text");
  tags.AddTag(OLBIN::DescriptionTagList::tagRewindPoint, L"100,200,300");
  tags.AddTag(OLBIN::DescriptionTagList::tagEndLoopPoint, L"4410");
  tags.AddTag(OLBIN::DescriptionTagList::tagHotSpot, L"12,-8");
  tags.AddTag(OLBIN::DescriptionTagList::tagComment, L"a comment");
  SSystem::SString formatted;
  tags.Format(formatted);
  Bytes described;
  // Turns the formatted text into the target's one-byte alphabet. A character found in the table
  // becomes its index, so '#' is byte 0, a space 3 and '-' 5, while the T of "Title" stays as it
  // is. Anything else above 0xFF becomes '?'. The order of the table must match the one the target
  // decodes with.
  for (const wchar_t *p = formatted.GetWideCharArray(); p != nullptr && *p != 0; ++p) {
    static const wchar_t kSpecial[] = {L'#', L'\r', L'\n', L' ', L',', L'-', 0xFEFF};
    const wchar_t *special = std::find(std::begin(kSpecial), std::end(kSpecial), *p);
    described += special != std::end(kSpecial) ? static_cast<char>(special - kSpecial)
                                               : static_cast<char>(*p < 0x100 ? *p : '?');
  }
  Seed("description_tag_list", "tags.txt", described);

  // Gamma codes: the source's chunk width and the bit buffer's size, then codes of 1 to 300.
  Collect gammaOut;
  OLBIN::MGLEncodeBitStream gammaBits(64);
  gammaBits.AttachOutputStream(&gammaOut);
  // The values include neighbours on both sides of a power of two, such as 7 and 8 or 31 and 32,
  // where the length of a gamma code changes, and 65535 as a long one.
  for (uint32_t v : {1u, 2u, 3u, 7u, 8u, 31u, 32u, 300u, 1u, 65535u}) gammaBits.WriteGammaCode(v);
  gammaBits.FlushBits();
  Seed("gamma_code", "codes.bin", Bytes(1, '\x13') + gammaOut.bytes);

  // The word cipher's file form under the key the target uses.
  SSystem::SSmartBuffer ciphered;
  OLBIN::MGLEncrypt32FileWriter writer;
  // Close comes before the buffer is read, so that the file is complete. If Open fails, no seed is
  // written and the run does not count it as a failure.
  if (writer.Open(&ciphered, false, L"fuzz") == 0) {
    const Bytes text = Mixed(300, 5);
    writer.Write(text.data(), text.size());
    writer.Close();
    Seed("cipher_readers", "file.bin", Contents(ciphered));
  }
}

// ---- Host options -------------------------------------------------------------------------------

void CreateOptions() {
  const std::vector<std::pair<std::string, Bytes>> options = {
      {"full", R"({"psb_key": "0x1A2B3C4D", "disc_root": "/sd/discs", "system_fallback_fonts": ["/system/fonts/a.ttf", "", "b\\\"c.otf"], "custom_font_path": "/sd/font.ttf", "custom_font_policy": "Force_All", "translation_font_path": "t.ttf", "config_name": "config.xml"})"},
      {"octal_key", R"({ "psb_key" : 0012345, "muted": true, "frame_rate_limit": 30 })"},
      {"buttons", R"({"title": "T\u3042", "message": "line\nnext", "buttons": [{"id": 1, "label": "OK", "default": true}, {"id": 2, "label": "Cancel", "cancel": true}], "index": 1})"},
      {"disc_image", R"({"disc_root": "/sd/discs/game.iso.contents-2/../game.iso.contents"})"}};
  for (const auto &[name, text] : options) Seed("create_options", name + ".json", text);
}

// ---- PNG images ---------------------------------------------------------------------------------

void PngChunk(Bytes &png, const char *type, const Bytes &data) {
  // PNG counts only the data in the length but covers type and data with the checksum. IEND, which
  // has no data, thus stores length 0 and the CRC of its four letters.
  PutBig32(png, static_cast<uint32_t>(data.size()));
  const Bytes body = Bytes(type, 4) + data;
  png += body;
  PutBig32(png, Crc(body));
}

// A small image of the colour type and depth, each row filtered with `filter`; Adam7 passes
// when interlaced.
Bytes Png(uint8_t colorType, uint8_t depth, bool interlaced, uint8_t filter) {
  const uint32_t width = 5, height = 3;
  const int channels = colorType == 0 ? 1 : colorType == 2 ? 3 : colorType == 3 ? 1 : colorType == 4 ? 2 : 4;
  const uint32_t bits = channels * depth;
  Bytes raw;
  uint32_t seed = 7;
  // Adds one scan line: the filter byte, then the pixels rounded up to whole bytes. Five pixels of
  // 1 bit take one byte; five of four 16-bit channels take 40. The contents are noise, which is
  // valid under any filter because each filtered byte may have any value.
  auto row = [&](uint32_t pixels) {
    raw += static_cast<char>(filter);
    for (uint32_t i = 0; i < (pixels * bits + 7) / 8; ++i) raw += static_cast<char>((seed = seed * 69069 + 1) >> 24);
  };
  if (!interlaced) {
    for (uint32_t y = 0; y < height; ++y) row(width);
  } else {
    // Start column, start row, column step and row step of the seven Adam7 passes.
    static const int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto &p : kPasses) {
      // Rounds up the number of columns and rows a pass touches. The second pass starts at column
      // 4 of 5 and gets (5 - 4 + 8 - 1) / 8 = 1 column. The third starts at row 4 of 3: the
      // unsigned difference wraps, adding the step brings it back to 6, and 6 / 8 gives 0 rows.
      const uint32_t w = (width - p[0] + p[2] - 1) / p[2], h = (height - p[1] + p[3] - 1) / p[3];
      // An empty pass has no scan lines at all, so not even a filter byte may be written for it.
      if (w == 0 || h == 0) continue;
      for (uint32_t y = 0; y < h; ++y) row(w);
    }
  }
  // size goes in as the room available, enough for the worst case, and comes back as the bytes
  // used; the surplus is then cut off.
  uLongf size = compressBound(raw.size());
  Bytes packed(size, '\0');
  compress2(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(raw.data()), raw.size(), 9);
  packed.resize(size);
  Bytes png("\x89PNG\r\n\x1a\n", 8);
  Bytes header;
  PutBig32(header, width);
  PutBig32(header, height);
  header += static_cast<char>(depth);
  header += static_cast<char>(colorType);
  // The compression and filter methods, for which PNG defines only 0. The interlace flag follows
  // them and ends the header.
  header += Bytes("\0\0", 2);
  header += static_cast<char>(interlaced ? 1 : 0);
  PngChunk(png, "IHDR", header);
  // Colour type 3 holds indices and needs a palette, here with one colour for each index the depth
  // allows, 3 * 256 = 768 bytes at depth 8. PNG wants PLTE before tRNS and both before the image
  // data.
  if (colorType == 3) {
    PngChunk(png, "PLTE", Mixed(3 * (1u << depth), 4));
    PngChunk(png, "tRNS", Bytes("\x00\x80\xff", 3));
  }
  // Transparency for grey is a single 16-bit sample and for RGB three of them. Types 4 and 6 carry
  // an alpha channel of their own and may not have this chunk.
  if (colorType == 0) PngChunk(png, "tRNS", Bytes("\x00\x01", 2));
  if (colorType == 2) PngChunk(png, "tRNS", Bytes("\x00\x01\x00\x02\x00\x03", 6));
  PngChunk(png, "gAMA", Bytes("\x00\x00\xb1\x8f", 4));
  PngChunk(png, "tEXt", Bytes("Comment\0fuzz", 12));
  // The image data in two chunks: readers must join them.
  PngChunk(png, "IDAT", packed.substr(0, packed.size() / 2));
  PngChunk(png, "IDAT", packed.substr(packed.size() / 2));
  PngChunk(png, "IEND", "");
  return png;
}

void Pngs() {
  // These are the fifteen pairs of colour type and bit depth that PNG allows.
  const struct {
    uint8_t type, depth;
  } kinds[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1}, {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
  uint8_t filter = 0;
  for (const auto &k : kinds) {
    const std::string name = "type" + std::to_string(k.type) + "_depth" + std::to_string(k.depth);
    // The counter moves on twice per kind. As 2 and 5 share no factor, the plain images run
    // through filters 0, 2, 4, 1, 3 and the interlaced ones through 1, 3, 0, 2, 4, so both forms
    // meet all five.
    Seed("sdl_png", name + ".png", Png(k.type, k.depth, false, filter++ % 5));
    Seed("sdl_png", name + "_adam7.png", Png(k.type, k.depth, true, filter++ % 5));
  }
}

// ---- HTTP responses -----------------------------------------------------------------------------

void HttpResponses() {
  // The first byte: even for GET, odd for HEAD.
  Seed("http_response", "chunked.http",
       "\x00HTTP/1.1 200 OK\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\nContent-Type: text/xml; charset=utf-8\r\n"
       "Transfer-Encoding: chunked\r\nLast-Modified: Sunday, 06-Nov-94 08:49:37 GMT\r\n\r\n"
       "5;ext=1\r\nhello\r\n1A\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\nTrailer: x\r\n\r\n"s);
  // The s suffix makes a string of the literal's full length; as a plain C string it would end at
  // the leading zero byte. The announced length of 11 is that of "hello world".
  Seed("http_response", "length.http",
       "\x00HTTP/1.0 200 OK\r\nContent-Length: 11\r\nDate: Sun Nov  6 08:49:37 1994\r\nContent-Type: text/plain\r\n"
       "Content-Transfer-Encoding: binary\r\n\r\nhello world"s);
  Seed("http_response", "redirect.http",
       "\x00HTTP/1.1 302 Found\r\nLocation: http://fuzz.invalid/next\r\nContent-Length: 0\r\n"
       "Connection: close\r\n\r\n"s);
  // Announces a megabyte but carries no body, as an answer to HEAD does: a reader must not wait
  // for the bytes.
  Seed("http_response", "head.http", "\x01HTTP/1.1 200 OK\r\nContent-Length: 1048576\r\n\r\n"s);
  // Has neither a length nor chunks, so the body ends with the input. A header line that starts
  // with spaces continues the one before it.
  Seed("http_response", "until_close.http",
       "\x00HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n  folded value\r\n\r\nbody until the end"s);
  Seed("http_response", "not_found.http", "\x00HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone"s);
}

// ---- Launch documents and game folders -------------------------------------------------------

const char kLaunchDocument[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<script src=\"script.vkx\" profile=\"default\" id=\"fuzz_game\" psb_key=\"0x1234abcd\">\n"
    "  <save_dir path=\"Save\"/>\n"
    "  <envvar name=\"INSTALL\"/>\n"
    "  <module file=\"kernel32.dll\"/>\n"
    "  <module file=\"$(INSTALL)\\extra.dll\"/>\n"
    "  <file path=\"$(CURRENT)\" id=\"game\"/>\n"
    "  <file path=\"Save\"/>\n"
    "  <archive path=\"data.kva\" id=\"data\" key=\"secret\" default_dir=\"scene\" encrypt32=\"true\"/>\n"
    "  <archive path=\"storage://game/scene/bg.kva\" fragment=\"true\" fragment_cache=\"4\"/>\n"
    "  <archive path=\"old/patch2.kva\"/>\n"
    "  <fonts>\n"
    "    <file name=\"MsgFont\" path=\"fonts/msgfont.bmf\"/>\n"
    "    <file name=\"Text\" path=\"fonts\\text.ttf\" cache_kb=\"512\"/>\n"
    "    <filter in=\"MS Gothic\" out=\"Text\"/>\n"
    "  </fonts>\n"
    "  <display caption=\"Fuzz &amp; Game\" width=\"800\" height=\"600\" depth=\"32\"/>\n"
    "  <sound frequency=\"44100\" channels=\"2\" bits_per_sample=\"16\"/>\n"
    "  <opengl any_thread=\"1\" gl2_0=\"1\"/>\n"
    "  <vm jit_compiler=\"true\" heap_size=\"4096\"/>\n"
    "  <cursor/>\n"
    "  <icon/>\n"
    "</script>\n";

// Puts a zero after each character, which is right for ASCII input only. The mark FF FE announces
// the low byte first.
Bytes Utf16WithMark(const std::string &ascii) {
  Bytes out("\xFF\xFE", 2);
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

void LaunchDocuments(const fs::path &source) {
  Seed("launch_document", "full.xml", kLaunchDocument);
  Seed("launch_document", "lindrel_root.xml", "<lindrel src=\"scene/link.vkx\"><display caption=\"L\"/></lindrel>");
  Seed("launch_document", "utf16.xml", Utf16WithMark("<script src=\"script.vkx\"><file path=\"escape\"/></script>"));
  Seed("launch_document", "shift_jis.xml",
       "<?xml version=\"1.0\" encoding=\"shift_jis\"?><script src=\"script.vkx\"><display caption=\"\x83\x51\x81\x5b\x83\x80\"/></script>");
  Seed("launch_xml", "full.xml", kLaunchDocument);
  Seed("launch_xml", "entities.xml", "<a b='&lt;&#x41;&#66;'><!-- c --><![CDATA[<x>]]><?pi d?></a>");

  // Game folders: parts are files, named by their tag (see fuzz_game_discovery.cpp).
  enum Name : uint8_t { kScriptKva, kPatch2, kData, kGameExe, kSetupExe, kGameXml, kRuxalXml, kLindrelXml, kMsgFont,
                        // The values are positions in this list and have to match the target's own
                        // table of names, so a name inserted in the middle would shift the tags
                        // after it.
                        kOtherBin, kAccelerator, kLauncherExe, kScriptKvaUpper, kPatch10, kConfigExe, kMsgFontV };
  const Bytes image = ScriptImage();
  const Bytes script = WriteArchive({{L"script.vkx", 0, image, {}}, {L"msgfont.bmf", 0, "BMF", {}}}, nullptr);
  const Bytes codedScript = WriteArchive({{L"script.vkx", OLBIN::kEncodeOLBIN, image, {}}}, nullptr);
  const Bytes fonts = WriteArchive({{L"msgfont_v.bmf", 0, "BMF", {}}}, nullptr);
  Seed("game_discovery", "fallback.parts",
       Bytes(1, '\0') + Part(kScriptKva, script) + Part(kPatch2, fonts) + Part(kPatch10, codedScript) + Part(kData, fonts));
  Seed("game_discovery", "launcher_xml.parts", Bytes(1, '\0') + Part(kRuxalXml, "<script src=\"s.vkx\"/>"));
  // The second head byte, 7, is the value of kLindrelXml, the part that follows.
  Seed("game_discovery", "named_config.parts", Bytes("\x01\x07", 2) + Part(kLindrelXml, kLaunchDocument));

  const fs::path fixtures = source / "tests/fixtures/launcher";
  const std::vector<std::string> executables = {"pe32_one.exe", "pe64_one.exe", "pe64_two_languages.exe",
                                                "pe64_coded.exe", "pe64_wrapper.exe", "pe64_damaged.exe"};
  for (const std::string &name : executables) {
    const Bytes exe = ReadFile(fixtures / name);
    // A fixture that is absent costs only its own seeds; the run goes on and does not count it as
    // failed.
    if (exe.empty()) continue;
    Seed("pe_resources", name, exe);
    Seed("game_discovery", name + ".parts", Bytes(1, '\0') + Part(kGameExe, exe) + Part(kSetupExe, exe));
  }
  const Bytes one = ReadFile(fixtures / "pe64_one.exe");
  const Bytes two = ReadFile(fixtures / "pe64_two_languages.exe");
  // Unlike the loop above, this seed is written whether or not the fixtures were read; an absent
  // one leaves an empty part.
  Seed("game_discovery", "several_executables.parts",
       Bytes(1, '\0') + Part(kGameExe, one) + Part(kLauncherExe, two) + Part(kConfigExe, one) + Part(kAccelerator, "acr") +
           Part(kOtherBin, one) + Part(kGameXml, "<script src=\"game.vkx\"/>"));
  Seed("game_discovery", "xml_beside_exe.parts",
       Bytes(1, '\0') + Part(kGameExe, "MZ not an image") + Part(kGameXml, "<lindrel src=\"game.vkx\"/>") +
           Part(kScriptKvaUpper, script) + Part(kMsgFontV, "BMF"));
}

// ---- Fragment files ---------------------------------------------------------------------------

void Fragments() {
  // Tags: 0 list.xml, 1 sub/list.xml, 2.. fragments a to f, 8 sub/a, 9 sub/b (fuzz_fragment_file.cpp).
  const Bytes a = Mixed(20000, 12), b = Mixed(5000, 13);
  // The sizes are those of the decoded fragments: 20000 for a, 0x1388 = 5000 for b, which is
  // stored as Huffman code, and 10 for the digits of c. The last fragment names no file.
  const Bytes list =
      "<?xml version=\"1.0\"?>\n<fragments>\n"
      "<fragment file=\"a\" size=\"20000\"/>\n<fragment file=\"b\" size=\"0x1388\" encode=\"olbna\"/>\n"
      "<fragment file=\"c\" size=\"10\"/>\n<fragment size=\"3\"/>\n</fragments>\n";
  // The head: set-up byte (cache limit, list folder), then operations.
  const Bytes ops("\x02\x00\x40\x08\x01\x00\x50\x00\x00\x02\x00\x20\x05\x01\xf0\xff\xff\xff\x03\x01\x80\x40\x04\x00\x10\x09", 26);
  Seed("fragment_file", "plain_and_coded.parts",
       ops + Part(0, list) + Part(2, a) + Part(3, Huffman(b, 1)) + Part(4, "0123456789"));
  const Bytes sublist = "<fragments><fragment file=\"a\" size=\"4\"/><fragment file=\"b\" size=\"16384\"/></fragments>";
  // Tags 8 and 9 place the fragments in the list's own folder, and their lengths, 4 and 16384,
  // match the list.
  Seed("fragment_file", "sub_folder.parts", Bytes("\x09\x00\x10\x01\x00\x40\x00\x00\x00\x00\x20", 11) + Part(1, sublist) +
                                                 Part(8, "abcd") + Part(9, Mixed(16384, 14)));
}

// ---- Version list, setup document, environment update ----------------------------------------

const char kVersions[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<versions>\n"
    "  <package condition=\"version &lt; 3\" version=\"3\" display_name=\"Update 3\" description=\"Fixes\">\n"
    "    <file size=\"1024\"/><file size=\"0x800\"/><file/>\n"
    "  </package>\n"
    "  <package condition=\"0\" version=\"2\" display_name=\"Old\"><file size=\"1\"/></package>\n"
    "  <package version=\"9\"/>\n"
    "</versions>\n";

const char kSetup[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<setup>\n"
    "  <directory path=\"save/data\" created=\"1\">\n"
    "    <file path=\"a.dat\"/>\n"
    "    <directory path=\"sub\"><file path=\"x\\b.dat\"/></directory>\n"
    "  </directory>\n"
    "  <file path=\"top.txt\"/>\n"
    "</setup>\n";

void UpdateDocuments() {
  // The first byte: bit 0 installs the condition evaluator, the rest picks its answers.
  Seed("version_list", "versions_all_true.xml", '\x01' + Bytes(kVersions));
  Seed("version_list", "versions_turns.xml", '\x07' + Bytes(kVersions));
  Seed("version_list", "versions_no_evaluator.xml", '\x00' + Bytes(kVersions));

  // Parts with an odd tag are added, even ones only looked up.
  Seed("setup_document", "setup.parts",
       Bytes(kSetup) + Part(0, "save/data/a.dat") + Part(1, "save\\data\\sub\\new.dat") + Part(1, "save/other/c.dat") +
           Part(0, "SAVE/DATA/SUB/B.DAT") + Part(1, "plain.txt") + Part(1, "/lead/slash/"));

  // Tags: 0 the configuration, then 1 net://versions.xml, 2 net://data.xml, 3 net://data.kva,
  // 4 net://voice.xml, 5 net://voice.kva, 6 game://extra.kva, 7 game://a.txt, 8 save://downloaded.xml,
  // 9 save://dynamic.xml, 10 save://setup.xml, 11 save://data.kva, 12 save://files/a.txt.
  const Bytes archive = WriteArchive({{L"inside.txt", 0, "inside", {}}}, nullptr);
  // The archive and this text exist before the configuration, because it quotes their checksums
  // and sizes. One archive stands in for the data, voice and extra files alike, so a single
  // checksum describes them all.
  const Bytes a = "alpha";
  char crcA[16], crcArchive[16];
  // Eight hex digits padded with zeros, plus the closing zero byte, fit well within the 16
  // characters.
  std::snprintf(crcA, sizeof crcA, "%08x", Crc(a));
  std::snprintf(crcArchive, sizeof crcArchive, "%08x", Crc(archive));
  const Bytes config =
      "<lindrel dynamic_env=\"save://dynamic.xml\">\n"
      "  <save_dir path=\"save://\"/>\n"
      "  <display caption=\"Fuzz\"/>\n"
      "  <update url=\"net://versions.xml\" version=\"1\" cmd=\"'updater' http://fuzz.invalid/%(version)\"/>\n"
      "  <install log_file=\"save://setup.xml\"/>\n"
      "  <archive path=\"save://data.kva\" id=\"data\" download=\"net://data.xml\" display_name=\"Data\"/>\n"
      "  <archive path=\"save://voice.kva\" id=\"voice\" download=\"net://voice.xml\" load_dynamic=\"true\" updatable=\"true\"/>\n"
      "  <archive path=\"save://extra.kva\" id=\"extra\" load_dynamic=\"true\"><file path=\"game://extra.kva\" crc=\"" +
      Bytes(crcArchive) + "\" size=\"" + std::to_string(archive.size()) +
      "\"/></archive>\n"
      "  <file path=\"save://files\" id=\"files\"><file path=\"game://a.txt\" crc=\"" + Bytes(crcA) +
      "\" size=\"5\" display_name=\"A\"/></file>\n"
      "  <requirement memory=\"1\" cpu_features=\"float simd128\"/>\n"
      "</lindrel>\n";
  const Bytes information = "<file path=\"data.kva\" crc=\"" + Bytes(crcArchive) + "\" size=\"" + std::to_string(archive.size()) + "\"/>";
  const Bytes downloaded = "<downloaded><file path=\"save://data.kva\" url=\"net://data.kva\" crc=\"" + Bytes(crcArchive) +
                           "\" size=\"" + std::to_string(archive.size()) + "\"/></downloaded>";
  const Bytes dynamic = "<lindrel><archive id=\"extra\" path=\"save://extra.kva\"><file path=\"game://extra.kva\"/></archive></lindrel>";
  // The head: choices (load a dynamic archive, which one, confirm), when to cancel, answers.
  Seed("environment_update", "fetch_everything.parts",
       Bytes("\x01\x00\x01\x01\x01\x01\x01\x01", 8) + Part(0, config) + Part(1, kVersions) + Part(2, information) +
           Part(3, archive) + Part(4, information) + Part(5, archive) + Part(6, archive) + Part(7, a) + Part(10, kSetup));
  // The files lie under the save names (tags 8, 9, 11 and 12) and the record of downloads is
  // present, whereas the first seed supplies the network names and no such record.
  Seed("environment_update", "already_there.parts",
       Bytes("\x09\x00\x00", 3) + Part(0, config) + Part(8, downloaded) + Part(9, dynamic) + Part(11, archive) +
           Part(12, a) + Part(6, archive) + Part(7, a));
  Seed("environment_update", "declined_update.parts",
       Bytes("\x00\x00\x00\x00", 4) + Part(0, config) + Part(1, kVersions));

  // The same documents for the XML readers (the first byte: detect the encoding, read a
  // configuration document).
  for (const auto &[name, text] : {std::pair<const char *, Bytes>{"configuration.xml", config}, {"versions.xml", kVersions},
                                   {"setup.xml", kSetup}, {"launch.xml", kLaunchDocument}}) {
    Seed("xml_reader", name, '\x00' + text);
    Seed("description_xml", name, '\x00' + text);
  }
  Seed("environment_config", "configuration.xml", '\x00' + config);
}

// ---- Save files of the script File -------------------------------------------------------------

// A text as saved values hold it: a u32 count of UTF-16 units, then the units.
Bytes Utf16Text(const std::u16string &text) {
  // The count is in UTF-16 units, not bytes: three characters of the basic plane give a count of 3
  // and six bytes, ten in all.
  Bytes b;
  Put32(b, static_cast<uint32_t>(text.size()));
  b.append(reinterpret_cast<const char *>(text.data()), text.size() * 2);
  return b;
}

// A String as an object record: kind 6, its text, its cursor and state words.
Bytes StringRecord(const std::u16string &text) {
  // One byte of value 6, the count coming first in this constructor. For "saved object", 12 units,
  // the whole record takes 1 + 4 + 24 + 8 = 37 bytes.
  Bytes b(1, 6);
  b += Utf16Text(text);
  Put32(b, 0);
  Put32(b, 0);
  return b;
}

// A compressed save record body: the decoded size, then the OLBINN code.
Bytes Compressed(const Bytes &plain) {
  Bytes b;
  // The decoded length goes in front, so a reader knows how much to expect before it decodes.
  Put32(b, static_cast<uint32_t>(plain.size()));
  return b + Olbinn(plain);
}

Bytes SaveContainer(const char *tag, const Bytes &body) {
  // A title chunk comes first, then one chunk with the body. Chunk names are eight characters
  // long, so shorter ones are padded with spaces, and callers must pad tag in the same way.
  return ChunkFile(0xFFFFFFFF, "perian context file",
                   {{"title   ", {}}, {"=", StringRecord(u"第一章")}, {"<", {}}, {tag, {}}, {"=", body}, {"<", {}}});
}

// The front of a BMP thumbnail: "BM" and its total size.
Bytes Thumbnail(uint32_t size) {
  Bytes b("BM");
  Put32(b, size);
  // Fills up to the announced size with zeros, so that the save placed behind a thumbnail of 58
  // begins at byte 58, where the size field says the picture ends.
  b.resize(size, '\0');
  return b;
}

void SaveFiles() {
  const Bytes object = Compressed(StringRecord(u"saved object"));
  const Bytes save = SaveContainer("object  ", object);
  // The letter in front picks what the target does with the rest, so the same save can be seeded
  // under several letters.
  Seed("save_files", "title", "T" + save);
  Seed("save_files", "object", "O" + save);
  Seed("save_files", "title_behind_bmp", "T" + Thumbnail(58) + save);
  Seed("save_files", "object_behind_bmp", "O" + Thumbnail(58) + save);
  Seed("save_files", "context", "C" + SaveContainer("context ", Compressed(Bytes(300, 'c'))));
  // The same 300 bytes as in the seed before, stored without compression and under a chunk name of
  // their own.
  Seed("save_files", "raw_context", "R" + SaveContainer("ccontext", Bytes(300, 'c')));
  Seed("save_files", "record", "D" + ChunkFile(0xFFFFFFFF, nullptr, {{"object  ", {}}, {"=", object}, {"<", {}}}));
  // An older object record: a named hash of one integer, no additional element.
  Bytes legacy(1, 0);
  legacy += Utf16Text(u"Hash");
  Put32(legacy, 1);
  legacy += Utf16Text(u"score");
  legacy += '\x04';
  // Minus seven in two's complement, the value stored under "score".
  Put32(legacy, 0xFFFFFFF9u);
  legacy += '\xff';
  Seed("save_files", "legacy", "L" + legacy);
  Seed("save_files", "legacy_object", "O" + SaveContainer("object  ", Compressed(legacy)));
  // A File's saved form: no path, flags 7, Shift-JIS, position 2, a memory file of 5 bytes.
  Bytes file;
  Put32(file, 0);
  Put32(file, 0);
  Put32(file, 0);
  Put32(file, 7);
  Put32(file, 0);
  Put64(file, 2);
  Put32(file, 1);
  // The number of bytes that follow, the length of "bytes".
  Put32(file, 5);
  file += "bytes";
  Seed("save_files", "file", "F" + file);
}


// Legacy code run by the instruction target: main returning a value, a throw caught by a try
// block, a call with parameters, element references and pointers. The input is the code itself.
void LegacyCode() {
  // Writes a counted UTF-16 name, low byte first. The comma keeps both appends in the loop's
  // single statement.
  auto name = [](Bytes &b, const std::u16string &text) {
    Put32(b, static_cast<uint32_t>(text.size()));
    for (char16_t unit : text) b += static_cast<char>(unit), b += static_cast<char>(unit >> 8);
  };
  // Opens a named frame. The count is signed, and the try frame passes -1, which is stored as FF
  // FF FF FF.
  auto enter = [&](Bytes &b, const std::u16string &frame, int32_t count) {
    b += '\x04';
    name(b, frame);
    Put32(b, static_cast<uint32_t>(count));
  };
  auto loadInt = [](Bytes &b, int32_t v) {
    // Three bytes and a 32-bit value, 7 bytes in all; the jump distances below rely on that
    // length.
    b += std::string("\x02\x00\x04", 3);
    Put32(b, static_cast<uint32_t>(v));
  };
  Bytes main;
  enter(main, u"main", 0);
  loadInt(main, 42);
  main += std::string("\x09\x00", 2);
  Seed("legacy_instructions", "return", main);

  Bytes caught;
  enter(caught, u"main", 0);
  enter(caught, u"@TRY", -1);
  caught += '\x00';
  // Counted from the end of this field: 7 bytes of load, 6 of throw, 6 for the name "x" and 2 for
  // the first return make 21. Any change to the code in between has to change this number.
  Put32(caught, 21);  // the handler: past the load, the throw and its return
  loadInt(caught, 5);
  caught += std::string("\x08\x00\x01\x00\x00\x00", 6);
  name(caught, u"x");
  caught += std::string("\x09\x03\x09\x01", 4);
  Seed("legacy_instructions", "throw", caught);

  Bytes call;
  enter(call, u"main", 0);
  loadInt(call, 7);
  call += std::string("\x11\x01\x00\x00\x00\x00\x04", 7);
  // An absolute position, unlike the handler's distance: the 31 bytes so far, 4 for this field and
  // 2 for the return after it give 37, where the frame of f begins. The size is read before Put32
  // appends.
  Put32(call, static_cast<uint32_t>(call.size() + 6));
  call += std::string("\x09\x00", 2);
  enter(call, u"f", 1);
  call += '\x04';
  name(call, u"n");
  call += std::string("\x02\x01\x06", 3);
  name(call, u"n");
  call += std::string("\x09\x00", 2);
  Seed("legacy_instructions", "call", call);

  Bytes elements;
  enter(elements, u"main", 0);
  // The lengths are given explicitly throughout, since a zero byte in the code would otherwise cut
  // the string short.
  elements += std::string("\x00\x01\x02", 3);
  name(elements, u"a");
  elements += std::string("\x02\x01\x06", 3);
  name(elements, u"a");
  elements += std::string("\x0a\x04\x03\x00\x00\x00", 6);
  loadInt(elements, 8);
  elements += std::string("\x03\xff\x01", 3);
  loadInt(elements, 5);
  elements += std::string("\x18\x08\x00\x00\x00\x1a\x0f\x1b\x09\x00", 10);
  Seed("legacy_instructions", "elements", elements);
}

// ---- Script images and saved contexts ----------------------------------------------------------

// Lindrel programs compiled after the runtime prelude, as games are: globals and data tables
// of every value kind, classes with members and inheritance, functions, loops and exceptions.
struct SeedProgram {
  // Serves as the name of the seed and as the source name passed to the compiler.
  const char *name;
  const wchar_t *source;
};
const SeedProgram kSeedPrograms[] = {
    {"main.vkx", LR"(
Function Integer main( String argument )
	Trace( "RuxalTez sample game: main runs" )
	Return 0
EndFunc
)"},
    {"globals.vkx", LR"(
Variable Integer a, b := 1 + 2, c
String s := "text"
Real r := 2.5
Constant Greeting := "hello", Farewell := Greeting + " again"
Data T <Integer>
:= 1, := 2, X := 3
EndData
Function Integer main( )
	Integer i
	For i := 0 To 3
		a := a + i
	Next
	Trace( s )
	Return a
EndFunc
)"},
    {"classes.vkx", LR"(
Class Base
Public
	Integer x
	String name
	Function Integer Get( )
		Return x
	EndFunc
EndClass
Class Derived : Public Base
Public
	Real weight
	Function Integer Twice( )
		Return Get( ) * 2
	EndFunc
EndClass
Function Integer main( )
	Derived d
	d.x := 4
	Return d.Twice( )
EndFunc
)"},
    {"naked.vkx", LR"(
Function void Note( String text ) objected
	Trace( text )
EndFunc
Class Naked E
Public
	Integer code
EndClass
Class Naked K
Public
	Integer v
	Function void ~K( )
		Note( "destructor" )
	EndFunc
EndClass
Class Naked R
Public
	Function void Fail( ) throw( E )
		E e
		Throw e
	EndFunc
	Function Integer Run( )
		Try
			K k
			Fail( )
		Catch ( E e )
			Note( "caught" )
		EndTry
		Return 0
	EndFunc
EndClass
Function Integer main( )
	Integer* p := new naked Integer[10]
	p[0] := 7
	R r
	r.Run( )
	Return p[0]
EndFunc
)"},
};

void ScriptImages(const fs::path &source, ContextDouble &) {
  // Read once and compiled anew into each image. The unnamed context parameter is not used
  // directly; it makes callers keep the script runtime alive while the compiler works.
  const EWideString prelude = NameFromUTF8(ReadFile(source / "lindrel/compiler/prelude/lindrel_prelude.lin").c_str());
  for (const SeedProgram &program : kSeedPrograms) {
    BVSExecutionImage image;
    BVSCompiler compiler;
    compiler.BeginModule(&image, "seed");
    BVSSourceStream preludeText(prelude.GetText() != nullptr ? prelude.GetText() : L"");
    compiler.CompileSource(preludeText, "lindrel_prelude.lin");
    BVSSourceStream text(program.source);
    compiler.CompileSource(text, program.name);
    // EndModule is called first in the condition, so the error count is read only after the module
    // has been finished. A program that does not compile is reported and skipped without raising
    // g_failed, so the exit status alone does not show it.
    if (compiler.EndModule(0) != nullptr || compiler.ErrorCount != 0) {
      std::fprintf(stderr, "execution_image: %s does not compile; left out\n", program.name);
      continue;
    }
    EMemoryFile out;
    out.SetBufferLength(4096);
    if (image.WriteExecution(&out) != 0) continue;
    Seed("execution_image", program.name, Bytes(reinterpret_cast<const char *>(out.GetData()), out.GetLength()));
  }
}

// Saves of the fuzz target's own state and of richer ones built on it, written by the context.
void SavedContexts(ContextDouble &) {
  // Saves a prepared state under a leading 0 byte, which marks a complete save; the overlay seeds
  // start with 1 and 3 instead. A state that gives no bytes is reported and left out, and does not
  // fail the run.
  auto save = [](const char *name, fuzz::SavedContextState &state) {
    const std::vector<uint8_t> bytes = fuzz::SaveOf(*state.context);
    if (bytes.empty()) {
      std::fprintf(stderr, "saved_context: %s does not save; left out\n", name);
      return;
    }
    Seed("saved_context", name, '\x00' + Bytes(bytes.begin(), bytes.end()));
  };
  {
    // Each block prepares a state of its own, so what one seed adds does not show up in the next.
    fuzz::SavedContextState state;
    fuzz::PrepareSavedContext(state);
    save("base.sav", state);
    // The overlay form: bytes laid over the target's own save, then cut.
    Seed("saved_context", "overlay.bin", Bytes("\x01\x00\x20\xFF\x01", 5));
    Seed("saved_context", "cut.bin", Bytes("\x03\x00\x30\x00", 4));
  }
  {
    // Containers of every kind, a reference into one, a result object.
    fuzz::SavedContextState state;
    fuzz::PrepareSavedContext(state);
    BVSGlobal &globals = state.image->GetWorkingGlobals();
    auto *array = new BVSArray();
    array->Elements().Add(new BVSInteger(-7));
    array->Elements().Add(new BVSReal(0.125));
    array->Elements().Add(new BVSString(L"element"));
    // Kept in a variable because it is used twice: as an element of the list and, further down, as
    // the target of a reference on the stack. The save thus holds a reference into the middle of
    // another container.
    auto *inner = new BVSArray();
    inner->Elements().Add(new BVSInteger(1));
    array->Elements().Add(inner);
    globals.AddElement(L"list", array);
    auto *hash = new BVSHash();
    hash->SetIntegerAt(L"level", 3);
    hash->SetStringAt(L"title", L"保存");
    globals.AddElement(L"table", hash);
    // The frame is pushed first, so that the named elements added after it belong to it.
    state.context->objectStack.PushBlock(L"main");
    state.context->objectStack.AddNamedElement(L"inner", new BVSReference(inner));
    state.context->objectStack.AddNamedElement(L"local", new BVSReal(-1.5));
    state.context->resultObject = new BVSString(L"done");
    save("containers.sav", state);
  }
  {
    // More heap blocks, stack references to them, several arguments and frames.
    fuzz::SavedContextState state;
    fuzz::PrepareSavedContext(state);
    state.context->objectStack.PushBlock(L"main");
    for (int i = 0; i < 3; ++i) {
      const uint64_t address = state.image->AllocateMemory(8 + 8 * i, 1);
      // AllocateMemory returns an address, not an object: its selector part leads to the block,
      // and the cast gives null if that is no buffer. The three blocks ask for 8, 16 and 24 bytes
      // and are filled with 'A', 'B' and 'C', so they can be told apart in the save.
      auto *block = BSLCast<BVSBuffer>(state.image->GetObject(BVSMovena2::SelectorOf(address)));
      if (block != nullptr) {
        std::memset(block->GetData(), 0x41 + i, block->GetLength());
        state.context->objectStack.AddNamedElement(i == 0 ? L"a" : i == 1 ? L"b" : L"c", new BVSReference(block));
      }
    }
    state.context->objectStack.PushBlock(L"UISave::Draw");
    state.context->objectStack.AddNamedElement(L"page", new BVSInteger(2));
    for (int i = 0; i < 4; ++i) state.context->arguments.Elements().Add(new BVSString(L"argument"));
    // Set last before saving, so that the save records a paused context with two frames and its
    // arguments in place.
    state.context->SetExecutionState(BVSContext::kPause);
    save("heap.sav", state);
  }
}

}  // namespace

// Exit status 2 means a wrong command line, 1 that at least one seed could not be written.
// Programs that did not compile, contexts that did not save and absent fixtures leave the status
// at 0.
int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ruxal_fuzz_seeds SOURCE_ROOT CORPUS_ROOT\n");
    return 2;
  }
  const fs::path source = argv[1];
  // Has to be set before any of the generators run, since Seed both empties and fills folders
  // below it.
  g_corpus = argv[2];
  Archives();
  ChunkFiles();
  Coders();
  SavedTexts();
  Pngs();
  HttpResponses();
  LaunchDocuments(source);
  Fragments();
  UpdateDocuments();
  SaveFiles();
  LegacyCode();
  Texts();
  CreateOptions();
  {
    // The inner block bounds its life: it exists before the first compilation and outlasts both
    // calls that need it.
    ContextDouble runtime;  // the script runtime, for the compiler and the contexts
    ScriptImages(source, runtime);
    SavedContexts(runtime);
  }
  for (const auto &[target, count] : g_written) std::printf("%-20s %d seeds\n", target.c_str(), count);
  return g_failed == 0 ? 0 : 1;
}
