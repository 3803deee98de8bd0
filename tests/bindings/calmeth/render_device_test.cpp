// RenderDevice as programs use it, on the GL rig's device: procedures run a Runnable on the
// render thread in a context of their own, shaders are looked up, built and removed.
#include <condition_variable>
#include <mutex>
#include <string>

#include "bindings_fixture.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "system/graphics/graphics_hooks.h"
#include "tools/gl_rig/gl_rig.h"
#include "tests/system/fake_clock.h"

namespace CalmethBindingsTest {
namespace {

using Calmeth::CMContext;
using Calmeth::CMObject;

MovenaGL::S3DRenderDevice *gDevice = nullptr;

// Probe.device(): the rig's device as a RenderDevice value, until Window.getRenderDevice lands.
CMObject *Device(CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) {
  return Calmeth::NewWrappedResult(ctx, L"RenderDevice", gDevice, false);
}

// Probe.started(): a procedure tells the test it runs.
std::mutex gStartLock;
std::condition_variable gStartWake;
bool gStarted = false;
CMObject *Started(CMContext *, void *, CMObject *, CMObject **, uint32_t) {
  std::lock_guard<std::mutex> hold(gStartLock);
  gStarted = true;
  gStartWake.notify_all();
  return nullptr;
}

class ProbeClass : public Calmeth::CMClass {
 public:
  using CMClass::CMClass;
  void DeclareMembers(CMContext *ctx) override {
    Calmeth::CMNativeDeclarer declare(ctx, this);
    declare.Function(L"device", L"RenderDevice", L"", &Device);
    declare.Function(L"started", nullptr, L"", &Started);
  }
};

// The standard Gouraud program, which a game's configuration enables and the device leaves out
// by default: without it a lit material draws unshaded. Set before the rig's device starts.
class GouraudProgramEnabled {
 public:
  GouraudProgramEnabled() : was_(BVSMovena2::GetOpenGLSettings().stdGouraudShaderDisabled) {
    BVSMovena2::GetOpenGLSettings().stdGouraudShaderDisabled = false;
  }
  ~GouraudProgramEnabled() { BVSMovena2::GetOpenGLSettings().stdGouraudShaderDisabled = was_; }

 private:
  bool was_;
};

class RenderDevices : public ProgramTest {
 protected:
  RenderDevices() {
    gDevice = rig_.producer;
    Prepare();
  }
  ~RenderDevices() override {
    EndMachine();
    gDevice = nullptr;
  }
  void Prepare() override {
    auto *probe = new ProbeClass(machine_->GetMainContext()->GetCachedClass(Calmeth::kCachedClass), L"Probe");
    machine_->RegisterClass(probe, false);
    CMObject::ReleaseDirect(probe);
    machine_->SetUpQueuedClasses();
  }
  GouraudProgramEnabled gouraud_;
  gltest::Rig rig_;
};

const char *const kRecorder =
    "class Recorder implements Runnable { boolean onRender = false; int runs = 0; RenderDevice d; "
    "function run() { runs = runs + 1; onRender = d.isOnRenderThread(); } } "
    "class Thrower implements Runnable { function run() { throw new Exception(\"in the procedure\"); } } ";

TEST_F(RenderDevices, ProceduresRunOnTheRenderThreadInTheirOwnContext) {
  ASSERT_TRUE(rig_.window->HasContext()) << rig_.window->ContextError();
  const Row rows[] = {
      {"RenderDevice d = Probe.device(); Recorder r = new Recorder(); r.d = d; boolean queued = "
       "d.procedure(r, RenderDevice.procedureSync); return \"\" + queued + \" \" + r.runs + \" \" + r.onRender + \" \" + "
       "d.isOnRenderThread();",
       "true 1 true false"},
      // A throw stays in the procedure's context; the next procedure still runs.
      {"RenderDevice d = Probe.device(); Recorder r = new Recorder(); r.d = d; boolean a = d.procedure(new Thrower(), "
       "RenderDevice.procedureSync); boolean b = d.procedure(null, RenderDevice.procedureSync); d.procedure(r, "
       "RenderDevice.procedureAsync); d.procedure(r, RenderDevice.procedureLater); boolean idle = "
       "d.waitUntilAsyncAllProcedures(-1); return \"\" + a + b + idle + \" \" + r.runs;",
       "truetruetrue 2"},
      // "currentThread" in a procedure is the thread that posted it: the main one, or a Thread's.
      {"class Seen implements Runnable { Thread t; function run() { t = Thread.currentThread(); } } "
       "Seen m = new Seen(); Seen q = new Seen(); class Poster extends Thread { function run() { "
       "Probe.device().procedure(q, RenderDevice.procedureSync); } } Probe.device().procedure(m, "
       "RenderDevice.procedureSync); Poster p = new Poster(); p.start(); p.join(); return \"\" + "
       "(m.t == Thread.currentThread()) + (m.t != null) + (q.t == p);",
       "truetruetrue"},
      {"RenderDevice d = Probe.device(); return \"\" + RenderDevice.procedureNoRender + CustomShader.uniformTexture + "
       "\" \" + RenderDevice.DefaultShaderId.Phong + \" \" + d.getCustomShaderAs(\"no such shader\");",
       "48 DEFAULT_PHONG null"},
      {"RenderDevice d = Probe.device(); CustomShader s = d.getCustomShaderAs(RenderDevice.DefaultShaderId.Phong); "
       "return s != null;",
       "true"},
      // Device memory for an image and a vertex buffer; a missing object is refused quietly.
      {"RenderDevice d = Probe.device(); Image i = new Image(); i.createImage(4, 4); VertexBuffer v = new VertexBuffer(); "
       "RenderContext r = d.newRenderer(); return \"\" + (r != null) + \" \" + d.commitDeviceImage(i, 1000) + "
       "d.releaseDeviceImage(i) + d.commitDeviceImage(null) + \" \" + d.releaseDeviceVertexBuffer(v) + "
       "d.releaseDeviceVertexBuffer(null) + d.commitDeviceVertexBuffer(null);",
       "true truetruefalse truefalsefalse"},
  };
  for (const Row &row : rows) EXPECT_EQ(Run(std::string(kRecorder) + row.source), row.expected) << row.source;
}

TEST_F(RenderDevices, AFailedBuildRaisesTheCompilersText) {
  ASSERT_TRUE(rig_.window->HasContext()) << rig_.window->ContextError();
  const std::string bad =
      "RenderDevice d = Probe.device(); RenderDevice.ShaderDesc s = new RenderDevice.ShaderDesc(); "
      "String x = \"<shader><feature language=\\\"glsl\\\" base_shader=\\\"non_shading\\\"/><fragment_shader>"
      "void main() { this is no glsl; }</fragment_shader></shader>\"; "
      "if (!s.parseDescriptor(x.encodeTo(String.encodingUTF8))) return \"not parsed\"; "
      "d.buildCustomShader(\"broken\", s);";
  const std::string out = Run(bad);
  EXPECT_EQ(exceptionClass_, "RenderDevice.BuildShaderException") << out;
  // The message is the compiler's log, which names the line it refused.
  EXPECT_NE(out.find("error"), std::string::npos) << out;
  const Row rows[] = {
      {"RenderDevice.ShaderDesc s = new RenderDevice.ShaderDesc(); return \"\" + s.parseDescriptor(new Uint8Pointer()) + "
       "s.loadDescriptor(\"/nonexistent/shader.xml\");",
       "falsefalse"},
      // A document without a "shader" element describes nothing.
      {"RenderDevice.ShaderDesc s = new RenderDevice.ShaderDesc(); String x = \"<shaders><shader/></shaders>\"; "
       "return \"\" + s.parseDescriptor(x.encodeTo(String.encodingUTF8));",
       "false"},
      {"RenderDevice d = Probe.device(); d.removeCustomShaderAs(\"never built\"); return d.getCustomShaderAs(\"never built\");",
       "null"},
  };
  RunRows(rows, std::size(rows));
}

// A shader removed while a buffer and a render context have it attached: both forget it (their
// getCustomShader reads null) rather than keep the deleted program.
TEST_F(RenderDevices, ARemovedShaderIsForgottenByWhatHadItAttached) {
  ASSERT_TRUE(rig_.window->HasContext()) << rig_.window->ContextError();
  const std::string program =
      "RenderDevice d = Probe.device(); RenderDevice.ShaderDesc s = new RenderDevice.ShaderDesc(); "
      "String x = \"<shader><feature language=\\\"glsl\\\" base_shader=\\\"non_shading\\\"/></shader>\"; "
      "if (!s.parseDescriptor(x.encodeTo(String.encodingUTF8))) return \"not parsed\"; "
      "CustomShader lit = d.buildCustomShader(\"lit\", s); if (lit == null) return \"not built\"; "
      "RenderBuffer b = new RenderBuffer(); RenderContext c = new RenderContext(); "
      "b.attachCustomShader(lit); c.attachCustomShader(lit); "
      "String before = \"\" + (b.getCustomShader() != null) + (c.getCustomShader() != null); "
      "d.removeCustomShaderAs(\"lit\"); "
      "return before + \" \" + (b.getCustomShader() == null) + (c.getCustomShader() == null) + "
      "(d.getCustomShaderAs(\"lit\") == null);";
  EXPECT_EQ(Run(program), "truetrue truetruetrue") << exceptionClass_;
}

}  // namespace
}  // namespace CalmethBindingsTest

namespace CalmethBindingsTest {
namespace {

// A red quad over the left half at depth 100 facing the camera, under one vector light, drawn
// by a RenderContext inside a procedure; the target's pixels come back as "quad,background".
const char *const kDraw =
    "String hex(long v) { return String.format(\"%08X\", v); } "
    "long pixel(Uint8Pointer p, Image.BufferInfo r, int x, int y) { long at = y * r.pitchLine + x * 4; "
    "return p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) | (p[at + 3] << 24); } "
    "class Draw implements Runnable { Image target; String seen = \"\"; RenderContext.Light lights; int count; "
    "function run() { RenderContext c = new RenderContext(); seen = seen + c.attachTargetImage(target); "
    "c.fillClearTarget(0xFF000000); c.setProjectionScreen(new Vector3D(32, 32, 64)); c.setZClipRange(1, 1000); "
    "c.setShadingFlag(Material.shadingMethodGouraud); "
    "SurfaceAttribute a = new SurfaceAttribute(); Material m = new Material(); m.getSurfaceAttribute(a); "
    "a.flagsShading = Material.shadingMethodGouraud; a.colorBase.rgbMul = 0; a.colorBase.rgbAdd = 0xFF2020; "
    "a.nAmbient = 64; a.nDiffusion = 256; a.nSpecular = 0; m.setSurfaceAttribute(a); "
    "Vector3D4 v = new Vector3D4(new ArrayBuffer(64)); Vector3D4 n = new Vector3D4(new ArrayBuffer(64)); "
    "var xs = [-60, 0, 0, -60]; var ys = [-60, -60, 60, 60]; for (int i = 0; i < 4; i++) { v[i].x = xs[i]; "
    "v[i].y = ys[i]; v[i].z = 100; n[i].z = -1; } Uint32Pointer x = new Uint32Pointer(new ArrayBuffer(24)); "
    "x[0] = 0; x[1] = 1; x[2] = 2; x[3] = 0; x[4] = 2; x[5] = 3; "
    "Matrix3D e = new Matrix3D(); e.m[0] = 1; e.m[4] = 1; e.m[8] = 1; c.setCamera(e, new Vector3D(0, 0, 0)); "
    "seen = seen + c.begin3DRenderer(); c.setLightEntries(lights, count); seen = seen + c.addPrimitiveList(m, 0, RenderBuffer.primitiveTriangle, 6, 4, v, n, null, null, x) "
    "+ c.end3DRenderer(); c.finish(); c.detachTargetImage(); } } ";

std::string Pixels(const char *lights) {
  return std::string(kDraw) +
         "RenderDevice d = Probe.device(); Image t = new Image(); t.createImage(64, 64); Draw w = new Draw(); "
         "w.target = t; " + lights +
         " d.procedure(w, RenderDevice.procedureSync); Image.BufferInfo r = new Image.BufferInfo(); "
         "Uint8Pointer p = t.lockBuffer(r, Image.lockRead); "
         "String s = w.seen + \" \" + r.pitchPixel + \" \" + hex(pixel(p, r, 16, 32)) + \",\" + hex(pixel(p, r, 48, 32)); "
         "t.unlockBuffer(Image.lockRead); return s;";
}

TEST_F(RenderDevices, AProcedureDrawsAMeshThatReadsBack) {
  ASSERT_TRUE(rig_.window->HasContext()) << rig_.window->ContextError();
  // The quad's pixel carries the material's colour (A, B, G, R bytes read low first), the
  // pixel beside it the cleared background.
  EXPECT_EQ(Run(Pixels("RenderContext.Light l = new RenderContext.Light(); l.typeLight = RenderContext.lightTypeVector; "
                       "l.rgbColor = 0xFFFFFF; l.fpBrightness = 1.0; l.vecDirection.z = 1; w.lights = l; w.count = 1;")),
            "truetruetruetrue 4 FF2020FF,FF000000");
}

TEST_F(RenderDevices, TheLightShadesTheMesh) {
  ASSERT_TRUE(rig_.window->HasContext()) << rig_.window->ContextError();
  // Under a black light the lit material gives nothing of its colour.
  EXPECT_EQ(Run(Pixels("RenderContext.Light l = new RenderContext.Light(); l.typeLight = RenderContext.lightTypeVector; "
                       "l.rgbColor = 0x000000; l.fpBrightness = 1.0; l.vecDirection.z = 1; w.lights = l; w.count = 1;")),
            "truetruetruetrue 4 FF000000,FF000000");
}

}  // namespace
}  // namespace CalmethBindingsTest

namespace CalmethBindingsTest {
namespace {

const char *const kSleeper =
    "class Sleeper implements Runnable { function run() { Probe.started(); Thread.sleep(3600000); } } "
    "class Counter implements Runnable { int runs = 0; function run() { runs = runs + 1; } } ";

TEST_F(RenderDevices, TerminatingTheMachineStopsARunningProcedureAndEmptiesQueuedOnes) {
  ASSERT_TRUE(rig_.window->HasContext()) << rig_.window->ContextError();
  ruxal_test::FakeClock clock(1000000);
  {
    std::lock_guard<std::mutex> hold(gStartLock);
    gStarted = false;
  }
  // The sleeper holds the render thread; the counter waits behind it on the queue.
  ASSERT_EQ(Run(std::string(kSleeper) +
                "RenderDevice d = Probe.device(); return \"\" + d.procedure(new Sleeper(), RenderDevice.procedureLater) + "
                "d.procedure(new Counter(), RenderDevice.procedureLater);"),
            "truetrue");
  {
    std::unique_lock<std::mutex> hold(gStartLock);
    gStartWake.wait(hold, [] { return gStarted; });
  }
  EXPECT_TRUE(machine_->TerminateThreads());
  // The machine goes; the counter left on the queue runs nothing of it.
  EndMachine();
  rig_.window->Drain();
  EXPECT_EQ(gDevice->WaitUntilAsyncAllProcedures(-1), 0);
}

}  // namespace
}  // namespace CalmethBindingsTest
