// Which public members of a script class become scene parameters, and as what: the rows a
// composer's editor and scene files rely on.
#include <map>
#include <memory>
#include <string>

#include "bindings/sorvath/hosting/properties/s3d_scene_custom_property.h"
#include "no_composition_host.h"
#include "script_class.h"

namespace sorvath_hosting_test {
namespace {

using Sorvath::S3DSceneCustomProperty;

// Turns script text into a std::string, which can serve as a map key and which a failed check
// prints in readable form.
std::string Utf8(const Sorvath::LString &text) {
  std::string out;
  text.ToUtf8(out);
  return out;
}

// Declares the structures by the names that the definitions recognize, and has to be compiled
// before Probe, whose members use them. Lamp derives from RuxalTez4.SceneItem, which makes a
// member of that class a parameter; a member of type Object becomes none.
constexpr char32_t kTypes[] =
    U"struct Vector3 { public float x; public float y; public float z; }\n"
    U"struct Matrix3d { public double m[9]; }\n"
    U"struct Quaternion { public float x; public float y; public float z; public float w; }\n"
    U"struct Matrix4 { public float m[16]; }\n"
    U"struct Vector4 { public float x; public float y; public float z; public float w; }\n"
    U"struct Vector2 { public float x; public float y; }\n"
    U"struct ARGB8 { public uint argb; }\n"
    U"namespace RuxalTez4 { class SceneItem { } }\n"
    U"class Lamp extends RuxalTez4.SceneItem { }\n";

// Compiles a class made of the given members, builds its records in a host and indexes them by
// key. The map holds pointers into the host's records, so they are good only as long as the host
// lives and is not built again.
class PropertyDefinitions : public ScriptClassTest {
 protected:
  // The records of the class's members by key (the last of equal keys), in a fresh host.
  void Build(const std::u32string &members) {
    CompileSource(kTypes);
    CompileSource((U"class Probe {\n" + members + U"\n}\n").c_str());
    object = NewObject(U"new Probe()");
    ASSERT_TRUE(object);
    host.BuildProperties(vm(), *object.Get());
    byKey.clear();
    for (uint64_t i = 0; i < host.GetPropertyCount(); ++i) byKey[Utf8(host.GetProperty(i)->key)] = host.GetProperty(i);
  }
  void TearDown() override {
    // The host goes first, then the script object, and the base class cleans up last, so neither
    // of them still holds a script object at that point. After this line the reference host is
    // dangling and byKey with it.
    owned.reset();
    object = Sorvath::LObjPtr();
    ScriptClassTest::TearDown();
  }
  // Has to stay declared before host, because members are initialized in the order of declaration
  // and the reference binds to what this pointer owns.
  std::unique_ptr<NoCompositionHost> owned = std::make_unique<NoCompositionHost>();
  NoCompositionHost &host = *owned;
  Sorvath::LObjPtr object;
  std::map<std::string, const S3DSceneCustomProperty::Property *> byKey;
};

TEST_F(PropertyDefinitions, MembersBecomeParametersByTypeAndDefinition) {
  Build(U"/** <name>Count</name> */ public int count;\n"
        U"/** <name>Size</name> */ public uint size;\n"
        U"/** <name>Mode</name><selector><enum name=\"a\" num=\"3\"/><enum name=\"b\" num=\"-1\"/></selector> */\n"
        U"public uint mode;\n"
        U"/** <name>Tint</name><sub_type>Color</sub_type> */ public Vector3 tint;\n"
        U"/** <name>Glow</name><sub_type>color</sub_type> */ public Vector3 glow;\n"
        U"/** <name>Turn</name><sub_type>rotation</sub_type> */ public Matrix3d turn;\n"
        U"/** <name>Speed</name><range min=\"-2.5\"/><desc>how fast</desc> */ public double speed;\n"
        U"/** <name>On</name> */ public boolean on;\n"
        U"/** <name>Label</name> */ public String label;\n"
        U"/** <name>Pick</name><selector><enum name=\"One\" str=\"1\"/></selector> */ public String pick;\n"
        U"/** <name>Target</name> */ public Lamp target;\n"
        U"/** <name>Keyed</name><id>renamed</id> */ public int keyed;\n"
        U"/** <name>Way</name><sub_type>direction</sub_type> */ public Vector3 way;\n"
        U"/** <name>Grow</name><sub_type>zoom</sub_type> */ public Vector3 grow;\n"
        U"/** <name>Plain</name><sub_type>turn</sub_type> */ public Matrix3d plain;\n"
        U"/** <name>Spin</name> */ public Quaternion spin;\n"
        U"/** <name>Whole</name> */ public Matrix4 whole;\n"
        U"/** <name>Four</name> */ public Vector4 four;\n"
        U"/** <name>Two</name> */ public Vector2 two;\n"
        U"/** <name>Paint</name> */ public ARGB8 paint;\n");
  // The kind follows from the member's script type, while the parameter type also depends on the
  // definition. The four Vector3 members share kind 5 but have types 1, 5, 2 and 3. The sub type
  // is case sensitive: "Color" on tint is not recognized and gives the default 1, while "color" on
  // glow gives 5. The matrix with the unknown sub type "turn" falls back to 0 in the same way.
  struct Row {
    const char *key;
    int32_t kind;
    int32_t type;
    uint32_t flags;
  };
  // A selector decides the flags of a uint by itself: size has 0x7020, but mode has 0x700C and not
  // 0x702C. The member keyed appears as "renamed", because an id element replaces the member's
  // name as the key.
  const Row rows[] = {
      {"count", 14, 7, 0x7000},  {"size", 14, 7, 0x7020}, {"mode", 14, 9, 0x700C},   {"tint", 5, 1, 0x7000},
      {"glow", 5, 5, 0x7000},    {"turn", 0, 4, 0x7000},  {"speed", 15, 6, 0x7040},  {"on", 13, 8, 0x7000},
      {"label", 16, 10, 0x7000}, {"pick", 16, 9, 0x700C}, {"target", 21, 9, 0x7004}, {"renamed", 14, 7, 0x7000},
      {"way", 5, 2, 0x7000},     {"grow", 5, 3, 0x7000},  {"plain", 0, 0, 0x7000},   {"spin", 3, 4, 0x7000},
      {"whole", 7, 13, 0x7000},  {"four", 9, 14, 0x7000}, {"two", 11, 15, 0x7000},   {"paint", 12, 5, 0x7000},
  };
  for (const Row &row : rows) {
    // Has to be fatal: operator[] on a missing key would insert a null pointer, and the next line
    // would dereference it.
    ASSERT_TRUE(byKey.count(row.key)) << row.key;
    const S3DSceneCustomProperty::Property &p = *byKey[row.key];
    EXPECT_EQ(p.kind, row.kind) << row.key;
    EXPECT_EQ(p.parameterType, row.type) << row.key;
    EXPECT_EQ(p.parameterFlags, row.flags) << row.key;
  }
  // The loop finds only missing rows; this comparison also catches a record that the table does
  // not list.
  EXPECT_EQ(host.GetPropertyCount(), std::size(rows));
  const auto &mode = *byKey["mode"];
  ASSERT_EQ(mode.choices.size(), 2u);
  // The choice's number is signed even though the member is a uint.
  EXPECT_EQ(mode.choices[1].num, -1);
  EXPECT_EQ(Utf8(mode.choices[0].name), "a");
  EXPECT_EQ(byKey["speed"]->minimum, -2.5);
  // The range gives only a minimum, and the missing maximum reads as 0, so a maximum below the
  // minimum is possible here.
  EXPECT_EQ(byKey["speed"]->maximum, 0.0);
  EXPECT_EQ(Utf8(byKey["speed"]->description), "how fast");
  EXPECT_EQ(Utf8(byKey["pick"]->choices[0].str), "1");
  // The descriptor table points into the records, in record order.
  ASSERT_EQ(host.GetDescriptorCount(), host.GetPropertyCount());
  for (uint64_t i = 0; i < host.GetDescriptorCount(); ++i) {
    const auto &desc = host.GetDescriptors()[i];
    // Compares addresses, not texts: each descriptor borrows the key's characters from its record.
    // The table is therefore valid only while the records stay where they are.
    EXPECT_EQ(desc.key, reinterpret_cast<const wchar_t *>(host.GetProperty(i)->key.c_str()));
    EXPECT_EQ(desc.attributes, host.GetProperty(i)->parameterFlags);
  }
  EXPECT_EQ(Utf8(host.GetScriptClassNameText()), "Probe");
  EXPECT_NE(host.GetTask(), nullptr);
}

// A selector makes a choice of integer and String members only; on other kinds it is dropped.
// A pointer to a structure is read as that structure.
TEST_F(PropertyDefinitions, SelectorsOnOtherKindsAreDroppedAndStructurePointersReadTheStructure) {
  Build(U"/** <name>Rate</name><selector><enum name=\"a\" num=\"1\"/></selector> */ public double rate;\n");
  ASSERT_TRUE(byKey.count("rate"));
  // Type 6 is what the double named speed gets without a selector, so the dropped selector leaves
  // no trace in the type either.
  EXPECT_EQ(byKey["rate"]->parameterType, 6);
  EXPECT_EQ(byKey["rate"]->selector, nullptr);
  EXPECT_TRUE(byKey["rate"]->choices.empty());

  CompileSource(U"struct Pose { /** <name>Lift</name> */ public int lift; /** <name>Tilt</name> */ public int tilt; }\n");
  Sorvath::LObjPtr pointer = NewObject(U"new Pose[1]");
  ASSERT_TRUE(pointer);
  // Declared after pointer and so destroyed before it: the host never outlives the object it was
  // built from.
  NoCompositionHost structureHost;
  structureHost.BuildProperties(vm(), *pointer.Get());
  ASSERT_EQ(structureHost.GetPropertyCount(), 2u);
  // Records are read by index here, which also checks that they follow the order of declaration.
  EXPECT_EQ(Utf8(structureHost.GetProperty(0)->key), "lift");
  EXPECT_EQ(Utf8(structureHost.GetProperty(1)->key), "tilt");
  EXPECT_EQ(structureHost.GetProperty(0)->elementIndex, -1);  // layout members, by offset
}

// A comment documents the declaration it stands before: the next declaration on the same line,
// and the first member of a documented class, have none of it.
TEST_F(PropertyDefinitions, ACommentDocumentsOnlyTheDeclarationAfterIt) {
  // All three members are public and of types that can be parameters, so only the missing comment
  // keeps the last two out.
  Build(U"/** <name>Rate</name> */ public double rate; public int plain; public String text;\n");
  std::string keys;
  for (const auto &[key, record] : byKey) keys += key + " ";
  EXPECT_EQ(keys, "rate ");
  CompileSource(U"/** <name>Whole</name> */ class Documented { public int first; }\n");
  Sorvath::LObjPtr documented = NewObject(U"new Documented()");
  ASSERT_TRUE(documented);
  NoCompositionHost classHost;
  classHost.BuildProperties(vm(), *documented.Get());
  // The comment belongs to the class, so its first member counts as undocumented and the host ends
  // up with no records at all.
  EXPECT_EQ(classHost.GetPropertyCount(), 0u);
}

TEST_F(PropertyDefinitions, MembersWithoutAUsableDefinitionAreNoParameters) {
  // Each of the first eight members fails for a reason of its own: an empty name, private or
  // protected access, an empty id, prose without a definition, a badly closed tag, no comment, and
  // a type that has no parameter form. None of them raises an error; they are just left out.
  Build(U"/** <name></name> */ public int emptyName;\n"
        U"/** <name>Hidden</name> */ private int hidden;\n"
        U"/** <name>Guarded</name> */ protected int guarded;\n"
        U"/** <name>NoKey</name><id></id> */ public int emptyId;\n"
        U"/** plain words, no definition */ public int prose;\n"
        U"/** <name>Broken</nme> */ public int broken;\n"
        U"public int undocumented;\n"
        U"/** <name>Any</name> */ public Object anything;\n"
        U"/** <name>Twin</name><id>same</id> */ public int first;\n"
        U"/** <name>Twin</name><id>same</id> */ public int second;\n");
  // Only the two that share a key: nothing rejects duplicates.
  std::string keys;
  for (const auto &[key, record] : byKey) keys += key + " ";
  // Counts in the host and not in byKey, because the map folds the two equal keys into one entry.
  // The collected keys only serve the failure message.
  ASSERT_EQ(host.GetPropertyCount(), 2u) << keys;
  EXPECT_EQ(Utf8(host.GetProperty(0)->key), "same");
  EXPECT_EQ(Utf8(host.GetProperty(1)->key), "same");
}

TEST(PropertyRecordGrowth, CapacitiesGrowByHalvesInMultiplesOfEight) {
  struct Row {
    uint64_t capacity, needed, grown;
  };
  // The capacity grows by half and is then rounded up to a multiple of 8: 24 gives 36 and so 40,
  // and 8 gives 12 and so 16. From 0 the needed size decides, and 1 is rounded up to 8. If the
  // needed size already fits, as with 8 and 8, nothing grows. The last row checks that 2^62 plus
  // its half, 2^61, comes out without overflow.
  const Row rows[] = {{0, 1, 8}, {8, 9, 16}, {16, 17, 24}, {24, 25, 40}, {8, 8, 8}, {1ull << 62, (1ull << 62) + 1, 0x6000000000000000ull}};
  for (const Row &row : rows) {
    EXPECT_EQ(S3DSceneCustomProperty::GrownCapacity(row.capacity, row.needed), row.grown) << row.capacity;
  }
}

}  // namespace
}  // namespace sorvath_hosting_test
