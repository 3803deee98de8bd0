/*
 * Checks a material's XML form, its texture layers and its listeners. Most tests parse a short
 * text or write a material into an empty element, read it into a second material and compare
 * fields or text. A fake library turns texture ids into images and back, so layers can be compared
 * by image address. Error messages are caught by swapping SDL's log output for the length of a
 * scope. The later tests delete materials, images and boxes in a set order to see who keeps an
 * image alive.
 */
#include <SDL3/SDL_log.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "common/movenagl/render/material/s3d_texture_library_referencer.h"
#include "system/object/s_smart_object.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"

namespace {

using MovenaGL::MGLImageObject;
using MovenaGL::S3DMaterial;
using SSystem::SXMLDocument;

// A texture library of empty images: ids map to distinct images.
class FakeTextures : public MovenaGL::S3DTextureLibraryReferencer {
 public:
  // Takes at most 16 ids, the length of slots_; ImageAt does not check its index.
  explicit FakeTextures(std::vector<std::wstring> ids) : ids_(std::move(ids)) {}
  MGLImageObject *ImageAt(size_t i) { return &slots_[i]; }
  // Compares whole ids, and with duplicates the first one wins. An unknown id gives null.
  MGLImageObject *FindTexture(const wchar_t *id) override {
    for (size_t i = 0; i < ids_.size(); ++i) {
      if (ids_[i] == id) return ImageAt(i);
    }
    return nullptr;
  }
  // Goes by address, not by content, so a null image or one from elsewhere gives -1 even if it
  // looks the same.
  int64_t IndexOfTexture(const MGLImageObject *image) override {
    for (size_t i = 0; i < ids_.size(); ++i) {
      if (image == ImageAt(i)) return static_cast<int64_t>(i);
    }
    return -1;
  }
  const wchar_t *GetTextureIdentityAt(int64_t index) override {
    return index >= 0 && static_cast<size_t>(index) < ids_.size() ? ids_[index].c_str() : nullptr;
  }
  int64_t GetTextureCount() override { return static_cast<int64_t>(ids_.size()); }
  MGLImageObject *GetTextureAt(int64_t index) override {
    return index >= 0 && static_cast<size_t>(index) < ids_.size() ? ImageAt(index) : nullptr;
  }

 private:
  std::vector<std::wstring> ids_;
  // A plain array keeps the addresses fixed for the library's lifetime; they are what the tests
  // compare.
  MovenaGL::MGLSmartImage slots_[16];
};

// The <material> element of a document given as text.
struct ParsedMaterial {
  // Owns the tree that element points into, so a ParsedMaterial has to stay alive while its
  // element is read, and a copy's element would still point into the first document.
  SXMLDocument document;
  const SXMLDocument *element = nullptr;
  // The text is taken by value because the file object refers to its bytes, which last until the
  // constructor returns; the document is read completely before that.
  explicit ParsedMaterial(std::string text) {
    SSystem::SMemoryReferenceFile file(text.data(), text.size());
    document.ReadDocument(&file, &document, 1);
    element = document.FindElement(SXMLDocument::xmlTag, L"material");
  }
};

std::string TextOf(SXMLDocument &element) {
  SSystem::SString text;
  element.GetXMLText(text, 0);
  std::string out;
  // Cuts each character to one byte, which is enough for the ASCII names, ids and numbers used
  // here.
  for (uint32_t i = 0; i < text.GetLength(); ++i) out.push_back(static_cast<char>(text.GetText()[i]));
  return out;
}

// Shared by every LogCapture, since SDL's callback is a plain function; the constructor empties
// it, so one capture at a time can be in use.
std::vector<std::string> g_lines;
// Copies the message, as SDL's pointer is good only during the call. Category and priority are
// ignored, so any log line counts.
void Capture(void *, int, SDL_LogPriority, const char *message) { g_lines.push_back(message); }

struct LogCapture {
  SDL_LogOutputFunction previous;
  void *previousUser;
  // The old function is fetched before the new one is set; the other way round, the destructor
  // would put Capture back.
  LogCapture() {
    g_lines.clear();
    SDL_GetLogOutputFunction(&previous, &previousUser);
    SDL_SetLogOutputFunction(&Capture, nullptr);
  }
  // Runs as well when a failed ASSERT leaves the test early, so later tests log as usual.
  ~LogCapture() { SDL_SetLogOutputFunction(previous, previousUser); }
};

TEST(Material, AbsentAttributesReadAsTheirDefaults) {
  ParsedMaterial xml("<material><face><attribute/></face></material>");
  S3DMaterial material;
  // Zeroes every field and sets one to 7, so the non-zero values expected below must come from the
  // read and not from the material's constructor.
  MovenaGL::SurfaceAttribute scrambled{};
  scrambled.nDeepnessPower = 7;
  material.SetSurfaceAttribute(scrambled);
  ASSERT_EQ(material.ReadFromXML(*xml.element, nullptr), 0);
  const auto &a = material.GetSurfaceAttribute();
  EXPECT_EQ(a.nDeepnessPower, 256);
  EXPECT_EQ(a.fpToonShadeThreshold, 0.5f);
  EXPECT_EQ(a.fpToonShadeBrightness, 0.5f);
  EXPECT_EQ(a.fpRimLightDeepness, 0.1f);
  EXPECT_EQ(a.fpBorderThicknessA, 1.0f);
  EXPECT_EQ(a.colorBase.rgbMul, 0xFFFFFFu);
  EXPECT_EQ(a.rgbSpecularColor, 0xFFFFFFu);
  EXPECT_EQ(a.colorBackLight.rgbMul, 0xFFFFFFu);
  EXPECT_EQ(a.rgbRimLightColor, 0xFFFFFFu);
  EXPECT_EQ(a.flagsShading, 0u);
  EXPECT_FALSE(material.IsEnabledBackSurfaceAttribute()) << "no <back>: back stays off";
}

// Zero is written as a name of its own, not as an empty string. The two bits of 0x300000 come out
// as three names, which together read back as the same two bits.
TEST(Material, FlagsAndColoursAreWrittenByNameAndReadBack) {
  struct Case {
    uint64_t flags;
    const char *written;
  } cases[] = {
      {0, "no_shading"},
      {0x300000, "hint_of_full_alpha hint_of_alpha hint_of_half_alpha"},
      {MovenaGL::shadingMethodPhong | MovenaGL::shadingSingleSidePlane, "phong_shading single_side"},
  };
  for (const Case &c : cases) {
    MovenaGL::SurfaceAttribute a = MovenaGL::DefaultSurfaceAttribute();
    a.flagsShading = c.flags;
    a.nExFlags = MovenaGL::shadingExRimLight | MovenaGL::shadingExBackLight;
    SXMLDocument element;
    MovenaGL::WriteSurfaceAttribute(a, element);
    SSystem::SString text = element.GetAttrString(L"flags");
    std::string flagsText;
    for (uint32_t i = 0; i < text.GetLength(); ++i) flagsText.push_back(static_cast<char>(text.GetText()[i]));
    EXPECT_EQ(flagsText, c.written);
    SSystem::SString colour = element.GetAttrString(L"color_mul");
    EXPECT_EQ(std::u16string(colour.GetText(), colour.GetLength()), u"FFFFFF");

    // Starts from zeros, so the flags compared below must have been read from the element.
    MovenaGL::SurfaceAttribute back{};
    MovenaGL::ReadSurfaceAttribute(back, element);
    EXPECT_EQ(back.flagsShading, c.flags) << c.written;
    // 48 is shadingExRimLight | shadingExBackLight, as set above.
    EXPECT_EQ(back.nExFlags, 48u);
  }
  // Reading accepts the delimiters and ignores unknown names.
  ParsedMaterial xml(
      "<material><face><attribute flags='gouraud_shading,single_side|bogus  no_zbuffer'/></face></material>");
  S3DMaterial material;
  ASSERT_EQ(material.ReadFromXML(*xml.element, nullptr), 0);
  // The sum is 0x30002: the comma, the bar and the double space all separate names, and bogus adds
  // no bit and does not stop the name after it from being read.
  EXPECT_EQ(material.GetSurfaceAttribute().flagsShading, 0x2u | 0x10000u | 0x20000u);
}

TEST(Material, TextureElementsFillFiveLayersAndTypeOneIsNotWritten) {
  FakeTextures textures({L"a", L"b", L"c"});
  std::string text = "<material><face><attribute/>";
  text += "<texture id='a' flags='normal' apply='0.5' param1='2'/>";
  // Seven textures in all for five layers: the first takes layer 0, four of these take layers 1 to
  // 4, and the last two are dropped without making the read fail.
  for (int i = 0; i < 6; ++i) text += "<texture id='b'/>";
  text += "</face></material>";
  ParsedMaterial xml(text);
  S3DMaterial material;
  ASSERT_EQ(material.ReadFromXML(*xml.element, &textures), 0);
  const auto &front = material.GetFrontSurface();
  EXPECT_EQ(front.layers[0].image, textures.ImageAt(0));
  EXPECT_EQ(front.layers[0].typeFlags, MovenaGL::textureNormal);
  EXPECT_EQ(front.layers[0].apply, 0.5f);
  EXPECT_EQ(front.layers[0].param1, 2.0f);
  for (uint32_t i = 1; i < 5; ++i) EXPECT_EQ(material.GetTexture(i), textures.ImageAt(1)) << i;

  // A sub-texture layer loses its type in the text form.
  S3DMaterial sub;
  sub.SetTexture(textures.ImageAt(2), 0, MovenaGL::textureSub, L"c", 1.0f, 0.0f);
  // The element gets no tag name; reading it back still succeeds, because ReadFromXML works on
  // what is inside the element it is given.
  SXMLDocument out;
  sub.WriteToXML(out, &textures);
  S3DMaterial back;
  ASSERT_EQ(back.ReadFromXML(out, &textures), 0);
  EXPECT_EQ(back.GetFrontSurface().layers[0].typeFlags, 0u);
  EXPECT_EQ(back.GetTexture(0), textures.ImageAt(2));
}

TEST(Material, WriteUsesTheLibraryIdOfALayerImage) {
  FakeTextures textures({L"lib-id"});
  S3DMaterial material;
  // The name stored with the layer differs from the library's id on purpose: the image is looked
  // up in the library and the id found there is written. Layers 0 and 1 are empty and write no
  // element, so the first <texture> is layer 2.
  material.SetTexture(textures.ImageAt(0), 2, MovenaGL::textureSpecular, L"stale-name", 1.0f, 0.0f);
  SXMLDocument out;
  material.WriteToXML(out, &textures);
  const SXMLDocument *texture = out.FindElement(SXMLDocument::xmlTag, L"face")->FindElement(SXMLDocument::xmlTag, L"texture");
  ASSERT_NE(texture, nullptr);
  SSystem::SString id = texture->GetAttrString(L"id");
  EXPECT_EQ(std::u16string(id.GetText(), id.GetLength()), u"lib-id");
  SSystem::SString type = texture->GetAttrString(L"flags");
  EXPECT_EQ(std::u16string(type.GetText(), type.GetLength()), u"specular");
}

TEST(Material, MissingElementsFailWithTheirMessage) {
  struct Case {
    const char *xml;
    const char *message;
    // True when the front was read before the failure. The third case fails at <back>, yet the
    // front keeps its new diffusion of 77: a failed read does not restore the material. The back
    // stays disabled in all three.
    bool frontRead;
  } cases[] = {
      {"<material><back><attribute/></back></material>", "not found <face> tag at <materials><material>.\n", false},
      {"<material><face/></material>", "not found <attribute> tag at <materials><material><face>.\n", false},
      {"<material><face><attribute diffusion='77'/></face><back/></material>",
       "not found <attribute> tag at <materials><material><back>.\n", true},
  };
  for (const Case &c : cases) {
    LogCapture capture;
    ParsedMaterial xml(c.xml);
    S3DMaterial material;
    EXPECT_EQ(material.ReadFromXML(*xml.element, nullptr), 1) << c.xml;
    ASSERT_EQ(g_lines.size(), 1u) << c.xml;
    // SDL passes the message on without its final line break, so it is added again for the
    // comparison.
    EXPECT_EQ(g_lines[0] + "\n", c.message);
    EXPECT_EQ(material.GetSurfaceAttribute().nDiffusion, c.frontRead ? 77 : 0) << c.xml;
    EXPECT_FALSE(material.IsEnabledBackSurfaceAttribute());
  }
}

TEST(Material, WriteReadWriteGivesTheSameText) {
  FakeTextures textures({L"t0", L"t1"});
  S3DMaterial material;
  MovenaGL::SurfaceAttribute a = MovenaGL::DefaultSurfaceAttribute();
  // The highest bit is bit 39, so the flags must survive the trip as 64 bits.
  a.flagsShading = 0x8000000000 | 0x300000 | 0x2;
  a.nExFlags = 5;
  a.colorShade = {0x123456, 0xABCDEF};
  a.nSpecular = -12;
  // 1.3 and 0.3 have no exact float value, so the written digits must lead back to a float that is
  // written the same way again.
  a.fpRefraction = 1.3f;
  a.fpRimLightDeepness = 0.3f;
  material.SetSurfaceAttribute(a);
  material.SetTexture(textures.ImageAt(0), 0, MovenaGL::textureDiffusion, L"t0", 0.75f, 0.1f);
  // Has a name but no image, and the library knows no such id, so looking it up gives null.
  material.SetTexture(nullptr, 3, MovenaGL::textureHeight, L"missing", 1.0f, 0.0f);
  // The back gets another ambient value than was passed for the front, so mixing up the two sides
  // would show.
  a.nAmbient = 99;
  material.SetBackSurfaceAttribute(a);
  material.EnableBackSurfaceAttribute(true);
  // No name is given, so the id t1 can come only from the library. The layer gap closes on
  // reading: back layer 1 returns as layer 0, which is why the texts are compared and not the
  // layers.
  material.SetBackTexture(textures.ImageAt(1), 1, MovenaGL::textureGlobalAO, nullptr, 1.0f, 0.0f);

  SXMLDocument first;
  first.SetTag(L"material");
  material.WriteToXML(first, &textures);
  S3DMaterial copy;
  ASSERT_EQ(copy.ReadFromXML(first, &textures), 0);
  SXMLDocument second;
  second.SetTag(L"material");
  copy.WriteToXML(second, &textures);
  EXPECT_EQ(TextOf(first), TextOf(second));
  EXPECT_TRUE(copy.IsEnabledBackSurfaceAttribute());
  EXPECT_EQ(copy.GetBackSurfaceAttribute().nAmbient, 99);
  EXPECT_EQ(copy.GetBackTexture(0), textures.ImageAt(1)) << "layers are numbered in document order";
}

// Counts through a pointer, so the number can still be read once the listener is gone.
struct CountingListener : MovenaGL::S3DMaterialListener {
  int *deleted;
  explicit CountingListener(int *d) : deleted(d) {}
  ~CountingListener() override { ++*deleted; }
};

TEST(Material, LayerFiveIsRefusedAndChangesMarkListeners) {
  int deleted = 0;
  {
    S3DMaterial material;
    // Must come from new, because the material deletes it. It may be read only inside this block,
    // while the material lives.
    auto *listener = new CountingListener(&deleted);
    material.AttachListener(listener);
    MovenaGL::MGLSmartImage image;
    // Valid layers are 0 to 4. A refused layer must not mark the listener either, or its owner
    // would see a change that never happened.
    material.SetTexture(&image, 5, 0, L"x", 1.0f, 0.0f);
    EXPECT_EQ(listener->modified.load(), 0) << "layer 5 changes nothing";
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(material.GetTexture(i), nullptr);
    material.EnableBackSurfaceAttribute(true);
    EXPECT_EQ(listener->modified.load(), 1);
  }
  EXPECT_EQ(deleted, 1) << "the material deletes its listener nodes";
}

// A layer given the box that owns its image shares it, copies included, and the image goes
// with the last layer; a layer given only the image empties when the image dies.
TEST(Material, LayersShareTheBoxOfTheirImageOrEmptyWhenItDies) {
  auto *boxed = new MovenaGL::MGLSmartImage();
  auto *box = new SSystem::SSmartObject(boxed);
  SSystem::SSyncReference scriptValue(box);
  // Does not keep the image alive: its target turns null when the image is deleted, which is how
  // the test sees the end of it.
  SSystem::SSyncReference watch(boxed);
  auto *material = new S3DMaterial();
  // Front layer 1 and back layer 4 hold the same box, so each of them alone must be enough to keep
  // the image.
  material->SetTexture(boxed, 1, 0, nullptr, 1.0f, 0.0f, box);
  material->SetBackTexture(boxed, 4, 0, nullptr, 1.0f, 0.0f, box);
  auto *plain = new MovenaGL::MGLSmartImage();
  material->SetTexture(plain, 2, 0, nullptr, 1.0f, 0.0f);
  // Lives on the stack, so no layer may ever delete it. The box passed with it wraps another
  // image, and the layer shows the stranger without owning it.
  MovenaGL::MGLSmartImage stranger;
  // A holder that does not own the image is not taken for its box.
  material->SetTexture(&stranger, 3, 0, nullptr, 1.0f, 0.0f, box);
  EXPECT_EQ(material->GetTexture(3), &stranger);

  scriptValue.Detach();
  ASSERT_EQ(watch.GetTarget(), boxed) << "the layers keep the image";
  // A box that hands its image on leaves the layer showing it while the new owner keeps it.
  auto *handed = new MovenaGL::MGLSmartImage();
  auto *emptied = new SSystem::SSmartObject(handed);
  material->SetTexture(handed, 0, 0, nullptr, 1.0f, 0.0f, emptied);
  // The image now belongs to newOwner and the box is empty, so layer 0 no longer keeps the image
  // and only follows it until it is deleted.
  std::unique_ptr<BSLObject> newOwner(emptied->TakeWrappedObject());
  EXPECT_EQ(material->GetTexture(0), handed);
  newOwner.reset();
  EXPECT_EQ(material->GetTexture(0), nullptr);
  delete plain;
  EXPECT_EQ(material->GetTexture(2), nullptr);
  // The stored pointer is cleared too, not just the getter's answer, so code that reads the layers
  // directly meets no freed image.
  EXPECT_EQ(material->GetFrontSurface().layers[2].image, nullptr);

  // The copy takes its own share of the box, so deleting the original must leave layers 1 and 4 as
  // they were.
  auto *copy = new S3DMaterial(*material);
  delete material;
  EXPECT_EQ(copy->GetTexture(1), boxed);
  EXPECT_EQ(copy->GetBackTexture(4), boxed);
  // Leaves back layer 4 of the copy as the last holder of the image.
  copy->SetTexture(nullptr, 1, 0, nullptr, 1.0f, 0.0f);
  EXPECT_EQ(watch.GetTarget(), boxed);
  delete copy;
  EXPECT_EQ(watch.GetTarget(), nullptr) << "the last layer let the image go";
}

TEST(Material, DefaultMaterialIsGouraudSingleSided) {
  const auto &a = S3DMaterial::DefaultMaterial().GetSurfaceAttribute();
  // Differs from what an empty <attribute> reads as: there the flags are 0 and the base colour's
  // rgbMul is 0xFFFFFF, here the flags are set and rgbMul is 0 with a white rgbAdd.
  EXPECT_EQ(a.flagsShading, 0x10002u);
  EXPECT_EQ(a.colorBase.rgbMul, 0u);
  EXPECT_EQ(a.colorBase.rgbAdd, 0xFFFFFFu);
  EXPECT_EQ(a.nDiffusion, 256);
}

}  // namespace
