/*
 * Calls the font and material natives by name through the fixture's machine, then checks the
 * message each call returns, the result register and the bytes left in machine memory. An empty
 * message means the arguments were accepted, and R0 then carries the native's own answer, so most
 * checks come in pairs. The font tests depend on a process-wide set of registered faces, which the
 * fixture empties after each test. The font save test and the material tests also look at the host
 * objects behind the handles, to confirm that a native changed the object itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/movenagl/font/mgl_font.h"
#include "bindings/lindrel/natives/font_material_objects.h"
#include "bindings/lindrel/natives/graphics_natives.h"
#include "system/file/s_smart_buffer.h"
#include "tests/movenagl/font/fake_font_face.h"
#include "tests/vm/natives/native_call_fixture.h"

namespace {

// Natives take their arguments as 64-bit slots, so a real travels as its bit pattern. A numeric
// conversion would turn 0.5 into the integer 0, which is why the bytes are copied.
uint64_t MaterialRealSlot(double value) {
  uint64_t slot = 0;
  std::memcpy(&slot, &value, sizeof slot);
  return slot;
}

// Installs the graphics natives for each test on top of the plain native-call fixture, and builds
// the style records that the font tests pass.
class FontMaterialNativesTest : public vmtest::NativeCallTest {
 protected:
  void SetUp() override {
    NativeCallTest::SetUp();
    BVSMovena2::InstallGraphicsNatives();
  }
  void TearDown() override {
    // Faces are registered on the class and not on a machine, so a face left here would show up in
    // the next test that expects an empty list.
    MovenaGL::MGLFont::ReleaseAllFonts();
    NativeCallTest::TearDown();
  }
  // Lays out the 16-byte style record: flags at 0, size at 4 and the address of the name text at
  // 8. A name of 0 stands for no name.
  uint64_t StyleRecord(uint32_t flags, uint32_t size, uint64_t name) {
    const uint64_t record = Block(16);
    std::memcpy(vmtest::Bytes(Context(), record, 4), &flags, 4);
    std::memcpy(vmtest::Bytes(Context(), record + 4, 4), &size, 4);
    vmtest::PutQuad(Context(), record + 8, name);
    return record;
  }
};

TEST_F(FontMaterialNativesTest, FontNamesComeBackAsStringRecords) {
  // The list record is 16 bytes: the address of the element array at 0, then a 32-bit count and a
  // 32-bit capacity at 8, which the tests read together as one quad.
  const uint64_t list = Block(16);
  ASSERT_EQ(Call(L"MovenaGL_Font_EnumerateFonts", {list}), L"");
  EXPECT_TRUE(RecordTexts(list).empty());
  EXPECT_EQ(vmtest::Quad(Context(), list + 8), 0u);  // count and capacity 0

  MovenaGL::MGLFont::RegisterFontFace(L"Mincho", new fonttest::FakeFontFace);
  MovenaGL::MGLFont::RegisterFontFace(L"\u30B4\u30B7\u30C3\u30AF", new fonttest::FakeFontFace);
  ASSERT_EQ(Call(L"MovenaGL_Font_EnumerateFonts", {list}), L"");
  const std::vector<std::u16string> names = RecordTexts(list);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], u"Mincho");
  EXPECT_EQ(names[1], u"\u30B4\u30B7\u30C3\u30AF");
  // The list's first quad leads to an array of 8-byte string record addresses, so adding 8 picks
  // the second name.
  const uint64_t second = vmtest::Quad(Context(), vmtest::Quad(Context(), list) + 8);
  uint32_t lengthAndCapacity[2] = {};
  std::memcpy(lengthAndCapacity, vmtest::Bytes(Context(), second + 8, 8), 8);
  // The second name has four UTF-16 units, and its capacity is one unit more than its length.
  EXPECT_EQ(lengthAndCapacity[0], 4u);
  EXPECT_EQ(lengthAndCapacity[1], 5u);
  // One byte short of the 16-byte list record, so the native answers with its message.
  EXPECT_EQ(Call(L"MovenaGL_Font_EnumerateFonts", {ExactBlock(15)}), L"invalid pointer for listFonts at Font::EnumerateFonts");

  // With every face gone the same list comes back empty, not with its old names.
  MovenaGL::MGLFont::ReleaseAllFonts();
  ASSERT_EQ(Call(L"MovenaGL_Font_EnumerateFonts", {list}), L"");
  EXPECT_TRUE(RecordTexts(list).empty());
  EXPECT_EQ(vmtest::Quad(Context(), list + 8), 0u);
}

TEST_F(FontMaterialNativesTest, AStyledFontIsMadeAgainFromASavedHeap) {
  MovenaGL::MGLFont::RegisterFontFace(L"Mincho", new fonttest::FakeFontFace);
  const uint64_t font = New(L"MovenaGL_Font");
  ASSERT_EQ(Call(L"MovenaGL_Font_SetStyle", {font, StyleRecord(2, 24, Text(u"Mincho"))}), L"");
  EXPECT_EQ(R0(), 0u);
  // The glyph's coverage (10 x 16) does not fit 100 bytes: no pixels, metrics all the same.
  const uint64_t metrics = Block(40);
  // The call claims 200 bytes over a block of 100. The 160 bytes of coverage would fit the claimed
  // size, so the answer 0 comes from dropping the buffer, not from writing into it.
  ASSERT_EQ(Call(L"MovenaGL_Font_GetMetrics", {font, ExactBlock(100), 200, metrics, 'A'}), L"");
  EXPECT_EQ(R0(), 0u);
  EXPECT_EQ(vmtest::Bytes(Context(), metrics + 32, 1)[0], 10);
  // A buffer that passes its check reaches the face with its size, even 0: too small, 3.
  ASSERT_EQ(Call(L"MovenaGL_Font_GetMetrics", {font, ExactBlock(100), 0, metrics, 'A'}), L"");
  EXPECT_EQ(R0(), 3u);

  auto *object = ObjectAt<BVSMovena2::FontObject>(font);
  SSystem::SSmartBuffer stream;
  ASSERT_EQ(object->SaveObject(&stream, machine_.get(), Context()), 0);
  const uint64_t saved = stream.GetLength();
  // Four 32-bit words come first, in the order that noName spells out below, then the six units of
  // the name at two bytes each: 16 + 12 = 28, with no terminator stored.
  EXPECT_EQ(saved, 16u + 12u);
  stream.Seek(0, SSystem::SeekBegin);
  BVSMovena2::FontObject loaded;
  ASSERT_EQ(loaded.LoadObject(&stream, machine_.get(), Context()), 0);
  EXPECT_TRUE(loaded.IsStyleSet());
  EXPECT_EQ(loaded.GetStyleSize(), 24u);
  EXPECT_EQ(loaded.GetFaceName(), u"Mincho");
  // The stream holds the name and no face, so a selected font here means that loading looked the
  // name up among the registered faces again.
  ASSERT_NE(loaded.GetSelectedFont(), nullptr);

  // No face of that name: the style is still recorded; a cut record fails its load.
  ASSERT_EQ(Call(L"MovenaGL_Font_SetStyle", {font, StyleRecord(0, 12, 0)}), L"");
  EXPECT_EQ(R0(), 1u);
  EXPECT_TRUE(object->IsStyleSet());
  EXPECT_EQ(object->GetStyleSize(), 12u);
  // The stream was written before the style changed, so it still holds the 28-byte record with its
  // name. Cuts of 0 to 27 bytes end inside each word and inside the name.
  for (uint64_t cut = 0; cut < saved; ++cut) {
    SSystem::SSmartBuffer shortStream;
    std::string bytes(saved, '\0');
    // Each pass reads the stream to its end, so it has to be rewound before the next one.
    stream.Seek(0, SSystem::SeekBegin);
    stream.Read(bytes.data(), saved);
    shortStream.Write(bytes.data(), cut);
    shortStream.Seek(0, SSystem::SeekBegin);
    BVSMovena2::FontObject cutFont;
    EXPECT_EQ(cutFont.LoadObject(&shortStream, machine_.get(), Context()), 1) << cut;
  }
  // A name length of 0xFFFFFFFF is no name: the style is made again without one.
  {
    // Same word order as a saved record: a leading 1, flags 2, size 24, then the name length.
    // Nothing follows, so a load that took the length literally would run out of bytes.
    const uint32_t noName[4] = {1, 2, 24, 0xFFFFFFFFu};
    SSystem::SSmartBuffer unnamed;
    unnamed.Write(noName, sizeof noName);
    unnamed.Seek(0, SSystem::SeekBegin);
    BVSMovena2::FontObject nameless;
    ASSERT_EQ(nameless.LoadObject(&unnamed, machine_.get(), Context()), 0);
    EXPECT_TRUE(nameless.IsStyleSet());
    EXPECT_EQ(nameless.GetStyleSize(), 24u);
    EXPECT_TRUE(nameless.GetFaceName().empty());
  }
  EXPECT_EQ(Call(L"MovenaGL_Font_SetStyle", {font, ExactBlock(15)}), L"invalid pointer for style at Font::SetStyle");
  // A null glyph buffer of size 0 draws no complaint; the message is about the metrics record,
  // which is one byte short of 40.
  EXPECT_EQ(Call(L"MovenaGL_Font_GetMetrics", {font, 0, 0, ExactBlock(39), 'A'}),
            L"invalid pointer for metrics at Font::GetMetrics");
}

TEST_F(FontMaterialNativesTest, ANewMaterialReadsTheDefaultsAndLeavesTheLastFourBytes) {
  const uint64_t material = New(L"MovenaGL_Material");
  const uint64_t record = Block(128);
  // The fill makes untouched bytes visible: whatever still reads 0xAB afterwards was not written
  // by the native.
  std::memset(vmtest::Bytes(Context(), record, 128), 0xAB, 128);
  ASSERT_EQ(Call(L"MovenaGL_Material_GetSurfaceAttribute", {material, record}), L"");
  const uint8_t *bytes = vmtest::Bytes(Context(), record, 128);
  int32_t deepnessPower = 0;
  float toon = 0, rimDeepness = 0;
  uint32_t colorMul = 0;
  std::memcpy(&deepnessPower, bytes + 48, 4);
  std::memcpy(&toon, bytes + 72, 4);
  std::memcpy(&rimDeepness, bytes + 112, 4);
  std::memcpy(&colorMul, bytes + 8, 4);
  EXPECT_EQ(deepnessPower, 256);
  EXPECT_FLOAT_EQ(toon, 0.5f);
  EXPECT_FLOAT_EQ(rimDeepness, 0.1f);
  EXPECT_EQ(colorMul, 0xFFFFFFu);
  // The native fills bytes 0 to 123 at most, so a caller's data in the last four bytes of the 128
  // has to survive.
  for (int i = 124; i < 128; ++i) EXPECT_EQ(bytes[i], 0xAB) << i;

  // Written back, the back surface holds the same; enabling it shows.
  ASSERT_EQ(Call(L"MovenaGL_Material_SetBackSurfaceAttribute", {material, record}), L"");
  ASSERT_EQ(Call(L"MovenaGL_Material_IsEnabledBackSurfaceAttribute", {material}), L"");
  EXPECT_EQ(R0(), 0u);
  // The flag is set above bit 31 on purpose. Narrowed to 32 bits, this value would be 0 and the
  // surface would stay disabled.
  ASSERT_EQ(Call(L"MovenaGL_Material_EnableBackSurfaceAttribute", {material, uint64_t{1} << 40}), L"");
  ASSERT_EQ(Call(L"MovenaGL_Material_IsEnabledBackSurfaceAttribute", {material}), L"");
  // True comes back with all 64 bits set, not as 1.
  EXPECT_EQ(R0(), ~uint64_t{0});
  EXPECT_EQ(ObjectAt<BVSMovena2::MaterialObject>(material)->GetBackSurfaceAttribute().nDeepnessPower, 256);
  // Although the last four bytes are left alone when reading, a record of 124 bytes is too short
  // to be accepted.
  EXPECT_EQ(Call(L"MovenaGL_Material_SetSurfaceAttribute", {material, ExactBlock(124)}),
            L"invalid pointer for Material::SetSurfaceAttribute");
  EXPECT_EQ(Call(L"MovenaGL_Material_GetTexture", {ExactBlock(8), 0}), L"invalid this pointer at Material::GetTexture");
}

TEST_F(FontMaterialNativesTest, LayersHoldImagesUntilTheImagesAreFreed) {
  const uint64_t material = New(L"MovenaGL_Material");
  const uint64_t image = New(L"MovenaGL_Image");
  const uint64_t other = New(L"MovenaGL_Image");
  // After the material come the image, the layer index, the type flags, the apply factor as a real
  // and a last parameter. The same image also goes into a back layer, so that freeing it has two
  // places to clear.
  ASSERT_EQ(Call(L"MovenaGL_Material_SetTexture", {material, image, 2, 0x11, MaterialRealSlot(0.5), 0}), L"");
  ASSERT_EQ(Call(L"MovenaGL_Material_SetBackTexture", {material, image, 0, 0, MaterialRealSlot(1), 0}), L"");
  ASSERT_EQ(Call(L"MovenaGL_Material_SetTexture", {material, other, 3, 0, MaterialRealSlot(1), 0}), L"");
  ASSERT_EQ(Call(L"MovenaGL_Material_GetTexture", {material, 2}), L"");
  EXPECT_EQ(R0(), image);
  auto *object = ObjectAt<BVSMovena2::MaterialObject>(material);
  EXPECT_FLOAT_EQ(object->GetFrontSurface().layers[2].apply, 0.5f);

  // Layer 5 is no layer: nothing changes, and that is success.
  struct Layer {
    MovenaGL::MGLImageObject *image;
    uint32_t typeFlags;
    float apply, param1;
  };
  // Copies the layers by value, because the surface belongs to the live object and a reference
  // would show the later state on both sides of the comparison.
  auto layers = [&] {
    std::vector<Layer> all;
    for (const auto &layer : object->GetFrontSurface().layers) {
      all.push_back({layer.image, layer.typeFlags, layer.apply, layer.param1});
    }
    return all;
  };
  const std::vector<Layer> before = layers();
  // A marker that the native would not produce by itself, so an untouched register can be told
  // from a written 0.
  SetR0(77);
  ASSERT_EQ(Call(L"MovenaGL_Material_SetTexture", {material, other, 5, 0x12, MaterialRealSlot(0.25), 0}), L"");
  EXPECT_EQ(R0(), 77u) << "the result register is left alone";
  const std::vector<Layer> after = layers();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].image, before[i].image) << "layer " << i;
    EXPECT_EQ(after[i].typeFlags, before[i].typeFlags) << "layer " << i;
    EXPECT_EQ(after[i].apply, before[i].apply) << "layer " << i;
    EXPECT_EQ(after[i].param1, before[i].param1) << "layer " << i;
  }
  ASSERT_EQ(Call(L"MovenaGL_Material_GetTexture", {material, 5}), L"");
  EXPECT_EQ(R0(), 0u);

  // The freed image leaves both its layers; the other image stays.
  machine_->RemoveObject(image, Context());
  ASSERT_EQ(Call(L"MovenaGL_Material_GetTexture", {material, 2}), L"");
  EXPECT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_Material_GetBackTexture", {material, 0}), L"");
  EXPECT_EQ(R0(), 0u);
  // Freeing the image clears the layer's image and nothing else: the type flags given with it
  // remain.
  EXPECT_EQ(object->GetFrontSurface().layers[2].typeFlags, 0x11u);
  ASSERT_EQ(Call(L"MovenaGL_Material_GetTexture", {material, 3}), L"");
  EXPECT_EQ(R0(), other);

  // A handle of something that is no image empties the layer.
  ASSERT_EQ(Call(L"MovenaGL_Material_SetTexture", {material, ExactBlock(8), 3, 0, 0, 0}), L"");
  ASSERT_EQ(Call(L"MovenaGL_Material_GetTexture", {material, 3}), L"");
  EXPECT_EQ(R0(), 0u);
  // A material that goes first leaves nothing behind for the image to clear.
  machine_->RemoveObject(material, Context());
  // Nothing is asserted here. The image once sat in layer 3 of the material, and its removal has
  // to run through without reaching for the material that is already gone.
  machine_->RemoveObject(other, Context());
}

}  // namespace
