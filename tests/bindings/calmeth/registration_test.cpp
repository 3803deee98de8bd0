// Which binding classes a library mask registers, and that a registered name is built by its
// maker while a name without one keeps a plain class.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "bindings/calmeth/imaging/cm_imaging_classes.h"
#include "bindings_fixture.h"
#include "calmeth/corelib/system/cm_core_library.h"
#include "calmeth/interpreter/cm_virtual_machine.h"

namespace CalmethBindingsTest {
namespace {

class Registration : public ::testing::Test {
 protected:
  CalmethTest::SystemLocksHold locks_;
  // The names of the list that a machine of the mask finds, as "name " words.
  std::string Found(int32_t mask, std::initializer_list<const wchar_t *> names) {
    Calmeth::CMVirtualMachine machine;
    machine.Initialize(mask);
    std::string out;
    for (const wchar_t *name : names) {
      if (machine.GetMainContext()->FindClass(name) != nullptr) out += std::string(name, name + std::wcslen(name)) + " ";  // ASCII names
    }
    machine.TerminateThreads();
    return out;
  }
};

TEST_F(Registration, TheMaskSelectsTheImagingGroups) {
  const auto names = {L"Point", L"Size", L"Rect", L"RGBColor", L"Vector2D", L"Affine", L"Vector3D", L"Color3D",
                      L"Image", L"PaintContext", L"Matrix4D", L"ImageComposition", L"RenderDevice"};
  EXPECT_EQ(Found(0x10, names), "Point Size Rect RGBColor Vector2D Affine Vector3D Color3D Image PaintContext ");
  EXPECT_EQ(Found(0x50, {L"ImageComposition", L"Matrix4D"}), "ImageComposition ");
  EXPECT_EQ(Found(0x30, {L"Matrix4D", L"ImageComposition"}), "Matrix4D ");
}

TEST_F(Registration, MakersBuildTheirClassesAndOtherNamesStayPlain) {
  Calmeth::CMVirtualMachine machine;
  machine.Initialize(-1);
  Calmeth::CMContext *ctx = machine.GetMainContext();
  EXPECT_NE(BSLCast<Calmeth::CMPointClass>(static_cast<Calmeth::CMObject *>(ctx->FindClass(L"Point"))), nullptr);
  EXPECT_NE(BSLCast<Calmeth::CMRGBColorClass>(static_cast<Calmeth::CMObject *>(ctx->FindClass(L"RGBColor"))),
            nullptr);
  // No maker: the structure group keeps a plain structure, the others a plain class.
  Calmeth::CMClass *skin = ctx->FindClass(L"SkinManager");
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(BSLCast<Calmeth::CMStructuredPointerClass>(static_cast<Calmeth::CMObject *>(skin)), nullptr);
  EXPECT_EQ(Calmeth::FindLibraryClassMaker(L"NoSuchLibraryClass"), nullptr);
  EXPECT_NE(Calmeth::FindLibraryClassMaker(L"Point"), nullptr);
  machine.TerminateThreads();
}

TEST_F(Registration, SystemClassesCarryTheirDescriptions) {
  Calmeth::CMVirtualMachine machine;
  machine.Initialize(-1);
  Calmeth::CMContext *ctx = machine.GetMainContext();
  auto first = [&](const wchar_t *name) {
    Calmeth::CMClass *cls = ctx->FindClass(name);
    SSystem::SByteArray bytes;
    const SSystem::SString *text = cls != nullptr ? cls->GetDocumentationAt(0) : nullptr;
    const char *utf8 = text != nullptr ? text->GetUTF8(bytes) : nullptr;
    return std::string(utf8 != nullptr ? utf8 : "");
  };
  const std::string date = "　Date はカレンダー機能を提供します。\n";
  EXPECT_EQ(first(L"Date").substr(0, date.size()), date);
  EXPECT_EQ(first(L"MD5DigestContext"), "　MD5DigestContext は MD5 ダイジェストを計算するクラスです。");
  EXPECT_NE(first(L"RandomAccessFile").find("flush 関数を明示的に呼び出す必要があります。"), std::string::npos);
  machine.TerminateThreads();
}

}  // namespace
}  // namespace CalmethBindingsTest
