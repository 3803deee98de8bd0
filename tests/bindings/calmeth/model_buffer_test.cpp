// Model buffers, poses and pose libraries as programs use them: files through the save root,
// streams through a test-only InputStream, values that outlive their engine objects.
#include <memory>
#include <string>

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/values/native/cm_native_object.h"
#include "save_root_fixture.h"
#include "scene3d/model/pose/s3d_model_pose.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model/s3d_model_pose_library.h"
#include "system/file/s_file_interface.h"

namespace CalmethBindingsTest {
namespace {

using Calmeth::CMContext;
using Calmeth::CMObject;

// Probe.openInput(path): an InputStream value over the file, until the stream bindings land.
CMObject *OpenInput(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  SSystem::SString path;
  if (!Calmeth::CMNativeArguments(arguments, count).GetText(0, path)) return nullptr;
  SSystem::SFileInterface *file = SSystem::OpenFile(path.GetWideCharArray(), 18);
  return Calmeth::NewWrappedResult(ctx, L"InputStream", file, true);
}

// Probe.sharing(): a ModelBuffer value over gSharing, which a test points at a model that
// shares another's storage and libraries, as a scene item's model shares its asset.
MovenaGL::S3DModelBuffer *gSharing = nullptr;

CMObject *Sharing(CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) {
  return Calmeth::NewWrappedResult(ctx, L"ModelBuffer", static_cast<MovenaGL::S3DRenderBufferInterface *>(gSharing),
                                   false);
}

class ProbeClass : public Calmeth::CMClass {
 public:
  using CMClass::CMClass;
  void DeclareMembers(CMContext *ctx) override {
    Calmeth::CMNativeDeclarer declare(ctx, this);
    declare.Function(L"openInput", L"InputStream", L"String path", &OpenInput);
    declare.Function(L"sharing", L"ModelBuffer", L"", &Sharing);
  }
};

const char *const kQuad =
    "ModelBuffer quad() { ModelBuffer b = new ModelBuffer(); Vector3D4 v = new Vector3D4(new ArrayBuffer(48)); "
    "for (int i = 0; i < 3; i++) { v[i].x = i % 2; v[i].y = i / 2; v[i].w = 1; } Uint32Pointer x = new Uint32Pointer(new "
    "ArrayBuffer(12)); x[0] = 0; x[1] = 1; x[2] = 2; b.addPrimitiveList(null, 0, RenderBuffer.primitiveTriangle, 3, 3, "
    "v, null, null, null, x); return b; } ";

class Models : public SaveRootProgramTest {
 protected:
  Models() { Prepare(); }
  void Prepare() override {
    auto *probe = new ProbeClass(machine_->GetMainContext()->GetCachedClass(Calmeth::kCachedClass), L"Probe");
    machine_->RegisterClass(probe, false);
    CMObject::ReleaseDirect(probe);
    machine_->SetUpQueuedClasses();
  }
  std::string Program(const std::string &body) {
    std::string source = std::string(kQuad) + body;
    for (size_t at; (at = source.find("$P")) != std::string::npos;) source.replace(at, 2, poses_);
    for (size_t at; (at = source.find("$M")) != std::string::npos;) source.replace(at, 2, model_);
    return Run(source);
  }
  // A pose library file with "walk": 1500 ms at 29.97 frames a second.
  void WritePoses() {
    MovenaGL::S3DModelPoseLibrary library;
    auto *pose = new MovenaGL::S3DModelPose();
    pose->metaInfo.duration = 1500;
    pose->metaInfo.frameRate = static_cast<uint32_t>(29.97 * 65536);
    library.AddPoseAs(L"walk", pose);
    SSystem::SString wide;
    wide.AssignUTF8(poses_.c_str());
    ASSERT_EQ(library.SaveLibrary(wide.GetWideCharArray()), 0);
  }
  std::string poses_ = Saved("poses.pose");
  std::string model_ = Saved("quad.mdf");
};

TEST_F(Models, AModelIsAVertexBufferWithFilesAndLibraries) {
  // The model answers the VertexBuffer methods on its meshes; its file is written through the
  // file layer and read back from a stream.
  EXPECT_EQ(Program("ModelBuffer a = quad(); VertexBuffer.MeshInfo m = new VertexBuffer.MeshInfo(); "
                    "a.getMeshInfoAt(m, 0, 0); boolean saved = a.saveModel(\"$M\"); ModelBuffer c = new ModelBuffer(); "
                    "boolean read = c.readModel(Probe.openInput(\"$M\")); return \"\" + saved + read + \" \" + "
                    "a.getMeshCount() + \" \" + m.countVertex + \" \" + (a instanceof VertexBuffer);"),
            "truetrue 1 3 true");
  const Row rows[] = {
      {"ModelBuffer b = new ModelBuffer(); return \"\" + b.loadModel(\"/nonexistent/x.mdf\") + "
       "b.loadModel(\"missing.mdf\") + b.loadModel(null) + b.readModel(Probe.openInput(\"/nonexistent/y\"));",
       "falsefalsefalsefalse"},
      // The libraries live inside the model: every getter gives a new value of the same library.
      {"ModelBuffer b = quad(); MaterialLibrary l = b.getMaterialLibrary(); l.addMaterialAs(\"m\", new Material()); "
       "return \"\" + (b.getMaterialLibrary().getMaterialAs(\"m\") != null) + (b.getTextureLibrary() != null) + "
       "(b.getPoseLibrary().getPoseAs(\"none\") == null);",
       "truetruetrue"},
      {"ModelBuffer b = quad(); TextureLibrary t = b.getTextureLibrary(); b = null; t.removeAllTexture();",
       "!this が TextureLibrary ではありません"},
  };
  for (const Row &row : rows) EXPECT_EQ(Program(row.source), row.expected) << row.source;
}

// A model built as another's reference hands out the other's libraries: what a script adds
// lands where the shared meshes look their materials up.
TEST_F(Models, AModelSharingAnotherHandsOutTheOthersLibraries) {
  MovenaGL::S3DModelBuffer source;
  MovenaGL::S3DModelBuffer copy;
  ASSERT_EQ(copy.ShareFrom(&source), 0);
  gSharing = &copy;
  EXPECT_EQ(Program("ModelBuffer c = Probe.sharing(); c.getMaterialLibrary().addMaterialAs(\"added\", new Material()); "
                    "return \"\" + (c.getTextureLibrary() != null) + (c.getPoseLibrary().getPoseAs(\"none\") == null);"),
            "truetrue");
  gSharing = nullptr;
  EXPECT_NE(source.materialLibrary.GetMaterialAs(L"added", true), nullptr);
  EXPECT_EQ(copy.materialLibrary.GetMaterialAs(L"added", true), nullptr);
}

TEST_F(Models, PosesFromLibraries) {
  WritePoses();
  const Row rows[] = {
      {"ModelPose p = new ModelPose(); return \"\" + p.getAnimationTime() + \" \" + p.getFramePerSec();", "0 0."},
      {"ModelPoseLibrary l = new ModelPoseLibrary(); boolean ok = l.loadLibrary(\"$P\"); ModelPose p = "
       "l.getPoseAs(\"walk\"); return \"\" + ok + \" \" + p.getAnimationTime() + \" \" + (Math.abs(p.getFramePerSec() - "
       "29.97) < 1e-4) + \" \" + l.getPoseAs(\"run\");",
       "true 1500 true null"},
      {"ModelPoseLibrary l = new ModelPoseLibrary(); boolean ok = l.readLibrary(Probe.openInput(\"$P\")); "
       "return \"\" + ok + l.getPoseAs(\"walk\").getAnimationTime();",
       "true1500"},
      // A chunk file of another kind, and no stream at all, leave the library as it was.
      {"ModelBuffer a = quad(); a.saveModel(\"$M\"); ModelPoseLibrary l = new ModelPoseLibrary(); return \"\" + "
       "l.readLibrary(Probe.openInput(\"$M\")) + l.readLibrary(null) + l.loadLibrary(\"$M\") + l.getPoseAs(\"walk\");",
       "falsefalsefalsenull"},
      // A pose whose library has gone reads the defaults; pose application without a model is quiet.
      {"ModelPoseLibrary l = new ModelPoseLibrary(); l.loadLibrary(\"$P\"); ModelPose p = l.getPoseAs(\"walk\"); "
       "l = null; p.applyPoseTo(null); p.applyPoseTo(quad(), 0.5, 1.0); return \"\" + p.getAnimationTime() + \" \" + "
       "p.getFramePerSec();",
       "0 30."},
      {"ModelPose p = new ModelPose(); ModelBuffer m = quad(); p.applyPoseTo(m); p.productPoseTo(m, 0.0); "
       "return m.getMeshCount();",
       "1"},
  };
  for (const Row &row : rows) EXPECT_EQ(Program(row.source), row.expected) << row.source;
}

}  // namespace
}  // namespace CalmethBindingsTest
