// Developer tool: writes the seed corpora of the codec fuzz targets (OLB lossless and lossy
// pictures, ZPH sound, Huffman blocks whose shared trees freeze) with our own encoders and media
// writer, and of the graphics library's
// readers: materials and shader descriptors as XML our document writer writes, program-binary
// libraries as the library writes them, render-buffer call lists; and of the image readers
// (bitmaps, OLB images with palettes, sequences and reference chunks, layered PSD documents)
// from our image encoders, media writer and PSD writer; and skins (archives by our archive
// writer holding a skin document, OLB images and a wave). The OLB targets read one mode byte
// before the container, the skin target one byte that picks immediate loading.
//   ruxal_codec_fuzz_seeds CORPUS_ROOT    (tools/make_codec_fuzz_corpora.sh runs it)
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/movenagl/codec/mgl_media_file_writer.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/imageio/mgl_image_codec.h"
#include "common/movenagl/opengl/shader/s3d_shader_binary.h"
#include "common/movenagl/opengl/shader/s3d_shader_binary_library.h"
#include "common/movenagl/psd/mgl_image_composition.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "media/mgl_archive_file.h"
#include "media/mgl_huffman_decode_context.h"
#include "media/mgl_huffman_encode_context.h"
#include "media/mgl_huffman_frozen_table.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/s_smart_buffer.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"
#include "tests/fuzz/fuzz_streams.h"
#include "tools/common/tool_output_file.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Set once a seed could not be written: the run then fails.
bool g_seedFailed = false;

void Seed(const fs::path &root, const std::string &target, const std::string &name, const Bytes &bytes) {
  std::error_code error;
  fs::create_directories(root / target, error);
  std::string failed;
  if (error || !tool_output::WriteWholeFile((root / target / name).string(), bytes.data(), bytes.size(), failed)) {
    std::fprintf(stderr, "cannot write %s\n", (root / target / name).string().c_str());
    g_seedFailed = true;
  }
}

// Small moving pictures: shading, an edge and a square that moves; or, grained, a faint grain
// over the top three quarters (fine detail leaves many short zero runs among the coefficients)
// and a strong one over the bottom left (larger values and other runs, coded last).
std::vector<std::unique_ptr<MovenaGL::MGLSmartImage>> Pictures(uint32_t count, uint32_t w, uint32_t h, uint32_t format, uint32_t depth,
                                                               bool grained = false) {
  std::mt19937 grain(7);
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
        for (int32_t k = 0; k < info.pitchPixel; ++k) {
          if (grained) {
            const int strength = y < h * 3 / 4 ? 2 : (x < w / 2 ? 12 : 0);
            d[k] = uint8_t(128 + int(grain() % (2 * strength + 1)) - strength);
          } else {
            d[k] = uint8_t(square ? 220 - 40 * k : x * 7 + y * 3 + k * 50);
          }
        }
      }
    }
    image->UnlockBuffer(MovenaGL::lockWrite);
    images.push_back(std::move(image));
  }
  return images;
}

Bytes Container(const OLBIN::MediaImageInfo *image, const OLBIN::ZPHSoundInfo *sound, uint32_t frames, uint64_t keyInterval,
                uint64_t defer, bool grained = false) {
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
      auto pictures =
          Pictures(frames, uint32_t(image->width), OLBIN::OLBLineCount(image->height), image->formatType, image->bitsPerPixel, grained);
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

Bytes FromBuffer(SSystem::SSmartBuffer &buffer) {
  Bytes bytes(buffer.GetLength());
  buffer.Seek(0, SSystem::SeekBegin);
  if (!bytes.empty()) buffer.Read(bytes.data(), bytes.size());
  return bytes;
}

Bytes XmlText(SSystem::SXMLDocument &document) {
  SSystem::SSmartBuffer out;
  document.WriteDocument(&out, 0, 0);
  return FromBuffer(out);
}

// Materials as the material writes them, in a document of their own.
void Materials(const fs::path &root) {
  MovenaGL::S3DMaterial plain;
  MovenaGL::S3DMaterial twoSided;
  MovenaGL::SurfaceAttribute attribute = MovenaGL::DefaultSurfaceAttribute();
  attribute.nDeepnessPower = 3;
  attribute.nExFlags = 0x11;
  twoSided.SetSurfaceAttribute(attribute);
  twoSided.SetBackSurfaceAttribute(MovenaGL::DefaultSurfaceAttribute());
  twoSided.EnableBackSurfaceAttribute(true);
  twoSided.SetSubTextureZ(0.5f);
  int n = 0;
  for (MovenaGL::S3DMaterial *material : {&plain, &twoSided}) {
    SSystem::SXMLDocument document;
    SSystem::SXMLDocument *element = document.AddElement(L"material");
    material->WriteToXML(*element, nullptr);
    Seed(root, "material_xml", "material" + std::to_string(n++) + ".xml", XmlText(document));
  }
}

void ShaderDescriptors(const fs::path &root) {
  for (int n = 0; n < 2; ++n) {
    SSystem::SXMLDocument document;
    SSystem::SXMLDocument *shader = document.AddElement(L"shader");
    SSystem::SXMLDocument *feature = shader->AddElement(L"feature");
    feature->SetAttrString(L"program_type", n == 0 ? L"lighting_shader" : L"compute_shader");
    feature->SetAttrString(L"language", L"glsl");
    feature->SetAttrInteger(L"version", 330);
    feature->SetAttrString(L"base_shader", n == 0 ? L"phong" : L"nothing");
    feature->SetAttrString(L"texture", L"normal,specular,height");
    feature->SetAttrInteger(L"limit_bone", 32);
    feature->SetAttrInteger(L"limit_light", 4);
    feature->SetAttrInteger(L"multi_render_target", 2);
    feature->SetAttrString(L"morphing", L"false");
    feature->SetAttrString(L"instanced_draw", L"true");
    SSystem::SXMLDocument *uniforms = shader->AddElement(L"uniforms");
    for (const wchar_t *type : {L"float", L"int", L"sampler", L"image_read_write"}) {
      SSystem::SXMLDocument *uniform = uniforms->AddElement(L"uniform");
      uniform->SetAttrString(L"type", type);
      uniform->SetAttrString(L"name", type);
      uniform->SetAttrInteger(L"count", 2);
    }
    if (n == 0) {
      shader->AddElement(L"vertex_shader")->SetAttrString(L"src", L"shader/phong.vsh");
      SSystem::SXMLDocument *fragment = shader->AddElement(L"fragment_shader");
      fragment->SetAttrString(L"src", L"shader/phong.fsh");
      fragment->SetAttrString(L"sub_shader", L"fogging,lighting");
      shader->AddElement(L"geometry_shader")->SetAttrString(L"src", L"shader/g.gsh");
    } else {
      SSystem::SXMLDocument *compute = shader->AddElement(L"compute");
      compute->SetAttrString(L"src", L"shader/c.csh");
      compute->SetAttrInteger(L"local_size_x", 8);
      compute->SetAttrInteger(L"local_size_y", 8);
      compute->SetAttrInteger(L"local_size_z", 1);
    }
    Seed(root, "shader_descriptor", "shader" + std::to_string(n) + ".xml", XmlText(document));
  }
}

// The expected version (first byte), then the library.
void ShaderLibraries(const fs::path &root) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  MovenaGL::S3DShaderBinaryLibrary library;
  library.SetPlatformInfo(1, L"vendor", L"renderer", L"3.2 version");
  for (int i = 0; i < 3; ++i) {
    auto *binary = new MovenaGL::S3DShaderBinary;
    binary->SetName((L"program" + std::to_wstring(i)).c_str());
    const uint32_t header[2] = {1, 0x8741u + i};
    const Bytes code(40 + 8 * i, static_cast<uint8_t>(0x30 + i));
    binary->SetBlocks(header, sizeof header, code.data(), code.size());
    binary->SetIntegerProperty(L"max_bone", 16 * i);
    binary->SetIntegerProperty(L"instancing", i & 1);
    library.AddBinary(binary);
  }
  for (uint8_t version : {1, 2}) {
    SSystem::SSmartBuffer out;
    if (library.WriteLibrary(&out, version) != 0) continue;
    Bytes bytes(1, version);
    const Bytes body = FromBuffer(out);
    bytes.insert(bytes.end(), body.begin(), body.end());
    Seed(root, "shader_binary_library", "version" + std::to_string(version) + ".bin", bytes);
  }
}

// Render-buffer call lists: each byte picks a call, the bytes after it are its counts,
// indices and values (small counts; 0xFF followed by four bytes is a large one).
void RenderBufferCalls(const fs::path &root) {
  for (int seed = 0; seed < 4; ++seed) {
    Bytes calls;
    for (int k = 0; k < 48; ++k) {
      calls.push_back(static_cast<uint8_t>((k * (seed + 3) + seed) % 32));
      calls.push_back(static_cast<uint8_t>(3 + (k % 5)));
      calls.push_back(static_cast<uint8_t>(6 + (k % 4)));
      for (int v = 0; v < 6; ++v) calls.push_back(static_cast<uint8_t>(k * 7 + v * 13));
    }
    Seed(root, "render_buffer", "calls" + std::to_string(seed) + ".bin", calls);
  }
}


// Buffered render-context call lists: each call byte followed by a colour, paint flags and the
// call's counts and values; every call kind appears, with fills of 0 to 5 points.
void RenderContextCalls(const fs::path &root) {
  for (int seed = 0; seed < 4; ++seed) {
    Bytes calls{static_cast<uint8_t>(seed)};
    for (int k = 0; k < 40; ++k) {
      calls.push_back(static_cast<uint8_t>((k * (seed + 1)) % 20));
      for (uint8_t b : {0x80, 0x10, 0x20, 0x30}) calls.push_back(b);  // colour
      const uint32_t flags = (k % 4 == 0 ? 0x200u : 0u) | (k % 7 == 0 ? 0x80000000u : 0u) | (k % 3 == 0 ? 2u : 0u);
      for (int shift = 24; shift >= 0; shift -= 8) calls.push_back(static_cast<uint8_t>(flags >> shift));
      calls.push_back(static_cast<uint8_t>(k % 6));
      for (int v = 0; v < 16; ++v) calls.push_back(static_cast<uint8_t>(k * 5 + v * 11));
    }
    Seed(root, "render_context", "calls" + std::to_string(seed) + ".bin", calls);
  }
}

// Pixels of frame 0 from a rule on (x, y).
void SeedFill(MovenaGL::MGLImageObject &image, uint32_t format, uint32_t depth, uint32_t w, uint32_t h, uint32_t frames) {
  MovenaGL::MGLImageBufferInfo info{};
  info.format = format;
  info.depth = depth;
  info.width = w;
  info.height = h;
  image.CreateBuffer(&info, 0, frames, 80);
  auto *p = static_cast<uint8_t *>(image.LockBuffer(&info, MovenaGL::lockWrite, nullptr));
  for (uint32_t y = 0; p != nullptr && y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (int32_t k = 0; k < info.pitchPixel; ++k) p[size_t(info.pitchLine) * y + size_t(info.pitchPixel) * x + k] = uint8_t(x * 40 + y * 17 + k * 60);
  if (p != nullptr) image.UnlockBuffer(MovenaGL::lockWrite);
}

Bytes SeedContents(SSystem::SSmartBuffer &buffer) {
  Bytes out(buffer.GetLength());
  buffer.Seek(0, SSystem::SeekBegin);
  buffer.Read(out.data(), out.size());
  return out;
}

// The image readers: bitmaps and OLB images from our encoders, one OLB with a reference
// chunk, a layered document with a group from the composition's writer.
void ImageReaders(const fs::path &root) {
  using namespace MovenaGL;
  MGLImage::RegisterStandardEncoders();
  MGLImage palette, rgb, sequence;
  SeedFill(palette, formatRGB | formatFlagPalette, 8, 6, 4, 1);
  SeedFill(rgb, formatRGB, 24, 5, 3, 1);
  SeedFill(sequence, formatRGB | formatFlagAlpha, 32, 8, 8, 2);
  sequence.SetImageOrigin(3, -2);
  const int32_t table[3] = {0, 1, 1};
  sequence.SetSequenceTable(table, 3);
  const struct {
    MGLImage *image;
    const char *name;
    const char32_t *mime;
  } encoded[] = {{&palette, "bmp8.bmp", U"image/bmp"}, {&rgb, "bmp24.bmp", U"image/bmp"},
                 {&palette, "palette.olb", U"image/x-olb"}, {&rgb, "plain.olb", U"image/x-olbna"},
                 {&sequence, "sequence.olb", nullptr}};
  for (const auto &e : encoded) {
    SSystem::SSmartBuffer out;
    if (MGLImage::WriteImage(&out, e.image, e.mime, nullptr) == 0) Seed(root, "image_content", e.name, SeedContents(out));
  }
  SSystem::SSmartBuffer reference;
  OLBIN::MGLMediaFileWriter writer;
  SSystem::SChunkFile::FileHeader header{};
  SSystem::SChunkFile::MakeFileHeader(header, OLBIN::kOLBImageFileID, OLBIN::kOLBImageDescription);
  OLBIN::MediaImageInfo record{0x00020100, OLBIN::kMediaLosslessCoding, -1, formatRGB, 5, -3, 24, 0, 0, {}, 3, {}};
  if (writer.Create(&reference, header, false) == 0 && writer.BeginFile(0, 60, 3) == 0 && writer.WriteImageInfo(record) == 0 &&
      writer.WriteDescription(U"#reference-file\r\nbmp24.bmp\r\n#hot-spot\r\n1,2\r\n", -1) == 0 && writer.EndHeader() == 0 &&
      writer.BeginStream() == 0 && writer.EncodeImageFrame(&rgb, 0) == 0 && writer.EndStream(0) == 0) {
    writer.Close();
    Seed(root, "image_content", "reference.olb", SeedContents(reference));
  }
  MGLImageComposition composition;
  composition.SetCanvas(6, 5, 4);
  auto *group = new MGLImageComposition::Layer();
  group->layerType = 2;
  composition.AppendLayer(group, nullptr);
  auto *layer = new MGLImageComposition::Layer();
  SeedFill(*layer, formatRGB | formatFlagAlpha, 32, 3, 2, 1);
  layer->x = 1;
  composition.AppendLayer(layer, group);
  auto *end = new MGLImageComposition::Layer();
  end->layerType = 3;
  composition.AppendLayer(end, nullptr);
  SSystem::SSmartBuffer psd;
  if (composition.WritePSDFile(&psd) == 0) {
    Seed(root, "psd_reader", "group.psd", SeedContents(psd));
    Seed(root, "image_content", "group.psd", SeedContents(psd));
  }
  MGLImage::ReleaseStandardEncoders();
}

// A skin archive of the entries; the fuzz target's first byte picks immediate loading.
Bytes SkinSeed(bool immediate, const std::vector<std::pair<std::wstring, Bytes>> &entries) {
  OLBIN::MGLArchiveFile::Directory layout;
  for (const auto &entry : entries) {
    OLBIN::MGLArchiveEntryRecord record{};
    record.nAttribute = 0x20;
    layout.AddEntry(entry.first.c_str(), record, nullptr);
  }
  SSystem::SSmartBuffer file;
  OLBIN::MGLArchiveFile archive;
  archive.Open(&file, false, 0x85, &layout);
  for (const auto &entry : entries) {
    archive.BeginWriteEntry(entry.first.c_str(), nullptr, true);
    archive.Write(entry.second.data(), entry.second.size());
    archive.EndWriteEntry();
  }
  archive.Close();
  Bytes out = SeedContents(file);
  out.insert(out.begin(), uint8_t(immediate ? 1 : 0));
  return out;
}

Bytes SkinText(const std::string &text) { return Bytes(text.begin(), text.end()); }

// A short 16-bit mono wave.
Bytes SkinWave() {
  auto put = [](Bytes &out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
  };
  Bytes body = SkinText("WAVEfmt ");
  put(body, 16, 4);
  put(body, 1, 2);
  put(body, 1, 2);
  put(body, 22050, 4);
  put(body, 44100, 4);
  put(body, 2, 2);
  put(body, 16, 2);
  body.insert(body.end(), {'d', 'a', 't', 'a'});
  put(body, 64, 4);
  body.resize(body.size() + 64, 0);
  Bytes out = SkinText("RIFF");
  put(out, uint32_t(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Skins: resources of both kinds, styles, a page of every item kind with nested and
// self-naming pages, a window over a clipped background; an empty skin.
void Skins(const fs::path &root) {
  using MovenaGL::MGLImage;
  using MovenaGL::formatARGB;
  MGLImage::RegisterStandardEncoders();
  MGLImage bg, icon;
  SeedFill(bg, formatARGB, 32, 16, 8, 1);
  SeedFill(icon, formatARGB, 32, 4, 4, 1);
  icon.SetImageOrigin(1, 2);
  SSystem::SSmartBuffer bgFile, iconFile;
  MGLImage::WriteImage(&bgFile, &bg, nullptr, nullptr);
  MGLImage::WriteImage(&iconFile, &icon, nullptr, nullptr);
  const std::string document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<skin>\n"
      "<resource><image id=\"bg\" src=\"bg.olb\"/><image id=\"icon.main\" src=\"icon.olb\"/>"
      "<sound id=\"IDSE_BUTTON_FOCUS\" src=\"focus.wav\" way=\"auto\"/><image id=\"gone\" src=\"none.olb\"/></resource>\n"
      "<declare_style><style id=\"frame\"><image pane=\"bg:RECT(0,0,4,4)\"/></style></declare_style>\n"
      "<page id=\"main\" width=\"32\" height=\"16\" x=\"4\"><image id=\"a\" rsrc=\"bg:RECT(2,2,8,4)\" x=\"1\"/>"
      "<rectangle width=\"4\" height=\"4\" color=\"0xFF00FF00\"/><static_frame style=\"frame\" width=\"8\" height=\"8\"/>"
      "<static_text text=\"t\"/><smart_text width=\"8\" height=\"8\"><text>a<b>c</b></text></smart_text>"
      "<edit_text width=\"8\" height=\"8\"/><progress_bar width=\"8\"/><button id=\"b\" x=\"-1\" y=\"-2\"/>"
      "<scroll_bar id=\"s\" width=\"8\"/><image rsrc=\"icon.main\" scroll_bar=\"s\" group=\"false\" tab_stop=\"true\">"
      "<command><basic_flag hit_transparency=\"true\"/></command></image>"
      "<object id=\"o\" style=\"inner\"/><object style=\"main\"/></page>\n"
      "<page id=\"inner\" buffered=\"false\"><image rsrc=\"icon.main\"/><object style=\"main\"/></page>\n"
      "<window id=\"w\" bg=\"bg:RECT(0,0,8,8)\"><image rsrc=\"bg\"/></window>\n"
      "</skin>\n";
  const std::vector<std::pair<std::wstring, Bytes>> entries = {
      {L"system.inf", SkinText(document)},
      {L"bg.olb", SeedContents(bgFile)},
      {L"icon.olb", SeedContents(iconFile)},
      {L"focus.wav", SkinWave()}};
  Seed(root, "skin_pages", "skin_immediate.bin", SkinSeed(true, entries));
  Seed(root, "skin_pages", "skin_deferred.bin", SkinSeed(false, entries));
  Seed(root, "skin_pages", "skin_empty.bin", SkinSeed(true, {{L"system.inf", SkinText("<skin/>")}}));
  MGLImage::ReleaseStandardEncoders();
}

// One block of the shared trees (mode 0), a Write per piece: every piece starts a zero run of
// its own, so that lone zeros can count as runs of one.
Bytes SharedHuffman(const std::vector<Bytes> &pieces) {
  fuzz::Sink out;
  OLBIN::MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&out);
  OLBIN::MGLHuffmanEncodeContext encoder(&bits);
  encoder.PrepareHuffmanTrees(0);
  for (const Bytes &piece : pieces) encoder.Write(piece.data(), piece.size());
  encoder.Flush();
  return out.bytes;
}

// Whether decoding the block leaves both shared trees frozen (the seeds are made to).
bool BothTreesFreeze(const Bytes &code, uint64_t size) {
  SSystem::SMemoryReferenceFile file(const_cast<uint8_t *>(code.data()), code.size());
  OLBIN::MGLDecodeBitStream bits(&file, 4096);
  OLBIN::MGLHuffmanDecodeContext decoder(&bits);
  if (decoder.PrepareHuffmanTrees(0) != 0) return false;
  Bytes plain(size);
  if (decoder.Read(plain.data(), size) != size) return false;
  OLBIN::MGLHuffmanTreeStore &store = decoder.GetTreeStore();
  return OLBIN::MGLHuffmanFrozenTable::IsFrozen(*store.GetTree(0)) && OLBIN::MGLHuffmanFrozenTable::IsFrozen(*store.GetRunTree());
}

Bytes Piece(uint8_t value, uint32_t zeros) {
  Bytes piece(1 + zeros, 0);
  piece[0] = value;
  return piece;
}

// Shared Huffman trees that freeze (their roots pass the adapting limit) and then get new leaves,
// which random inputs almost never reach. Lone zeros (runs of one) make most of the symbols, so
// that a few kilobytes freeze both trees; the rest are a few bytes and lengths, either skewed
// (their leaves lie deeper than the decode table's levels) or even (within them). After the
// freeze: new bytes until the byte tree is full, some two hundred new lengths, each coming again
// at once, and a run longer than a read piece. The target's first byte: mode 0 and the
// read piece.
void FrozenHuffmanSeeds(const fs::path &root) {
  for (const bool skewed : {true, false}) {
    std::mt19937 rng(skewed ? 5 : 9);
    auto pick = [&](uint32_t limit) {
      if (!skewed) return static_cast<uint32_t>(rng() % limit) + 1;
      uint32_t k = 1;
      while (k < limit && (rng() & 1) != 0) ++k;
      return k;
    };
    std::vector<Bytes> pieces;
    for (int i = 0; i < 16600; ++i) pieces.push_back(rng() % 10 == 0 ? Piece(static_cast<uint8_t>(pick(12)), pick(12)) : Bytes{0});
    uint32_t fresh = 12;
    uint32_t length = 20;
    for (int i = 0; i < 600; ++i) {
      uint8_t value = static_cast<uint8_t>(pick(12));
      if (i % 2 == 0 && fresh < 255) value = static_cast<uint8_t>(++fresh);
      uint32_t zeros = pick(12);
      if (i % 3 == 0) zeros = ++length;
      if (i % 3 == 1) zeros = length;
      if (i == 300) zeros = 9000;
      pieces.push_back(Piece(value, zeros));
    }
    uint64_t size = 0;
    for (const Bytes &piece : pieces) size += piece.size();
    const Bytes code = SharedHuffman(pieces);
    // The target decodes a block of at most 128 KiB before it starts the trees again.
    if (size > (1u << 17) || !BothTreesFreeze(code, size)) {
      std::fprintf(stderr, "frozen Huffman seed: the trees do not freeze within one of the target's blocks\n");
      std::exit(1);
    }
    Bytes seed(1, static_cast<uint8_t>(skewed ? 0x80 : 0xC0));
    seed.insert(seed.end(), code.begin(), code.end());
    Seed(root, "huffman_decoder", skewed ? "frozen_skewed.bin" : "frozen_even.bin", seed);
  }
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
  // A frame's coefficients go through fresh shared Huffman trees; these are the fewest grained
  // lines found whose coefficients freeze both (16,383 zero runs and more in one frame) and then
  // add leaves to them: about 24 KB.
  auto grained = OLBIN::MakeImageInfo(OLBIN::kOLBBlockDCT, OLBIN::kOLBGamma, MovenaGL::formatRGB, 32, 256, -192,
                                      OLBIN::kOLBSampling444);
  Seed(root, "olb_lossy", "frozen_trees_444_still.olb", WithMode(0x10, Container(&grained, nullptr, 1, 0, 3, true)));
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
  FrozenHuffmanSeeds(root);
  Materials(root);
  ShaderDescriptors(root);
  ShaderLibraries(root);
  RenderBufferCalls(root);
  RenderContextCalls(root);
  ImageReaders(root);
  Skins(root);
  return g_seedFailed ? 1 : 0;
}
