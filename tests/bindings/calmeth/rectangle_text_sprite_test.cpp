// RectangleSprite and TextSprite as programs use them: their records both ways, the Sprite
// methods they inherit, and the receiver checks of their own methods.
#include "bindings_fixture.h"
#include "calmeth/corelib/cm_exception_value.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace CalmethBindingsTest {
namespace {

using RectangleAndTextSprites = ProgramTest;

// A style read from the sprite is a record of its own, and the setters for size and color must
// show up in it just as a whole style passed to setRectStyle does.
TEST_F(RectangleAndTextSprites, RectangleStyleBothWays) {
  // Passing null to setRectStyle must change nothing, so the third row sends it right after a real
  // style and still expects 30, 20 and the color. The color is compared inside the program and
  // comes back as a boolean.
  const Row rows[] = {
      {"RectangleSprite r = new RectangleSprite(); RectangleSprite.RectStyle s = r.getRectStyle(); "
       "return \"\" + s.size.w + \" \" + s.size.h + \" \" + s.color;",
       "0 0 0"},
      {"RectangleSprite r = new RectangleSprite(); r.setRectangleSize(5, 0); r.setRectangleColor(0); "
       "RectangleSprite.RectStyle s = r.getRectStyle(); return \"\" + s.size.w + \" \" + s.size.h + \" \" + s.color;",
       "5 0 0"},
      {"RectangleSprite r = new RectangleSprite(); RectangleSprite.RectStyle s = new RectangleSprite.RectStyle(); "
       "s.size.w = 30; s.size.h = 20; s.color = 0x3300FF00; r.setRectStyle(s); r.setRectStyle(null); "
       "RectangleSprite.RectStyle t = r.getRectStyle(); return \"\" + t.size.w + \" \" + t.size.h + \" \" + "
       "(t.color == 0x3300FF00);",
       "30 20 true"},
      // The Sprite methods work on it, and a parent gives it back as a Sprite.
      {"RectangleSprite r = new RectangleSprite(); r.setPosition(4, 5); r.setID(\"r\"); Sprite p = new Sprite(); "
       "p.addChild(r); Sprite c = p.getChildAt(0); return \"\" + r.getPosition().y + \" \" + c.getID();",
       "5. r"},
  };
  RunRows(rows, std::size(rows));
}

// Each style is read back through getTextStyle, so these rows check both directions of the record,
// including its nested font, context and decoration parts.
TEST_F(RectangleAndTextSprites, TextStyleBothWays) {
  // The default body color prints as 4294967295, so the value is read as unsigned 32-bit. A new
  // TextStyle does not start from the sprite's defaults: its body color is 0 and its font has size
  // 0 and an empty face, and setting it overwrites what the sprite had. The alignment 17 holds
  // both flags, and 17 & 240 leaves 16 for the vertical part.
  const Row rows[] = {
      {"TextSprite t = new TextSprite(); TextSprite.TextStyle s = t.getTextStyle(); return \"\" + s.font.nSize + \" \" "
       "+ s.font.strFace + \" \" + s.context.scalePitch + \" \" + s.decoration.rgbaBody + \" \" + "
       "s.context.rectWritable.w + \" \" + s.context.minHyphening + \" \" + TextSprite.alignBoxVertMask;",
       "16 Default 65536 4294967295 0 7 240"},
      // A missing font keeps the default style's font; a fresh FontStyle's own defaults win.
      {"TextSprite t = new TextSprite(); TextSprite.TextStyle s = new TextSprite.TextStyle(); s.font = null; "
       "s.boxAlign = TextSprite.alignBoxRight | TextSprite.alignBoxBottom; t.setTextStyle(s); TextSprite.TextStyle g = "
       "t.getTextStyle(); TextSprite.TextStyle f = new TextSprite.TextStyle(); t.setTextStyle(f); "
       "return \"\" + g.font.nSize + \" \" + g.font.strFace + \" \" + g.boxAlign + \" \" + g.decoration.rgbaBody + "
       "\" \" + t.getTextStyle().font.nSize + \"[\" + t.getTextStyle().font.strFace + \"]\";",
       "16 Default 17 0 0[]"},
      // The sprite keeps its own copy of the texts it was given.
      {"TextSprite t = new TextSprite(); TextSprite.TextStyle s = t.getTextStyle(); s.context.strProhibition = "
       "\"abc\"; s.font.strFace = \"Serif\"; t.setTextStyle(s); s = null; t.setText(\"hello\"); "
       "TextSprite.TextStyle g = t.getTextStyle(); return g.context.strProhibition + \" \" + g.font.strFace + \" \" + "
       "t.getText();",
       "abc Serif hello"},
      {"TextSprite t = new TextSprite(); t.setTextStyle(null); return t.getTextStyle().font.nSize;",
       "16"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(RectangleAndTextSprites, TheirOwnMethodsCheckTheReceiver) {
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  // Lives on the stack outside the loop, so it outlasts both of the values that point to it.
  MovenaGL::MGLSprite plain;
  struct Case {
    const wchar_t *cls;
    const wchar_t *method;
    const char *message;
  } cases[] = {
      {L"RectangleSprite", L"getRectStyle", "this が RectangleSprite ではありません"},
      {L"TextSprite", L"getTextStyle", "this が TextSprite ではありません"},
  };
  for (const Case &c : cases) {
    // The class claims a derived sprite while the object behind it is a plain one, so only a check
    // of the real object's type can refuse the call.
    auto *value = new Calmeth::CMNativeObject(ctx->FindClass(c.cls), &plain);
    EXPECT_EQ(ctx->CallMethodOnValue(value, c.method, nullptr, 0), nullptr);
    // The failed call returns null and leaves its exception pending on the context. The cast gives
    // null for another kind of exception, and the assertion then stops the test before the message
    // is read.
    auto *exception = BSLCast<Calmeth::CMExceptionValue>(ctx->GetPendingException());
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(Utf8(exception->GetMessage()), c.message);
    // Must come before the next call, or the later check for no exception would still see this
    // one.
    ctx->ClearPendingException();
    // The inherited Sprite methods accept the plain sprite.
    ctx->ReleaseObject(ctx->CallMethodOnValue(value, L"postUpdate", nullptr, 0));
    EXPECT_EQ(ctx->GetPendingException(), nullptr);
    ctx->ReleaseObject(value);
  }
}

}  // namespace
}  // namespace CalmethBindingsTest
