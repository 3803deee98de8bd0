// The style records scripts describe text with, and their one mapping to the engine's text
// style in both directions.
#include "bindings/calmeth/ui/cm_text_style_mapping.h"
#include "bindings_fixture.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"

namespace CalmethBindingsTest {
namespace {

class TextStyles : public ProgramTest {
 protected:
  Calmeth::CMContext *Ctx() { return machine_->GetMainContext(); }
  // A new record of the class, held until the test ends.
  Calmeth::CMObject *Fresh(const wchar_t *cls) {
    Calmeth::CMObject *made = Ctx()->NewObjectByTypeName(cls);
    EXPECT_NE(made, nullptr);
    made_.push_back(made);
    return made;
  }
  Calmeth::CMObject *Member(Calmeth::CMObject *owner, const wchar_t *name) {
    Calmeth::CMObject *value = owner->GetMember(Ctx(), name);
    Calmeth::CMObject *at = value != nullptr ? value->Dereference() : nullptr;
    Ctx()->ReleaseObject(value);  // the owner keeps it
    return at;
  }
  int64_t Integer(Calmeth::CMObject *owner, const wchar_t *name) {
    return Calmeth::ReadMemberInteger(Ctx(), owner, name);
  }
  void TearDown() override {
    for (Calmeth::CMObject *made : made_) Ctx()->ReleaseObject(made);
  }
  std::vector<Calmeth::CMObject *> made_;
};

TEST_F(TextStyles, RecordsStartWithTheScriptDefaultsAndConstants) {
  const Row rows[] = {
      {"FontStyle f = new FontStyle(); return \"\" + f.nStyles + f.nSize + \"[\" + f.strFace + \"] \" + "
       "FontStyle.styleNoSmooth + \" \" + FontStyle.StandardFont + \" \" + FontStyle.FixedPitchFont;",
       "00[] 65536 Default FixedDefault"},
      {"LetteringContext c = new LetteringContext(); return \"\" + c.rectWritable.w + \" \" + c.scalePitch + \" \" + "
       "c.minHyphening + \" \" + c.maxProhibition + \" \" + c.strProhibition.length();",
       "0 65536 7 3 44"},
      {"LetteringDecoration d = new LetteringDecoration(); d.ptShadow.x = 3; LetteringDecoration e = new "
       "LetteringDecoration(); return \"\" + d.rgbaBody + \" \" + e.ptShadow.x + \" \" + LetteringDecoration.flagBorder2;",
       "0 0 4"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(TextStyles, ReadersKeepWhatTheScriptDoesNotHold) {
  // A fresh FontStyle wins over the engine's defaults.
  MovenaGL::MGLSpriteTextStyle::TextStyle style;
  SSystem::SString face;
  Calmeth::ReadScriptFontStyle(Ctx(), style.font, face, Fresh(L"FontStyle"));
  EXPECT_EQ(style.font.nSize, 0u);
  EXPECT_EQ(std::wstring(style.font.strFace), L"");
  // An empty writable rectangle keeps its corner; a 16-bit field is cut to its width.
  Calmeth::CMObject *context = Fresh(L"LetteringContext");
  Calmeth::CMObject *rect = Member(context, L"rectWritable");
  ASSERT_NE(rect, nullptr);
  Calmeth::WriteMemberInteger(Ctx(), rect, L"x", 10);
  Calmeth::WriteMemberInteger(Ctx(), rect, L"y", 20);
  Calmeth::WriteMemberInteger(Ctx(), context, L"typeAlignment", 0x10001);
  Calmeth::WriteMemberNumber(Ctx(), context, L"pitchChar", 5.0);
  SSystem::SString prohibition;
  Calmeth::ReadScriptLetteringContext(Ctx(), style.context, prohibition, context);
  EXPECT_EQ(style.context.rectWritable.left, 10);
  EXPECT_EQ(style.context.rectWritable.top, 20);
  EXPECT_EQ(style.context.rectWritable.right, 9);
  EXPECT_EQ(style.context.rectWritable.bottom, 19);
  EXPECT_EQ(style.context.typeAlignment, 1);
  EXPECT_EQ(style.context.pitchChar, 5);
  EXPECT_EQ(std::wstring(style.context.strProhibition), std::wstring(MovenaGL::kDefaultLineStartProhibition));
  Calmeth::WriteMemberInteger(Ctx(), rect, L"w", 99);
  Calmeth::WriteScriptLetteringContext(Ctx(), context, style.context);
  EXPECT_EQ(Integer(rect, L"w"), 0);
  EXPECT_EQ(Integer(rect, L"h"), 0);
  // A decoration without the members the reader looks for keeps the engine's values.
  MovenaGL::MGLLetteringDecoration decoration;
  decoration.ptShadowX = 7;
  Calmeth::ReadScriptLetteringDecoration(Ctx(), decoration, Fresh(L"FontStyle"));
  EXPECT_EQ(decoration.ptShadowX, 7);
  EXPECT_EQ(decoration.rgbaBody, 0xFFFFFFFFu);
}

// A writable rectangle without a width or height (a script's stand-in holding a Point) moves
// the corner and keeps the far edges where they were.
TEST_F(TextStyles, AWritableRectangleWithoutItsSizeKeepsTheFarEdges) {
  ASSERT_EQ(Run("class Corner { Point rectWritable = new Point(5, 6); } Corner c = new Corner(); return c;")
                .rfind("!", 0),
            std::string::npos);
  Calmeth::CMObject *corner = Ctx()->GetReturnValue()->Dereference();
  ASSERT_NE(corner, nullptr);
  MovenaGL::MGLLetteringContext context;
  context.rectWritable = {0, 0, 99, 49};
  SSystem::SString prohibition;
  Calmeth::ReadScriptLetteringContext(Ctx(), context, prohibition, corner);
  EXPECT_EQ(context.rectWritable.left, 5);
  EXPECT_EQ(context.rectWritable.top, 6);
  EXPECT_EQ(context.rectWritable.right, 99);
  EXPECT_EQ(context.rectWritable.bottom, 49);
}

TEST_F(TextStyles, TheDefaultStyleWritesUnsignedColoursAndTheProhibitionText) {
  Calmeth::CMObject *decoration = Fresh(L"LetteringDecoration");
  Calmeth::CMObject *context = Fresh(L"LetteringContext");
  MovenaGL::MGLSpriteTextStyle::TextStyle style;
  style.decoration.ptShadowX = -3;
  Calmeth::WriteScriptLetteringDecoration(Ctx(), decoration, style.decoration);
  Calmeth::WriteScriptLetteringContext(Ctx(), context, style.context);
  EXPECT_EQ(Integer(decoration, L"rgbaBody"), 4294967295LL);
  EXPECT_EQ(Integer(Member(decoration, L"ptShadow"), L"x"), -3);
  EXPECT_EQ(Integer(context, L"scalePitch"), 65536);
  EXPECT_EQ(Integer(Member(context, L"rectWritable"), L"w"), 0);
  SSystem::SString text = Calmeth::CMObject::GetMemberText(context, Ctx(), L"strProhibition", L"", nullptr);
  EXPECT_EQ(std::wstring(text.GetWideCharArray()), std::wstring(MovenaGL::kDefaultLineStartProhibition));
}

}  // namespace
}  // namespace CalmethBindingsTest
