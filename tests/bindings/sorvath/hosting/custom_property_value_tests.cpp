// Reading and writing a script object's property members as the composer does: in place, by
// kind, with choices, refusals and out-of-bounds members.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "bindings/sorvath/hosting/properties/s3d_scene_custom_property.h"
#include "no_composition_host.h"
#include "script_class.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "system/string/s_string_array.h"

namespace sorvath_hosting_test {
namespace {

using Sorvath::S3DSceneCustomProperty;

// Builds a script Probe object, hands it to a composition host and checks that the host's typed
// getters and setters read and write the object's own members. PropertyValues holds the path:
// Build compiles kSource and lets the host make its property records, Index turns a member name
// into a record number, and the tests pass that number to the host. Some checks go behind the host
// to the object's string elements or its data buffer, which shows where a value is really stored.
// The last test shrinks that buffer under the host, so its later steps depend on the earlier ones.
std::u32string Text(const char32_t *text) { return text != nullptr ? std::u32string(text) : U"(null)"; }

// A selector pairs the caption the composer shows with the value the member holds: pick holds "2"
// and reads as "Two", mode holds 9 and reads as "High". Member order matters too, since a test
// cuts the data buffer between count and speed.
constexpr char32_t kSource[] =
    U"struct Vector3 { public float x; public float y; public float z; }\n"
    U"struct Vector4 { public float x; public float y; public float z; public float w; }\n"
    U"struct Matrix4d { public double m[16]; }\n"
    U"struct ARGB8 { public uint argb; }\n"
    U"struct Quaternion { public float w; public float x; public float y; public float z; }\n"
    U"class Probe {\n"
    U"  /** <name>Count</name> */ public int count = 7;\n"
    U"  /** <name>Speed</name> */ public double speed = 1.5;\n"
    U"  /** <name>On</name> */ public boolean on;\n"
    U"  /** <name>Label</name> */ public String label = \"a\";\n"
    U"  /** <name>Pick</name><selector><enum name=\"One\" str=\"1\"/><enum name=\"Two\" str=\"2\"/></selector> */\n"
    U"  public String pick = \"2\";\n"
    U"  /** <name>Mode</name><selector><enum name=\"Low\" num=\"0\"/><enum name=\"High\" num=\"9\"/></selector> */\n"
    U"  public int mode = 9;\n"
    U"  /** <name>Tint</name> */ public ARGB8 tint;\n"
    U"  /** <name>Where</name> */ public Vector4 where;\n"
    U"  /** <name>Place</name> */ public Vector3 place;\n"
    U"  /** <name>Frame</name> */ public Matrix4d frame;\n"
    U"  /** <name>Turn</name> */ public Quaternion turn;\n"
    U"  /** <name>A</name> */ public short a;\n"
    U"  /** <name>C</name> */ public ubyte c;\n"
    U"}\n";

class PropertyValues : public ScriptClassTest {
 protected:
  void Build(const char32_t *expression) {
    CompileSource(kSource);
    object = NewObject(expression);
    ASSERT_TRUE(object);
    host->BuildProperties(vm(), *object.Get());
  }
  // Looks up by the member name, such as "count", and not by the caption in the name tag, "Count".
  // When nothing matches, the test is marked failed and the number returned lies past all the
  // records.
  uint64_t Index(const char *key) {
    for (uint64_t i = 0; i < host->GetPropertyCount(); ++i) {
      std::string text;
      host->GetProperty(i)->key.ToUtf8(text);
      if (text == key) return i;
    }
    ADD_FAILURE() << "no property " << key;
    return ~uint64_t{0};
  }
  // The host and the object were made from the base fixture's machine, so both are released before
  // the base class tears down.
  void TearDown() override {
    host.reset();
    object = Sorvath::LObjPtr();
    ScriptClassTest::TearDown();
  }
  std::unique_ptr<NoCompositionHost> host = std::make_unique<NoCompositionHost>();
  Sorvath::LObjPtr object;
};

TEST_F(PropertyValues, PrimitivesTextsAndChoicesReadAndWriteTheMembersInPlace) {
  Build(U"new Probe()");
  EXPECT_EQ(host->GetIntegerValue(Index("count")), 7);
  host->SetIntegerValue(Index("count"), -3);
  EXPECT_EQ(host->GetIntegerValue(Index("count")), -3);
  EXPECT_EQ(host->GetRealValue(Index("speed")), 1.5);
  // Neither NaN nor infinity may reach the member; the read after both calls still gives the 1.5
  // from the script's initializer.
  host->SetRealValue(Index("speed"), std::numeric_limits<double>::quiet_NaN());  // refused
  host->SetRealValue(Index("speed"), std::numeric_limits<double>::infinity());   // refused
  EXPECT_EQ(host->GetRealValue(Index("speed")), 1.5);
  host->SetIntegerValue(Index("on"), 1);
  EXPECT_EQ(host->GetIntegerValue(Index("on")), 1);
  // Strings and their choices.
  EXPECT_EQ(Text(host->GetStringValue(Index("label"))), U"a");
  host->SetStringValue(Index("label"), U"zebra");
  EXPECT_EQ(Text(host->GetStringValue(Index("label"))), U"zebra");
  EXPECT_EQ(Text(host->GetStringValue(Index("pick"))), U"Two");
  host->SetStringValue(Index("pick"), U"Three");  // no such caption: unchanged
  EXPECT_EQ(Text(host->GetStringValue(Index("pick"))), U"Two");
  host->SetStringValue(Index("pick"), U"One");
  EXPECT_EQ(Text(host->GetStringValue(Index("pick"))), U"One");
  // The script moves the member on; a caption that matches nothing, then the earlier caption
  // again, writes that caption's value again.
  host->SetStringValue(Index("pick"), U"One");
  // A string member is an element of the object, found by elementIndex, so this changes pick as a
  // running script would, without the host knowing.
  object->SetStringAt(static_cast<uint64_t>(host->GetProperty(Index("pick"))->elementIndex), Sorvath::LString(U"2"));
  host->SetStringValue(Index("pick"), U"Three");
  // "One" was also the last caption that matched. A host that skipped the write because the
  // caption had not changed would leave the script's "2" in place, and the next read would give
  // "Two".
  host->SetStringValue(Index("pick"), U"One");
  EXPECT_EQ(Text(host->GetStringValue(Index("pick"))), U"One");
  EXPECT_EQ(Text(host->GetStringValue(Index("mode"))), U"High");
  // The caption is turned back into the number of its enum entry, so "Low" stores 0 in an int
  // member.
  host->SetStringValue(Index("mode"), U"Low");
  EXPECT_EQ(host->GetIntegerValue(Index("mode")), 0);
  SSystem::SStringArray choices;
  // Captions come in the order of the selector's entries, so index 1 is "High". A member without a
  // selector, such as count, answers false.
  EXPECT_TRUE(host->ListValueChoices(Index("mode"), choices));
  ASSERT_EQ(choices.GetLength(), 2u);
  EXPECT_EQ(choices[1]->Compare(L"High"), 0);
  EXPECT_FALSE(host->ListValueChoices(Index("count"), choices));
  // Past the records: the defaults.
  EXPECT_EQ(host->GetIntegerValue(999), 0);
  EXPECT_EQ(host->GetStringValue(999), nullptr);
}

TEST_F(PropertyValues, StructureValuesConvertByKind) {
  Build(U"new Probe()");
  const double argb[3] = {300, -4, 127.5};
  // Each component is rounded and held to 0..255 on its way into a byte: 300 becomes 255, -4
  // becomes 0 and 127.5 becomes 128.
  host->SetVectorValue(Index("tint"), argb);
  Sorvath::LObjPtr hold;
  double back[3];
  host->GetVectorValue(back, Index("tint"));
  EXPECT_EQ(back[0], 255);
  EXPECT_EQ(back[1], 0);
  EXPECT_EQ(back[2], 128);
  {
    // Alpha is stored as 0, and the neighbours are untouched.
    Sorvath::LObjPtr pointer = Sorvath::LObjPtr::Adopt(object->GetBufferPointer());
    auto *data = dynamic_cast<Sorvath::LPointerObj *>(pointer.Get());
    ASSERT_NE(data, nullptr);
    uint32_t word = 0;
    // The member starts at the buffer's data plus the pointer's own position plus the layout
    // offset. The word holds the first component in bits 16 to 23, the second in bits 8 to 15 and
    // the third in the lowest byte, so 255, 0, 128 gives 0x00FF0080.
    std::memcpy(&word, data->m_pData + data->m_iPos + host->GetProperty(Index("tint"))->layout.offset, 4);
    EXPECT_EQ(word, 0x00FF0080u);
  }
  EXPECT_EQ(host->GetIntegerValue(Index("count")), 7);

  const double place[3] = {1.25, -2, 3};
  host->SetVectorValue(Index("place"), place);
  host->GetVectorValue(back, Index("place"));
  EXPECT_EQ(back[1], -2);

  double where[4] = {1, 2, 3, 4};
  // The host exchanges doubles even though the script's members are floats, so a Vector4 takes 32
  // bytes here.
  host->SetValue(Index("where"), where, sizeof where);
  double read[4] = {};
  EXPECT_EQ(host->GetValue(read, sizeof read, Index("where")), sizeof read);
  EXPECT_EQ(read[2], 3);
  EXPECT_EQ(read[3], 1.0);  // a Vector4 reads its fourth as 1
  double frame[16];
  for (int i = 0; i < 16; ++i) frame[i] = i;
  host->SetValue(Index("frame"), frame, sizeof frame);
  double small[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  // A Matrix4d is 16 doubles, 128 bytes. A 64-byte buffer is refused whole rather than filled in
  // part, and the -1 values show that it was not touched.
  EXPECT_EQ(host->GetValue(small, 64, Index("frame")), 0u);  // wrong size: nothing written
  EXPECT_EQ(small[0], -1);
  double frameBack[16] = {};
  EXPECT_EQ(host->GetValue(frameBack, sizeof frameBack, Index("frame")), 128u);
  EXPECT_EQ(frameBack[15], 15);

  // A quarter turn about z through the single-precision quaternion.
  const double turn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  host->SetMatrixValue(Index("turn"), turn);
  double turnBack[9];
  host->GetMatrixValue(turnBack, Index("turn"));
  // The matrix goes through float quaternion components, whose rounding rules out exact equality.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(turnBack[i], turn[i], 1e-6) << i;
}

TEST_F(PropertyValues, LayoutMembersOutsideTheDataBufferThrowAndReadZero) {
  Build(U"new Probe()");
  EXPECT_EQ(host->GetProperty(Index("count"))->elementIndex, -1);  // layout members
  // Only the low 16 bits are kept: 70000 - 65536 = 4464, which fits a short. In the same way -1
  // written to the ubyte reads back as 255, because that type has no sign.
  host->SetIntegerValue(Index("a"), 70000);                       // cut to a short
  EXPECT_EQ(host->GetIntegerValue(Index("a")), 70000 - 65536);
  host->SetIntegerValue(Index("c"), -1);
  EXPECT_EQ(host->GetIntegerValue(Index("c")), 255);
  host->SetRealValue(Index("speed"), 2.75);
  EXPECT_EQ(host->GetRealValue(Index("speed")), 2.75);
  // An integer written to a double member is converted as a number, not copied as bits, so 3 reads
  // back as 3.0.
  host->SetIntegerValue(Index("speed"), 3);
  EXPECT_EQ(host->GetRealValue(Index("speed")), 3.0);

  // The object's buffer shrinks below the last members.
  Sorvath::LObjPtr pointer = Sorvath::LObjPtr::Adopt(object->GetBufferPointer());
  auto *data = dynamic_cast<Sorvath::LPointerObj *>(pointer.Get());
  ASSERT_NE(data, nullptr);
  auto storage = std::dynamic_pointer_cast<Sorvath::LArrayBufStorage>(data->m_spBuffer);
  ASSERT_TRUE(storage);
  // count takes bytes 0 to 3 and still fits in 12 bytes; speed needs bytes 8 to 15, so even its
  // first half being present does not make it readable.
  ASSERT_TRUE(storage->Resize(12));  // count stays, speed (at 8) leaves
  Sorvath::LContext *saved = Sorvath::LContext::t_pCurrent;
  // The exception from the read is looked for in this task's context, so that context is made
  // current for the read. The saved one is put back before the remaining checks.
  Sorvath::LContext::t_pCurrent = &Task()->m_context;
  EXPECT_EQ(host->GetRealValue(Index("speed")), 0.0);
  // Not running, the context keeps it as its final exception.
  EXPECT_TRUE(Task()->m_context.m_pCaught);
  std::string message;
  if (auto *thrown = dynamic_cast<Sorvath::LExceptionObj *>(Task()->m_context.m_pCaught.Get())) {
    thrown->m_message.ToUtf8(message);
  }
  EXPECT_EQ(message, "ポインタが有効なバッファの範囲外です");
  Sorvath::LContext::t_pCurrent = saved;
  EXPECT_EQ(host->GetIntegerValue(Index("count")), 7);  // still inside
  // A structure member outside gives the default without a throw.
  double back[3] = {9, 9, 9};
  host->GetVectorValue(back, Index("place"));
  EXPECT_EQ(back[0], 0.0);
}

}  // namespace
}  // namespace sorvath_hosting_test
