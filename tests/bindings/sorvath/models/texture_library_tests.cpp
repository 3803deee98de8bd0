// RuxalTez4.TextureLibrary from whole programs: the sorted table, the parent and reference
// chain with qualified ids, the global index, links that end with their libraries, and the
// device loops.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "bindings/sorvath/frame/native_frame.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "tests/bindings/sorvath/collision/attempts.h"
#include "tests/bindings/sorvath/image/package_run.h"
#include "scene3d/model/s3d_texture_library.h"
#include "sorvath/vm/l_argument_reader.h"
#include "tests/support/stub_render_device.h"

namespace sorvath_models_test {
namespace {

using sorvath_collision_test::Attempt;
using sorvath_collision_test::Attempts;
using sorvath_image_test::RunWithPackage;

// A render device that counts the commits of each image.
class CountingDevice : public test_support::StubRenderDevice {
 public:
  // Records the call and does no device work. With 0 returned for each image, the script's
  // commitToDevice is expected to print 1.
  int32_t CommitImage(MovenaGL::MGLImageObject *image, int64_t wait) override {
    ++commits[image];
    lastWait = wait;
    return 0;
  }
  // Static because the script creates the device and the test has no pointer to it; the counts
  // must also be readable once the program has ended. The keys serve as identities and are not
  // followed, since the images may be gone by then.
  static inline std::map<const void *, int> commits;
  // Starts at -1, so a wait that never arrived differs from the 25 the test passes.
  static inline int64_t lastWait = -1;
};

void MakeDevice(Sorvath::LContext &context) {
  // The device is handed over through ReturnOwnedObject, and nothing here deletes it.
  Sorvath::ReturnOwnedObject(context, U"RuxalTez4.RenderDevice", new CountingDevice());
}
// A library under a name, as the scene composer names a model's libraries.
void MakeNamedLibrary(Sorvath::LContext &context) {
  Sorvath::LArgumentReader reader(context);
  auto *library = new MovenaGL::S3DTextureLibrary();
  library->SetLibraryName(reinterpret_cast<const wchar_t *>(reader.NextString().Text().c_str()));
  // The cast fixes the base class through which the library is handed over. A base pointer can
  // differ in address from the S3DTextureLibrary pointer, so it should not be dropped as
  // redundant.
  Sorvath::ReturnOwnedObject(context, U"RuxalTez4.TextureLibrary", static_cast<MovenaGL::MGLResourceProducer *>(library));
}
// Each name is the script class and its native method joined by an underscore, and must match the
// declarations in kImages.
Sorvath::LNativeFuncEntry probeNatives[] = {
    {U"ProbeDevices_make", &MakeDevice, nullptr},
    {U"ProbeDevices_namedLibrary", &MakeNamedLibrary, nullptr},
};
// Runs during static initialization, before any test starts a program. It must stay below
// probeNatives, because objects in one source file are initialized in the order of their
// definitions.
const bool probesRegistered = [] {
  for (Sorvath::LNativeFuncEntry &entry : probeNatives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();

// Put in front of each program in these tests. The helper makes images one pixel high, so the
// width alone tells which image a lookup returned.
const char kImages[] =
    "class ProbeDevices { public static native RuxalTez4.RenderDevice make();"
    "  public static native RuxalTez4.TextureLibrary namedLibrary(String name); }"
    "RuxalTez4.Image image(int width) { RuxalTez4.Image i = new RuxalTez4.Image();"
    "  i.createImage(width, 1, RuxalTez4.Image.formatARGB, 32); return i; }";

TEST(SorvathTextureLibrary, TheTableIsSortedAndKeepsEqualIds) {
  // The images stay in script variables throughout, because a library does not keep its textures
  // alive. kImages is wrapped in std::string so that the literals after it can be appended with +.
  const auto ran = RunWithPackage(
      std::string(kImages) +
      "RuxalTez4.TextureLibrary t = new RuxalTez4.TextureLibrary();"
      "Console.print(\"\" + t.getTextureCount() + (t.getTextureAt(0) == null) + \"[\" + t.getTextureIdentityAt(0) + \"]\""
      "  + (t.getParentLibrary() == null) + t.getReferenceLibraryCount() + \"|\");"
      "RuxalTez4.Image a = image(1), b = image(2), c = image(3);"
      "t.addTextureAs(\"b\", b); t.addTextureAs(\"a\", a); t.addTextureAs(\"ab\", c);"
      "Console.print(t.getTextureIdentityAt(0) + \",\" + t.getTextureIdentityAt(1) + \",\" + t.getTextureIdentityAt(2) + \"|\");"
      "t.addTextureAs(\"a\", a); Console.print(\"\" + t.getTextureCount() + t.getTextureIdentityAt(1) + \" \");"
      "Console.print(\"\" + t.removeTextureAs(\"a\") + t.getTextureCount() + t.removeTextureAs(\"zz\") + t.getTextureCount() + \" \");"
      "Console.print(\"\" + t.getTextureAs(\"ab\").getImageWidth() + t.findTexture(b) + t.getTextureIdentityOf(c)"
      "  + \"[\" + t.getTextureIdentityAt(-1) + \"]\" + (t.getTextureAt(-1) == null) + \" \");"
      "t.removeAllTextures(); Console.print(\"\" + t.getTextureCount());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // "4a" shows a second "a" added beside the first instead of replacing it. "1313" shows that
  // removing "a" takes one of the two, and that removing the unknown "zz" also answers 1 but
  // leaves the count at 3. Index -1 gives an empty id and null, not an exception.
  EXPECT_EQ(ran.out, "01[]10|a,ab,b|4a 1313 32ab[]1 0");
}

// L holds t1; its parent P holds t2; a reference library R named m holds x.
TEST(SorvathTextureLibrary, LookupsGoThroughTheParentAndNamedReferences) {
  // In "212t21" the count is 2 and t2 has index 1, because the parent's entries follow the
  // library's own; the flag true keeps the lookup out of the parent. In "00131315" adding r twice
  // leaves one reference, "m#x" and plain "x" both reach the image of width 3, and "n#x" reaches
  // the one of width 5 through the other library.
  const auto ran = RunWithPackage(
      std::string(kImages) +
      "RuxalTez4.TextureLibrary l = new RuxalTez4.TextureLibrary(), p = new RuxalTez4.TextureLibrary();"
      "RuxalTez4.TextureLibrary r = ProbeDevices.namedLibrary(\"m\"), o = ProbeDevices.namedLibrary(\"n\");"
      "RuxalTez4.TextureLibrary lo = new RuxalTez4.TextureLibrary(); lo.addReferenceLibrary(o); RuxalTez4.Image i5 = image(5); o.addTextureAs(\"x\", i5);"
      "RuxalTez4.Image i1 = image(1), i2 = image(2), i3 = image(3);"
      "l.addTextureAs(\"t1\", i1); p.addTextureAs(\"t2\", i2); r.addTextureAs(\"x\", i3);"
      "l.setParentLibrary(p);"
      "Console.print(\"\" + l.getTextureAs(\"t2\", false).getImageWidth() + (l.getTextureAs(\"t2\", true) == null)"
      "  + l.getTextureCount() + l.getTextureIdentityAt(1) + l.findTexture(i2) + \" \");"
      "Console.print(\"\" + l.addReferenceLibrary(r) + l.addReferenceLibrary(r) + l.getReferenceLibraryCount()"
      "  + l.getTextureAs(\"m#x\").getImageWidth() + (l.getTextureAs(\"#x\") == null) + l.getTextureAs(\"x\").getImageWidth()"
      "  + (lo.getTextureAs(\"m#x\") == null) + lo.getTextureAs(\"n#x\").getImageWidth() + \" \");"
      "RuxalTez4.TextureLibrary q1 = l.getParentLibrary(), q2 = l.getParentLibrary();"
      "Console.print(\"\" + (q1 == q2) + q1.getTextureCount() + q2.getTextureIdentityAt(0) + \" \");"
      "l.detachReferenceLibraryAt(5); l.detachReferenceLibraryOf(p); Console.print(\"\" + l.getReferenceLibraryCount());"
      "l.detachReferenceLibraryAt(-1); l.detachReferenceLibraryAt(0); Console.print(\"\" + l.getReferenceLibraryCount() + \" \");"
      "l.setParentLibrary(new RuxalTez4.Material()); Console.print(\"\" + (l.getParentLibrary() == null));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Two wrappers of one parent: different objects, one library.
  // An empty name before # asks only for the whole id, as the engine library defines it.
  EXPECT_EQ(ran.out, "212t21 00131315 01t2 10 1");
}

// The library's name is what the part before # must match; libraries in a cycle end.
TEST(SorvathTextureLibrary, CyclesEndAndLinksClearWithTheirLibraries) {
  // The function drop exists so that its library ends when the call returns, while a still names
  // it as parent and reference. The parent then reads as null, but the reference keeps its place:
  // the count is 2, with a itself first and null at index 1.
  const auto ran = RunWithPackage(
      std::string(kImages) +
      "RuxalTez4.TextureLibrary a = new RuxalTez4.TextureLibrary(), b = new RuxalTez4.TextureLibrary();"
      "RuxalTez4.Image i = image(4); a.addTextureAs(\"one\", i);"
      "a.setParentLibrary(b); b.setParentLibrary(a); a.addReferenceLibrary(a); b.addReferenceLibrary(a);"
      "Console.print(\"\" + a.getTextureCount() + b.getTextureCount() + (a.getTextureAs(\"none\") == null) + \" \");"
      "void drop() { RuxalTez4.TextureLibrary p = new RuxalTez4.TextureLibrary(); a.setParentLibrary(p); a.addReferenceLibrary(p); }"
      "drop(); Console.print(\"\" + (a.getParentLibrary() == null) + a.getReferenceLibraryCount()"
      "  + (a.getReferenceLibraryAt(1) == null) + \" \");"
      "i = null; Console.print(\"\" + a.getTextureCount() + a.getTextureIdentityAt(0) + (a.getTextureAt(0) == null)"
      "  + (a.getTextureAs(\"one\") == null));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The last group follows the release of the image: the entry and its id "one" remain and are
  // counted, while looking it up by index or by id gives null.
  EXPECT_EQ(ran.out, "111 121 1one11");
}

TEST(SorvathTextureLibrary, CommitsReachEveryTextureOnceAndMissingObjectsRaise) {
  // The map is static and outlives a test, so counts from an earlier run in the same process would
  // add to these.
  CountingDevice::commits.clear();
  // The statements run in this order inside the program below and share its variable l, so what
  // one of them changes is seen by the next and by the commit after them.
  const Attempt attempts[] = {
      {"add", "l.addTextureAs(\"x\", null);"},
      {"find", "l.findTexture(null);"},
      {"identity", "l.getTextureIdentityOf((RuxalTez4.Image)(Object) l);"},
      {"reference", "l.addReferenceLibrary(null);"},
      {"detach", "l.detachReferenceLibraryOf(null);"},
      {"device", "l.commitToDevice(null, 0);"},
      {"parent", "l.setParentLibrary(null);"},
      {"this", "RuxalTez4.TextureLibrary m = (RuxalTez4.TextureLibrary)(Object) new RuxalTez4.Image(); m.getTextureCount();"},
  };
  // The attempts come before the commit, so the final "11" also shows that the library still
  // commits and releases after the calls that raised.
  const auto ran = RunWithPackage(
      std::string(kImages) +
      "RuxalTez4.TextureLibrary l = new RuxalTez4.TextureLibrary(), p = new RuxalTez4.TextureLibrary();"
      "RuxalTez4.Image a = image(1), b = image(2); l.addTextureAs(\"a\", a); l.addTextureAs(\"a2\", a);"
      "p.addTextureAs(\"b\", b); l.setParentLibrary(p); l.addReferenceLibrary(p);" +
      Attempts(attempts) +
      "Console.print(\"\" + l.commitToDevice(ProbeDevices.make(), 25) + l.releaseAllDeviceResources());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out,
            "add:NullPointerException find:NullPointerException identity:NullPointerException "
            "reference:NullPointerException detach:NullPointerException device:NullPointerException parent:ok "
            "this:NullPointerException 11");
  // a twice (two entries), b once: the parent also listed as a reference is walked once.
  ASSERT_EQ(CountingDevice::commits.size(), 2u);
  // The keys are addresses the test cannot match to its images, so it checks the number of
  // different images and the sum: 2 + 1 = 3.
  int total = 0;
  for (const auto &[image, count] : CountingDevice::commits) total += count;
  EXPECT_EQ(total, 3);
  // The script's second argument must reach the device unchanged.
  EXPECT_EQ(CountingDevice::lastWait, 25);
}

}  // namespace
}  // namespace sorvath_models_test
