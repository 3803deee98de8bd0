// SpriteParam, legacy drawing flags, blend degree, z scale and the alpha mask's checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_draw_state.h"
#include "bindings/lindrel/objects/sprite/sprite_drawing_methods.h"
#include "sprite/sprite_method_fixture.h"

namespace {

using SpriteParameterTest = spritetest::SpriteMethodFixture;

TEST(SpriteDrawFlags, LegacyFlagsTranslateOrAreRefused) {
  // Without bit 0x01, 0x00 and 0x30 gain 0x88000000, while 0x01000000 passes unchanged. Bit 0x4000
  // leaves no trace in the native flags. 0x82 also holds the glow bit 0x02, but the polygon
  // refusal wins. The native value of a refused row is not compared.
  const struct {
    uint32_t legacy;
    uint32_t native;
    const char *refusal;
  } rows[] = {
      {0x00, 0x88000000u, nullptr},
      {0x01, 0x00, nullptr},
      {0x05, 0x02, nullptr},
      {0x01000000, 0x01000000, nullptr},
      {0x4001, 0x00, nullptr},
      {0x30, 0x88000030u, nullptr},
      {0x80, 0, "Legacy shaped polygon drawing has not been ported"},
      {0x82, 0, "Legacy shaped polygon drawing has not been ported"},
      {0x02, 0, "Legacy grayscale glow drawing has not been ported"},
      {0x08, 0, "Unsupported legacy Sprite drawing flags"},
      {0x100, 0, "Unsupported legacy Sprite drawing flags"},
  };
  for (const auto &row : rows) {
    // A value no row expects, so a translation that left the output unwritten could not pass as 0.
    uint32_t native = 0xDEAD;
    const char *refusal = BVSSpriteObjects::TranslateLegacyDrawFlags(row.legacy, &native);
    if (row.refusal != nullptr) {
      EXPECT_STREQ(refusal, row.refusal) << std::hex << row.legacy;
    } else {
      EXPECT_EQ(refusal, nullptr) << std::hex << row.legacy;
      EXPECT_EQ(native, row.native) << std::hex << row.legacy;
    }
  }
  // The way back cannot be exact: 0x01 and 0x4001 both become native 0. A sprite therefore has to
  // remember its legacy flags to report them unchanged.
  EXPECT_EQ(BVSSpriteObjects::LegacyFlagsFromNative(0x88000000u), 0u);
  EXPECT_EQ(BVSSpriteObjects::LegacyFlagsFromNative(0x02), 0x05u);
}

TEST_F(SpriteParameterTest, SetParameterRefusesBadValuesWithoutChangingTheSprite) {
  auto sprite = NewSprite();
  // Gives the position a value that differs from the default, so a refused call that still wrote
  // the position would show.
  sprite->GetNative()->SetPosition(3, 4);
  for (const int32_t transparency : {257, -1}) {
    BVSStructure *param = Keep(spritetest::MakeRecord(
        L"SpriteParam", {{L"nFlags", 0x01}, {L"nTransparency", transparency}}));
    EXPECT_EQ(Call(*sprite, L"SetParameter", {param}).Error(), "code 3") << transparency;
  }
  BVSStructure *polygon = Keep(spritetest::MakeRecord(L"SpriteParam", {{L"nFlags", 0x82}}));
  EXPECT_EQ(Call(*sprite, L"SetParameter", {polygon}).Error(), "Legacy shaped polygon drawing has not been ported");
  EXPECT_EQ(Call(*sprite, L"SetParameter", {Int(1)}).Error(), "Sprite parameter requires SpriteParam");
  EXPECT_EQ(sprite->GetNative()->GetParameter().nTransparency, 0);
  EXPECT_DOUBLE_EQ(sprite->GetNative()->GetParameter().vDst[0], 3.0);
  // Either there is no draw state at all, or there is one that has not taken any legacy flags;
  // both mean the refused calls left nothing behind.
  EXPECT_EQ(sprite->PeekDrawState() == nullptr || !sprite->PeekDrawState()->legacyFlagsSet, true);
  EXPECT_DOUBLE_EQ(sprite->GetCoordinateScale(), 1.0);
}

TEST_F(SpriteParameterTest, ParametersRoundTripThroughSpriteParam) {
  auto sprite = NewSprite();
  // Bit 0x40 makes the positions fixed point with 65536 to the unit: x 65536 is stored as 1.0 and
  // y 131072 as 2.0. The bit goes into the coordinate scale and not into the native flags, which
  // stay 0.
  BVSStructure *param = Keep(spritetest::MakeRecord(L"SpriteParam", {{L"nFlags", 0x41}, {L"nTransparency", 30}}));
  param->AddMember(L"ptDstPos", spritetest::MakeRecord(L"Point", {{L"x", 65536}, {L"y", 131072}}));
  param->SetMemberReal(L"rRevAngle", 45.0);
  ASSERT_EQ(Call(*sprite, L"SetParameter", {param}).Integer(), 0);
  const MovenaGL::MGLSprite::Parameter &record = sprite->GetNative()->GetParameter();
  EXPECT_DOUBLE_EQ(record.vDst[0], 1.0);
  EXPECT_DOUBLE_EQ(record.vDst[1], 2.0);
  EXPECT_EQ(record.nTransparency, 30);
  EXPECT_DOUBLE_EQ(record.zAngle, 45.0);
  EXPECT_EQ(record.nFlags, 0u);
  EXPECT_DOUBLE_EQ(sprite->GetCoordinateScale(), 65536.0);

  BVSStructure *out = Keep(spritetest::MakeRecord(L"SpriteParam", {}));
  // Gives GetParameter a Point to fill in. The stored 1.0 and 2.0 are multiplied by the scale
  // again on the way out.
  out->AddMember(L"ptDstPos", spritetest::MakeRecord(L"Point", {}));
  ASSERT_EQ(Call(*sprite, L"GetParameter", {out}).Error(), "");
  // The default of -1 tells a member that was never written from one written as 0.
  EXPECT_EQ(out->GetMemberInteger(L"nFlags", -1), 0x41);
  BVSStructure *position = static_cast<BVSStructure *>(FollowReferences(out->FindMember(L"ptDstPos")));
  EXPECT_EQ(position->GetMemberInteger(L"x", 0), 65536);
  EXPECT_EQ(position->GetMemberInteger(L"y", 0), 131072);
  EXPECT_EQ(out->GetMemberInteger(L"nTransparency", -1), 30);

  // The scale belongs to the latest SetParameter: a record without bit 0x40 puts it back to 1.
  BVSStructure *plain = Keep(spritetest::MakeRecord(L"SpriteParam", {{L"nFlags", 0x01}}));
  ASSERT_EQ(Call(*sprite, L"SetParameter", {plain}).Integer(), 0);
  EXPECT_DOUBLE_EQ(sprite->GetCoordinateScale(), 1.0);
}

TEST_F(SpriteParameterTest, ANeverSetSpriteReportsFlagsDerivedFromItsNativeFlags) {
  auto sprite = NewSprite();
  BVSStructure *out = Keep(spritetest::MakeRecord(L"SpriteParam", {}));
  // A copy is changed and set on the native directly. This goes past the script's SetParameter, so
  // no legacy flags are remembered and GetParameter has to derive them: 0x88000000 gives 0.
  MovenaGL::MGLSprite::Parameter record = sprite->GetNative()->GetParameter();
  record.nFlags = 0x88000000u;
  sprite->GetNative()->SetParameter(record);
  ASSERT_EQ(Call(*sprite, L"GetParameter", {out}).Error(), "");
  EXPECT_EQ(out->GetMemberInteger(L"nFlags", -1), 0);
}

TEST_F(SpriteParameterTest, ZScaleZeroWithTheFlagBecomesTheSmallestScale) {
  auto sprite = NewSprite();
  // Bit 0x8000 turns the z scale on. A perspective scale of 0 is what a sprite without the flag
  // has, as the flat record below shows, so a requested 0 is stored as 1e-9 to stay distinct from
  // it.
  BVSStructure *param = Keep(spritetest::MakeRecord(L"SpriteParam", {{L"nFlags", 0x8001}}));
  param->SetMemberReal(L"rZScale", 0.0);
  ASSERT_EQ(Call(*sprite, L"SetParameter", {param}).Integer(), 0);
  EXPECT_DOUBLE_EQ(sprite->GetNative()->GetPerspectiveScale(), 1e-9);
  EXPECT_EQ(sprite->GetNative()->GetParameter().nSpriteFlags & MovenaGL::MGLSprite::flagZScale, 1u);
  BVSStructure *flat = Keep(spritetest::MakeRecord(L"SpriteParam", {{L"nFlags", 0x01}}));
  ASSERT_EQ(Call(*sprite, L"SetParameter", {flat}).Integer(), 0);
  EXPECT_DOUBLE_EQ(sprite->GetNative()->GetPerspectiveScale(), 0.0);
}

TEST_F(SpriteParameterTest, BlendDegreeIsTheTransparencyWithinItsRange) {
  auto sprite = NewSprite();
  EXPECT_EQ(Call(*sprite, L"SetBlendDegree", {Int(256)}).Integer(), 0);
  EXPECT_EQ(Call(*sprite, L"GetBlendDegree").Integer(), 256);
  EXPECT_EQ(Call(*sprite, L"SetBlendDegree", {Int(257)}).Error(), "code 3");
  EXPECT_EQ(Call(*sprite, L"SetBlendDegree", {Int(-1)}).Error(), "code 3");
  // Still 256: the two refused calls did not touch the value.
  EXPECT_EQ(Call(*sprite, L"GetBlendDegree").Integer(), 256);
}

TEST_F(SpriteParameterTest, CopyParametersTakesTheOtherSpritesRecordAndLegacyFlags) {
  auto source = NewSprite();
  auto target = NewSprite();
  BVSStructure *param = Keep(spritetest::MakeRecord(L"SpriteParam", {{L"nFlags", 0x41}, {L"rgbDimColor", 0x102030}}));
  ASSERT_EQ(Call(*source, L"SetParameter", {param}).Integer(), 0);
  // Moves the native after its parameters were set. The copy must carry this position as it is, 5
  // and not 5 / 65536, together with the scale of 65536 that came from bit 0x40.
  source->GetNative()->SetPosition(5, 6);
  EXPECT_EQ(Call(*target, L"CopyParameters", {Int(1)}).Error(), "CopyParameters requires Sprite");
  ASSERT_EQ(Call(*target, L"CopyParameters", {source.get()}).Integer(), 0);
  EXPECT_DOUBLE_EQ(target->GetNative()->GetParameter().vDst[0], 5.0);
  EXPECT_DOUBLE_EQ(target->GetCoordinateScale(), 65536.0);
  // The dim colour is kept in the draw state beside the native record, so both have to be copied.
  EXPECT_EQ(target->PeekDrawState()->dimColor, 0x102030u);
}

TEST_F(SpriteParameterTest, AlphaMaskNeedsAnEightBitImage) {
  auto sprite = NewSprite();
  auto mask = NewSprite();
  ASSERT_EQ(Call(*mask, L"CreateSprite", {Int(1), Int(8), Int(8)}).Integer(), 0);
  EXPECT_EQ(Call(*sprite, L"SetAlphaImage", {mask.get(), Int(128)}).Error(), "Legacy alpha mask requires an 8-bit image");
  EXPECT_EQ(Call(*sprite, L"SetAlphaImage", {Int(1), Int(128)}).Error(), "SetAlphaImage requires Resource");
  // Creates the mask's buffer again in format 2, which is accepted as 8-bit where format 1 was
  // refused.
  ASSERT_EQ(Call(*mask, L"CreateSprite", {Int(2), Int(8), Int(4)}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"SetAlphaImage", {mask.get(), Int(128)}).Integer(), 0);
  MovenaGL::MGLImageBufferInfo info{};
  // The sprite never had a buffer of its own. Setting the mask made one, with the mask's size of 8
  // x 4 but 32 bits deep and with an alpha channel.
  ASSERT_EQ(sprite->GetImage()->GetImageInfo(&info), 0);
  EXPECT_EQ(info.width, 8u);
  EXPECT_EQ(info.height, 4u);
  EXPECT_EQ(info.depth, 32u);
  EXPECT_EQ(sprite->createdFormat, 0x4000001);
  EXPECT_EQ(sprite->alphaSourceRef.GetTarget(), mask.get());
}

// An RGB canvas of the mask's size is made again with an alpha channel and keeps its pixels;
// a canvas that has an alpha channel stays as it is.
TEST_F(SpriteParameterTest, AlphaMaskGivesAnRgbCanvasAnAlphaChannelAndKeepsItsPixels) {
  auto mask = NewSprite();
  ASSERT_EQ(Call(*mask, L"CreateSprite", {Int(2), Int(8), Int(4)}).Integer(), 0);
  struct CanvasRow {
    int32_t format;
    uint32_t formatAfter;
  } rows[] = {{1, 0x4000001}, {0x4000001, 0x4000001}};
  for (const CanvasRow &row : rows) {
    auto sprite = NewSprite();
    ASSERT_EQ(Call(*sprite, L"CreateSprite", {Int(row.format), Int(8), Int(4)}).Integer(), 0);
    // Used only until the mask is set. The canvas may be replaced then, so the checks afterwards
    // ask the sprite for its image again.
    MovenaGL::MGLImageObject *canvas = sprite->GetImage();
    MovenaGL::MGLImageBufferInfo info{};
    ASSERT_EQ(canvas->GetImageInfo(&info), 0);
    // Makes sure the canvas starts in the format asked for; otherwise the comparison after the
    // mask would prove nothing.
    ASSERT_EQ(info.format, static_cast<uint32_t>(row.format));
    MovenaGL::MGLImageBufferInfo locked{};
    auto *pixels = static_cast<uint8_t *>(canvas->LockBuffer(&locked, MovenaGL::lockReadWrite, nullptr));
    ASSERT_NE(pixels, nullptr);
    const uint32_t painted = 0xFF336699u;
    // Pixel (3, 2) lies two lines down and three pixels of four bytes in. With a pitch of 32 bytes
    // that is 2 * 32 + 12 = 76; the real pitch comes from the lock.
    std::memcpy(pixels + 2 * locked.pitchLine + 3 * 4, &painted, 4);
    canvas->UnlockBuffer(MovenaGL::lockReadWrite);
    ASSERT_EQ(Call(*sprite, L"SetAlphaImage", {mask.get(), Int(128)}).Integer(), 0);
    ASSERT_EQ(sprite->GetImage()->GetImageInfo(&info), 0);
    EXPECT_EQ(info.format, row.formatAfter) << row.format;
    uint32_t argb = 0;
    ASSERT_EQ(MovenaGL::MGLImage::GetPixel(sprite->GetImage(), &argb, 3, 2), 0);
    // The alpha byte is compared as well, so the pixel must come through whole, without the mask
    // or its 128 worked into it.
    EXPECT_EQ(argb, 0xFF336699u) << row.format;
  }
}

TEST_F(SpriteParameterTest, AttachToneFilterTakesOnlyAToneFilterOrNothing) {
  auto sprite = NewSprite();
  auto other = NewSprite();
  // Being a script object is not enough: another Sprite is refused by its type.
  EXPECT_EQ(Call(*sprite, L"AttachToneFilter", {other.get()}).Error(), "AttachToneFilter requires ToneFilter or null");
  // An argument left out counts as null, which is accepted and leaves the sprite without a filter.
  EXPECT_EQ(Call(*sprite, L"AttachToneFilter").Integer(), 0);
  EXPECT_EQ(sprite->toneFilterRef.GetTarget(), nullptr);
}

}  // namespace
