// Engine style and paint records from script structures and back: the byte layouts of the
// embedded blocks, the limits, and engine records that keep nothing of script memory.
#include <cstring>
#include <cwchar>

#include "bindings/sorvath/hosting/converters/record_converters.h"
#include "bindings/sorvath/hosting/converters/style_converters.h"
#include "script_class.h"
#include "sorvath/stdlib/xml/l_xml_document.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"

namespace sorvath_hosting_test {
namespace {

// Checks the conversions from script objects to engine records, and for text styles the way back
// as well. These script classes give the converters the member names they look up; the first three
// tests compile them, fill the embedded blocks with raw values and compare the resulting fields.
// Script memory is then changed on purpose to show which values the engine record holds as copies.
// The XML test stands apart: it parses a text with the engine's reader and needs no script class.
constexpr char32_t kStructures[] =
    U"class FontStyle { public int styles; public int size; public String face; }\n"
    U"class TextStyle {\n"
    U"  public int boxAlign = 2;\n"
    U"  public FontStyle font;\n"
    U"  public TextStyle() { font = new FontStyle(); }\n"
    U"  public ubyte lettering[68];\n"
    U"  public String prohibition = \"、。\";\n"
    U"  public ubyte decoration[108];\n"
    U"}\n"
    U"class PaintParam {\n"
    U"  public int nFlags = 5; public int xPaint = 7; public int yPaint = -3; public double zOrder = 0.5;\n"
    U"  public int countVertex = 3; public float pVertices[6];\n"
    U"  public float pAffine[6];\n"
    U"}\n"
    U"class ShortPaint { public int countVertex = 4; public float pVertices[6]; }\n"
    U"class InputEvent { public int type = 2; public long device = 1; public long key = 40; public String command = \"\"; }\n";

// Copies bytes instead of casting the pointer, so neither alignment nor aliasing matters. Nothing
// checks the range: the caller keeps at + sizeof(T) inside the block. A uint32_t at 64 ends at 68,
// the last byte of the lettering block.
template <class T>
void Put(uint8_t *block, size_t at, T value) {
  std::memcpy(block + at, &value, sizeof value);
}
// The reading counterpart of Put, with the same duty on the caller. T has to be a plain type that
// can be copied byte by byte.
template <class T>
T Get(const uint8_t *block, size_t at) {
  T value;
  std::memcpy(&value, block + at, sizeof value);
  return value;
}

using Converters = ScriptClassTest;

TEST_F(Converters, TextStylesCrossWithTheirBlocksAndKeepNothingOfScriptMemory) {
  CompileSource(kStructures);
  Sorvath::LObjPtr style = NewObject(U"new TextStyle()");
  ASSERT_TRUE(style);
  {
    Sorvath::LObjPtr font = Sorvath::LObjPtr::Adopt(style->GetElementAs(U"font"));
    ASSERT_TRUE(font);
    font->SetIntegerAs(U"size", 24);
    font->SetStringAs(U"face", Sorvath::LString(U"Serif"));
  }
  // Both pointers lead straight into the script object's memory and are used to the end of the
  // test: to fill the blocks, to scribble over them and to read what the conversion back has
  // written. The style object has to stay alive for all of that.
  auto *lettering = static_cast<uint8_t *>(style->GetPointerAs(U"lettering", Sorvath::kLetteringBytes));
  auto *decoration = static_cast<uint8_t *>(style->GetPointerAs(U"decoration", Sorvath::kDecorationBytes));
  ASSERT_NE(lettering, nullptr);
  ASSERT_NE(decoration, nullptr);
  Put<int32_t>(lettering, 0, 3);  // pen
  // The script gives the rectangle as x, y, width and height, while the engine keeps inclusive
  // edges. So right is 10 + 100 - 1 = 109 and bottom is 20 + 50 - 1 = 69.
  Put<int32_t>(lettering, 8, 10);
  Put<int32_t>(lettering, 12, 20);
  Put<int32_t>(lettering, 16, 100);
  Put<int32_t>(lettering, 20, 50);
  Put<int32_t>(lettering, 28, 2);  // pitchChar
  Put<uint32_t>(lettering, 64, 9);  // maxProhibition
  Put<uint32_t>(decoration, 4, 0xFF00FF00u);
  Put<uint32_t>(decoration, 36, 20);  // more values than the block holds
  Put<int32_t>(decoration, 40, 64);
  // Sixteen colours fill the block exactly: the last one, 115, sits at 44 + 4 * 15 = 104 and ends
  // at 108. The count of 20 written above must therefore come out as 16 in the engine record.
  for (int i = 0; i < 16; ++i) Put<uint32_t>(decoration, 44 + 4 * i, 100 + i);

  MovenaGL::MGLSpriteTextStyle::TextStyle engine;
  // Declared beside the engine record, so it lives through every later check of the face and the
  // prohibition text, which the record holds as pointers.
  Sorvath::LStyleStorage storage;
  Sorvath::ConvertTextStyle(engine, storage, style.Get());
  EXPECT_EQ(engine.boxAlign, 2);
  EXPECT_EQ(engine.font.nSize, 24u);
  EXPECT_EQ(engine.context.penX, 3);
  EXPECT_EQ(engine.context.rectWritable.left, 10);
  EXPECT_EQ(engine.context.rectWritable.top, 20);
  EXPECT_EQ(engine.context.rectWritable.right, 109);
  EXPECT_EQ(engine.context.rectWritable.bottom, 69);
  EXPECT_EQ(engine.context.pitchChar, 2);
  EXPECT_EQ(engine.context.maxProhibition, 9u);
  EXPECT_EQ(engine.decoration.rgbaBody, 0xFF00FF00u);
  EXPECT_EQ(engine.decoration.gradationCount, 16u);
  EXPECT_EQ(engine.decoration.gradationSpan, 64u);

  // The script scribbles over everything it handed over; the engine record stays as it was.
  std::memset(decoration, 0xEE, Sorvath::kDecorationBytes);
  style->SetStringAs(U"prohibition", Sorvath::LString(U"xxxxxxxxxxxxxxxx"));
  {
    Sorvath::LObjPtr font = Sorvath::LObjPtr::Adopt(style->GetElementAs(U"font"));
    font->SetStringAs(U"face", Sorvath::LString(U"Other face, long enough to move"));
  }
  EXPECT_EQ(std::wcscmp(engine.font.strFace, L"Serif"), 0);
  EXPECT_EQ(std::wcscmp(engine.context.strProhibition, L"、。"), 0);
  EXPECT_EQ(engine.decoration.gradationColors[15], 115u);

  // And back: the rectangle as x, y, w, h again, the engine's count as it is.
  std::memset(lettering, 0, Sorvath::kLetteringBytes);
  // On the way in the count was cut to 16; on the way back it is passed on unchanged, so 20 is
  // expected. The lettering block was zeroed first, so the rectangle read below can only come from
  // the conversion.
  engine.decoration.gradationCount = 20;
  Sorvath::ConvertTextStyleBack(style.Get(), engine);
  EXPECT_EQ(Get<int32_t>(lettering, 8), 10);
  // Width and height are worked out from the inclusive edges again: 109 - 10 + 1 = 100 and 69 - 20
  // + 1 = 50.
  EXPECT_EQ(Get<int32_t>(lettering, 16), 100);
  EXPECT_EQ(Get<int32_t>(lettering, 20), 50);
  EXPECT_EQ(Get<uint32_t>(decoration, 36), 20u);
  EXPECT_EQ(Get<uint32_t>(decoration, 44 + 4 * 15), 115u);
  // The script's own string was overwritten with x's above, so this text can only come from the
  // engine's copy.
  EXPECT_EQ(style->GetStringAs(U"prohibition", U"").Text(), U"、。");
}

TEST_F(Converters, PaintParametersTakeVerticesOnlyWhenTheMemberHoldsThemAll) {
  CompileSource(kStructures);
  Sorvath::LObjPtr paint = NewObject(U"new PaintParam()");
  ASSERT_TRUE(paint);
  // Asks for 24 bytes, which is six floats or three x and y pairs: just enough for the countVertex
  // of 3 in the class.
  auto *vertices = static_cast<float *>(paint->GetPointerAs(U"pVertices", 24));
  auto *affine = static_cast<float *>(paint->GetPointerAs(U"pAffine", 24));
  ASSERT_NE(vertices, nullptr);
  ASSERT_NE(affine, nullptr);
  for (int i = 0; i < 6; ++i) {
    vertices[i] = static_cast<float>(i);
    affine[i] = static_cast<float>(10 + i);  // a11 a12 a13 a21 a22 a23
  }
  MovenaGL::MGLPaintParam engine{};
  Sorvath::LPaintStorage storage;
  Sorvath::ConvertPaintParam(engine, storage, paint.Get());
  EXPECT_EQ(engine.nFlags, 5u);
  EXPECT_EQ(engine.ptPaintY, -3);
  EXPECT_EQ(engine.zOrder, 0.5f);
  ASSERT_NE(engine.pVertices, nullptr);
  EXPECT_EQ(engine.countVertex, 3u);
  ASSERT_NE(engine.pAffine, nullptr);
  // The matrix is read row by row: index 3 of the script's array, with the value 13, is a21, and
  // index 2, with 12, is a13.
  EXPECT_EQ(engine.pAffine->a21, 13.0f);
  EXPECT_EQ(engine.pAffine->a13, 12.0f);
  vertices[5] = -1;  // the engine keeps its copy
  EXPECT_EQ(engine.pVertices[5], 5.0f);

  Sorvath::LObjPtr shortPaint = NewObject(U"new ShortPaint()");
  // The same record and storage are used again, so the null pointers show that nothing of the
  // first conversion is left behind. Four vertices need 32 bytes and the member has 24; ShortPaint
  // has no pAffine member at all.
  Sorvath::ConvertPaintParam(engine, storage, shortPaint.Get());
  EXPECT_EQ(engine.pVertices, nullptr);  // 4 vertices do not fit in 24 bytes
  EXPECT_EQ(engine.pAffine, nullptr);
}

TEST_F(Converters, InputEventsCarryTheirCommandAsUtf16) {
  CompileSource(kStructures);
  Sorvath::LObjPtr event = NewObject(U"new InputEvent()");
  ASSERT_TRUE(event);
  MovenaGL::MGLVirtualInput::InputEvent engine;
  // Filled beforehand because the script's command is empty: the conversion has to clear the old
  // text, not just skip an empty one.
  engine.strCommand.AssignWide(L"old");
  Sorvath::ConvertInputEvent(engine, event.Get());
  EXPECT_EQ(engine.typeDevice, 2);
  EXPECT_EQ(engine.codeKey, 40);
  EXPECT_EQ(engine.strCommand.GetLength(), 0u);
  event->SetStringAs(U"command", Sorvath::LString(U"a\U0001F600"));
  Sorvath::ConvertInputEvent(engine, event.Get());
  EXPECT_EQ(engine.strCommand.GetLength(), 3u);  // a surrogate pair for the emoji
}

TEST(XMLTrees, EngineElementsBecomeScriptNodesWithTheirAttributesAndChildren) {
  std::string text = "<a k=\"v\"><b>text</b><![CDATA[raw]]><!--note--></a>";
  // The file is opened over the bytes of text, so text is declared first and outlives both the
  // file and the parsing.
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  SSystem::SXMLDocument document;
  document.ReadDocument(&file, &document, 1);
  const SSystem::SXMLDocument *root = nullptr;
  // The document node itself is only the container, so the element is searched for among its
  // children by kind. If there were several tags at the top level, the last would win.
  for (uint32_t i = 0; i < document.GetChildCount(); ++i) {
    if (document.GetChildAt(i)->type == SSystem::SXMLDocument::xmlTag) root = document.GetChildAt(i);
  }
  ASSERT_NE(root, nullptr);
  std::shared_ptr<Sorvath::LXMLDocument> node = Sorvath::ConvertXMLTree(*root);
  EXPECT_EQ(node->type, Sorvath::LXMLDocument::typeTag);
  EXPECT_EQ(node->tag.Text(), U"a");
  EXPECT_EQ(node->GetAttrString(Sorvath::LString(U"k"), Sorvath::LString()).Text(), U"v");
  // The children keep the order of the source: the element b, then the CDATA section, then the
  // comment.
  ASSERT_EQ(node->elements.size(), 3u);
  EXPECT_EQ(node->elements[0]->tag.Text(), U"b");
  EXPECT_EQ(node->elements[0]->GetTextElement(0).Text(), U"text");
  // The text inside b is a node of its own and not a field of b, so b has one child, and
  // GetTextElement(0) reads that child's text.
  ASSERT_EQ(node->elements[0]->elements.size(), 1u);
  EXPECT_EQ(node->elements[0]->elements[0]->type, Sorvath::LXMLDocument::typeText);
  // CDATA and comments keep their kinds and their text.
  EXPECT_EQ(node->elements[1]->type, Sorvath::LXMLDocument::typeCDATA);
  EXPECT_EQ(node->elements[1]->text.Text(), U"raw");
  EXPECT_EQ(node->elements[2]->type, Sorvath::LXMLDocument::typeComment);
  EXPECT_EQ(node->elements[2]->text.Text(), U"note");
}

}  // namespace
}  // namespace sorvath_hosting_test
