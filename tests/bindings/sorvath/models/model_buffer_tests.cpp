// RuxalTez4.ModelBuffer, ModelMarker and ModelBone from whole programs: a model built here and
// written by the engine's own writer through a script, loaded back by another script, its
// bones, markers and pose library read, and the model's parts ending with it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bindings/sorvath/frame/native_frame.h"
#include "scene3d/model/s3d_model_bone_space.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model/s3d_model_marker_info.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "system/file/file_confinement.h"
#include "tests/bindings/sorvath/collision/attempts.h"
#include "tests/bindings/sorvath/image/package_run.h"

namespace sorvath_models_test {
namespace {

using MovenaGL::S3DModelBoneSpace;
using MovenaGL::S3DModelBuffer;
using sorvath_collision_test::Attempt;
using sorvath_collision_test::Attempts;
using sorvath_image_test::RunWithPackage;

S3DModelBoneSpace *AddBone(S3DModelBuffer &model, S3DModelBoneSpace &parent, const wchar_t *name,
                           const double position[3], const double offset[3], uint32_t flags) {
  auto *bone = new S3DModelBoneSpace;
  bone->SetPosition(position);
  for (int i = 0; i < 3; ++i) bone->boneOffset[i] = offset[i];
  bone->boneFlags = flags;
  parent.AddChildSpace(bone);
  bone->AttachModelBuffer(&model);
  model.RegisterBoneName(name, bone);
  return bone;
}

// Bones q (1, 0, 0) with offset (0, 2, 0) and o under it at (0, 1, 0); a bare marker, a sized
// one and one on bone o.
void MakeModel(Sorvath::LContext &context) {
  auto *model = new S3DModelBuffer();
  const double q[3] = {1, 0, 0}, qOffset[3] = {0, 2, 0}, o[3] = {0, 1, 0}, none[3] = {0, 0, 0};
  S3DModelBoneSpace *parent = AddBone(*model, model->skeletonRoot, L"q", q, qOffset, 0x101);
  AddBone(*model, *parent, L"o", o, none, 0);
  model->InsertMarker(L"position", new MovenaGL::S3DModelData::MarkerInfo());
  auto *sized = new MovenaGL::S3DModelData::MarkerInfo();
  sized->x = 1, sized->y = 2, sized->z = 3, sized->sx = 2, sized->sy = 4, sized->sz = 1, sized->radius = 0.5f;
  model->InsertMarker(L"sized", sized);
  auto *onBone = new MovenaGL::S3DModelData::MarkerInfo();
  onBone->referenceBone = SSystem::SString(L"o");
  onBone->x = 1;
  model->InsertMarker(L"Tip", onBone);
  model->poseLibrary.AddPoseAs(L"stand", new MovenaGL::S3DModelPose());
  Sorvath::ReturnOwnedObject(context, U"RuxalTez4.ModelBuffer", static_cast<MovenaGL::S3DRenderBufferInterface *>(model));
}
// One marker stretched five times along x, of radius 0.1: its scaled radius rounds differently
// in single precision than narrowed from double.
void MakeStretchedModel(Sorvath::LContext &context) {
  auto *model = new S3DModelBuffer();
  auto *stretched = new MovenaGL::S3DModelData::MarkerInfo();
  stretched->sx = 5, stretched->radius = 0.1f;
  model->InsertMarker(L"stretched", stretched);
  Sorvath::ReturnOwnedObject(context, U"RuxalTez4.ModelBuffer", static_cast<MovenaGL::S3DRenderBufferInterface *>(model));
}
// A model whose one mesh uses material "m", owned by the model's library; the probe watches the
// material's end and what the mesh names.
struct WatchedMaterial : MovenaGL::S3DMaterial {
  static inline int deaths = 0;
  ~WatchedMaterial() override { ++deaths; }
};
S3DModelBuffer *watchedModel = nullptr;
void MakeModelWithMaterial(Sorvath::LContext &context) {
  auto *model = new S3DModelBuffer();
  auto *material = new WatchedMaterial();
  WatchedMaterial::deaths = 0;
  model->materialLibrary.AddMaterial(L"m", material);
  const float positions[12] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1};
  const uint32_t indices[3] = {0, 1, 2};
  model->AddIndexedTriangleList(material, 0, 1, 3, positions, nullptr, nullptr, nullptr, indices);
  watchedModel = model;
  Sorvath::ReturnOwnedObject(context, U"RuxalTez4.ModelBuffer", static_cast<MovenaGL::S3DRenderBufferInterface *>(model));
}
// "none", "live" or "ended" (the mesh still names a material that has been deleted).
void MeshMaterialOfWatchedModel(Sorvath::LContext &context) {
  const MovenaGL::S3DMaterial *named = watchedModel->meshRecords[0]->material;
  Sorvath::ReturnString(context, named == nullptr ? L"none" : WatchedMaterial::deaths == 0 ? L"live" : L"ended");
}
Sorvath::LNativeFuncEntry modelNatives[] = {
    {U"ProbeModels_make", &MakeModel, nullptr},
    {U"ProbeModels_stretched", &MakeStretchedModel, nullptr},
    {U"ProbeModels_withMaterial", &MakeModelWithMaterial, nullptr},
    {U"ProbeModels_meshMaterial", &MeshMaterialOfWatchedModel, nullptr},
};
const bool modelRegistered = [] {
  for (Sorvath::LNativeFuncEntry &entry : modelNatives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();

const char kHelpers[] =
    "class ProbeModels { public static native RuxalTez4.ModelBuffer make();"
    "  public static native RuxalTez4.ModelBuffer stretched();"
    "  public static native RuxalTez4.ModelBuffer withMaterial(); public static native String meshMaterial(); }"
    "String v(void* p) { double* d = (double*) p; return \"(\" + d[0] + \",\" + d[1] + \",\" + d[2] + \")\"; }";

class SorvathModelFiles : public ::testing::Test {
 protected:
  std::filesystem::path root;
  void SetUp() override {
    root = std::filesystem::temp_directory_path() / ("sorvath_model_files_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    SSystem::SetConfinementRoots({}, {SSystem::ResolveNativePath(root.string())});
  }
  void TearDown() override {
    SSystem::ClearConfinementRoots();
    std::filesystem::remove_all(root);
  }
  std::string At(const std::string &name) const { return (root / name).string(); }
};

TEST_F(SorvathModelFiles, BonesAndMarkersOfAModelMadeHere) {
  const auto ran = RunWithPackage(
      std::string(kHelpers) +
      "RuxalTez4.ModelBuffer m = ProbeModels.make(); RuxalTez4.ModelBone o = m.getBoneAs(\"o\");"
      "Console.print(v(o.calcBoneNormalizedPosition()) + v(o.calcBoneBasePosition()) + m.getBoneAs(\"q\").getBoneFlags()"
      "  + (m.getBoneAs(\"O\") == null) + m.getBoneIdentityOf(o.getParentBone()) + \" \");"
      "double* mat = new double[9]; double* pos = new double[3]; o.calcBoneTransformation(mat, pos);"
      "Console.print(v(pos) + mat[0] + mat[4] + \" \");"
      "Console.print(\"\" + m.getMarkerCount() + m.getMarkerIdentityAt(0) + m.getMarkerIdentityAt(1) + m.getMarkerIdentityAt(2)"
      "  + (m.getMarkerIdentityAt(3) == null) + (m.getMarkerAt(-1) == null) + (m.getMarkerAs(\"tip\") == null) + \" \");"
      "int* bare = (int*) m.getMarkerAs(\"position\").getInfo(); float* bf = (float*) m.getMarkerAs(\"position\").getInfo();"
      "Console.print(\"\" + bare[0] + bare[1] + bare[2] + \" \" + bf[3] + bf[4] + bf[7] + bf[10] + bf[12] + bf[13] + bf[16] + bf[17]"
      "  + \"[\" + m.getMarkerAs(\"position\").getRefBoneId() + \"]\" + m.getMarkerAs(\"Tip\").getRefBoneId() + \" \");"
      "float* r = new float[1]; double* mm = new double[9];"
      "Console.print(v(m.calcMarkerMatrix(r, mm, m.getMarkerAs(\"sized\"))) + r[0] + \" \" + mm[0] + mm[4] + mm[8] + mm[1] + \" \");"
      "Console.print(v(m.calcMarkerMatrix(null, null, m.getMarkerAs(\"Tip\"))) + \" \");"
      "double* shift = new double[3]; shift[2] = 10;"
      "Console.print(v(m.calcMarkerMatrix(null, new double[8], m.getMarkerAs(\"position\"), null, shift)));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out,
            "(1.,1.,0.)(1.,3.,0.)2571q (1.,3.,0.)1.1. 3Tippositionsized111 00-1 1.0.0.0.1.1.1.1.[]o "
            "(1.,2.,3.)1. 2.4.1.0. (2.,3.,0.) (0.,0.,10.)");
}

// A bone set to a frame through a turned parent gives that frame back; a root bone's parent
// is the skeleton's root, which adds nothing.
TEST_F(SorvathModelFiles, ABoneSetToAFrameGivesItBack) {
  const auto ran = RunWithPackage(
      std::string(kHelpers) +
      "RuxalTez4.ModelBuffer m = ProbeModels.make(); RuxalTez4.ModelBone q = m.getBoneAs(\"q\");"
      "RuxalTez4.ModelBone o = m.getBoneAs(\"o\");"
      "double* turn = new double[9]; turn[1] = -1; turn[3] = 1; turn[8] = 1; q.setTransformation(turn);"
      "double* want = new double[9]; want[0] = 1; want[5] = -1; want[7] = 1;"
      "double* at = new double[3]; at[0] = 5; at[1] = 6; at[2] = 7; o.applyTransformation(want, at);"
      "double* mat = new double[9]; double* pos = new double[3]; o.calcBoneTransformation(mat, pos);"
      "Console.print(v(pos) + mat[0] + mat[5] + mat[7] + mat[4] + \" \" + v(o.getBoneOffset()) + \" \");"
      "RuxalTez4.ModelBone top = q.getParentBone();"
      "Console.print(\"\" + (top != null) + v(top.getBoneOffset()) + v(top.getBoneHandle()) + (top.getParentBone() == null));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "(5.,6.,7.)1.-1.1.0. (4.,-5.,7.) 1(0.,0.,0.)(0.,0.,0.)1");
}

// Inverse kinematics with no joint to turn (none allowed, or the parent tracks its position)
// and no weight for the bone's own turn changes nothing; a weight of 1 turns the bone itself.
TEST_F(SorvathModelFiles, InverseKinematicsWithNothingToTurnLeavesTheBone) {
  const auto ran = RunWithPackage(
      std::string(kHelpers) +
      "RuxalTez4.ModelBuffer m = ProbeModels.make(); RuxalTez4.ModelBone o = m.getBoneAs(\"o\");"
      "RuxalTez4.ModelBone q = m.getBoneAs(\"q\");"
      "double* target = new double[3]; target[0] = 9; double* turn = new double[9]; turn[1] = -1; turn[3] = 1;"
      "turn[8] = 1; double* tip = new double[3]; tip[1] = 1;"
      "o.operateInverseKinematics(target, turn, tip, 1.0, 1.0, 0.0, 0);"
      "o.operateInverseKinematics(target, turn, tip, 1.0, 1.0, 0.0, -3);"
      "double* mat = new double[9]; double* pos = new double[3]; o.calcBoneTransformation(mat, pos);"
      "double* qm = new double[9]; double* qp = new double[3]; q.calcBoneTransformation(qm, qp);"
      "Console.print(v(pos) + mat[0] + mat[4] + mat[8] + \" \" + qm[0] + qm[4] + qm[8] + \" \");"
      "o.operateInverseKinematics(target, turn, tip, 1.0, 1.0, 1.0, 0); o.calcBoneTransformation(mat, pos);"
      "Console.print(\"\" + mat[1] + mat[3]);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "(1.,3.,0.)1.1.1. 1.1.1. -1.1.");
}

// The radius: the cube root of the scale's determinant narrowed to single precision, then
// times the marker's radius in single precision (0.1 x cbrt(5): the bits 1043274239).
TEST_F(SorvathModelFiles, AMarkersRadiusIsScaledInSinglePrecision) {
  const auto ran = RunWithPackage(
      std::string(kHelpers) +
      "RuxalTez4.ModelBuffer m = ProbeModels.stretched(); void* r = new uint8[4];"
      "m.calcMarkerMatrix(r, null, m.getMarkerAs(\"stretched\")); int* bits = (int*) r; Console.print(\"\" + bits[0]);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1043274239");
}

TEST_F(SorvathModelFiles, AModelSavedByOneScriptLoadsInAnother) {
  const auto ran = RunWithPackage(
      std::string(kHelpers) +
      "RuxalTez4.ModelBuffer m = ProbeModels.make();"
      "Console.print(\"\" + m.saveModel(\"" + At("m.mdl") + "\") + m.saveModel(\"" + At("x.xml") + "\", \"APPLICATION/X-XMLMDF\")"
      "  + m.saveModel(\"../m.mdl\") + \" \");"
      "RuxalTez4.ModelBuffer back = new RuxalTez4.ModelBuffer();"
      "Console.print(\"\" + back.loadModel(\"" + At("m.mdl") + "\") + back.getMarkerCount() + (back.getBoneAs(\"o\") != null)"
      "  + back.getPoseLibrary().getPoseCount() + back.getPoseLibrary().getPoseIdentityAt(0) + \" \");"
      "back.getPoseLibrary().getPoseAs(\"stand\").applyPoseTo(back, 1.0, 0.0);"
      "Console.print(v(back.getBoneAs(\"o\").calcBoneBasePosition()) + v(back.calcMarkerMatrix(null, null, back.getMarkerAs(\"Tip\")))"
      "  + back.getBoneAs(\"q\").getBoneFlags() + \" \");"
      "RuxalTez4.ModelBuffer none = new RuxalTez4.ModelBuffer();"
      "Console.print(\"\" + none.loadModel(\"" + At("missing.mdl") + "\") + none.loadModel(\"/etc/hostname\") + none.getMarkerCount());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The XML writer is chosen whatever the case of its MIME text. The file carries the bones'
  // base positions and flags, not q's pose offset: o's origin is q's base plus its own,
  // Tip sits one unit beside it.
  EXPECT_EQ(ran.out, "110 1311stand (1.,1.,0.)(2.,1.,0.)257 000");
  std::ifstream xml(root / "x.xml");
  const std::string text((std::istreambuf_iterator<char>(xml)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<model"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(root.parent_path() / "m.mdl"));
}

// A pose of 5 offset keys over 2000 ms: at 1.0 s it shows key 2, past its end its last key.
TEST_F(SorvathModelFiles, APoseOfALoadedLibraryMovesABoneByItsKeys) {
  std::ofstream(root / "walk.xml") << "<?xml version=\"1.0\"?><library><pose id=\"walk\">"
                                      "<meta duration=\"2000\" frame_ratio=\"1966080\"/><joint id=\"o\">"
                                      "<vector3_animation frame_count=\"5\">0 0 0 1 0 0 2 0 0 3 0 0 4 0 0</vector3_animation>"
                                      "</joint></pose></library>";
  const auto ran = RunWithPackage(
      std::string(kHelpers) +
      "RuxalTez4.ModelBuffer m = ProbeModels.make(); RuxalTez4.ModelPoseLibrary l = new RuxalTez4.ModelPoseLibrary();"
      "Console.print(\"\" + l.loadLibraryXML(\"" + At("walk.xml") + "\") + \" \"); RuxalTez4.ModelPose p = l.getPoseAs(\"walk\");"
      "uint* meta = (uint*) p.getMetaInfo(); Console.print(\"\" + meta[0] + \",\" + meta[1] + \",\" + meta[2] + \" \");"
      "RuxalTez4.ModelBone o = m.getBoneAs(\"o\");"
      "p.applyPoseTo(m, 0.0, 1.0); Console.print(v(o.getBoneOffset()));"
      "p.applyPoseTo(m, 1.0, 1.0); Console.print(v(o.getBoneOffset()));"
      "p.applyPoseTo(m, 1.0, 5.0); Console.print(v(o.getBoneOffset()));"
      "p.resetPoseTarget(); p.applyPoseTo(m, 1.0, 0.0); Console.print(v(o.getBoneOffset()));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1 0,2000,1966080 (0.,0.,0.)(2.,0.,0.)(4.,0.,0.)(0.,0.,0.)");
}

// A script removing a material its model's mesh still uses: the mesh names none from then on
// (the probe sees whether it names a deleted one), and saving then reports it as any mesh
// without a material of the library.
TEST_F(SorvathModelFiles, AMaterialRemovedFromItsLibraryIsNamedByNoMesh) {
  const auto ran = RunWithPackage(
      std::string(kHelpers) +
      "RuxalTez4.ModelBuffer m = ProbeModels.withMaterial(); Console.print(ProbeModels.meshMaterial() + m.saveModel(\"" + At("a.xml") + "\", \"application/x-xmlmdf\") + \" \");"
      "m.getMaterialLibrary().removeMaterialAs(\"m\");"
      "Console.print(ProbeModels.meshMaterial() + m.getMaterialLibrary().getMaterialCount() + \" \");"
      "Console.print(\"\" + m.saveModel(\"" + At("m.xml") + "\", \"application/x-xmlmdf\"));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "live1 none0 0");
}

// Bones, markers, libraries and poses of a model end with it: their objects raise, nothing is read.
TEST_F(SorvathModelFiles, PartsOfAReleasedModelRaise) {
  const Attempt attempts[] = {
      {"bone", "bone.getBoneOffset();"},
      {"marker", "marker.getInfo();"},
      {"poses", "poses.getPoseCount();"},
      {"pose", "pose.getMetaInfo();"},
      {"textures", "textures.getTextureCount();"},
      {"ik", "bone.operateInverseKinematics(new double[3], new double[9], new double[3], 1.0, 1.0, 1.0, 0);"},
  };
  const auto ran = RunWithPackage(
      std::string(kHelpers) +
      "RuxalTez4.ModelBuffer m = ProbeModels.make(); RuxalTez4.ModelBone bone = m.getBoneAs(\"o\");"
      "RuxalTez4.ModelMarker marker = m.getMarkerAt(0); RuxalTez4.ModelPoseLibrary poses = m.getPoseLibrary();"
      "RuxalTez4.ModelPose pose = poses.getPoseAt(0); RuxalTez4.TextureLibrary textures = m.getTextureLibrary();"
      "double* off = new double[3]; off[1] = 4; bone.setBoneOffset(off); off[1] = 0;"
      "Console.print(v(bone.getBoneOffset()) + \" \");"
      "try { bone.calcBoneTransformation(new double[6], new double[3]); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      "m = null;" + Attempts(attempts));
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out,
            "(0.,4.,0.) NullPointerException bone:NullPointerException marker:NullPointerException "
            "poses:NullPointerException pose:NullPointerException textures:NullPointerException ik:NullPointerException ");
}

}  // namespace
}  // namespace sorvath_models_test
