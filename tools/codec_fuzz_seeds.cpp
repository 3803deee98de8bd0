// Developer tool: writes the seed corpora of the codec fuzz targets (OLB lossless and lossy
// pictures, ZPH sound) with our own encoders and media writer, and of the graphics library's
// readers: materials and shader descriptors as XML our document writer writes, program-binary
// libraries as the library writes them, render-buffer call lists. The OLB targets read one mode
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
#include "common/movenagl/opengl/shader/s3d_shader_binary.h"
#include "common/movenagl/opengl/shader/s3d_shader_binary_library.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "system/file/s_smart_buffer.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"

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
  Materials(root);
  ShaderDescriptors(root);
  ShaderLibraries(root);
  RenderBufferCalls(root);
  return 0;
}
