// SkinManager and BasicFormParser as programs use them: a skin archive and a form document in
// the storage root, taken apart into images, text styles and sprites.
#include <fstream>

#include "calmeth/corelib/declaration/cm_native_this.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "save_root_fixture.h"
#include "system/thread/system_locks.h"
#include "tests/movenaglx_sprite/skin/skin_test_support.h"

namespace CalmethBindingsTest {
namespace {

class SkinsAndForms : public SaveRootProgramTest {
 protected:
  SkinsAndForms() {
    MovenaGL::MGLImage::RegisterStandardDecoders();
    MovenaGL::MGLImage::RegisterStandardEncoders();
  }
  ~SkinsAndForms() override {
    MovenaGL::MGLImage::ReleaseStandardDecoders();
    MovenaGL::MGLImage::ReleaseStandardEncoders();
  }
  // Writes the bytes into the storage root; the program's text for its path.
  std::string Put(const std::string &name, const std::string &bytes) {
    std::ofstream(Saved(name), std::ios::binary) << bytes;
    return "\"" + Saved(name) + "\"";
  }
  struct Case {
    std::string source;
    std::string expected;
  };
  std::string SkinPath() {
    return Put("skin.kva",
               skin_test::SkinOf("<skin><resource><image id=\"bg\" src=\"bg.olb\"/></resource><declare_style>"
                                 "<style id=\"plain\"/><style id=\"box\"><arrange left=\"10\" top=\"20\" "
                                 "width=\"100\" height=\"50\"/></style></declare_style>"
                                 "<page id=\"p\" buffered=\"false\"><image id=\"a\" rsrc=\"bg\" x=\"3\"/></page></skin>",
                                 {{L"bg.olb", skin_test::SkinImageBytes(24, 12)}}));
  }
};

TEST_F(SkinsAndForms, ASkinGivesImagesStylesAndPages) {
  const std::string skin = "SkinManager m = new SkinManager(); boolean ok = m.loadSkinFile(" + SkinPath() + "); ";
  const Case rows[] = {
      {"", "true 24 24 null"},
      {"TextSprite.TextStyle s = m.getTextStyleAs(\"plain\"); TextSprite.TextStyle b = m.getTextStyleAs(\"box\"); "
       "Rect r = b.context.rectWritable; return \"\" + ok + \" \" + s.font.nSize + \" \" + s.font.strFace + \" \" + "
       "s.context.scalePitch + \" \" + s.context.minHyphening + s.context.maxProhibition + \" \" + "
       "s.decoration.rgbaBody + \" \" + s.context.rectWritable.w + \" \" + r.x + \",\" + r.y + \",\" + r.w + \",\" + "
       "r.h + \" \" + (m.getTextStyleAs(\"none\") == null);",
       "true 16 Default 65536 73 4294967295 0 10,20,100,50 true"},
      // Every page is a new sprite without a parent; its children come from the page.
      {"Sprite a = m.createFormedPage(\"p\"); Sprite b = m.createFormedPage(\"p\"); a.setID(\"x\"); "
       "return \"\" + (a.getParent() == null) + \" \" + b.getID().length() + \" \" + a.getChildCount() + \" \" + "
       "(m.createFormedPage(\"q\") == null);",
       "true 0 1 true"},
      // Dropping the skin empties an image handed out earlier.
      {"Image i = m.getImageAs(\"bg\"); m.removeSkinResource(); return \"\" + (m.getImageAs(\"bg\") == null) + \" \" "
       "+ (m.getTextStyleAs(\"plain\") == null) + \" \" + i.getImageSize().w;",
       "!this が Image ではありません"},
      // A file that does not open keeps the skin loaded before.
      {"return \"\" + m.loadSkinFile(\"" + Saved("missing.kva") + "\") + \" \" + (m.getImageAs(\"bg\") == null);",
       "false false"},
      {"InputStream is = null; m.readSkinFile(is); return 1;", "!SkinManager.readSkinFile の引数が InputStream ではありません"},
      {"InputStream is = new InputStream(" + SkinPath() + "); return \"\" + m.readSkinFile(is, true) + \" \" + "
       "m.getImageAs(\"bg\").getImageSize().h;",
       "true 12"},
  };
  // The first row's body checks the image itself.
  EXPECT_EQ(Run(skin + "Image i = m.getImageAs(\"bg\"); Image j = m.getImageAs(\"bg\"); return \"\" + ok + \" \" + "
                       "i.getImageSize().w + \" \" + j.getImageSize().w + \" \" + m.getImageAs(\"none\");"),
            rows[0].expected);
  for (size_t i = 1; i < std::size(rows); ++i) EXPECT_EQ(Run(skin + rows[i].source), rows[i].expected) << rows[i].source;
}

TEST_F(SkinsAndForms, AFormDocumentBuildsFormedSprites) {
  const std::string form =
      Put("form.xml",
          "<tez4_basic_form><forms><form id=\"main\" x=\"5\" y=\"6\" width=\"32\" height=\"16\">"
          "<text id=\"t\"/></form></forms></tez4_basic_form>");
  const std::string wrong = Put("wrong.xml", "<other_form><forms/></other_form>");
  const std::string parser = "BasicFormParser f = new BasicFormParser(); boolean ok = f.loadForm(" + form + "); ";
  const Case rows[] = {
      {"Sprite s = f.createFormedSprite(\"main\"); Sprite b = f.createFormedSprite(\"main\", true); "
       "Vector2D p = s.getPosition(); return \"\" + ok + \" \" + p.x + \",\" + p.y + \" \" + s.getCenterPosition().x + "
       "\" \" + (s.getParent() == null) + \" \" + s.isBuffered() + \" \" + b.isBuffered() + \" \" + "
       "b.getImageSize().w + \" \" + (f.createFormedSprite(\"none\") == null);",
       "true 5.,6. -5. true false true 32 true"},
      {"return \"\" + f.loadForm(" + wrong + ") + \" \" + f.buildImageAtlas() + \" \" + f.openPackage(\"" +
           Saved("missing.kva") + "\") + \" \" + (f.getImageAs(\"x\") == null);",
       "false 0 false true"},
      {"BasicFormParser n = null; n.closePackage(); return 1;", "!this ポインタが null です"},
  };
  for (const Case &row : rows) EXPECT_EQ(Run(parser + row.source), row.expected) << row.source;
}

// An item a page built belongs to the page. Taken out with detachChild it belongs to what took
// it: the value it was detached through, so it can go into another sprite and ends once the
// script lets go of that value. Moved straight into another sprite, it belongs to that sprite
// and ends with it. A sprite the script made stays its own whatever value detaches it. A value
// whose sprite has ended reads null.
TEST_F(SkinsAndForms, AnItemTakenOutOfItsPageBelongsToWhatTookIt) {
  const std::string skin = "SkinManager m = new SkinManager(); m.loadSkinFile(" + SkinPath() + "); "
                           "Sprite page = m.createFormedPage(\"p\"); Sprite seen = page.getChildAt(0); "
                           "Sprite other = new Sprite(); ";
  const Case rows[] = {
      {"Sprite item = page.getChildAt(0); page.detachChild(item); other.addChild(item); "
       "String kept = \"\" + page.getChildCount() + \" \" + other.getChildCount() + \" \" + (seen == null); "
       "item = null; return kept + \" \" + other.getChildCount() + \" \" + (seen == null);",
       "0 1 false 0 true"},
      {"page.detachChild(page.getChildAt(0)); return \"\" + page.getChildCount() + \" \" + (seen == null);",
       "0 true"},
      {"other.addChild(seen); String kept = \"\" + page.getChildCount() + \" \" + other.getChildCount(); "
       "other = null; return kept + \" \" + (seen == null);",
       "0 1 true"},
      {"Sprite mine = new Sprite(); other.addChild(mine); Sprite v = other.getChildAt(0); other.detachChild(v); "
       "v = null; return \"\" + (mine == null) + \" \" + mine.getChildCount();",
       "false 0"},
  };
  for (const Case &row : rows) EXPECT_EQ(Run(skin + row.source), row.expected) << row.source;
}

// A scroll bar of a skin page hands the pointer on to a button the script put in it; the
// button's status listener lets go of the button as the pointer reaches it. The bar holds the
// button for the move, which goes on with it to its end (the sanitizer build sees no use after
// free), and the script's name reads null at once.
TEST_F(SkinsAndForms, AButtonInAPagesScrollBarLettingItselfGoAsThePointerReachesItEndsAfterTheMove) {
  const std::string skin = Put("bar.kva", skin_test::SkinOf("<skin><page id=\"p\" buffered=\"false\">"
                                                            "<scroll_bar id=\"bar\" width=\"100\"/></page></skin>"));
  const std::string program =
      "class Drop extends ButtonSprite.Listener { function onChangedButtonStatus(b) { "
      "  bar.detachChild(button); button = null; return false; } } "
      "SkinManager m = new SkinManager(); m.loadSkinFile(" + skin + "); Sprite page = m.createFormedPage(\"p\"); "
      "Sprite bar = page.getChildAt(0); ButtonSprite button = new ButtonSprite(); "
      "button.createSimpleRectButton(new Size(10, 10), new int[8], ButtonSprite.flagAllStatus, 0); "
      "bar.addChild(button); Drop held = new Drop(); button.attachButtonListener(held); ";
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  SSystem::SString text;
  text.AssignUTF8(program.c_str());
  ASSERT_NE(machine_->CompileScript(ctx, text.GetWideCharArray(), L"program.cm"), nullptr);
  ASSERT_EQ(ctx->GetPendingException(), nullptr);
  auto global = [&](const wchar_t *name) {
    Calmeth::CMObject *value = machine_->GetMember(ctx, name);
    Calmeth::CMObject *at = value != nullptr ? value->Dereference() : nullptr;
    ctx->ReleaseObject(value);
    return at;
  };
  SSystem::SObject *engine = Calmeth::ResolveEngineObject(global(L"bar"));
  auto *bar = engine != nullptr ? BSLCast<MovenaGL::MGLSprite>(engine) : nullptr;
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetChildCount(), 1u);
  SSystem::SystemLock->Lock(-1);
  bar->OnMouseMove(5, 5, 0);
  SSystem::SystemLock->Unlock();
  EXPECT_EQ(global(L"button"), nullptr);
  EXPECT_EQ(bar->GetChildCount(), 0u);
}

// A form's item posts its command to the parent of the formed sprite, whose key listener lets
// go of the formed sprite; the engine hands the event to the formed sprite directly, as a window
// hands it its root or a hand controller the panel it points at. The press or the drag goes on
// in the item and the form to its end before the sprite (and its form with it) goes.
TEST_F(SkinsAndForms, AFormedSpriteLetGoByItsItemsCommandEndsAfterTheEvent) {
  const std::string image = Saved("n.olb");
  Put("n.olb", skin_test::SkinImageBytes(24, 12));
  const std::string form = Put(
      "let_go.xml",
      "<tez4_basic_form><resources><image id='n' src='" + image + "'/></resources>"
      "<image_sets><image_set id='s'><image ref_id='n' frame_id='normal'/></image_set></image_sets><forms>"
      "<form id='button' width='100' height='12'><button id='ok' imgset='s'/></form>"
      "<form id='bar' width='100' height='12'><track_bar id='volume' imgset='s' width='100' height='12'/></form>"
      "<form id='sub' width='100' height='12'><form id='inner' form='bar'/></form>"
      "</forms></tez4_basic_form>");
  const struct {
    const char *name;
    const char *form;
    void (*call)(MovenaGL::MGLSprite *formed);
  } rows[] = {
      {"a button's press", "button", [](MovenaGL::MGLSprite *s) { s->OnButtonDown(5, 5, 0); }},
      {"a press on a track bar's track", "bar", [](MovenaGL::MGLSprite *s) { s->OnButtonDown(80, 5, 0); }},
      {"a drag of a track bar's thumb", "bar",
       [](MovenaGL::MGLSprite *s) {
         s->OnButtonDown(5, 5, 0);
         s->OnMouseMove(60, 5, 0);
       }},
      {"a drag of a track bar in a sub-form", "sub",
       [](MovenaGL::MGLSprite *s) {
         s->OnButtonDown(5, 5, 0);
         s->OnMouseMove(60, 5, 0);
       }},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    FreshMachine();
    const std::string program =
        "class Drop extends SpriteKeyListener { function onCommand(s, c, p, k, n, o) { "
        "  page.detachChild(formed); formed = null; return true; } } "
        "BasicFormParser f = new BasicFormParser(); f.loadForm(" + form + "); Sprite page = new Sprite(); "
        "Sprite formed = f.createFormedSprite(\"" + row.form + "\"); page.addChild(formed); "
        "Drop held = new Drop(); page.attachKeyListener(held); ";
    Calmeth::CMContext *ctx = machine_->GetMainContext();
    SSystem::SString text;
    text.AssignUTF8(program.c_str());
    ASSERT_NE(machine_->CompileScript(ctx, text.GetWideCharArray(), L"program.cm"), nullptr);
    ASSERT_EQ(ctx->GetPendingException(), nullptr);
    auto global = [&](const wchar_t *name) {
      Calmeth::CMObject *value = machine_->GetMember(ctx, name);
      Calmeth::CMObject *at = value != nullptr ? value->Dereference() : nullptr;
      ctx->ReleaseObject(value);
      return at;
    };
    SSystem::SObject *engine = Calmeth::ResolveEngineObject(global(L"formed"));
    auto *formed = engine != nullptr ? BSLCast<MovenaGL::MGLSprite>(engine) : nullptr;
    ASSERT_NE(formed, nullptr);
    SSystem::SystemLock->Lock(-1);
    row.call(formed);
    SSystem::SystemLock->Unlock();
    EXPECT_EQ(global(L"formed"), nullptr);
    SSystem::SObject *page = Calmeth::ResolveEngineObject(global(L"page"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(BSLCast<MovenaGL::MGLSprite>(page)->GetChildCount(), 0u);
  }
}

}  // namespace
}  // namespace CalmethBindingsTest
