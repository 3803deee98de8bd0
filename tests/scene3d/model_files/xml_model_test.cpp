/*
 * Tests the XML model reader and writer with models built in code and with documents written
 * inline. A save runs from an S3DModelBuffer through a FolderFile into a byte vector, and its
 * textures land beside it as entries of one in-memory folder; a read takes the same path back.
 * That folder lives as long as the test's fixture, so a second save meets the texture files of the
 * first. Failed reads and saves show as the return code 1, and some also as log text that LogLines
 * catches. The seed writer near the end opens a real file, and only when an environment variable
 * asks for it.
 */
#include <gtest/gtest.h>
#include <SDL3/SDL_log.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/imageio/mgl_image_codec.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model_files/s3d_model_format_table.h"
#include "scene3d/model_files/xml/s3d_std_xml_model_loader.h"
#include "scene3d/model_files/xml/s3d_std_xml_model_saver.h"
#include "scene3d/model_files/xml/s3d_xml_model_text.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_string.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/model/byte_file.h"
#include "tests/scene3d/model/model_test_support.h"

namespace {

using MovenaGL::S3DMaterial;
using MovenaGL::S3DModelBoneSpace;
using MovenaGL::S3DModelBuffer;

// A file that takes a few bytes and then no more (a full disc).
class FullFile : public model_test::ByteFile {
 public:
  using ByteFile::ByteFile;
  // Accepts bytes until the file holds 8 and returns the short count the base class reports. With
  // 5 bytes stored, a write of 10 is cut to 3; at 8 the room is 0.
  uint64_t Write(const void *buffer, uint64_t count) override {
    // The comparison comes before the subtraction because the lengths are unsigned: a length above
    // 8 would wrap to a huge room.
    const uint64_t room = GetLength() < 8 ? 8 - GetLength() : 0;
    return ByteFile::Write(buffer, std::min(count, room));
  }
};

// A folder in memory: the model file, and the files it opens beside itself; the names in
// `full` are made as full files.
class FolderFile : public model_test::ByteFile {
 public:
  // Keeps a reference to the caller's folder, so files made through this object are still there
  // for the test once it is gone. The folder must outlive it.
  FolderFile(std::vector<uint8_t> &bytes, std::map<std::wstring, std::vector<uint8_t>> &folder,
             const std::set<std::wstring> &full = {})
      : ByteFile(bytes), folder_(folder), full_(full) {}
  // Each call returns a newly allocated file over the folder's entry, which the caller has to
  // release. A null path is treated as the empty name.
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override {
    const std::wstring name(path != nullptr ? path : L"");
    // Creating empties an entry that exists and makes one that does not. Any other open needs the
    // entry to be there, as the operator[] further down would otherwise add an empty file to the
    // folder.
    if ((flags & SSystem::OpenCreate) != 0) {
      folder_[name].clear();
    } else if (folder_.count(name) == 0) {
      return nullptr;
    }
    // The name is looked up after the entry was made, so a full file exists in the folder from the
    // moment it is opened for creation, even if little is written to it.
    if (full_.count(name) != 0) return new FullFile(folder_[name]);
    return new ByteFile(folder_[name]);
  }
  bool IsExisting(const wchar_t *path) override { return path != nullptr && folder_.count(path) != 0; }
  // Returns 0 when an entry was removed, and 1 for a null path or a name the folder does not hold.
  int32_t DeleteFile(const wchar_t *path) override { return path != nullptr && folder_.erase(path) == 1 ? 0 : 1; }

 private:
  std::map<std::wstring, std::vector<uint8_t>> &folder_;
  const std::set<std::wstring> full_;  // a copy: the default argument is a temporary
};

// Collects what SDL logs while the object lives. Texts are joined without a separator, so tests
// search for a part of the text instead of comparing all of it.
class LogLines {
 public:
  LogLines() {
    // The previous function is fetched before it is replaced. In the other order the destructor
    // would reinstall this object's own callback with a pointer to a dead object.
    SDL_GetLogOutputFunction(&previous_, &previousData_);
    SDL_SetLogOutputFunction(&LogLines::Write, this);
  }
  ~LogLines() { SDL_SetLogOutputFunction(previous_, previousData_); }
  // SDL calls a plain function, so this one is static and gets the object back through the user
  // data pointer passed at installation.
  static void SDLCALL Write(void *self, int, SDL_LogPriority, const char *text) {
    static_cast<LogLines *>(self)->text += text != nullptr ? text : "";
  }
  std::string text;

 private:
  SDL_LogOutputFunction previous_ = nullptr;
  void *previousData_ = nullptr;
};

// Shared ground of the tests: a folder that persists between saves and reads, and helpers that
// turn a model into text and text into a model.
class XMLModelTest : public model_test::ModelTest {
 protected:
  // The base set-up runs first; then the image codecs and the model file hooks are registered,
  // which the textures and the format's MIME type are read and written with.
  void SetUp() override {
    ModelTest::SetUp();
    MovenaGL::MGLImage::RegisterStandardDecoders();
    MovenaGL::MGLImage::RegisterStandardEncoders();
    MovenaGL::S3DInstallModelFileHooks();
  }
  // Saves the model, checks the return code against the expected one and hands back whatever bytes
  // reached the model file. Textures stay in folder_, so calling this twice on one model makes the
  // second call find its names taken.
  std::string Write(S3DModelBuffer &model, int32_t expected = 0) {
    std::vector<uint8_t> bytes;
    FolderFile file(bytes, folder_, full_);
    EXPECT_EQ(model.WriteModel(&file, L"application/x-xmlmdf", nullptr), expected);
    return std::string(bytes.begin(), bytes.end());
  }
  // Reads from a copy of the text. No full files are passed on, as their limit concerns writing
  // only; textures named in the text are looked up in folder_.
  int32_t Read(S3DModelBuffer &model, const std::string &text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    FolderFile file(bytes, folder_);
    return model.ReadModel(&file, L"application/x-xmlmdf");
  }
  // Wraps sections in the declaration and the root element, so that a test spells out only the
  // part it is about.
  static std::string Model(const std::string &sections) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<model>" + sections + "</model>\n";
  }
  // Declares the one material "m" that the inline meshes refer to. A mesh naming a material the
  // document lacks makes the read fail, so this goes in front of the mesh sections.
  static std::string Materials() { return "<materials><material id=\"m\"/></materials>"; }
  // Files beside the model, by name. Tests put textures here before a read and inspect here what a
  // save produced.
  std::map<std::wstring, std::vector<uint8_t>> folder_;
  // Names that Write opens as full files; empty unless a test fills it.
  std::set<std::wstring> full_;
};

TEST_F(XMLModelTest, RealsAndColoursHaveTheirFixedForms) {
  struct Row {
    double value;
    const char *text;
  } const rows[] = {{0, "0.00000000"}, {1.5, "1.50000000"}, {25, "2.50000000e+1"}, {-0.004, "-4.00000000e-3"},
                    {-0.0, "0.00000000"}, {std::nan(""), "0.0"}, {HUGE_VAL, "0.0"}, {-HUGE_VAL, "-0.0"},
                    // Halves of the last decimal: the mantissa is the value divided by the power once.
                    {1406114.875, "1.40611488e+6"}, {-129961.0625, "-1.29961062e+5"}, {1000, "1.00000000e+3"},
                    {0.001, "1.00000000e-3"}};
  // Compares the text itself, since the digits are what a saved file holds. 25 becomes a mantissa
  // of 2.5 with e+1, while 1.5 gets no exponent. Of the two halves, 1.406114875 ends in 88 and
  // 1.299610625 in 62, which a mantissa reached by repeated division could miss.
  for (const Row &row : rows) EXPECT_EQ(MovenaGL::xml_model::FormatReal(row.value), row.text) << row.value;
  // Colours go in pairs: a count of 1 writes both entries. Only the low 24 bits are written, so
  // 0x12345678 comes out as 345678.
  const uint32_t pair[2] = {0xFF8000, 0x12345678};
  std::string colours;
  MovenaGL::xml_model::AppendColourList(colours, pair, 1);
  EXPECT_EQ(colours, "FF8000 345678 ");
  // A comma is no separator for numbers. The 2 before it still counts, and reading ends there, so
  // 3 and 4 are not reached.
  const std::u16string list = u"1 2,3 4";
  EXPECT_EQ(MovenaGL::xml_model::ReadNumbers(list.data(), list.size(), 10), (std::vector<double>{1, 2}));
  // Colours are bare hexadecimal digits. Of "0x10" the 0 is taken and the x ends the list, which
  // gives 0xFF and 0 and leaves out the 12.
  const std::u16string hex = u"ff 0x10 12";
  EXPECT_EQ(MovenaGL::xml_model::ReadColours(hex.data(), hex.size(), 10), (std::vector<uint32_t>{0xFF, 0}));
  const std::u16string spaced = u"1\u00A02\uFEFF3";  // no-break space and byte-order mark separate too
  EXPECT_EQ(MovenaGL::xml_model::ReadNumbers(spaced.data(), spaced.size(), 10), (std::vector<double>{1, 2, 3}));
  // A matrix of fewer than 16 numbers is the identity.
  SSystem::SString fifteen("2 0 0 0 0 2 0 0 0 0 2 0 0 0 0");
  // The text holds 2 on its diagonal, so a 1 in the first element shows that the numbers were
  // dropped as a whole and not filled in up to the fifteenth.
  float matrix[16];
  MovenaGL::xml_model::ParseMatrixText(&fifteen, matrix);
  EXPECT_EQ(matrix[0], 1.0f);
  EXPECT_EQ(matrix[15], 1.0f);
}

// Flag names are matched word by word: physics gives 0x1 and track_pos 0x100, joined to 0x101. An
// unknown word adds no bit and does not spoil the ones beside it.
TEST_F(XMLModelTest, BoneFlagsTakeAnySeparator) {
  struct Row {
    const wchar_t *text;
    uint32_t flags;
  } const rows[] = {{L"physics|track_pos", 0x101}, {L"physics, track_pos", 0x101}, {L"physics track_pos", 0x101},
                    {L"physics bogus", 0x1}};
  for (const Row &row : rows) {
    SSystem::SString text;
    text.AssignWide(row.text);
    EXPECT_EQ(MovenaGL::xml_model::ReadFlags(&text, MovenaGL::xml_model::kBoneFlags), row.flags);
  }
}

// A bone's physics material starts from the defaults its element leaves; a palette id read
// twice keeps the later entry; a parent that names no bone leaves the bone outside the tree.
TEST_F(XMLModelTest, BonesKeepTheDefaultsTheirElementsLeave) {
  // The bone that refers to "soft" stands before the palette that defines it, so the reference has
  // to be kept as a name and cannot depend on the palette being read already.
  const std::string bones =
      "<bones><bone id=\"stray\" parent=\"nobody\"><phys_material ref_id=\"soft\" hardness=\"0.25\" "
      "ex_flags1=\"1F\"/></bone><bone id=\"plain\"><original_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"
      "</original_matrix></bone><phys_material_palette><phys_material id=\"soft\" hardness=\"0.5\"/>"
      "<phys_material id=\"soft\" effect=\"0.75\"/></phys_material_palette></bones>";
  S3DModelBuffer model;
  ASSERT_EQ(Read(model, Model(bones)), 0);
  S3DModelBoneSpace *stray = model.FindBone(L"stray");
  ASSERT_NE(stray, nullptr);
  // An empty listing means that the bone hangs below no other node. It can still be found by name,
  // because the name index is separate from the tree.
  EXPECT_TRUE(stray->Listings().IsEmpty());
  EXPECT_EQ(stray->physicsMaterialReference.Compare(L"soft"), 0);
  // The bone's own attribute decides: 0.25 stands in the element, while the palette entries of
  // that name hold other values. The attributes it leaves out, such as attenuation, take the
  // defaults checked next.
  EXPECT_EQ(stray->physics.hardness, 0.25);
  EXPECT_EQ(stray->physics.attenuation, 0.995);
  EXPECT_EQ(stray->physics.limited_angle, 120.0);
  // The extra flags are read as hexadecimal, so the text 1F gives 31.
  EXPECT_EQ(stray->physics.ex_flags1, 0x1Fu);
  EXPECT_EQ(stray->boneFlags, 0u);
  ASSERT_NE(model.FindBone(L"plain"), nullptr);
  // No flags attribute is given here; bit 0x200 comes from the presence of the original_matrix
  // element alone.
  EXPECT_EQ(model.FindBone(L"plain")->boneFlags, 0x200u);
  // A bone without a parent attribute is put below the skeleton's root, unlike the one whose
  // parent could not be found.
  EXPECT_EQ(model.FindBone(L"plain")->Listings().Any(), &model.skeletonRoot);
  const auto *palette = model.physMaterialPalette.FindEntry(L"soft");
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(model.physMaterialPalette.GetCount(), 1u);
  EXPECT_EQ(palette->object->effect, 0.75);
  // The second "soft" replaces the first instead of being merged with it: it names no hardness, so
  // the default 0.1 returns and the earlier 0.5 is gone.
  EXPECT_EQ(palette->object->hardness, 0.1);
}

// A weight map's weights come from its text, as many as its count asks: a count above the
// numbers leaves the rest of the mesh unweighted, one below them cuts the text.
TEST_F(XMLModelTest, WeightMapsTakeTheirTextUpToTheCount) {
  // Twelve vertices are more than either count, so there are always vertices beyond the weights
  // whose value can be checked.
  std::string vertices, normals;
  for (int v = 0; v < 12; ++v) vertices += std::to_string(v) + " 0 0 ", normals += "0 0 1 ";
  // The text holds four weights. With a count of 10 all four are used and the fourth is 1; with a
  // count of 3 the fourth is cut off and reads as 0.
  const struct {
    const char *count;
    float fourth;
  } rows[] = {{"10", 1.0f}, {"3", 0.0f}};
  for (const auto &row : rows) {
    const std::string text = Model(Materials() +
                                   "<meshs><indexed_triangle_list material=\"m\" polygons=\"1\" vertics=\"12\"><vertex>" +
                                   vertices + "</vertex><normal>" + normals +
                                   "</normal><indexed_list>0 1 2</indexed_list></indexed_triangle_list></meshs>"
                                   "<bones><bone id=\"b\"><weight_maps><weight_map target_mesh=\"0\" count=\"" +
                                   row.count + "\">0.5 0.25 0.75 1</weight_map></weight_maps></bone></bones>");
    S3DModelBuffer model;
    ASSERT_EQ(Read(model, text), 0) << row.count;
    S3DModelBoneSpace *bone = model.FindBone(L"b");
    ASSERT_NE(bone, nullptr) << row.count;
    // Values are addressed from the start of the map's window, so the loop adds the vertex number
    // to it instead of assuming that the window begins at 0.
    const uint64_t start = bone->weightMap.GetWindowStart();
    const float expected[] = {0.5f, 0.25f, 0.75f, row.fourth, 0.0f, 0.0f};
    for (uint64_t v = 0; v < 6; ++v) EXPECT_EQ(bone->weightMap.GetValue(start + v), expected[v]) << row.count << " " << v;
  }
}

// Each "bone" element read onto a bone (also again, for the parameters of a bone the model
// holds) starts from the defaults: what an earlier element set does not survive.
TEST_F(XMLModelTest, BoneParametersStartFromTheDefaultsOnEveryRead) {
  // Parses the text into a document the caller owns and returns the bone element inside it. The
  // pointer is usable only while that document lives, which is why both documents are declared
  // outside.
  const auto element = [](std::string text, SSystem::SXMLDocument &document) {
    SSystem::SMemoryReferenceFile file(text.data(), text.size());
    document.ReadDocument(&file, &document, 1);
    return document.FindElement(SSystem::SXMLDocument::xmlTag, L"bone");
  };
  SSystem::SXMLDocument first, second;
  const SSystem::SXMLDocument *set = element(
      "<bone flags=\"physics\"><ik_parameter flags=\"min_bent\" weight=\"0.5\" min_bent=\"10\" max_bent=\"90\" "
      "bend_dir_x=\"1\"/><phys_effecive_bones><effecive_bone bone=\"b\" weight=\"0.25\"/></phys_effecive_bones></bone>",
      first);
  const SSystem::SXMLDocument *bare =
      element("<bone><original_matrix>2 0 0 0 0 2 0 0 0 0 2 0 0 0 0</original_matrix><ik_parameter/></bone>", second);
  ASSERT_NE(set, nullptr);
  ASSERT_NE(bare, nullptr);
  // One bone takes both elements in turn with nothing reset in between, so each default found
  // after the second read was restored by the read itself.
  S3DModelBoneSpace bone;
  MovenaGL::S3DStdXMLModelLoader::ReadBoneElementParameters(&bone, *set);
  // Proves that the first read did set values; without this the checks after the second read would
  // also pass on a bone that had never changed.
  ASSERT_EQ(bone.effectiveBones.size(), 1u);
  EXPECT_EQ(bone.ik.weight, 0.5f);
  MovenaGL::S3DStdXMLModelLoader::ReadBoneElementParameters(&bone, *bare);
  // Fifteen numbers are no matrix: the identity, and the flag still says there is one.
  EXPECT_EQ(bone.boneFlags, 0x200u);
  // In a 4 by 4 matrix stored in a row the diagonal lies at 0, 5, 10 and 15, the multiples of 5.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(bone.originalMatrix[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
  EXPECT_EQ(bone.ik.flags, 0u);
  EXPECT_EQ(bone.ik.weight, 1.0f);
  EXPECT_EQ(bone.ik.minBent, 0.0f);
  EXPECT_EQ(bone.ik.maxBent, 180.0f);
  EXPECT_EQ(bone.ik.bendDirection[0], 0.0f);
  EXPECT_TRUE(bone.effectiveBones.empty());
}

TEST_F(XMLModelTest, TextureFilesGetSmallNamesAndNeverReplaceOne) {
  S3DModelBuffer model;
  // The file name is lower case, and characters that could lead out of the folder turn into
  // underscores: "../up" becomes "_._up", with its leading dot and its slash replaced.
  model.textureLibrary.AddTexture(L"Skin_A", model_test::MakeImage(new MovenaGL::MGLSmartImage, 2, 2, 0xFF102030));
  model.textureLibrary.AddTexture(L"../up", model_test::MakeImage(new MovenaGL::MGLSmartImage, 2, 2, 0xFF102030));
  const std::string first = Write(model);
  EXPECT_NE(first.find("src=\"skin_a.olb\""), std::string::npos);
  EXPECT_NE(first.find("src=\"_._up.olb\""), std::string::npos);
  // The same folder already holds skin_a.olb from the first save, so the number 1 goes between the
  // name and the extension.
  const std::string second = Write(model);
  EXPECT_NE(second.find("src=\"skin_a1.olb\""), std::string::npos);
  EXPECT_EQ(folder_.count(L"skin_a1.olb"), 1u);
  // Every numbered name taken: the save fails rather than replace a file.
  for (uint32_t n = 1; n <= MovenaGL::S3DStdXMLModelSaver::kMaxTextureNameNumber; ++n) {
    // Indexing the map is enough to create an empty entry, and an entry that exists makes its name
    // taken. Together with skin_a.olb this leaves the saver no candidate up to its limit.
    folder_[L"skin_a" + std::to_wstring(n) + L".olb"];
  }
  // A copy, not a reference, so the comparison after the failed save would notice changed
  // contents.
  const auto before = folder_[L"skin_a.olb"];
  Write(model, 1);
  EXPECT_EQ(folder_[L"skin_a.olb"], before);
}

// The texture format asked for names the files: an extension gets its dot, an empty one none.
TEST_F(XMLModelTest, TextureOutputSettingsNameTheFilesAndTheirFormat) {
  const struct {
    const wchar_t *extension;
    const char *src;
  } rows[] = {{L"bmp", "skin.bmp"}, {L".bmp", "skin.bmp"}, {L"", "skin"}, {nullptr, "skin"}};
  for (const auto &row : rows) {
    // Each row starts with an empty folder; otherwise the second "skin.bmp" would be numbered and
    // the expected name would not match.
    folder_.clear();
    S3DModelBuffer model;
    model.textureLibrary.AddTexture(L"Skin", model_test::MakeImage(new MovenaGL::MGLSmartImage, 2, 2, 0xFF102030));
    // The saver is used directly, as the output settings belong to it and the fixture's Write
    // offers no way to pass them.
    MovenaGL::S3DStdXMLModelSaver saver;
    saver.SetTextureOutput(L"image/bmp", row.extension, nullptr);
    std::vector<uint8_t> bytes;
    FolderFile file(bytes, folder_, full_);
    ASSERT_EQ(saver.WriteModel(&file, &model), 0) << row.src;
    const std::string text(bytes.begin(), bytes.end());
    // The search text runs on to the closing of the element, so "skin" cannot match by being the
    // start of "skin.bmp".
    EXPECT_NE(text.find("mime=\"image/bmp\" src=\"" + std::string(row.src) + "\"/>"), std::string::npos) << text;
    const std::wstring name(row.src, row.src + std::strlen(row.src));
    ASSERT_EQ(folder_.count(name), 1u) << row.src;
    // Bitmap files begin with the letters BM. Rows without an extension have them too, so the
    // encoder is chosen by the MIME type and not by the file name.
    EXPECT_EQ(std::string(folder_[name].begin(), folder_[name].begin() + 2), "BM") << row.src;
  }
}

// The encoder option given with the output settings reaches the texture's encoder, and a
// later call without one keeps it.
TEST_F(XMLModelTest, AnEncoderOptionGivenWithTheOutputReachesTheTextureEncoder) {
  S3DModelBuffer model;
  auto *image = model_test::MakeImage(new MovenaGL::MGLSmartImage, 32, 32, 0xFF000000);
  MovenaGL::MGLImageBufferInfo locked{};
  auto *pixels = static_cast<uint32_t *>(image->LockBuffer(&locked, MovenaGL::lockWrite, nullptr));
  ASSERT_NE(pixels, nullptr);
  // The fixed seed gives the same noise on every run. A plain colour could come out alike from
  // both encodings, while noise makes a loss show in the bytes.
  uint32_t seed = 12345;
  for (uint32_t y = 0; y < 32; ++y) {
    // The distance between rows is in bytes and may differ from 32 pixels, so the step is made on
    // a byte pointer. It is computed as a signed number, which also allows rows stored bottom up.
    auto *row = reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(pixels) + static_cast<int64_t>(y) * locked.pitchLine);
    // The generator wraps at 32 bits, as unsigned arithmetic does. Shifting right by 8 leaves 24
    // bits of colour, and the highest byte is set to FF for full opacity.
    for (uint32_t x = 0; x < 32; ++x) row[x] = 0xFF000000 | ((seed = seed * 1103515245 + 12345) >> 8);
  }
  image->UnlockBuffer(MovenaGL::lockWrite);
  model.textureLibrary.AddTexture(L"Skin", image);
  // Saves with the given saver and returns the texture's bytes. The folder is cleared first, so
  // the name is skin.olb each time and the results can be compared.
  const auto save = [&](MovenaGL::S3DStdXMLModelSaver &saver, const uint64_t *option) {
    folder_.clear();
    saver.SetTextureOutput(L"image/x-olb", L".olb", option);
    std::vector<uint8_t> bytes;
    FolderFile file(bytes, folder_, full_);
    EXPECT_EQ(saver.WriteModel(&file, &model), 0);
    return folder_[L"skin.olb"];
  };
  MovenaGL::S3DStdXMLModelSaver plain;
  const std::vector<uint8_t> lossless = save(plain, nullptr);
  // Low word: the quality is valid; high word: the smallest quality.
  const uint64_t smallest = MovenaGL::kEncodeQualityValid;
  // A second saver, because an option stays with the saver it was given to and would carry over
  // into the lossless result.
  MovenaGL::S3DStdXMLModelSaver lossy;
  const std::vector<uint8_t> coded = save(lossy, &smallest);
  ASSERT_FALSE(coded.empty());
  EXPECT_NE(coded, lossless);
  // Null means no new option, not a return to lossless: the bytes equal those of the save that
  // passed the quality.
  EXPECT_EQ(save(lossy, nullptr), coded);
}

TEST_F(XMLModelTest, ATextureFileThatCannotBeWrittenFailsTheSave) {
  S3DModelBuffer model;
  model.textureLibrary.AddTexture(L"Skin", model_test::MakeImage(new MovenaGL::MGLSmartImage, 2, 2, 0xFF102030));
  // The plain name is taken by an older file, which pushes the saver on to skin1.olb, the name
  // that is full. The failure thus hits a file the save made itself, while another stands beside
  // it that has to survive.
  folder_[L"skin.olb"] = {1, 2, 3};
  full_.insert(L"skin1.olb");
  LogLines log;
  // The expected text is empty as well: a texture that fails ends the save before any of the
  // document reaches the model file.
  EXPECT_EQ(Write(model, 1), "");
  EXPECT_NE(log.text.find("failed to write 'skin1.olb' for texture."), std::string::npos) << log.text;
  // The file it had made goes again; the one that was there stays as it was.
  EXPECT_EQ(folder_.count(L"skin1.olb"), 0u);
  EXPECT_EQ(folder_[L"skin.olb"], (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(XMLModelTest, WriteReadWriteGivesTheSameDocument) {
  S3DModelBuffer model;
  model.materialLibrary.AddMaterial(L"mat", new S3DMaterial);
  // The library took the new material, so the meshes use the pointer it hands out for the name.
  S3DMaterial *material = model.materialLibrary.GetMaterialAs(L"mat");
  // Positions take four floats per vertex, the last being 1, so 16 floats make four vertices.
  // Texture coordinates take two, and colours come as two entries per vertex.
  const float positions[16] = {0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0.5f, 1, 0, 1, -0.25f, 1};
  const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  const uint32_t colours[8] = {0xFF0000, 1, 0x00FF00, 2, 0x0000FF, 3, 0x123456, 0x654321};
  const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
  // The adding calls return a negative number on failure. Stopping here keeps the later lines from
  // using a mesh record that does not exist.
  ASSERT_GE(model.AddIndexedTriangleList(material, 0, 2, 4, positions, positions, uv, colours, indices), 0);
  const uint32_t lines[4] = {0, 1, 2, 3};
  // This mesh passes null for texture coordinates and colours, so lists that are left out make the
  // round trip too.
  ASSERT_GE(model.AddIndexedPrimitiveList(material, 0, 2, 4, 4, positions, positions, nullptr, nullptr, lines), 0);
  // A second index list over the same vertices with a single triangle, made of the first three
  // indices.
  model.UpdateSubIndexedTriangleList(0, 1, 0, 1, indices);
  model.InsertGroup(L"grp", {0, 2, {0.5, 1, 2}});
  auto *morph = new S3DModelBuffer::MorphMesh;
  // The sizes have to agree: four vertices need 16 position floats and 4 weights.
  morph->vertexCount = 4;
  morph->positions.assign(16, 0.5f);
  morph->weights.assign(4, 0.25f);
  model.RegisterMeshName(L"smile", morph);
  // Meshes and divisions refer to a morph mesh by name, so "smile" is repeated here and in the
  // division instead of a pointer being stored.
  model.meshRecords[0]->morphTargetNames.emplace_back();
  model.meshRecords[0]->morphTargetNames.back().AssignWide(L"smile");
  auto *division = new S3DModelBuffer::Division;
  division->morphTargets.emplace_back();
  division->morphTargets.back().AssignWide(L"smile");
  model.SetMeshDivision(L"whole", division);
  auto *root = new S3DModelBoneSpace;
  auto *child = new S3DModelBoneSpace;
  // Bones are entered twice: the tree gives the parent, and the registered name makes them
  // findable and gives the id that is written.
  model.skeletonRoot.AddChildSpace(root);
  root->AddChildSpace(child);
  model.RegisterBoneName(L"root", root);
  model.RegisterBoneName(L"child", child);
  const double childBase[3] = {0, 2.0, 0};
  child->SetPosition(childBase);
  // 0x301 joins the flags 0x1 and 0x100 with 0x200, the bit that says the bone has an original
  // matrix, which the next line then changes.
  child->boneFlags = 0x301;
  child->originalMatrix[3] = 4.0f;
  child->ik.flags = 0x8004;
  child->ik.maxBent = 90.0f;
  child->effectiveBones.push_back({});
  child->effectiveBones.back().name.AssignWide(L"root");
  child->effectiveBones.back().weight = 0.5;
  const float weights[4] = {1, 0.5f, 0.25f, 0};
  // Binds the four weights to the four vertices of the first mesh, which has therefore been added
  // before.
  child->BindWeightMap(&model, 0, 0, 4, weights);
  MovenaGL::S3DPhysMaterialParam soft;
  soft.hardness = 0.3;
  model.SetPhysMaterial(L"soft", soft);
  model.metaInfo.AddElement(L"meta_info")->SetAttrString(L"author", L"me");

  const std::string first = Write(model);
  S3DModelBuffer back;
  ASSERT_EQ(Read(back, first), 0);
  // A value lost in reading makes the second text differ from the first. A value that is never
  // written would be missing from both, so some fields are also checked directly below.
  EXPECT_EQ(Write(back), first);
  ASSERT_EQ(back.GetMeshRecordCount(), 2u);
  EXPECT_EQ(back.meshRecords[1]->primitiveType, 2u);
  ASSERT_EQ(back.meshRecords[0]->colours.size(), 8u);
  // Entries 6 and 7 are the pair of the fourth vertex. Both come back, so the second colour of a
  // vertex is stored as well as the first.
  EXPECT_EQ(back.meshRecords[0]->colours[6], 0x123456u);
  EXPECT_EQ(back.meshRecords[0]->colours[7], 0x654321u);
  ASSERT_NE(back.FindBone(L"child"), nullptr);
  EXPECT_EQ(back.FindBone(L"child")->GetParentBone(), back.FindBone(L"root"));
  EXPECT_FLOAT_EQ(back.FindBone(L"child")->weightMap.GetValue(1), 0.5f);
  EXPECT_EQ(back.FindBone(L"child")->GetPosition()[1], 2.0);  // the base position is kept
}

// A mesh without polygons is the model's own: its file must read back, meshes after it in place.
TEST_F(XMLModelTest, AMeshWithoutPolygonsReadsBack) {
  S3DModelBuffer model;
  model.materialLibrary.AddMaterial(L"mat", new S3DMaterial);
  S3DMaterial *material = model.materialLibrary.GetMaterialAs(L"mat");
  const float positions[12] = {0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1};
  const uint32_t indices[3] = {0, 1, 2};
  // No polygons are announced although an index array is passed, so the record keeps its vertices
  // and an empty index list.
  ASSERT_GE(model.AddIndexedTriangleList(material, 0, 0, 3, positions, nullptr, nullptr, nullptr, indices), 0);
  ASSERT_GE(model.AddIndexedTriangleList(material, 0, 1, 3, positions, nullptr, nullptr, nullptr, indices), 0);
  ASSERT_EQ(model.GetMeshRecordCount(), 2u);
  const std::string first = Write(model);
  S3DModelBuffer back;
  ASSERT_EQ(Read(back, first), 0) << first;
  ASSERT_EQ(back.GetMeshRecordCount(), 2u);
  EXPECT_TRUE(back.meshRecords[0]->indices.empty());
  // The mesh after the empty one keeps its place and its three indices, so the empty record is
  // neither dropped nor taken for the end of the list.
  EXPECT_EQ(back.meshRecords[1]->indices.size(), 3u);
  EXPECT_EQ(Write(back), first);
}

TEST_F(XMLModelTest, MeshListsFollowTheirCounts) {
  // The plain "mesh" element is no kind of mesh this section knows and leaves no record. The bone
  // "child" comes before its parent "root", so parents can be linked only once all bones are read.
  const std::string meshes =
      "<meshs>"
      "<indexed_triangle_list material=\"m\" polygons=\"4\" vertics=\"4\">"
      "<indexed_list>0 1 2 0 2 3 1 2 3 0 1 3</indexed_list><indexed_list2>0 1 2 0 2 3 1</indexed_list2>"
      "</indexed_triangle_list>"
      "<mesh material=\"m\"/>"
      "<primitive material=\"m\" polygons=\"5\" vertics=\"5\" primitive_type=\"point\">"
      "<indexed_list>0 1 2 3 4</indexed_list></primitive>"
      "<triangle_strip material=\"m\" polygons=\"1\" vertics=\"3\"/>"
      "</meshs>"
      "<morph_meshs><mesh id=\"smile\" vertics=\"4\"><rel_mesh>0 99</rel_mesh></mesh></morph_meshs>"
      "<bones><bone id=\"child\" parent=\"root\"/><bone id=\"root\"/></bones>";
  S3DModelBuffer model;
  ASSERT_EQ(Read(model, Model(Materials() + meshes)), 0);
  ASSERT_EQ(model.GetMeshRecordCount(), 3u);
  // The second list has seven numbers: two whole triangles count, and the seventh number is left
  // over.
  EXPECT_EQ(model.meshRecords[0]->subListTriangles[1], 2u);
  EXPECT_EQ(model.meshRecords[1]->indices.size(), 5u);
  // The morph mesh names the meshes 0 and 99. The first gets the name, and the number past the
  // last record is passed over without failing the read.
  ASSERT_EQ(model.meshRecords[0]->morphTargetNames.size(), 1u);
  EXPECT_TRUE(model.meshRecords[1]->morphTargetNames.empty());
  ASSERT_NE(model.FindBone(L"child"), nullptr);
  EXPECT_EQ(model.FindBone(L"child")->GetParentBone(), model.FindBone(L"root"));

  // A list element of more than one child counts as empty.
  S3DModelBuffer split;
  // The text and the CDATA part are two children of the vertex element. The numbers are ignored,
  // so the first coordinate stays 0 where the text alone would have given 1.
  ASSERT_EQ(Read(split, Model(Materials() + "<meshs><triangle_strip material=\"m\" polygons=\"1\" vertics=\"3\">"
                                            "<vertex>1 2 3<![CDATA[ 4 5 6 7 8 9]]></vertex></triangle_strip></meshs>")),
            0);
  ASSERT_EQ(split.GetMeshRecordCount(), 1u);
  EXPECT_EQ(split.positionPool[0], 0.0f);
}

// The model is the first "model" element wherever it stands; items without the id their
// section needs are skipped, as are children of other tags; ids that repeat are kept twice.
TEST_F(XMLModelTest, SectionsSkipWhatTheyCannotName) {
  // Each section mixes usable items with ones to be skipped, so the counts below tell a skipped
  // item from a section given up at the first bad entry.
  const std::string sections =
      "<textures><note/></textures>" + Materials() +
      "<mesh_group><group_item first_mesh=\"1\"/><group_item id=\"g\" first_mesh=\"2\"/>"
      "<group_item id=\"g\" first_mesh=\"3\"/></mesh_group>"
      "<morph_meshs><mesh id=\"\" vertics=\"1\"/><mesh id=\"m1\" vertics=\"1\"/></morph_meshs>"
      "<mesh_div><mesh id=\"d\"><morph_entries><entry morph_target=\"a\"/><entry/><entry morph_target=\"b\"/>"
      "</morph_entries><splitted_mesh><entry morph_target=\"x\"/></splitted_mesh>"
      "<splitted_mesh id=\"s\"><entry morph_target=\"c\"/></splitted_mesh></mesh></mesh_div>";
  S3DModelBuffer model;
  ASSERT_EQ(Read(model, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<other/><model>" + sections + "</model>\n"), 0);
  // Three items were given: the one without an id is gone, and both named "g" remain.
  EXPECT_EQ(model.groupTable.GetCount(), 2u);
  EXPECT_EQ(model.morphMeshTable.GetCount(), 1u);
  EXPECT_NE(model.FindMorphMesh(L"m1"), nullptr);
  const S3DModelBuffer::Division *division = model.FindDivision(L"d");
  ASSERT_NE(division, nullptr);
  ASSERT_EQ(division->morphTargets.size(), 2u);
  // The entry without a target leaves no gap: "b" was third in the file and is second in the list.
  EXPECT_EQ(division->morphTargets[1].Compare(L"b"), 0);
  ASSERT_EQ(division->meshes.size(), 1u);
  EXPECT_EQ(division->meshes[0].name.Compare(L"s"), 0);
  ASSERT_EQ(division->meshes[0].morphTargets.size(), 1u);
}

// A NUL byte inside an id ends the name, on the first read as on the read of what was written:
// a bone whose id starts with one is one without an id, skipped both times.
TEST_F(XMLModelTest, AnIdEndsAtANulByteItHolds) {
  // The NUL bytes are added as one-character strings, because a literal converted from a C string
  // would end at the first of them.
  const std::string body = Materials() +
                           "<meshs><indexed_triangle_list material=\"m\" polygons=\"1\" vertics=\"3\">"
                           "<indexed_list>0 1 2</indexed_list></indexed_triangle_list></meshs>"
                           "<morph_meshs><mesh id=\"s" + std::string(1, '\0') + "t\" vertics=\"3\"><rel_mesh>0</rel_mesh></mesh>"
                           "</morph_meshs><bones><bone id=\"b\"/><bone id=\"" + std::string(1, '\0') +
                           "a\" parent=\"b\"/></bones>";
  S3DModelBuffer model;
  ASSERT_EQ(Read(model, Model(body)), 0);
  // Two bones are in the text, but the id of the second is empty once it ends at its leading NUL.
  // A single index entry remains.
  EXPECT_EQ(model.boneIndex.GetCount(), 1u);
  EXPECT_NE(model.FindMorphMesh(L"s"), nullptr);
  const std::string written = Write(model);
  S3DModelBuffer again;
  ASSERT_EQ(Read(again, written), 0);
  // The written document can hold only the shortened names, so reading it must neither gain nor
  // lose a bone against the first read.
  EXPECT_EQ(again.boneIndex.GetCount(), model.boneIndex.GetCount());
  EXPECT_NE(again.FindMorphMesh(L"s"), nullptr);
}

TEST_F(XMLModelTest, MalformedFilesFail) {
  // The numbers sit just past what is allowed: 10 strip triangles need 12 vertices and get 11, and
  // three vertices allow the indices 0 to 2 but not 3. Sixty million vertices are announced by a
  // document that holds no data for them.
  struct Row {
    const char *name;
    std::string text;
    const char *log;  // a line the failure writes (the log drops its line end), or null
  } const rows[] = {
      {"not XML", "<model", nullptr},
      {"no model element", "<?xml version=\"1.0\"?>\n<other/>", nullptr},
      {"unknown material", Model("<meshs><triangle_strip material=\"x\"/></meshs>"), "not found 'x' material."},
      {"strip without two extra vertices",
       Model(Materials() + "<meshs><triangle_strip material=\"m\" polygons=\"10\" vertics=\"11\"/></meshs>"), nullptr},
      {"list without indices", Model(Materials() + "<meshs><indexed_triangle_list material=\"m\" polygons=\"1\" vertics=\"3\"/></meshs>"),
       nullptr},
      {"index past the vertices",
       Model(Materials() + "<meshs><indexed_triangle_list material=\"m\" polygons=\"1\" vertics=\"3\">"
                           "<indexed_list>0 1 3</indexed_list></indexed_triangle_list></meshs>"),
       nullptr},
      {"counts past the file", Model(Materials() + "<meshs><triangle_strip material=\"m\" polygons=\"1\" vertics=\"60000000\"/></meshs>"),
       nullptr},
      {"texture outside the folder", Model("<textures><image id=\"t\" src=\"../x\"/></textures>"),
       "falied to open '../x' for texture."},
      // A texture that fails stops the read before the meshes, valid as they are.
      {"texture that is missing",
       Model("<textures><image id=\"t\" src=\"x.png\"/></textures>" + Materials() +
             "<meshs><triangle_strip material=\"m\" polygons=\"1\" vertics=\"3\"/></meshs>"),
       "falied to open 'x.png' for texture."},
      {"texture that is no image", Model("<textures><image id=\"t\" src=\"bad.png\"/></textures>"),
       "falied to read 'bad.png' for texture."},
  };
  folder_[L"../x"] = {1, 2, 3};  // reachable only if the path escaped
  // This file opens but does not decode, which separates the "read" message from the "open"
  // message of the file that is missing.
  folder_[L"bad.png"] = {1, 2, 3};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A new collector and a new model for each row, so neither a message nor a mesh of an earlier
    // row can satisfy the checks.
    LogLines log;
    S3DModelBuffer model;
    EXPECT_EQ(Read(model, row.text), 1);
    EXPECT_EQ(model.GetMeshRecordCount(), 0u);
    if (row.log != nullptr) {
      EXPECT_NE(log.text.find(row.log), std::string::npos) << log.text;
    }
  }
}

// The fixture is unchanged; the suite name of its own lets a test filter run the seeds alone.
class XMLModelFuzzSeeds : public XMLModelTest {};

// Writes the seed when RUXAL_WRITE_MODEL_FUZZ_SEEDS=1 (tools/make_fuzz_corpora.sh runs it).
void WriteSeed(const char *target, const char *name, const std::string &bytes) {
  // The variable is unset in an ordinary run, which gives null. Values other than exactly "1"
  // write nothing either.
  const char *flag = std::getenv("RUXAL_WRITE_MODEL_FUZZ_SEEDS");
  if (flag == nullptr || std::string(flag) != "1") return;
  const std::string path = std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/" + target + "/gen_" + name;
  // Binary mode keeps line ends as they are on every platform. The target folder has to exist
  // already, since fopen creates files but not folders.
  FILE *file = std::fopen(path.c_str(), "wb");
  // The assertion leaves this function only, not the test that called it, so a test can go on to
  // its next seed.
  ASSERT_NE(file, nullptr) << path;
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

TEST_F(XMLModelFuzzSeeds, SeedsRead) {
  // The counts agree throughout, such as eight colours and four weights for four vertices, so the
  // document reaches each of its sections without being turned away early.
  const std::string meshes = Model(
      Materials() +
      "<meshs><indexed_triangle_list material=\"m\" polygons=\"2\" vertics=\"4\"><vertex>0 0 0 1 0 0 1 1 0 0 1 0</vertex>"
      "<color_map>FF0000 000000 00FF00 000000 0000FF 000000 FFFFFF 000000</color_map>"
      "<indexed_list>0 1 2 0 2 3</indexed_list></indexed_triangle_list></meshs>"
      "<morph_meshs><mesh id=\"s\" vertics=\"4\"><rel_mesh>0</rel_mesh></mesh></morph_meshs>"
      "<bones><bone id=\"b\" flags=\"physics\"><weight_maps><weight_map target_mesh=\"0\" count=\"4\">1 1 0 0</weight_map>"
      "</weight_maps></bone><bone id=\"c\" parent=\"b\"/></bones>");
  S3DModelBuffer model;
  // The document must be readable before it is stored as a seed. This check runs even when nothing
  // is written.
  ASSERT_EQ(Read(model, meshes), 0);
  WriteSeed("model_file_xml", "meshes", meshes);
  WriteSeed("model_file_xml", "written", Write(model));
}

}  // namespace
