// The GLB import into a model buffer next to Assimp's import of the same file (a 50,000-triangle
// grid skinned to eight bones, two morph targets, one animation), in one run. Before timing,
// the mesh, vertex, index, morph-target and joint counts of both are compared.
#include <assimp/Importer.hpp>
#include <assimp/mesh.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "bench/movenagl/peer_ratio.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model_files/gltf/s3d_model_gltf_importer.h"
#include "system/thread/system_locks.h"
#include "tests/scene3d/model/byte_file.h"

namespace {

// The static is filled on the first call, which CompareCounts makes before any timing, so disk
// reads stay out of both loops and both importers parse the same bytes. A file that cannot be
// opened gives an empty vector and no error here.
std::vector<uint8_t> &FileBytes() {
  static std::vector<uint8_t> bytes = [] {
    std::ifstream in(RUXAL_BENCH_GLB, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

// The defaulted comparison covers every field, so a difference in one count is enough to fail the
// check.
struct Counts {
  uint64_t meshes = 0, vertices = 0, indices = 0, morphTargets = 0, joints = 0;
  bool operator==(const Counts &) const = default;
};

void Print(const char *who, const Counts &c) {
  std::printf("%-7s meshes %llu, vertices %llu, indices %llu, morph targets %llu, joints %llu\n", who,
              static_cast<unsigned long long>(c.meshes), static_cast<unsigned long long>(c.vertices),
              static_cast<unsigned long long>(c.indices), static_cast<unsigned long long>(c.morphTargets),
              static_cast<unsigned long long>(c.joints));
}

// ReadModel reports success as 0. The file wrapper and the importer are made anew on each call, so
// their cost is part of the timed import.
bool ImportOurs(MovenaGL::S3DModelBuffer &model) {
  model_test::ByteFile file(FileBytes());
  MovenaGL::S3DModelGLTFImporter importer;
  return importer.ReadModel(&model, &file) == 0;
}

// The scene belongs to the importer and dies with it, so the caller must keep the importer alive
// while reading the result. Flags of 0 ask for no post-processing, and the "glb" hint stands in
// for the file extension that a memory block lacks.
const aiScene *ImportTheirs(Assimp::Importer &importer) {
  return importer.ReadFileFromMemory(FileBytes().data(), FileBytes().size(), 0, "glb");
}

void CompareCounts() {
  MovenaGL::S3DModelBuffer model;
  if (!ImportOurs(model)) {
    std::fprintf(stderr, "our import failed\n");
    std::exit(1);
  }
  Counts ours;
  std::set<const void *> bound;
  ours.meshes = model.GetMeshRecordCount();
  for (uint64_t m = 0; m < model.GetMeshRecordCount(); ++m) {
    const MovenaGL::S3DModelMeshRecord *record = model.GetMeshRecord(m);
    ours.vertices += record->vertexCount;
    ours.indices += record->indices.size();
    ours.morphTargets += record->morphTargetNames.size();
  }
  for (uint32_t i = 0; i < model.boneIndex.GetCount(); ++i) {
    const MovenaGL::S3DModelBoneSpace *bone = model.boneIndex.GetAt(i)->object;
    // A bone counts as a joint only if some mesh is bound to it, which leaves out plain nodes.
    if (bone != nullptr && !bone->meshBindings.empty()) ++ours.joints;
  }
  Assimp::Importer importer;
  const aiScene *scene = ImportTheirs(importer);
  if (scene == nullptr) {
    std::fprintf(stderr, "Assimp's import failed: %s\n", importer.GetErrorString());
    std::exit(1);
  }
  Counts theirs;
  theirs.meshes = scene->mNumMeshes;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh *mesh = scene->mMeshes[m];
    theirs.vertices += mesh->mNumVertices;
    // Assimp keeps indices per face, so they are summed: 50,000 triangles give 150,000.
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) theirs.indices += mesh->mFaces[f].mNumIndices;
    theirs.morphTargets += mesh->mNumAnimMeshes;
    // Bones are listed per mesh, so one shared by two meshes would count twice here but once in
    // our total.
    theirs.joints += mesh->mNumBones;
  }
  Print("ours", ours);
  Print("Assimp", theirs);
  if (!(ours == theirs)) {
    std::fprintf(stderr, "the counts differ\n");
    std::exit(1);
  }
}

void ImportGLBOurs(benchmark::State &state) {
  for (auto _ : state) {
    // Declared inside the loop so that each import starts from an empty model; its destruction is
    // timed too, as is that of Assimp's importer and scene.
    MovenaGL::S3DModelBuffer model;
    if (!ImportOurs(model)) state.SkipWithError("import failed");
    benchmark::DoNotOptimize(model.GetMeshRecordCount());
  }
}

void ImportGLBAssimp(benchmark::State &state) {
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene *scene = ImportTheirs(importer);
    if (scene == nullptr) state.SkipWithError("import failed");
    benchmark::DoNotOptimize(scene);
  }
}

BENCHMARK(ImportGLBOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportGLBAssimp)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  // The locks must exist before CompareCounts builds the first model.
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  peer_bench::AddPeerDefaults(&argc, &argv);
  benchmark::Initialize(&argc, argv);
  // Exits with status 1 on a failed import or differing counts, so no ratio is printed for unequal
  // work.
  CompareCounts();
  peer_bench::PeerRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nours / Assimp (CPU time; one 50,000-triangle skinned, animated GLB)\n");
  reporter.PrintRatio("ImportGLBOurs", "ImportGLBAssimp");
  benchmark::Shutdown();
  return 0;
}
