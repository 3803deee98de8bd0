// RuxalTez4.SceneInstancingItem, SceneItemInstanceRef, SceneMultiModel, SceneMeshBuffer and
// SceneSubComposition from whole programs over a composition read from scene text: static
// instances, buffers sized by a count the script passes, handles that follow their instance, and
// locks held across calls per context.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/items/instancing/s3d_instancing_interfaces.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"
#include "scene3d/items/models/s3d_multi_model_serializer.h"
#include "scene3d/scene/s3d_scene.h"
#include "tests/bindings/sorvath/image/package_run.h"
#include "tests/bindings/sorvath/scene/scene_probe.h"

namespace sorvath_scene_test {
namespace {

using sorvath_image_test::RunWithPackage;

// Runs script programs over one small scene with a multi-model mm, a mesh buffer mb and a
// sub-composition sc, and compares the printed text. RunInstancingProgram builds the scene and
// runs a test's statements after it. The lock tests then go on in C++: they fetch the same items
// from the probe and try their locks from another thread, so the scene must still be in the probe
// when the program has ended. Two further natives imitate the engine's frame, one by filling the
// collected instance table and one by taking the scene and item locks in the update's order.
const bool instancingProbeRegistered = RegisterSceneProbe();

// A complete statement and not just scene text, so it can stand inside body() or at the top level
// of a program; both are used below.
const char *kInstancingScene =
    "SceneProbe.build(\"<multi_model id=\\\"mm\\\"/><mesh_buffer id=\\\"mb\\\"/><sub_composition id=\\\"sc\\\"/>"
    "<model id=\\\"m\\\"/>\");\n";

// The print helper writes four values without separators: class path, transparency, id and item
// class. In the multi-model's token the tail 0mm11 is therefore transparency 0, id mm and item
// class 11.
std::string RunInstancingProgram(const std::string &program) {
  const auto ran = RunWithPackage(std::string(kSceneProbeSource) +
                                  "String cls(Exception e) { return e.getClass().toString(); }\n"
                                  "void print(String id) { RuxalTez4.SceneItem x = (RuxalTez4.SceneItem) SceneProbe.find(id);\n"
                                  "  Console.print(x.getClass().toString() + x.getItemTransparency() + x.getItemIdentity()\n"
                                  "    + ((RuxalTez4.SceneCommon) x).getItemClass() + \" \"); }\n"
                                  "void body() {\n" + kInstancingScene + program + "\n}\nbody();\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  return ran.out;
}

// Whether a thread other than the caller takes the lock within a few seconds.
bool FreeElsewhere(SSystem::SCriticalSection &section) {
  // The mutex, condition and flag are shared with the thread because it is detached and can
  // outlive this call: if the lock stays taken, the wait below gives up while the thread still
  // needs them.
  auto state = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
  auto taken = std::make_shared<bool>(false);
  // The attempt is made on a new thread, since a lock that lets its holder in again would look
  // free from the holder's own thread. It is detached because joining a thread stuck on a held
  // lock would hang the test instead of failing it.
  std::thread([&section, state, taken] {
    section.Lock();
    section.Unlock();
    // The flag is set under the mutex that the waiter uses, so the change can't slip in between
    // the waiter's check and its sleep and be missed.
    std::lock_guard<std::mutex> hold(state->first);
    *taken = true;
    state->second.notify_all();
  }).detach();
  std::unique_lock<std::mutex> wait(state->first);
  // The predicate covers a thread that finished before the wait began as well as spurious wakeups.
  // The result is false if the flag is still unset after ten seconds.
  return state->second.wait_for(wait, std::chrono::seconds(10), [&] { return *taken; });
}

// After the three class tokens, []1 is an empty model id followed by a static count of 1: a
// multi-model starts with one static instance before anything is inserted. The sub-composition
// throws for the static count but answers createInstance with null, which prints as 1.
TEST(SorvathSceneInstancing, ClassPathsReachEveryBaseOfTheirItems) {
  // Each wrapper class path, a native of the item base, and one of the class's own.
  EXPECT_EQ(RunInstancingProgram(
                "print(\"mm\"); print(\"mb\"); print(\"sc\");"
                "RuxalTez4.SceneMultiModel mm = (RuxalTez4.SceneMultiModel) SceneProbe.find(\"mm\");"
                "Console.print(\"[\" + mm.getModelID() + \"]\" + mm.getStaticInstanceCount() + \" \");"
                "RuxalTez4.SceneSubComposition sc = (RuxalTez4.SceneSubComposition) SceneProbe.find(\"sc\");"
                // A sub-composition has no instancing record of its own.
                "try { sc.getStaticInstanceCount(); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "Console.print(\"\" + (sc.createInstance() == null) + \" \");"
                "try { sc.isValidInstance(null); } catch (Exception e) { Console.print(cls(e)); }"),
            "RuxalTez4.SceneMultiModel0mm11 RuxalTez4.SceneMeshBuffer0mb9 RuxalTez4.SceneSubComposition0sc11 []1 "
            "NullPointerException 1 NullPointerException");
}

TEST(SorvathSceneInstancing, StaticInstancesInsertClampAndReadBack) {
  // Inserting at 99 clamps to the end, so the new instance is number 1 and the count is 2. In
  // 12.,7,9 the 1 is the call's result, 2. the first matrix number and 7,9 the colour pair. Reads
  // at 2 and -1 both return 0 and leave co[0] at the 1 set just before, giving 001. Removal
  // doesn't clamp: 5 and -1 are ignored, so the count goes from 2 to 1 only with the removal at 0.
  // A matrix buffer of 15 floats throws, as one matrix needs 16.
  EXPECT_EQ(RunInstancingProgram(
                "RuxalTez4.SceneInstancingItem i = (RuxalTez4.SceneInstancingItem) SceneProbe.find(\"mm\");"
                "float* m = new float[16]; m[0] = 2.0; m[5] = 1.0; m[10] = 1.0; m[15] = 1.0; m[3] = 5.0;"
                "uint* c = new uint[2]; c[0] = 7; c[1] = 9;"
                "i.insertStaticInstanceAt(99, m, c); Console.print(\"\" + i.getStaticInstanceCount() + \" \");"
                "float* mo = new float[16]; uint* co = new uint[2]; co[0] = 1;"
                "Console.print(\"\" + i.getStaticInstanceAt(1, mo, co) + mo[0] + \",\" + co[0] + \",\" + co[1] + \" \");"
                "co[0] = 1; Console.print(\"\" + i.getStaticInstanceAt(2, mo, co) + i.getStaticInstanceAt(-1, mo, co) + co[0] + \" \");"
                "try { i.getStaticInstanceAt(0, new float[15], co); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "i.removeStaticInstanceAt(5); i.removeStaticInstanceAt(-1); Console.print(\"\" + i.getStaticInstanceCount());"
                "i.removeStaticInstanceAt(0); Console.print(\"\" + i.getStaticInstanceCount() + \" \");"
                "double* r = (double*) i.getBaseRotation(); double* z = (double*) i.getBaseZoom();"
                "Console.print(\"\" + r[0] + r[1] + z[0] + \" \");"
                "z[0] = 2.0; i.setBaseZoom(z); Console.print(\"\" + ((double*) i.getBaseZoom())[0] + \" \");"
                "try { i.setBaseRotation(new double[3]); } catch (Exception e) { Console.print(cls(e)); }"),
            "2 12.,7,9 001 NullPointerException 21 1.0.1. 2. NullPointerException");
}

// Leaves the multi-model's full table current, as a frame's collection through a
// potential-instancing controller does: each static instance with the first number of its
// matrix raised by 10 and colour (5, 6), then one instance of the frame's own (first number 9).
void ProbeCollect(Sorvath::LContext &) {
  // Does nothing if mm isn't in the scene or has no instancing record, so a script has to build
  // the scene before it calls collect.
  auto *multi = BSLCast<MovenaGL::S3DMultiModelSerializer>(static_cast<BSLObject *>(ProbeItem("mm")));
  MovenaGL::S3DItemInstancingSerializer *record = multi != nullptr ? multi->GetInstancingRecord() : nullptr;
  if (record == nullptr) return;
  // Works on a copy of the static matrices. Raising the record's own entries would make the static
  // table and the collected one agree, and a read could no longer show which of them it came from.
  std::vector<MovenaGL::S3DInstanceMatrix> matrices(record->staticMatrices.items,
                                                    record->staticMatrices.items + record->staticMatrices.count);
  for (MovenaGL::S3DInstanceMatrix &m : matrices) m.m[0] += 10.0f;
  matrices.push_back(MovenaGL::S3DInstanceMatrix{{9.0f}});
  // Sized after the frame's own matrix is appended, because both tables are passed with the single
  // count matrices.size(). With two statics that is three matrices and three colours.
  std::vector<MovenaGL::Color3D> colours(matrices.size(), MovenaGL::Color3D{5, 6});
  MovenaGL::S3DInstancingItemInterface::SetCollectedInstances(*record, matrices.data(), colours.data(), matrices.size());
  // Marks that the collected table begins with the static instances in their own order, so that an
  // index into the statics is also valid there. This holds because the frame's own instance was
  // appended last.
  record->staticsLeadCollected = true;
}

// Pairs with the InstancingProbe class that the next test declares in its own source; the part
// before the underscore is the class name.
const bool collectProbeRegistered = [] {
  static Sorvath::LNativeFuncEntry natives[] = {{U"InstancingProbe_collect", &ProbeCollect, nullptr}};
  for (Sorvath::LNativeFuncEntry &entry : natives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();

// Builds its source by hand because the InstancingProbe class must be declared outside body(). In
// 112.,5 the leading 1 is the call's result, 12. the raised matrix number and 5 the first colour
// value. The loop resets mo[0] to -1 and co[0] to 0 before each read, so 0-1.,0 at index 3 shows a
// refused read that wrote nothing. Index 2 is readable although the static count stays 2, since
// the bound is then the collected table's three entries.
TEST(SorvathSceneInstancing, StaticInstancesReadFromTheFullTableWhileItIsCurrent) {
  // Two statics (the inserted one, 2, before the item's own identity, 1); once collected the full
  // table holds 12, 11 and 9.
  const auto ran = RunWithPackage(
      std::string(kSceneProbeSource) +
      "class InstancingProbe { public static native void collect(); }\n"
      "void body() {\n" + kInstancingScene +
      "RuxalTez4.SceneInstancingItem i = (RuxalTez4.SceneInstancingItem) SceneProbe.find(\"mm\");"
      "float* m = new float[16]; m[0] = 2.0; uint* c = new uint[2]; c[0] = 3; i.insertStaticInstanceAt(0, m, c);"
      "InstancingProbe.collect();"
      "float* mo = new float[16]; uint* co = new uint[2];"
      "for (long k = 0; k < 4; ++k) { mo[0] = -1.0; co[0] = 0;"
      "  Console.print(\"\" + i.getStaticInstanceAt(k, mo, co) + mo[0] + \",\" + co[0] + \" \"); }"
      "Console.print(\"\" + i.getStaticInstanceCount());"
      "\n}\nbody();\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Inside the full table its entries win, also past the statics; past it nothing is copied.
  EXPECT_EQ(ran.out, "112.,5 111.,5 19.,5 0-1.,0 2");
}

TEST(SorvathSceneInstancing, TemporaryInstanceBuffersMustCoverTheCount) {
  // One matrix takes 16 floats, or 64 bytes, and one colour two uints, or 8 bytes. Two instances
  // therefore need 128 and 16 bytes: 32 floats fit exactly, 127 bytes are one short and three
  // uints give only 12. The last count is 2^58 + 1; times 64 that is 2^64 + 64, which wraps to 64
  // in 64 bits and would seem to fit the 128-byte buffer, so the size check has to survive
  // overflow. A count of 0 with a null last argument is accepted.
  EXPECT_EQ(RunInstancingProgram(
                "RuxalTez4.SceneInstancingItem i = (RuxalTez4.SceneInstancingItem) SceneProbe.find(\"mb\");"
                "float* m = new float[32]; uint* c = new uint[4];"
                "i.addTemporaryInstances(m, c, 2); i.addTemporaryInstances(m, c, 0, null); Console.print(\"ok \");"
                "try { i.addTemporaryInstances(new ubyte[127], c, 2); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "try { i.addTemporaryInstances(m, new uint[3], 2); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "try { i.addTemporaryInstances(m, c, -1); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "try { i.addTemporaryInstances(m, c, 288230376151711745); } catch (Exception e) { Console.print(cls(e)); }"),
            "ok NullPointerException NullPointerException NullPointerException NullPointerException");
}

TEST(SorvathSceneInstancing, InstanceReferencesFollowTheirInstanceAndChainAssignments) {
  // The reference r starts at index 1 and follows its instance to 2 when another is inserted
  // before it; 13. shows that it still reads the matrix beginning with 3. References made with 99
  // and 98 lie outside the table: both are empty, report index -1 and compare equal, hence 1-11.
  // The := assignment copies r's target into a and yields a itself, so chained and a are one
  // object. Removing instance 2 empties r, and correctInstance then returns 0. Each getRefItem
  // call gives a new wrapper of the same item.
  EXPECT_EQ(RunInstancingProgram(
                "RuxalTez4.SceneItem mm = (RuxalTez4.SceneItem) SceneProbe.find(\"mm\");"
                "RuxalTez4.SceneInstancingItem i = (RuxalTez4.SceneInstancingItem) mm;"
                "float* m = new float[16]; m[0] = 3.0; uint* c = new uint[2]; i.insertStaticInstanceAt(1, m, c);"
                "RuxalTez4.SceneItemInstanceRef r = new RuxalTez4.SceneItemInstanceRef(mm, 1);"
                "RuxalTez4.SceneItemInstanceRef copy = new RuxalTez4.SceneItemInstanceRef(r);"
                "Console.print(\"\" + r.isEmpty() + r.isInstance() + r.getInstanceIndex() + r.isEqual(copy) + \" \");"
                "i.insertStaticInstanceAt(0, new float[16], c);"
                "Console.print(\"\" + r.getInstanceIndex() + r.correctInstance() + \" \");"
                "float* mo = new float[16]; uint* co = new uint[2];"
                "Console.print(\"\" + r.getInstanceMatrix(mo, co) + mo[0] + \" \");"
                "Console.print(\"\" + (r.getRefItem() != r.getRefItem()) + r.getRefItem().getItemIdentity() + \" \");"
                "RuxalTez4.SceneItemInstanceRef a = new RuxalTez4.SceneItemInstanceRef(mm, 99);"
                "RuxalTez4.SceneItemInstanceRef b = new RuxalTez4.SceneItemInstanceRef(mm, 98);"
                "Console.print(\"\" + a.isEmpty() + a.getInstanceIndex() + a.isEqual(b) + \" \");"
                "RuxalTez4.SceneItemInstanceRef chained = (a := r);"
                "Console.print(\"\" + (chained == a) + a.isEqual(r) + \" \");"
                "i.removeStaticInstanceAt(2); Console.print(\"\" + r.isEmpty() + r.correctInstance() + \" \");"
                "try { new RuxalTez4.SceneItemInstanceRef((RuxalTez4.SceneItem) null, 0); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "try { r.isEqual(null); } catch (Exception e) { Console.print(cls(e)); }"),
            "0111 21 13. 1mm 1-11 11 10 NullPointerException NullPointerException");
}

TEST(SorvathSceneInstancing, LocksNestPerContextAndOnlyTheHolderUnlocks) {
  // Both locks are taken twice by the main script, so 110 means two unlocks that succeed and a
  // third that finds nothing left to release. The other script thread gets 00, because it holds
  // neither lock, and its failed attempts must not use up one of the main script's two levels;
  // otherwise the later 110 would fall short.
  EXPECT_EQ(RunInstancingProgram(
                "RuxalTez4.SceneInstancingItem i = (RuxalTez4.SceneInstancingItem) SceneProbe.find(\"mm\");"
                "RuxalTez4.SceneMeshBuffer mb = (RuxalTez4.SceneMeshBuffer) SceneProbe.find(\"mb\");"
                "i.lockInstancing(); i.lockInstancing();"
                "RuxalTez4.VertexBuffer[] buffers = mb.lockMeshBuffer(); mb.lockMeshBuffer();"
                "Console.print(\"\" + buffers.length() + \" \");"
                "Thread<String> other = Thread<String> [i, mb] { return \"\" + i.unlockInstancing() + mb.unlockMeshBuffer(); };"
                "other.join(); Console.print(other.getReturned() + \" \");"
                "Console.print(\"\" + i.unlockInstancing() + i.unlockInstancing() + i.unlockInstancing() + \" \");"
                "Console.print(\"\" + mb.unlockMeshBuffer() + mb.unlockMeshBuffer() + mb.unlockMeshBuffer());"),
            "1 00 110 110");
  auto *multi = BSLCast<MovenaGL::S3DMultiModelSerializer>(static_cast<BSLObject *>(ProbeItem("mm")));
  auto *mesh = BSLCast<MovenaGL::S3DMeshBufferItemSerializer>(static_cast<BSLObject *>(ProbeItem("mb")));
  // Fatal checks, because the lines below dereference both pointers.
  ASSERT_NE(multi, nullptr);
  ASSERT_NE(mesh, nullptr);
  // The script's return values alone don't prove that the native locks were let go. For the
  // multi-model both the record's lock and the item's own lock are tried, as holding the
  // instancing lock also holds the item.
  EXPECT_TRUE(FreeElsewhere(multi->GetInstancingRecord()->lock));
  EXPECT_TRUE(FreeElsewhere(multi->GetSerializerLock()));
  EXPECT_TRUE(FreeElsewhere(mesh->GetBufferLock()));
}

TEST(SorvathSceneInstancing, AScriptThatEndsHoldingTheLocksGivesThemBack) {
  // The thread returns with the instancing lock held once and the buffer lock held twice. The 0 in
  // held0 is the main script's own unlock, which fails because it never took the lock, so the
  // release seen below can't have come from that call. For the script-made buffer the check is
  // that dropping its last reference while locked still lets the program end with exit code 0.
  EXPECT_EQ(RunInstancingProgram(
                "RuxalTez4.SceneInstancingItem i = (RuxalTez4.SceneInstancingItem) SceneProbe.find(\"mm\");"
                "RuxalTez4.SceneMeshBuffer mb = (RuxalTez4.SceneMeshBuffer) SceneProbe.find(\"mb\");"
                "Thread<String> holder = Thread<String> [i, mb] { i.lockInstancing(); mb.lockMeshBuffer(); mb.lockMeshBuffer(); return \"held\"; };"
                "holder.join(); Console.print(holder.getReturned() + mb.unlockMeshBuffer());"
                // A mesh buffer the script made, still locked when its last object goes.
                "RuxalTez4.SceneMeshBuffer own = new RuxalTez4.SceneMeshBuffer(); own.lockMeshBuffer(); own = null;"),
            "held0");
  auto *multi = BSLCast<MovenaGL::S3DMultiModelSerializer>(static_cast<BSLObject *>(ProbeItem("mm")));
  auto *mesh = BSLCast<MovenaGL::S3DMeshBufferItemSerializer>(static_cast<BSLObject *>(ProbeItem("mb")));
  ASSERT_NE(multi, nullptr);
  ASSERT_NE(mesh, nullptr);
  // These would time out one after another if the finished thread's locks had stayed taken, the
  // buffer's even if only one of its two levels had been released.
  EXPECT_TRUE(FreeElsewhere(multi->GetInstancingRecord()->lock));
  EXPECT_TRUE(FreeElsewhere(multi->GetSerializerLock()));
  EXPECT_TRUE(FreeElsewhere(mesh->GetBufferLock()));
}

// UpdateProbe.start(id): a thread that takes the scene lock and then, as the frame's update
// does, the item's lock (waiting at most five seconds); it returns once the thread holds the
// scene lock. UpdateProbe.join(): whether that thread got the item's lock.
std::thread g_update;
// A plain bool is enough: the update thread writes it, and JoinUpdate reads it after join(), which
// orders the two.
bool g_updateGotItem = false;

void StartUpdate(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  MovenaGL::S3DSceneComposer::ItemSerializer *item = ProbeItem(ProbeText(args));
  // A thread that hasn't been joined must not be replaced, as assigning to a joinable std::thread
  // ends the process. A second start before the join is therefore ignored.
  if (item == nullptr || g_update.joinable()) return;
  // Shared ownership, because the update thread goes on after this function has returned.
  auto held = std::make_shared<std::atomic<bool>>(false);
  g_update = std::thread([item, held] {
    // Remembers whether the scene lock was really obtained, so that the end of the thread gives
    // back only what it took.
    const bool scene = MovenaGL::LockSceneSystem(-1) == 0;
    held->store(true);
    // The wait is bounded so that a script which never releases the item makes the test fail and
    // not hang. The scene lock stays held during the wait, which is what puts a script call that
    // wanted it at a standstill.
    g_updateGotItem = item->GetSerializerLock().TryLock(5000);
    if (g_updateGotItem) item->GetSerializerLock().Unlock();
    if (scene) MovenaGL::UnlockSceneSystem();
  });
  while (!held->load()) std::this_thread::yield();
}

void JoinUpdate(Sorvath::LContext &context) {
  // The join must come before the result is read. With no thread to join, the value left by the
  // last run is returned, or false if there was none.
  if (g_update.joinable()) g_update.join();
  context.SetResultBoolean(g_updateGotItem);
}

// Both names must match the UpdateProbe class declared in the source of the test below.
const bool updateProbeRegistered = [] {
  static Sorvath::LNativeFuncEntry natives[] = {{U"UpdateProbe_start", &StartUpdate, nullptr},
                                                {U"UpdateProbe_join", &JoinUpdate, nullptr}};
  for (Sorvath::LNativeFuncEntry &entry : natives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();

// A script that keeps the instancing lock holds the item's lock, which the update takes after the
// scene lock: its calls meanwhile go on without the scene lock, and the update waiting for the
// item gets it once the script lets go.
TEST(SorvathSceneInstancing, CallsWhileHoldingTheLockDoNotWaitForTheSceneLockTheUpdateHolds) {
  // When start returns, the thread has gone for the scene lock and is turning to the item this
  // script holds. If the insert or the count waited for the scene lock, neither side could move
  // until the thread's five seconds ran out, and join would give 0. The expected 2 11 is two
  // statics, a successful unlock and an update that got the item. The unlock is evaluated before
  // the join in the same expression; the other way round the join would wait out the timeout.
  EXPECT_EQ(RunWithPackage(std::string(kSceneProbeSource) +
                           "class UpdateProbe { public static native void start(String id);"
                           "  public static native boolean join(); }\n" + kInstancingScene +
                           "RuxalTez4.SceneInstancingItem i = (RuxalTez4.SceneInstancingItem) SceneProbe.find(\"mm\");"
                           "double* m = new double[9];"
                           "i.lockInstancing(); UpdateProbe.start(\"mm\");"
                           "i.insertStaticInstanceAt(0, m, m); Console.print(\"\" + i.getStaticInstanceCount() + \" \");"
                           "Console.print(\"\" + i.unlockInstancing() + UpdateProbe.join());")
                .out,
            "2 11");
}

}  // namespace
}  // namespace sorvath_scene_test
