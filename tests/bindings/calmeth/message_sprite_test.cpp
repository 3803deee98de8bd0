// MessageSprite as programs use it: the view action both ways with its defaults, the ruby font,
// the skin reference, message text against markup, and the receiver checks.
#include "bindings_fixture.h"
#include "common/movenagl/font/mgl_font.h"
#include "platform/sdl/fonts/opentype_font.h"

namespace CalmethBindingsTest {
namespace {

using MessageSprites = ProgramTest;

// Text that lays out needs a face: the host's Konatu under the default face name.
class LaidOutMessages : public ProgramTest {
 protected:
  // Runs before every test body, so the face is registered by the time a program lays text out. A
  // constructor cannot use ASSERT macros, so a missing font is recorded as a failure and the test
  // body still runs.
  LaidOutMessages() {
    auto bytes = kestrin::platform::sdl::ReadFontFile(L"/usr/share/fonts/truetype/konatu/Konatu.ttf",
                                                      kestrin::platform::sdl::OpenHostFontFile);
    EXPECT_NE(bytes, nullptr) << "fonts-konatu is missing (build.sh installs it)";
    // EXPECT_NE records the failure and carries on, so this check is what keeps a null buffer away
    // from the OpenTypeFont constructor.
    if (bytes != nullptr) {
      // The face name must stay equal to the strFace that kMessage sets; with another name the
      // programs' messages would not ask for this face.
      MovenaGL::MGLFont::RegisterFontFace(L"Default", new kestrin::platform::sdl::OpenTypeFont(bytes, L"Default", false));
    }
  }
  // Registration is static and would outlast the fixture into later tests of the same process.
  // This body runs before the ProgramTest base is destroyed, so the fonts go while the base's
  // members still exist.
  ~LaidOutMessages() override { MovenaGL::MGLFont::ReleaseAllFonts(); }
};

// A message writing within 200 x 100 at 16 px.
constexpr const char *kMessage =
    "MessageSprite m = new MessageSprite(); TextSprite.TextStyle ts = new TextSprite.TextStyle(); "
    "ts.context.rectWritable.w = 200; ts.context.rectWritable.h = 100; ts.font.nSize = 16; "
    "ts.font.strFace = \"Default\"; m.setTextStyle(ts); ";

// Returns a new string, so a caller that stores its c_str() in a Row has to keep the string itself
// in a named local.
std::string WithMessage(const char *rest) { return std::string(kMessage) + rest; }

// Sets and reads the style through separate records, so a value seen in the second record has
// passed through the sprite.
TEST_F(MessageSprites, ViewActionStyleBothWays) {
  // Floats print with a dot and integers without, so "0 0 0. 0. 0." also shows the field types.
  // The unsigned row turns -1 into 2^32 - 1 = 4294967295. In the last row the first call stores
  // zoom 3 and move 2; reading 1 and 0 afterwards shows that missing vectors reset those values
  // and do not keep the earlier ones.
  const Row rows[] = {
      // A fresh record: integers 0, zoom made by the Vector2D class.
      {"MessageSprite.ViewActionStyle s = new MessageSprite.ViewActionStyle(); return \"\" + s.msecPerChar + \" \" + "
       "s.msecFade + \" \" + s.zRotation + \" \" + s.vMove.x + \" \" + s.vZoom.y;",
       "0 0 0. 0. 0."},
      // The engine's defaults.
      {"MessageSprite m = new MessageSprite(); MessageSprite.ViewActionStyle s = m.getViewActionStyle(); "
       "return \"\" + s.msecPerChar + \" \" + s.vMove.x + \" \" + s.vZoom.x + \" \" + s.vZoom.y;",
       "0 0. 1. 1."},
      // Negative integers come back as their 32-bit unsigned values, floats widened.
      {"MessageSprite m = new MessageSprite(); MessageSprite.ViewActionStyle s = new MessageSprite.ViewActionStyle(); "
       "s.msecPerChar = -1; s.msecFade = 250; s.vMove.x = 3.5; s.vMove.y = -2; s.vZoom.x = 0.5; s.vZoom.y = 2; "
       "s.zRotation = 90; m.setViewActionStyle(s); MessageSprite.ViewActionStyle t = m.getViewActionStyle(); "
       "return \"\" + t.msecPerChar + \" \" + t.msecFade + \" \" + t.vMove.x + \" \" + t.vMove.y + \" \" + t.vZoom.x + "
       "\" \" + t.vZoom.y + \" \" + t.zRotation;",
       "4294967295 250 3.5 -2. 0.5 2. 90."},
      // A fresh record's zero zoom is taken as it is; a null argument changes nothing.
      {"MessageSprite m = new MessageSprite(); MessageSprite.ViewActionStyle s = new MessageSprite.ViewActionStyle(); "
       "s.msecPerChar = 40; s.vZoom.x = 3; m.setViewActionStyle(s); m.setViewActionStyle(null); "
       "MessageSprite.ViewActionStyle t = m.getViewActionStyle(); "
       "return \"\" + t.msecPerChar + \" \" + t.vMove.y + \" \" + t.vZoom.x + \" \" + t.vZoom.y;",
       "40 0. 3. 0."},
      // Without its vectors the record gives zoom 1 and move 0.
      {"MessageSprite m = new MessageSprite(); MessageSprite.ViewActionStyle s = new MessageSprite.ViewActionStyle(); "
       "s.vZoom.x = 3; s.vMove.x = 2; m.setViewActionStyle(s); s.vZoom = null; s.vMove = null; "
       "m.setViewActionStyle(s); MessageSprite.ViewActionStyle t = m.getViewActionStyle(); return \"\" + t.vMove.x + "
       "\" \" + t.vMove.y + \" \" + t.vZoom.x + \" \" + t.vZoom.y;",
       "0. 0. 1. 1."},
  };
  RunRows(rows, std::size(rows));
}

// The ruby row changes strFace after handing the record over and still reads "Ruby", so the sprite
// must not share the caller's record. In the skin row, attaching null is the way to detach.
TEST_F(MessageSprites, FontsStylesAndSkin) {
  const Row rows[] = {
      {"MessageSprite m = new MessageSprite(); FontStyle f = new FontStyle(); f.nSize = 9; f.strFace = \"Ruby\"; "
       "f.nStyles = 1; m.setRubyFontStyle(f); f.strFace = \"changed\"; FontStyle g = m.getRubyFontStyle(); "
       "return \"\" + g.nSize + \" \" + g.strFace + \" \" + g.nStyles;",
       "9 Ruby 1"},
      {"MessageSprite m = new MessageSprite(); TextSprite.TextStyle s = new TextSprite.TextStyle(); s.font.nSize = 30; "
       "m.setTextStyle(s); return \"\" + m.getTextStyle().font.nSize;",
       "30"},
      {"MessageSprite m = new MessageSprite(); SkinManager k = new SkinManager(); m.attachSkin(k); "
       "boolean had = m.getAttachedSkin() != null; m.attachSkin(null); return \"\" + had + \" \" + "
       "(m.getAttachedSkin() == null);",
       "true true"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(LaidOutMessages, TextPendingFlushAndRectangle) {
  // As plain text "<b>x</b>" counts 3 + 1 + 4 = 8 characters; as markup only the x counts. Without
  // clearMessage between the two, the second count would include the first message.
  const std::string markup = WithMessage(
      "m.addMessageText(\"<b>x</b>\"); int plain = m.getMessageCharacterCount(); m.clearMessage(); "
      "m.addMessageXML(\"<b>x</b>\"); return \"\" + plain + \" \" + m.getMessageCharacterCount();");
  // At 100 ms a character the three letters are still pending when first asked, and flushMessage
  // ends the wait without any time having to pass.
  const std::string flush = WithMessage(
      "MessageSprite.ViewActionStyle s = new MessageSprite.ViewActionStyle(); s.msecPerChar = 100; "
      "m.setViewActionStyle(s); m.addMessageText(\"abc\"); boolean before = m.isMessagePending(); "
      "m.flushMessage(); return \"\" + before + \" \" + m.isMessagePending();");
  // The Rect starts with no size, so a positive width and height must come from the call. Exact
  // sizes would depend on the metrics of the font face.
  const std::string rect = WithMessage(
      "m.addMessageText(\"ab\"); Rect r = new Rect(0, 0, 0, 0); boolean got = m.getCircumscribedRect(r); "
      "return \"\" + got + \" \" + (r.w > 0) + \" \" + (r.h > 0);");
  // The first three rows only borrow the characters of the strings above, which must live until
  // RunRows returns; calling WithMessage inside a row would leave a dangling pointer. In the last
  // row the point is fetched before the ratio is set, so it checks the starting point and that -1
  // raises no error.
  const Row rows[] = {
      {markup.c_str(), "8 1"},
      {flush.c_str(), "true false"},
      {rect.c_str(), "true true true"},
      // Too small a Rect: false and untouched; an empty message keeps the Rect.
      {"MessageSprite m = new MessageSprite(); Rect r = new Rect(1, 2, 3, 4); boolean got = m.getCircumscribedRect(r); "
       "return \"\" + got + \" \" + r.x + r.y + r.w + r.h + \" \" + m.getCircumscribedRect(null);",
       "false 1234 false"},
      {"MessageSprite m = new MessageSprite(); Point p = m.getNextMessagePoint(); m.setMessageSpeedRatio(-1); "
       "return \"\" + p.x + \",\" + p.y;",
       "0,0"},
  };
  RunRows(rows, std::size(rows));
}

// An expected text starting with "!" is an error that ended the program, so the "return 1" after a
// call on a disposed sprite is never reached.
TEST_F(MessageSprites, ReceiverChecks) {
  // The last row fetches the sprite back from its parent's child list: it must still answer
  // MessageSprite methods and keep its ID. Nothing is pending because no text was added.
  const Row rows[] = {
      {"MessageSprite m = new MessageSprite(); m.dispose(); m.flushMessage(); return 1;",
       "!this が MessageSprite ではありません"},
      {"MessageSprite m = new MessageSprite(); m.dispose(); m.getViewActionStyle(); return 1;",
       "!this が MessageSprite ではありません"},
      {"Sprite p = new Sprite(); MessageSprite m = new MessageSprite(); m.setID(\"msg\"); p.addChild(m); "
       "MessageSprite back = p.getChildAt(0); return back.getID() + \" \" + back.isMessagePending();",
       "msg false"},
  };
  RunRows(rows, std::size(rows));
}

}  // namespace
}  // namespace CalmethBindingsTest
