// The style records scripts describe text with, and their one mapping to the engine's text
// style in both directions.
#include "bindings/calmeth/ui/cm_text_style_mapping.h"
#include "bindings_fixture.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"

namespace CalmethBindingsTest {
namespace {

// Carries text style records between script objects and the engine's structures, using the Read
// and Write functions of the mapping under test. A test makes records with Fresh, sets members by
// name, and then compares the engine's fields after a read, or the members again after a write.
// Everything goes through the main context of machine_, which also takes the records back: Fresh
// lists what it made in made_ and TearDown releases the list. Nested records such as rectWritable
// and ptShadow are only borrowed from the record that holds them.
class TextStyles : public ProgramTest {
 protected:
  Calmeth::CMContext *Ctx() { return machine_->GetMainContext(); }
  // A new record of the class, held until the test ends.
  Calmeth::CMObject *Fresh(const wchar_t *cls) {
    // A gtest ASSERT needs a function returning void, so a failed creation is reported with EXPECT
    // and the caller still gets the null.
    Calmeth::CMObject *made = Ctx()->NewObjectByTypeName(cls);
    EXPECT_NE(made, nullptr);
    made_.push_back(made);
    return made;
  }
  // Looks a nested record up by name and returns the object behind the reference, or null when
  // GetMember gives null. The pointer is borrowed: it stays usable only while the owner lives and
  // still holds that member, so callers must not release it.
  Calmeth::CMObject *Member(Calmeth::CMObject *owner, const wchar_t *name) {
    Calmeth::CMObject *value = owner->GetMember(Ctx(), name);
    Calmeth::CMObject *at = value != nullptr ? value->Dereference() : nullptr;
    Ctx()->ReleaseObject(value);  // the owner keeps it
    return at;
  }
  // The 64-bit result leaves room for both kinds of value compared here: a negative offset such as
  // -3 and an unsigned colour word such as 4294967295.
  int64_t Integer(Calmeth::CMObject *owner, const wchar_t *name) {
    return Calmeth::ReadMemberInteger(Ctx(), owner, name);
  }
  // gtest calls this before it destroys the fixture, so the context can still be used to release
  // the records.
  void TearDown() override {
    for (Calmeth::CMObject *made : made_) Ctx()->ReleaseObject(made);
  }
  // One entry for each call of Fresh, and so one release in TearDown. Objects obtained through
  // Member must stay out of it, since their owner keeps them.
  std::vector<Calmeth::CMObject *> made_;
};

// Also shows that nested records aren't shared: ptShadow.x is set to 3 in one decoration, and a
// decoration made afterwards still reads 0.
TEST_F(TextStyles, RecordsStartWithTheScriptDefaultsAndConstants) {
  // Values are joined without separators in places: "00[]" is nStyles 0, nSize 0 and an empty
  // strFace, with brackets that make the empty name visible.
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

// Goes through the readers' two cases: a member the record has replaces the engine's value, even
// when it is zero or empty, and a member it lacks leaves the engine's value alone.
TEST_F(TextStyles, ReadersKeepWhatTheScriptDoesNotHold) {
  // A fresh FontStyle wins over the engine's defaults.
  MovenaGL::MGLSpriteTextStyle::TextStyle style;
  SSystem::SString face;
  Calmeth::ReadScriptFontStyle(Ctx(), style.font, face, Fresh(L"FontStyle"));
  EXPECT_EQ(style.font.nSize, 0u);
  EXPECT_EQ(std::wstring(style.font.strFace), L"");
  // An empty writable rectangle keeps its corner; a 16-bit field is cut to its width.
  Calmeth::CMObject *context = Fresh(L"LetteringContext");
  // Borrowed from context, which made_ holds until TearDown, so the same pointer serves the checks
  // after the write further down.
  Calmeth::CMObject *rect = Member(context, L"rectWritable");
  ASSERT_NE(rect, nullptr);
  Calmeth::WriteMemberInteger(Ctx(), rect, L"x", 10);
  Calmeth::WriteMemberInteger(Ctx(), rect, L"y", 20);
  // 0x10001 needs 17 bits. Its low 16 bits are 0x0001, hence the 1 expected in typeAlignment.
  Calmeth::WriteMemberInteger(Ctx(), context, L"typeAlignment", 0x10001);
  // Stored as a floating number on purpose of the check below, which expects the integer field to
  // receive 5.
  Calmeth::WriteMemberNumber(Ctx(), context, L"pitchChar", 5.0);
  SSystem::SString prohibition;
  Calmeth::ReadScriptLetteringContext(Ctx(), style.context, prohibition, context);
  EXPECT_EQ(style.context.rectWritable.left, 10);
  EXPECT_EQ(style.context.rectWritable.top, 20);
  // The engine's far edges are inclusive: right is x + w - 1 = 10 + 0 - 1 = 9, and bottom is 20 +
  // 0 - 1 = 19. An empty rectangle therefore has its far edges one less than its near ones.
  EXPECT_EQ(style.context.rectWritable.right, 9);
  EXPECT_EQ(style.context.rectWritable.bottom, 19);
  EXPECT_EQ(style.context.typeAlignment, 1);
  EXPECT_EQ(style.context.pitchChar, 5);
  EXPECT_EQ(std::wstring(style.context.strProhibition), std::wstring(MovenaGL::kDefaultLineStartProhibition));
  // Plants a stale width, so the 0 expected next can only come from the writer, which turns
  // inclusive edges back into a size: 9 - 10 + 1 = 0.
  Calmeth::WriteMemberInteger(Ctx(), rect, L"w", 99);
  Calmeth::WriteScriptLetteringContext(Ctx(), context, style.context);
  EXPECT_EQ(Integer(rect, L"w"), 0);
  EXPECT_EQ(Integer(rect, L"h"), 0);
  // A decoration without the members the reader looks for keeps the engine's values.
  MovenaGL::MGLLetteringDecoration decoration;
  // A FontStyle has no ptShadow or rgbaBody. The 7 would be lost if the reader stored zeros for
  // missing members, and rgbaBody would become 0, the value a fresh LetteringDecoration holds.
  decoration.ptShadowX = 7;
  Calmeth::ReadScriptLetteringDecoration(Ctx(), decoration, Fresh(L"FontStyle"));
  EXPECT_EQ(decoration.ptShadowX, 7);
  EXPECT_EQ(decoration.rgbaBody, 0xFFFFFFFFu);
}

// A writable rectangle without a width or height (a script's stand-in holding a Point) moves
// the corner and keeps the far edges where they were.
TEST_F(TextStyles, AWritableRectangleWithoutItsSizeKeepsTheFarEdges) {
  // A result that begins with "!" reports a script error. rfind with position 0 matches only at
  // the start, so npos means the program ran and left its object as the return value.
  ASSERT_EQ(Run("class Corner { Point rectWritable = new Point(5, 6); } Corner c = new Corner(); return c;")
                .rfind("!", 0),
            std::string::npos);
  // Taken from the context's return value and not made by Fresh, so it isn't in made_ and TearDown
  // doesn't release it.
  Calmeth::CMObject *corner = Ctx()->GetReturnValue()->Dereference();
  ASSERT_NE(corner, nullptr);
  MovenaGL::MGLLetteringContext context;
  // Inclusive edges of a 100 by 50 area. Taking the missing size as zero would give right = 5 + 0
  // - 1 = 4 and bottom = 6 + 0 - 1 = 5 instead of 99 and 49.
  context.rectWritable = {0, 0, 99, 49};
  SSystem::SString prohibition;
  Calmeth::ReadScriptLetteringContext(Ctx(), context, prohibition, corner);
  EXPECT_EQ(context.rectWritable.left, 5);
  EXPECT_EQ(context.rectWritable.top, 6);
  EXPECT_EQ(context.rectWritable.right, 99);
  EXPECT_EQ(context.rectWritable.bottom, 49);
}

// Colours must arrive as unsigned words, so 0xFFFFFFFF reads back as 4294967295 and not -1, while
// the shadow offset next to them stays signed.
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

// Every member maps to its own field, by name, both ways; the signed fields keep their sign.
TEST_F(TextStyles, EachMemberMapsToItsOwnField) {
  using Context = MovenaGL::MGLLetteringContext;
  using Decoration = MovenaGL::MGLLetteringDecoration;
  // The fields differ in width and sign, so no single pointer-to-member type fits them all.
  // Lambdas without captures convert to these plain function pointers; the getter widens to 64
  // bits and the setter cuts the value to the field's width.
  struct ContextRow {
    const wchar_t *member;
    int64_t (*field)(const Context &);
    void (*set)(Context &, int32_t);
  } contextRows[] = {
      {L"typeAlignment", [](const Context &c) -> int64_t { return c.typeAlignment; },
       [](Context &c, int32_t v) { c.typeAlignment = static_cast<uint16_t>(v); }},
      {L"flagVertical", [](const Context &c) -> int64_t { return c.flagVertical; },
       [](Context &c, int32_t v) { c.flagVertical = static_cast<uint16_t>(v); }},
      {L"pitchChar", [](const Context &c) -> int64_t { return c.pitchChar; }, [](Context &c, int32_t v) { c.pitchChar = v; }},
      {L"offsetChar", [](const Context &c) -> int64_t { return c.offsetChar; }, [](Context &c, int32_t v) { c.offsetChar = v; }},
      {L"scalePitch", [](const Context &c) -> int64_t { return c.scalePitch; }, [](Context &c, int32_t v) { c.scalePitch = v; }},
      {L"pitchTab", [](const Context &c) -> int64_t { return c.pitchTab; }, [](Context &c, int32_t v) { c.pitchTab = v; }},
      {L"pitchLine", [](const Context &c) -> int64_t { return c.pitchLine; }, [](Context &c, int32_t v) { c.pitchLine = v; }},
      {L"widthIndent", [](const Context &c) -> int64_t { return c.widthIndent; },
       [](Context &c, int32_t v) { c.widthIndent = v; }},
      {L"minHyphening", [](const Context &c) -> int64_t { return c.minHyphening; },
       [](Context &c, int32_t v) { c.minHyphening = v; }},
      {L"maxProhibition", [](const Context &c) -> int64_t { return c.maxProhibition; },
       [](Context &c, int32_t v) { c.maxProhibition = static_cast<uint32_t>(v); }},
  };
  // These seven fields are all uint32_t, so a pointer to member is enough. The signed ptShadowX
  // and ptShadowY don't fit that type and are checked by hand after each loop.
  struct DecorationRow {
    const wchar_t *member;
    uint32_t Decoration::*field;
  } decorationRows[] = {
      {L"nFlags", &Decoration::nFlags},          {L"rgbaBody", &Decoration::rgbaBody},
      {L"widthBorder", &Decoration::widthBorder}, {L"rgbaBorder", &Decoration::rgbaBorder},
      {L"widthBorder2", &Decoration::widthBorder2}, {L"rgbaBorder2", &Decoration::rgbaBorder2},
      {L"rgbaShadow", &Decoration::rgbaShadow},
  };

  // Reading: member k holds 100 + k.
  Calmeth::CMObject *context = Fresh(L"LetteringContext");
  Calmeth::CMObject *decoration = Fresh(L"LetteringDecoration");
  // Runs on across both tables, so no two members share a value and a swapped pair shows up: the
  // ten context members get 100 to 109 and the seven decoration members 110 to 116.
  int32_t k = 0;
  for (const auto &row : contextRows) Calmeth::WriteMemberInteger(Ctx(), context, row.member, 100 + k++);
  for (const auto &row : decorationRows) Calmeth::WriteMemberInteger(Ctx(), decoration, row.member, 100 + k++);
  Calmeth::WriteMemberInteger(Ctx(), Member(decoration, L"ptShadow"), L"x", -1);
  Calmeth::WriteMemberInteger(Ctx(), Member(decoration, L"ptShadow"), L"y", -2);
  Context readContext;
  Decoration readDecoration;
  SSystem::SString prohibition;
  Calmeth::ReadScriptLetteringContext(Ctx(), readContext, prohibition, context);
  Calmeth::ReadScriptLetteringDecoration(Ctx(), readDecoration, decoration);
  // Starts again so that the same walk over the tables yields the same numbers. The order of the
  // rows and of the two loops must match the writing loops above.
  k = 0;
  // EXPECT_EQ evaluates each argument once, so the increment inside it advances k by one per row.
  for (const auto &row : contextRows) EXPECT_EQ(row.field(readContext), 100 + k++) << Utf8(SSystem::SString(row.member));
  for (const auto &row : decorationRows) {
    EXPECT_EQ(readDecoration.*row.field, static_cast<uint32_t>(100 + k++)) << Utf8(SSystem::SString(row.member));
  }
  EXPECT_EQ(readDecoration.ptShadowX, -1);
  EXPECT_EQ(readDecoration.ptShadowY, -2);

  // Writing: field k holds -(200 + k); the signed ones read back negative, the others as the
  // unsigned word of their width.
  Context engineContext;
  Decoration engineDecoration;
  k = 0;
  // The first row gets -200, which its 16-bit field holds as 65336. The decoration rows go on from
  // -210, held as 4294967086.
  for (const auto &row : contextRows) row.set(engineContext, -(200 + k++));
  for (const auto &row : decorationRows) engineDecoration.*row.field = static_cast<uint32_t>(-(200 + k++));
  engineDecoration.ptShadowX = -7;
  engineDecoration.ptShadowY = -8;
  // New records, so that none of the values from the reading half can stand in for a member the
  // writer missed.
  Calmeth::CMObject *writtenContext = Fresh(L"LetteringContext");
  Calmeth::CMObject *writtenDecoration = Fresh(L"LetteringDecoration");
  Calmeth::WriteScriptLetteringContext(Ctx(), writtenContext, engineContext);
  Calmeth::WriteScriptLetteringDecoration(Ctx(), writtenDecoration, engineDecoration);
  // In the order of contextRows: two 16-bit fields (65536 - 200 and 65536 - 201), six signed ones
  // from -202 to -207, then two unsigned 32-bit ones (4294967296 - 208 and - 209). A row added to
  // contextRows needs its value here at the same position.
  const std::vector<int64_t> contextWritten = {65336, 65335, -202, -203, -204, -205, -206, -207, 4294967088LL,
                                               4294967087LL};
  // Serves as the index into contextWritten, 0 to 9, and then enters the decoration loop at 10,
  // where it gives the offsets 210 to 216.
  k = 0;
  for (const auto &row : contextRows) {
    EXPECT_EQ(Integer(writtenContext, row.member), contextWritten[static_cast<size_t>(k++)])
        << Utf8(SSystem::SString(row.member));
  }
  for (const auto &row : decorationRows) {
    EXPECT_EQ(Integer(writtenDecoration, row.member), 4294967296LL - (200 + k++)) << Utf8(SSystem::SString(row.member));
  }
  EXPECT_EQ(Integer(Member(writtenDecoration, L"ptShadow"), L"x"), -7);
  EXPECT_EQ(Integer(Member(writtenDecoration, L"ptShadow"), L"y"), -8);
}

}  // namespace
}  // namespace CalmethBindingsTest
