// Developer tool: writes the seed corpora of the script fuzz targets with the engine's own
// writers: saved script values, containers, structures and stacks through the record writer,
// machine states and object heaps as the machine saves them, module and bitmap font files from
// the test writers, execution images compiled by our compiler from the Lindrel programs of the
// compiler's tests, and the operation lists of the targets that take one. Files it writes are
// named "gen_*"; other files in a corpus folder (inputs kept from fuzz runs) stay.
//   ruxal_script_fuzz_seeds SOURCE_ROOT CORPUS_ROOT    (tools/make_fuzz_corpora.sh runs it)
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "base/e_wide_string.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/text/name_text.h"
#include "lindrel/runtime/buffers/bvs_buffer.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/context/naked/naked_call_natives.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/source/bvs_str_tag_array.h"
#include "lindrel/runtime/stack/bvs_stack.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/strings/string_natives.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/threads/bvs_thread.h"
#include "lindrel/runtime/threads/bvs_thread_event.h"
#include "vm/core/runtime.h"
#include "vm/machine/standard_vm.h"
#include "vm/memory/buffer_object.h"
#include "vm/memory/object_heap.h"
#include "vm/natives/files/file_object.h"
#include "vm/natives/files/memory_reference_file_object.h"
#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/image/mgl_image.h"
#include "bindings/lindrel/natives/font_material_objects.h"
#include "bindings/lindrel/natives/graphics_natives.h"
#include "bindings/lindrel/natives/image_object.h"
#include "bindings/lindrel/natives/media_player_object.h"
#include "bindings/lindrel/natives/sound_objects.h"
#include "vm/natives/native_tables.h"
#include "vm/natives/sync/synchronism_object.h"
#include "tests/fuzz/fuzz_graphics_native_names.h"
#include "tests/fuzz/fuzz_native_classes.h"
#include "vm/objects/reference_object.h"
#include "vm/objects/stream_io.h"
#include "vm/objects/virtual_machine.h"
#include "vm/threads/thread_object.h"
#include "system/file/s_bsl_file_interface.h"
#include "system/file/s_smart_buffer.h"
#include "tests/lindrel/runtime/support/context_double.cpp"  // the record writer
#include "tests/movenagl/font/fake_font_face.h"
#include "tests/vm/support/font_writer.h"
#include "tests/vm/support/module_writer.h"
#include "tests/system/file_test_support.h"
#include "tools/common/tool_output_file.h"

namespace {

namespace fs = std::filesystem;
using SeedBytes = std::string;

fs::path g_seedCorpus;
// Seeds written per target in this run. Seed also reads it as a mark: a target with no entry yet
// still has its old generated files to clear. main prints the counts, sorted by target name
// because the map is ordered.
std::map<std::string, int> g_seedWritten;
int g_seedsFailed = 0;  // seeds that could not be written: the run fails

// A target's "gen_*" files are removed before its first seed of the run.
void Seed(const std::string &target, const std::string &name, const SeedBytes &bytes) {
  const fs::path folder = g_seedCorpus / target;
  // The count rises only after a successful write, so the clearing comes before the target's first
  // file and not again once one is there; clearing later would delete seeds of the same run.
  if (g_seedWritten.count(target) == 0 && fs::exists(folder)) {
    for (const auto &entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().string().rfind("gen_", 0) == 0) fs::remove(entry.path());
    }
  }
  std::error_code error;
  fs::create_directories(folder, error);
  const fs::path path = folder / ("gen_" + name);
  std::string failed;
  // A failed folder or file is reported and counted, and the run goes on with the next seed; the
  // count turns into exit status 1 at the end of main.
  if (error || !tool_output::WriteWholeFile(path.string(), bytes.data(), bytes.size(), failed)) {
    std::fprintf(stderr, "ruxal_script_fuzz_seeds: cannot write %s\n", path.string().c_str());
    ++g_seedsFailed;
    return;
  }
  ++g_seedWritten[target];
}

SeedBytes FromMemory(EMemoryFile &file) {
  return SeedBytes(reinterpret_cast<const char *>(file.GetData()), file.GetLength());
}

SeedBytes FromSmart(SSystem::SSmartBuffer &buffer) {
  SeedBytes bytes(buffer.GetLength(), '\0');
  buffer.Seek(0, SSystem::SeekBegin);
  buffer.Read(bytes.data(), bytes.size());
  return bytes;
}

// Appends the low width bytes of v, lowest first: PutWord(b, 5, 4) adds 05 00 00 00. The width
// must be at most 8, since a larger one would shift a 64-bit value by 64 bits or more.
void PutWord(SeedBytes &b, uint64_t v, int width) {
  for (int i = 0; i < width; ++i) b += static_cast<char>(v >> (8 * i));
}

// Writes each unit low byte first and without a byte order mark, so "A" becomes 41 00; a character
// outside the basic plane stays the two surrogate units it already is.
SeedBytes Utf16(const std::u16string &text) {
  SeedBytes b;
  for (char16_t c : text) PutWord(b, c, 2);
  return b;
}

// Reads in binary so that line ends stay as they are on disk. A file that cannot be opened gives
// an empty string, in which the scanners below find no programs or literals.
SeedBytes ReadSource(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return SeedBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ---- Saved script values ----

SeedBytes Record(ContextDouble &context, BVSObject *object) {
  // A non-null return from WriteObject is an error; the empty result tells the caller to leave the
  // seed out.
  EMemoryFile file;
  file.SetBufferLength(64);
  if (context.WriteObject(&file, object) != nullptr) return SeedBytes();
  return FromMemory(file);
}

// Calls Serialize on the object directly, so the bytes lack the kind that a record from
// WriteObject starts with. The children are linked first, as ScriptValues does for its storage
// roots.
SeedBytes Body(ContextDouble &context, BVSObject *object) {
  EMemoryFile file;
  file.SetBufferLength(64);
  object->LinkChildren();
  if (object->Serialize(&file, &context) != nullptr) return SeedBytes();
  return FromMemory(file);
}

void ScriptValues(ContextDouble &context) {
  BVSInteger integer(-123456789);
  BVSInteger byte(200, BVSInteger::kUInt8);
  BVSReal real(2.5);
  BVSString text(L"saved \u540D\u524D text");
  std::vector<std::pair<std::string, BVSObject *>> values = {
      {"integer", &integer}, {"byte", &byte}, {"real", &real}, {"string", &text}};
  // inner is an element of the stack and also the parent of the second reference below, so that
  // reference's saved path runs from the stack through element 0 to inner's element 0.
  auto *inner = new TestContainer();
  inner->SetElementAt(0, new BVSInteger(1));
  context.stack.SetElementAt(0, inner);
  context.globals.SetElementAt(1, new BVSString(L"g"));
  // References are saved as paths from a storage root: the roots know their elements.
  context.stack.LinkChildren();
  context.globals.LinkChildren();
  BVSReference global;
  global.SetReference(context.globals.GetElementAt(1), &context, 0, -1, 0, &context.globals, 1);
  BVSReference element;
  element.SetReference(inner->GetElementAt(0), &context, 0, -1, 0, inner, 0);
  values.push_back({"reference_global", &global});
  values.push_back({"reference_stack", &element});
  for (auto &[name, object] : values) {
    const SeedBytes record = Record(context, object);
    // A leading zero byte marks a saved value and a leading one, below, a tag table, so one target
    // takes both forms.
    if (!record.empty()) Seed("script_values", name, std::string(1, '\0') + record);
  }
  BVSStrTagArray tags;
  for (const wchar_t *tag : {L"alpha", L"beta", L"", L"\u30BF\u30B0", L"alpha"}) tags.AddTag(tag);
  EMemoryFile file;
  file.SetBufferLength(64);
  if (tags.WriteTags(&file) == 0) Seed("script_values", "tags", std::string(1, '\1') + FromMemory(file));
}

void ScriptContainers(ContextDouble &context) {
  BVSArray array;
  array.SetElementAt(0, new BVSInteger(3));
  array.SetElementAt(1, new BVSString(L"two"));
  // Index 2 is skipped, so the saved array has a gap before its last element.
  array.SetElementAt(3, new BVSReal(0.25));
  BVSHash hash;
  hash.SetAt(L"key", new BVSString(L"value"));
  hash.SetAt(L"n", new BVSInteger(7));
  BVSBuffer buffer;
  buffer.Resize(16, 0);
  // The text is exactly 16 characters, so it fills the buffer and its terminating zero is not
  // copied.
  std::memcpy(buffer.GetData(), "buffer bytes 123", 16);
  for (auto [name, object] : std::vector<std::pair<std::string, BVSObject *>>{
           {"array", &array}, {"hash", &hash}, {"buffer", &buffer}}) {
    const SeedBytes record = Record(context, object);
    // A first byte of 'S', 'T', 'E' or 'M' picks a form of its own: these start with a kind.
    if (!record.empty()) Seed("script_containers", name, record);
  }
  BVSStack stack;
  stack.AddNamedElement(L"x", new BVSInteger(1));
  stack.AddNamedElement(L"name", new BVSString(L"s"));
  const SeedBytes body = Body(context, &stack);
  // Body writes no kind, so the letter in front selects the stack form; the loop below does the
  // same with T, E and M.
  if (!body.empty()) Seed("script_containers", "stack", "S" + body);
  BVSThread thread(&context);
  BVSThreadEvent event;
  BVSThreadMutex mutex;
  for (auto [tag, object] : std::vector<std::pair<char, BVSObject *>>{{'T', &thread}, {'E', &event}, {'M', &mutex}}) {
    const SeedBytes saved = Body(context, object);
    if (!saved.empty()) Seed("script_containers", std::string("thread_") + tag, std::string(1, tag) + saved);
  }
}

void Structures(ContextDouble &context) {
  BVSStructure plain(L"T");
  plain.AddMember(L"added", new BVSInteger(4, BVSInteger::kUInt8));
  plain.AddMember(L"name", new BVSString(L"text"));
  plain.AddMember(L"ratio", new BVSReal(0.5));
  const SeedBytes body = Body(context, &plain);
  if (!body.empty()) Seed("structures", "members", body);
  BVSStructure nested(L"T");
  auto *array = new BVSArray();
  array->SetElementAt(0, new BVSInteger(9));
  nested.AddMember(L"list", array);
  nested.AddMember(L"count", new BVSInteger(2));
  const SeedBytes second = Body(context, &nested);
  if (!second.empty()) Seed("structures", "nested", second);
}

// Operation lists: the member, two Integer arguments, then the text (UTF-16 units).
void StringMembers() {
  const std::u16string text = u"Hello, \u4E16\u754C 12.5 abc";
  for (int member = 0; member < 42; ++member) {
    // Each seed is a nine-byte head and the text. Member 3 gives 03, then 02 00 00 00 and 05 00 00
    // 00, then the text's units, two bytes each.
    SeedBytes b(1, static_cast<char>(member));
    PutWord(b, 2, 4);
    PutWord(b, 5, 4);
    Seed("string_members", "member_" + std::to_string(member), b + Utf16(text));
  }
  for (int native = 0; native < 9; ++native) {
    // The high bit sets the natives apart from the members: they take 0x80 to 0x88, while the
    // members take 0 to 41.
    SeedBytes b(1, static_cast<char>(0x80 + native));
    PutWord(b, 3, 4);
    PutWord(b, 8, 4);
    Seed("string_members", "native_" + std::to_string(native), b + Utf16(text));
  }
}

// Call, address form, argument word; forms 1 and 2 steer the word at the stack and the text.
// Call lists of the machine-natives target (its first comment gives the layout): a native
// index, a slot count, then a kind and an operand per slot.
void MachineNativeCalls() {
  using Slot = std::pair<uint8_t, uint8_t>;
  // Appends one call and leaves earlier ones in place, so the order of the statements below is the
  // order in the file. NewOpen's line writes 0A 02 04 00 03 12: native 10, two slots, then (4, 0)
  // and (3, 18).
  auto call = [](SeedBytes &b, uint8_t native, std::initializer_list<Slot> slots) {
    b += static_cast<char>(native);
    b += static_cast<char>(slots.size());
    for (const Slot &slot : slots) {
      b += static_cast<char>(slot.first);
      b += static_cast<char>(slot.second);
    }
  };
  SeedBytes open, list, range, paths, sync, devices;
  call(open, 10, {{4, 0}, {3, 18}});                  // NewOpen of the data file for reading
  call(open, 0, {{1, 0}, {2, 16 * 8 + 1}, {3, 24}});  // Read near a buffer's end
  call(list, 14, {{2, 2}, {4, 1}});                   // ListFiles, ListDirectories
  call(list, 15, {{2, 4}, {4, 8}});
  call(range, 20, {{1, 1}, {2, 1}, {3, 40}});         // AttachMemory, then Read
  call(range, 0, {{1, 1}, {2, 3}, {3, 20}});
  call(paths, 13, {{4, 6}});                          // RemoveFile, CreateDirectory, RenameFile
  call(paths, 16, {{4, 4}, {3, 16}});
  call(paths, 18, {{4, 0}, {4, 3}});
  call(sync, 33, {{3, 17}});                          // an event, a wait, a mutex release
  call(sync, 37, {{1, 5}, {3, 16}});
  call(sync, 41, {{1, 7}});
  call(devices, 56, {{1, 10}, {1, 12}, {3, 21}});     // BeginCapture, SetPattern
  call(devices, 59, {{1, 11}, {2, 9}, {3, 19}, {3, 17}, {3, 16}});
  Seed("machine_natives", "open_read", open);
  Seed("machine_natives", "list", list);
  Seed("machine_natives", "memory_reference", range);
  Seed("machine_natives", "paths", paths);
  Seed("machine_natives", "sync", sync);
  Seed("machine_natives", "devices", devices);
}

// Call lists of the graphics-natives target (its first comment gives the layout): an image's
// locked pixels through the kernels, images made, referred to and loaded, a styled font over
// the fake face and a material holding an image that is then freed, meshes, painting into an
// image, and a menu whose sub-menu names itself.
void GraphicsNativeCalls() {
  namespace names = fuzz_graphics_natives;
  using Slot = std::pair<uint8_t, uint8_t>;
  // A kind's position in this list is the byte that goes into the seed, from kZero as 0 up to
  // kResult as 7, so inserting a kind in the middle changes the byte of each later one.
  enum : uint8_t { kZero, kObject, kBuffer, kSmall, kText, kRaw, kNearEnd, kResult };  // slot kinds
  // Objects: the images 0 (16 x 8) and 1 (empty), font 2, material 3, vertex buffer 4, paint
  // context 5, menu 6, the bitmap file 7; buffers 0-7 of 1, 16, 40, 56, 64, 152, 256, 1024
  // bytes and 8 of 64. Texts: 0 "Mincho", 2 "File", 3 "Open", 4 the bitmap's path, 5 its MIME.
  auto call = [](SeedBytes &b, const wchar_t *native, std::initializer_list<Slot> slots) {
    // The operation number is looked up by name, so the seeds follow the name table when its order
    // changes.
    b += static_cast<char>(names::OperationOf(native));
    b += static_cast<char>(slots.size());
    for (const Slot &slot : slots) {
      b += static_cast<char>(slot.first);
      b += static_cast<char>(slot.second);
    }
  };
  // Stores a literal in a buffer for a later call to read. The length goes in as length - 1, so it
  // must be 1 to 8. poke(kernels, 1, 8, 0x0000000400000004, 8) writes kPoke, 07, 01, 08, then 04
  // 00 00 00 04 00 00 00: two 32-bit fours at offset 8.
  auto poke = [](SeedBytes &b, uint8_t buffer, uint8_t offset, uint64_t value, uint8_t length) {
    b += static_cast<char>(names::kPoke);
    b += static_cast<char>(length - 1);
    b += static_cast<char>(buffer);
    b += static_cast<char>(offset);
    PutWord(b, value, length);
  };
  // Has poke's head with a zero in the length's place, followed by a slot instead of literal
  // bytes. It serves values that exist only when the target runs, such as a buffer's address or
  // the result of an earlier call.
  auto pokeSlot = [](SeedBytes &b, uint8_t buffer, uint8_t offset, Slot slot) {
    b += static_cast<char>(names::kPokeSlot);
    b += '\0';
    b += static_cast<char>(buffer);
    b += static_cast<char>(offset);
    b += static_cast<char>(slot.first);
    b += static_cast<char>(slot.second);
  };
  // Shifts by 16 so that small negative numbers fit an unsigned byte: -1 is stored as 15 and 200
  // as 216. Values from -16 to 239 survive; others wrap.
  auto small = [](int value) { return Slot{kSmall, static_cast<uint8_t>(value + 16)}; };
  const Slot image{kObject, 0}, empty{kObject, 1}, font{kObject, 2}, material{kObject, 3}, mesh{kObject, 4},
      paint{kObject, 5}, menu{kObject, 6}, zero{kZero, 0};

  SeedBytes kernels;
  poke(kernels, 1, 0, 0, 8);                      // rect {0, 0, 4, 4}
  poke(kernels, 1, 8, 0x0000000400000004ull, 8);
  call(kernels, L"MovenaGL_Image_LockBuffer", {image, {kBuffer, 3}, small(3), {kBuffer, 1}});
  // Buffer 3 has 56 bytes, so an eight-byte value at offset 48 is its last field. kResult 0 is the
  // first call's result; the two pokes ahead of it do not count.
  pokeSlot(kernels, 3, 48, {kResult, 0});         // the record's pixels: the locked ones
  call(kernels, L"MovenaGL_mglFillImageBuffer", {{kBuffer, 3}, small(200)});
  call(kernels, L"MovenaGL_mglMakeGrayImageFromRGB", {{kBuffer, 3}});
  call(kernels, L"MovenaGL_mglMultiplyImageRGBAlpha", {{kBuffer, 3}, small(128)});
  call(kernels, L"MovenaGL_mglPutImageChannelTo", {{kBuffer, 3}, {kBuffer, 3}, small(3), small(0)});
  call(kernels, L"MovenaGL_mglGaussianBlur", {{kBuffer, 3}, {kBuffer, 3}, small(2)});
  call(kernels, L"MovenaGL_mglCopyImageBuffer", {{kBuffer, 3}, {kBuffer, 3}});
  call(kernels, L"MovenaGL_mglOrthogonalRotateImageBuffer", {{kBuffer, 3}, {kBuffer, 3}, small(1)});
  call(kernels, L"MovenaGL_Image_UnlockBuffer", {image, small(3)});
  // The operand packs two numbers: 21 is 3 + 9 * 2, where 3 is a buffer index and 9 is the number
  // of buffers.
  call(kernels, L"MovenaGL_mglFillImageBuffer", {{kNearEnd, 3 + 9 * 2}, small(1)});

  SeedBytes images;
  poke(images, 2, 0, 0x0000002000000000ull, 8);   // format 0, depth 32, 8 x 4
  // The low half of each word lands first: 0x0000000400000008 puts 8 at offset 8 and 4 at offset
  // 12, the width and the height.
  poke(images, 2, 8, 0x0000000400000008ull, 8);
  call(images, L"MovenaGL_Image_CreateBuffer", {empty, {kBuffer, 2}, zero, small(2), zero});
  call(images, L"MovenaGL_Image_SelectFrame", {empty, small(1), zero});
  call(images, L"MovenaGL_Image_NewReference", {empty, {kBuffer, 1}, small(-1), zero});
  // kResult 2 is the reference made by the third call, after CreateBuffer (0) and SelectFrame (1).
  // A call inserted above it would change which result this names.
  call(images, L"MovenaGL_Image_GetImageInfo", {{kResult, 2}, {kBuffer, 2}});
  call(images, L"MovenaGL_Image_NormalizeToTexture", {empty, zero});
  call(images, L"MovenaGL_Image_NewAnimationReference", {image, {kBuffer, 1}, small(1)});
  call(images, L"MovenaGL_Image_SetPaletteTable", {image, {kBuffer, 7}, small(0), small(16)});
  call(images, L"MovenaGL_Image_ReadFrameBuffer", {image, {kBuffer, 2}, {kBuffer, 7}, small(0), zero});
  call(images, L"MovenaGL_Image_LoadImage", {empty, {kText, 4}, zero, zero});
  call(images, L"MovenaGL_Image_ReadImage", {empty, {kObject, 7}, {kText, 5}, zero});
  call(images, L"MovenaGL_Image_IsLoadableMIMEType", {{kText, 5}});
  call(images, L"MovenaGL_Image_ReleaseBuffer", {empty});
  call(images, L"MovenaGL_Image_GetFrameCount", {{kResult, 2}});

  SeedBytes fonts;
  poke(fonts, 1, 0, 0x0000001800000002ull, 8);    // bold, 24, "Mincho"
  pokeSlot(fonts, 1, 8, {kText, 0});
  call(fonts, L"MovenaGL_Font_SetStyle", {font, {kBuffer, 1}});
  call(fonts, L"MovenaGL_Font_GetMetrics", {font, {kBuffer, 7}, small(200), {kBuffer, 2}, small(49)});
  call(fonts, L"MovenaGL_Font_EnumerateFonts", {{kBuffer, 7}});
  call(fonts, L"MovenaGL_Material_SetTexture", {material, image, small(2), small(1), zero, zero});
  call(fonts, L"MovenaGL_Material_SetSurfaceAttribute", {material, {kBuffer, 6}});
  call(fonts, L"MovenaGL_Material_GetSurfaceAttribute", {material, {kBuffer, 7}});
  // Stands between SetTexture and GetTexture, which both name number 2, so the material is asked
  // for an image whose buffer has been released.
  call(fonts, L"MovenaGL_Image_ReleaseBuffer", {image});
  call(fonts, L"MovenaGL_Material_GetTexture", {material, small(2)});

  SeedBytes meshes;
  // Fills 32 bytes with floats, two per step: the odd steps store 0x3F800000, which is 1.0, twice
  // and the even steps zeros, giving 0 0 1 1 0 0 1 1.
  for (uint8_t i = 0; i < 4; ++i) poke(meshes, 6, 8 * i, i & 1 ? 0x3F8000003F800000ull : 0, 8);
  // Each poke holds two indices, the lower half first: (0, 1), (2, 2) and (1, 3) read in a row
  // give the two triangles. They use four vertices, which the small(2) and small(4) of
  // AddIndexedTriangleList match.
  poke(meshes, 7, 0, 0x0000000100000000ull, 8);   // indices 0 1 2, 2 1 3
  poke(meshes, 7, 8, 0x0000000200000002ull, 8);
  poke(meshes, 7, 16, 0x0000000300000001ull, 8);
  call(meshes, L"MovenaGL_VertexBuffer_AddTriangleStrip", {mesh, zero, zero, small(2), {kBuffer, 6}, zero, zero, zero});
  call(meshes, L"MovenaGL_VertexBuffer_AddIndexedTriangleList",
       {mesh, zero, zero, small(2), small(4), {kBuffer, 6}, zero, zero, zero, {kBuffer, 7}});
  call(meshes, L"MovenaGL_VertexBuffer_GetMeshCount", {mesh});
  call(meshes, L"MovenaGL_VertexBuffer_GetMeshInfoAt", {mesh, {kBuffer, 5}, small(1), small(4), small(4), zero});
  call(meshes, L"MovenaGL_VertexBuffer_SetBoneWeightMap", {mesh, zero, small(2), {kBuffer, 7}});
  call(meshes, L"MovenaGL_VertexBuffer_GetCircumscribedSphere", {mesh, {kBuffer, 1}});
  call(meshes, L"MovenaGL_VertexBuffer_PushTransformation", {mesh});
  call(meshes, L"MovenaGL_VertexBuffer_SetMatrixTransformation", {mesh, {kBuffer, 4}});
  call(meshes, L"MovenaGL_VertexBuffer_PopTransformation", {mesh});
  call(meshes, L"MovenaGL_VertexBuffer_AllocateMorphing", {mesh, small(0), small(2)});

  SeedBytes painting;
  // The drawing calls run between attach and detach. DrawImage and DrawMesh name the attached
  // image as their source too, so source and target are the same image.
  call(painting, L"MovenaGL_PaintContext_AttachTargetImage", {paint, image, zero, zero});
  call(painting, L"MovenaGL_PaintContext_FillRectangle",
       {paint, small(2), small(2), small(4), small(4), small(-1), zero, zero});
  call(painting, L"MovenaGL_PaintContext_DrawImage", {paint, {kBuffer, 3}, image, zero});
  call(painting, L"MovenaGL_PaintContext_FillPolygon", {paint, {kBuffer, 6}, small(4), small(-1), zero, zero});
  call(painting, L"MovenaGL_PaintContext_DrawMesh", {paint, {kBuffer, 7}, small(1), small(1), image, zero});
  call(painting, L"MovenaGL_PaintContext_SetTransformation", {paint, {kBuffer, 4}});
  call(painting, L"MovenaGL_PaintContext_CurrentAffine", {paint, {kBuffer, 3}});
  call(painting, L"MovenaGL_PaintContext_Finish", {paint});
  call(painting, L"MovenaGL_PaintContext_NewContext", {paint, small(1)});
  call(painting, L"MovenaGL_PaintContext_DetachTargetImage", {paint});

  SeedBytes menus;
  pokeSlot(menus, 4, 8, {kText, 2});              // item "File" named "Open"
  pokeSlot(menus, 4, 16, {kText, 3});
  call(menus, L"MovenaGL_WindowMenu_CreateMenu", {menu, {kBuffer, 4}, small(1)});
  call(menus, L"MovenaGL_WindowMenu_EnableMenuItem", {menu, {kText, 3}, zero});
  call(menus, L"MovenaGL_WindowMenu_CheckMenuItem", {menu, {kText, 3}, small(1)});
  call(menus, L"MovenaGL_WindowMenu_SetMenuItemText", {menu, {kText, 3}, {kText, 0}});
  call(menus, L"MovenaGL_WindowMenu_DeleteMenu", {menu, {kText, 3}});
  // Poked only after the first menu is made and deleted, so CreateMenu gets a plain item and
  // CreatePopupMenu one whose sub-menu leads back to the same array with a count of 1. A walk down
  // the sub-menus has no natural end.
  pokeSlot(menus, 4, 24, {kBuffer, 4});           // the sub-menu is the item array itself
  poke(menus, 4, 32, 1, 4);
  call(menus, L"MovenaGL_WindowMenu_CreatePopupMenu", {menu, {kBuffer, 4}, small(1)});
  call(menus, L"MovenaGL_WindowMenu_ShowPopupMenu", {menu, zero, zero});

  Seed("graphics_natives", "image_kernels", kernels);
  Seed("graphics_natives", "images", images);
  Seed("graphics_natives", "font_material", fonts);
  Seed("graphics_natives", "meshes", meshes);
  Seed("graphics_natives", "painting", painting);
  Seed("graphics_natives", "menus", menus);
}

// Makes one seed per call number with the three address forms in a row, ten bytes each. Form 0
// carries 0x0000000200000001, stored as 01 00 00 00 02 00 00 00; forms 1 and 2 carry 4.
void NakedCalls() {
  for (int call = 0; call < BVSNaked::kObjectNakedCallCount; ++call) {
    SeedBytes b;
    for (uint8_t form : {0, 1, 2}) {
      b += static_cast<char>(call);
      b += static_cast<char>(form);
      PutWord(b, form == 0 ? 0x0000000200000001ull : 4, 8);
    }
    Seed("naked_calls", "call_" + std::to_string(call), b);
  }
}

// ---- Machine files ----

void BitmapFonts() {
  // One pixel block serves all the fonts: the second argument of PutGlyph is the offset that a
  // FontEntry's glyph pairs name, here 0, 68 and 256.
  std::vector<uint8_t> data;
  vmtest::PutGlyph(data, 0, 8, 0, 0, 6, 8, 0x40);
  vmtest::PutGlyph(data, 68, 16, 1, 2, 12, 14, 0xFF);
  vmtest::PutGlyph(data, 256, 16, 0, 0, 16, 16, 0x80);
  vmtest::FontEntry small{8, 8, {}, {}};
  small.glyphs = {{0x20, 0}, {0x41, 68}};
  vmtest::FontEntry large{24, 8, {}, {}};
  // 0x41 is listed twice with different offsets, the second time after a higher code, so the list
  // handed to the writer is unsorted and has a duplicate.
  large.glyphs = {{0x41, 68}, {0x3042, 256}, {0x41, 0}};
  for (int i = 0; i < 10; ++i) large.defaults[i] = i + 1;
  vmtest::FontEntry mono{16, 1, {}, {}};
  mono.glyphs = {{0x41, 0}};
  const std::vector<std::pair<std::string, std::vector<vmtest::FontEntry>>> fonts = {
      {"one_size", {small}}, {"two_sizes", {small, large}}, {"mono", {mono, large}}};
  for (const auto &[name, entries] : fonts) {
    SSystem::SSmartBuffer out;
    vmtest::WriteFont(entries, data, out);
    Seed("bitmap_font", name, FromSmart(out));
  }
}

void Modules() {
  vmtest::ModuleSpec plain;
  // The two functions split these 16 bytes into halves of 8. The zero words at offsets 4 and 12
  // are the places that the linked module names for its class and its naked reference.
  plain.code = {0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 0, 0, 0, 0};
  plain.globals = std::vector<uint8_t>(32, 0x11);
  plain.constants = {1, 2, 3, 4};
  plain.functions.push_back({u"main", 0, 8, 0, {}});
  plain.functions.push_back({u"helper", 8, 8, 1, {9, 9}});
  plain.symbols.push_back({u"table", 0x01000000, 1, 2});
  SSystem::SSmartBuffer first;
  vmtest::WriteModule(plain, first);
  Seed("vm_module", "functions", FromSmart(first));

  // Starts as a copy of plain, so the two seeds differ only in the link data added here.
  vmtest::ModuleSpec linked = plain;
  linked.classNames = {u"SSystem::Buffer", u"Game::Thing"};
  // 0 and, below, 8 are the code offsets of main and helper.
  linked.initializers = {0};
  linked.finalizers = {8};
  linked.writeLinks = true;
  linked.addressRelocations[0] = {0, 8};
  linked.addressRelocations[1] = {4};
  linked.symbolReferences[0].push_back({u"table", {0}});
  linked.functionReferences.push_back({u"helper", {8}});
  linked.classReferences = {4};
  linked.nakedNames = {u"SSystem_File_Read"};
  linked.nakedReferences = {12};
  SSystem::SSmartBuffer second;
  vmtest::WriteModule(linked, second);
  Seed("vm_module", "links", FromSmart(second));
}

// A heap object with a payload that is easy to recognise in the saved bytes. It keeps only the
// pointer, so the text must outlive it; the callers pass string literals.
class SeedBlob : public BVSMovena2::Object {
 public:
  explicit SeedBlob(const char *text) : text_(text) {}
  const wchar_t *GetTypeName() const override { return L"Blob"; }
  int32_t SaveObject(SSystem::SFileInterface *stream, BVSMovena2::VirtualMachine *,
                     BVSMovena2::ProcessorContext *) override {
    // Writes the length and then the bytes without a terminator: "first" gives 5 and five bytes,
    // "" just a length of 0. Returns 0 on success and 1 when either write fails.
    const auto length = static_cast<uint32_t>(std::strlen(text_));
    return BVSMovena2::WriteU32(stream, length) && BVSMovena2::WriteExact(stream, text_, length) ? 0 : 1;
  }

 private:
  const char *text_;
};

// The object-heap target's machine: import numbers below 4 are its blobs.
class SeedMachine : public BVSMovena2::VirtualMachine {
 public:
  void LockMachine() override {}
  void UnlockMachine() override {}
  BVSMovena2::Object *GetObject(uint32_t) override { return nullptr; }
  BVSMovena2::SegmentDescriptor *ResolveAddress(BVSMovena2::SegmentDescriptor &, uint32_t) override {
    return nullptr;
  }
  uint32_t FindClassImport(const wchar_t *name) override {
    // A name that ImportOf answers with 0 becomes 1, one of the blob numbers, so the result is
    // never 0.
    const uint32_t native = fuzz_native_classes::ImportOf(name);
    return native != 0 ? native : 1;
  }
  void AddClassImport(const wchar_t *) override {}
  BVSMovena2::Object *InvokeImportedNative(BVSMovena2::ProcessorContext *, uint32_t) override { return nullptr; }
  uint64_t CallVirtualFunction(uint64_t, int32_t, const uint64_t *, uint32_t) override { return 0; }
};

void ObjectHeaps() {
  SeedMachine machine;
  for (int pass = 0; pass < 2; ++pass) {
    // The blob heap is built anew for each pass, so the second pass is written from a heap that
    // has not been through the first.
    BVSMovena2::ObjectHeap heap(7);
    heap.AddObject(new SeedBlob("first"));
    heap.AddObject(new SeedBlob(""));
    heap.AddObject(new SeedBlob("sixteen bytes!!!"));
    EMemoryFile memory;
    memory.SetBufferLength(64);
    SBSLFileInterface stream(&memory, false);
    const int32_t written = pass == 0 ? heap.WriteHeap(&stream, &machine, nullptr)
                                      : heap.WriteHeapSecondPass(&stream, &machine, nullptr);
    if (written == 0) Seed("object_heap", pass == 0 ? "blobs" : "blobs_second_pass", std::string(1, static_cast<char>(pass)) + FromMemory(memory));
  }
  // A heap of every native class as its class row makes it, with a file saved open (the target
  // never opens its path), an attached memory-reference range and a signalled event.
  BVSMovena2::InstallGraphicsNatives();
  BVSMovena2::ObjectHeap heap(7);
  for (const wchar_t *type : fuzz_native_classes::kTypeNames) {
    const std::wstring row = fuzz_native_classes::RowOf(type);
    BVSMovena2::ClassNativeFunction make = BVSMovena2::FindClassNativeRow(row.c_str());
    if (make == nullptr) continue;
    BVSMovena2::Object *object = make(nullptr, 0);
    // An object that already has a file keeps it; only one without gets the memory buffer and the
    // path to be saved with it.
    if (auto *file = BSLCast<BVSMovena2::FileObject>(object); file != nullptr && file->GetFile() == nullptr) {
      file->SetFile(u"storage://saved/file.bin", new SSystem::SSmartBuffer, 0x6, true);
    }
    if (auto *range = BSLCast<BVSMovena2::MemoryReferenceFileObject>(object)) {
      range->GetTrap()->AttachRange(0x0700000200000010ull, 32);
    }
    if (auto *event = BSLCast<BVSMovena2::SignalEventObject>(object)) event->SetSignal();
    heap.AddObject(object);
  }
  SeedMachine native;
  // Unlike the blobs, both passes write the same heap here. The pass number, 0 or 1, is the seed's
  // first byte and tells which of the two forms follows.
  for (int pass = 0; pass < 2; ++pass) {
    EMemoryFile memory;
    memory.SetBufferLength(256);
    SBSLFileInterface stream(&memory, false);
    const int32_t written = pass == 0 ? heap.WriteHeap(&stream, &native, nullptr)
                                      : heap.WriteHeapSecondPass(&stream, &native, nullptr);
    if (written == 0) {
      Seed("object_heap", pass == 0 ? "natives" : "natives_second_pass",
           std::string(1, static_cast<char>(pass)) + FromMemory(memory));
    }
  }
}

// A 3 x 2 32-bit bitmap from our encoder.
SeedBytes SeedBitmap() {
  // Needs the encoders, so GraphicsObjectHeaps registers them before calling it. The empty result
  // stands for a failed step, and the info's other fields stay zero.
  MovenaGL::MGLMultiImage picture;
  MovenaGL::MGLImageBufferInfo info{};
  info.depth = 32;
  info.width = 3;
  info.height = 2;
  if (picture.CreateBuffer(&info, 0, 1, 0) != 0) return SeedBytes();
  SSystem::SSmartBuffer out;
  if (MovenaGL::MGLImage::WriteImage(&out, &picture, U"image/bmp", nullptr) != 0) return SeedBytes();
  return FromSmart(out);
}

// Heaps of the graphics and sound objects as their natives leave them: an image of each way
// it can be rebuilt (none, a buffer, a file, a reference), a styled font on a fake face, a
// material holding an image, a menu, and sound and media players with listeners.
void GraphicsObjectHeaps() {
  // The encoders must be there for SeedBitmap, the decoders for LoadImage below and the Mincho
  // face for the font; the fonts are released at the end, after the heaps are written.
  MovenaGL::MGLImage::RegisterStandardDecoders();
  MovenaGL::MGLImage::RegisterStandardEncoders();
  MovenaGL::MGLFont::RegisterFontFace(L"Mincho", new fonttest::FakeFontFace);
  const SeedBytes bitmap = SeedBitmap();
  ruxal_test::FakeEnvironment environment;
  // Answers every path with a new in-memory copy of the bitmap, rewound so that reading starts at
  // its first byte. The lambda holds bitmap by reference and the machine is given the
  // environment's address, so both are declared before the machine and destroyed after it.
  environment.open = [&](const wchar_t *, uint64_t) -> SSystem::SFileInterface * {
    auto *file = new SSystem::SSmartBuffer;
    file->Write(bitmap.data(), bitmap.size());
    file->Seek(0, SSystem::SeekBegin);
    return file;
  };
  BVSMovena2::StandardVM machine;
  machine.Startup();
  machine.SetEnvironment(&environment);
  // Gives null for an unknown row; such entries stay in the lists and are passed over when the
  // heap is filled.
  auto make = [](const wchar_t *row) {
    BVSMovena2::ClassNativeFunction function = BVSMovena2::FindClassNativeRow(row);
    return function != nullptr ? function(nullptr, 0) : nullptr;
  };

  std::vector<std::pair<std::string, std::vector<BVSMovena2::Object *>>> heaps;
  {
    auto *plain = new BVSMovena2::BVSImageObject;
    auto *buffer = new BVSMovena2::BVSImageObject;
    MovenaGL::MGLImageBufferInfo info{};
    info.depth = 32;
    info.width = 4;
    info.height = 4;
    buffer->CreateBuffer(&info, 0x8, 2, 100);
    buffer->SelectFrame(1, 0);
    const MovenaGL::MGLRect rect{1, 1, 2, 2};
    // The rectangle lies inside the 4 x 4 buffer. The cast relies on NewReference making another
    // BVSImageObject here.
    auto *reference = static_cast<BVSMovena2::BVSImageObject *>(buffer->NewReference(&rect, 0, 0));
    auto *file = new BVSMovena2::BVSImageObject;
    const std::u16string mime = u"image/bmp";
    // When loading fails the image still goes into the heap, as it is at that point and without
    // the texture step.
    if (file->LoadImage(&machine, u"game://pictures/seed.bmp", &mime, 0) == 0) file->NormalizeToTexture(0);
    heaps.push_back({"images", {plain, buffer, reference, file}});
  }
  {
    auto *font = static_cast<BVSMovena2::FontObject *>(make(L"MovenaGL_Font"));
    MovenaGL::MGLFontStyle style;
    style.nStyles = MovenaGL::MGLFontStyle::styleBold;
    style.nSize = 24;
    style.strFace = L"Mincho";
    if (font != nullptr) font->CreateFont(style);
    auto *image = new BVSMovena2::BVSImageObject;
    auto *material = static_cast<BVSMovena2::MaterialObject *>(make(L"MovenaGL_Material"));
    if (material != nullptr) material->SetLayerImage(false, image, 1, 0, 0.5f, 1.0f);
    heaps.push_back({"font_material_menu", {font, image, material, make(L"MovenaGL_WindowMenu"),
                                            make(L"MovenaGL_VertexBuffer")}});
  }
  {
    auto *sound = new BVSMovena2::SoundPlayerObject(&machine);
    sound->SetListener(0x0000000500000010ull);
    auto *media = new BVSMovena2::MediaPlayerObject(&machine);
    media->SetNotificationListener(0x0000000900000020ull);
    heaps.push_back({"players", {sound, media, make(L"MovenaGL_SoundRecorder"), make(L"MovenaGL_AudioDecoder"),
                                 make(L"MovenaGL_AudioPlayer")}});
  }
  SeedMachine native;
  for (auto &[name, objects] : heaps) {
    BVSMovena2::ObjectHeap heap(7);
    for (BVSMovena2::Object *object : objects) {
      if (object != nullptr) heap.AddObject(object);
    }
    // Both passes write the same heap, and the second adds a suffix to the seed's name: images and
    // images_second_pass. A heap that is not written gives a message and no seed; it does not add
    // to the failed count.
    for (int pass = 0; pass < 2; ++pass) {
      EMemoryFile memory;
      memory.SetBufferLength(256);
      SBSLFileInterface stream(&memory, false);
      const int32_t written = pass == 0 ? heap.WriteHeap(&stream, &native, nullptr)
                                        : heap.WriteHeapSecondPass(&stream, &native, nullptr);
      if (written == 0) {
        Seed("object_heap", name + (pass == 0 ? "" : "_second_pass"), std::string(1, static_cast<char>(pass)) + FromMemory(memory));
      } else {
        std::fprintf(stderr, "the %s heap was not written\n", name.c_str());
      }
    }
  }
  MovenaGL::MGLFont::ReleaseAllFonts();
}

void MachineStates() {
  BVSMovena2::StandardVM machine;
  machine.Startup();
  for (const wchar_t *name : {L"SSystem::Buffer", L"SSystem::DualBuffer", L"SSystem::HeapBuffer",
                              L"SSystem::Reference", L"SSystem::Thread"}) {
    machine.AddClassImport(name);
  }
  {
    // PrepareToSave comes before each SaveObject. This first save already follows the five class
    // imports, and the same machine is then filled for the second one.
    machine.PrepareToSave(&machine, nullptr);
    SSystem::SSmartBuffer stream;
    if (machine.SaveObject(&stream, &machine, nullptr) == 0) Seed("vm_machine_state", "empty", FromSmart(stream));
  }
  machine.GetMainThread()->SetLocalValue(u"key", 77);
  BVSMovena2::ImportTable &calls = machine.GetSystemCallImports();
  calls.FindOrAdd(u"SSystem_Thread_Wait", 19);
  calls.FindOrAdd(u"SSystem_File_Read", 17);
  auto *buffer = new BVSMovena2::BufferObject;
  buffer->Allocate(4, 0x100);
  std::memcpy(buffer->GetMemory(), "wxyz", 4);
  machine.AddObject(buffer, 1);
  machine.AllocateMemory(24, 1);
  auto *reference = new BVSMovena2::ReferenceObject;
  reference->Attach(buffer);
  machine.AddObject(reference, 1);
  machine.AllocateMemory(24, 2);
  machine.PrepareToSave(&machine, nullptr);
  SSystem::SSmartBuffer stream;
  if (machine.SaveObject(&stream, &machine, nullptr) == 0) Seed("vm_machine_state", "objects", FromSmart(stream));
}

// ---- Lindrel programs and compiled images ----

// The Lindrel programs written in the compiler's tests: raw string literals holding a Function.
std::vector<SeedBytes> TestPrograms(const fs::path &source) {
  std::vector<SeedBytes> programs;
  // The order of a directory walk is not fixed by the standard, so the program numbers can differ
  // between systems.
  for (const auto &entry : fs::recursive_directory_iterator(source / "tests/lindrel/compiler")) {
    if (entry.path().extension() != ".cpp") continue;
    const SeedBytes text = ReadSource(entry.path());
    // A raw literal is LR"delimiter(text)delimiter". For LR"src(Function f)src" open is 6
    // characters past at, the delimiter is src and close is )src", which finds the end without
    // tripping over quotes or brackets inside the program.
    for (size_t at = text.find("LR\""); at != SeedBytes::npos; at = text.find("LR\"", at + 3)) {
      const size_t open = text.find('(', at);
      // C++ allows at most 16 delimiter characters, so a bracket more than 20 characters on does
      // not belong to this literal.
      if (open == SeedBytes::npos || open - at > 20) continue;
      const SeedBytes close = ")" + text.substr(at + 3, open - at - 3) + "\"";
      const size_t end = text.find(close, open);
      if (end == SeedBytes::npos) continue;
      SeedBytes program = text.substr(open + 1, end - open - 1);
      if (program.find("Function") != SeedBytes::npos && program.size() < 16384) programs.push_back(program);
    }
  }
  return programs;
}

std::wstring Wide(const SeedBytes &utf8) {
  const EWideString wide = NameFromUTF8(utf8.c_str());
  return wide.GetText() != nullptr ? std::wstring(wide.GetText()) : std::wstring();
}

// The image of a program compiled after the prelude, or empty when it does not compile.
SeedBytes CompiledImage(const std::wstring &prelude, const SeedBytes &program) {
  BVSExecutionImage image;
  // A new compiler per program keeps the declarations of one from reaching the next. The prelude
  // is compiled first in the same module, so the program can use what it declares.
  BVSCompiler compiler;
  compiler.BeginModule(&image, "seed");
  BVSSourceStream first(prelude.c_str());
  compiler.CompileSource(first, "lindrel_prelude.lin");
  const std::wstring text = Wide(program);
  BVSSourceStream second(text.c_str());
  compiler.CompileSource(second, "seed");
  // Either sign of an error gives no image; the caller still keeps the program as a compiler seed,
  // since a text that fails to compile is input too.
  if (compiler.EndModule(0) != nullptr || compiler.ErrorCount != 0) return SeedBytes();
  EMemoryFile file;
  file.SetBufferLength(4096);
  if (image.WriteExecution(&file) != 0) return SeedBytes();
  return FromMemory(file);
}

void Programs(const fs::path &source) {
  const std::vector<SeedBytes> programs = TestPrograms(source);
  const std::wstring prelude = Wide(ReadSource(source / "lindrel/compiler/prelude/lindrel_prelude.lin"));
  // Counts images that were made, not programs tried: a program that fails does not use up one of
  // the 40. An image keeps its program's number, so the numbers may have gaps.
  int images = 0;
  for (size_t i = 0; i < programs.size(); ++i) {
    const std::string name = "program_" + std::to_string(i);
    Seed("compiler_program", name + ".lin", programs[i]);
    Seed("compiler_module", name + ".lin", programs[i]);
    if (images < 40) {
      const SeedBytes image = CompiledImage(prelude, programs[i]);
      if (!image.empty()) {
        Seed("image_startup", name, image);
        ++images;
      }
    }
  }
}

// The wide string literals of some test files, with their C escapes (\n, \t, \", \\) undone.
std::vector<SeedBytes> TestLiterals(const std::vector<fs::path> &files) {
  std::vector<SeedBytes> literals;
  for (const fs::path &file : files) {
    const SeedBytes text = ReadSource(file);
    for (size_t at = text.find("L\""); at != SeedBytes::npos; at = text.find("L\"", at + 2)) {
      // Skips an L that ends a longer word: in L"SHL" the second match is the last L and the
      // closing quote, and the H in front rules it out. Raw literals do not match, since their R
      // stands between L and the quote.
      if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) continue;
      SeedBytes literal;
      size_t i = at + 2;
      for (; i < text.size() && text[i] != '"' && text[i] != '\n'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
          const char next = text[++i];
          // n and t become a line feed and a tab; after any other backslash the next character is
          // taken as it is, which covers the quote and the backslash.
          literal += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else {
          literal += text[i];
        }
      }
      // Only a literal closed on its own line is kept; a stop at a line end or the end of the file
      // drops it, as does an empty text.
      if (i < text.size() && text[i] == '"' && !literal.empty()) literals.push_back(literal);
    }
  }
  return literals;
}

// Groups of literals, one per line, as files of a few lines each.
void LiteralSeeds(const std::string &target, const std::vector<SeedBytes> &literals, size_t perFile) {
  // With 25 literals and 12 per file the loop writes files of 12, 12 and 1. perFile must not be 0,
  // or first would never advance.
  for (size_t first = 0, n = 0; first < literals.size(); first += perFile, ++n) {
    SeedBytes file;
    for (size_t i = first; i < literals.size() && i < first + perFile; ++i) file += literals[i] + "\n";
    Seed(target, "literals_" + std::to_string(n) + ".txt", file);
  }
}

void ConstructSeeds(const fs::path &source) {
  const fs::path tests = source / "tests/lindrel/compiler";
  const std::vector<SeedBytes> assembly =
      TestLiterals({tests / "assembler/assembler_test.cpp", tests / "assembler/invoke_test.cpp"});
  LiteralSeeds("assembler_block", assembly, 12);
  LiteralSeeds("inline_assembler", assembly, 12);
  const std::vector<SeedBytes> preprocessor =
      TestLiterals({tests / "preprocessor/conditional_test.cpp", tests / "preprocessor/macros_test.cpp"});
  // One literal per file, so that what one case leaves open does not run into the next.
  for (size_t i = 0; i < preprocessor.size(); ++i) {
    Seed("compiler_preprocessor", "case_" + std::to_string(i) + ".txt", preprocessor[i]);
  }
  const std::vector<SeedBytes> expressions =
      TestLiterals({tests / "front/evaluator_test.cpp", tests / "declarations/array_constants_test.cpp"});
  for (size_t i = 0; i < expressions.size(); ++i) {
    Seed("compiler_evaluator", "case_" + std::to_string(i) + ".txt", expressions[i]);
  }
}

// ---- Script files and paths ----

// Encoding, operation count, operations (what, length), then the file.
void FileObjects() {
  const std::u16string text = u"first line\r\n12345\n2.75\n\u65E5\u672C\u8A9E\u306E\u884C\nlast";
  struct Form {
    const char *name;
    uint8_t encoding;
    SeedBytes bytes;
  };
  SeedBytes utf8;
  for (char16_t c : text) {
    // One-byte and three-byte forms are enough, as the text has nothing from 0x80 to 0x7FF and no
    // surrogates; a character of those ranges would need a branch of its own. U+65E5 gives E6 97
    // A5: 0xE0 | 6, 0x80 | 0x17, 0x80 | 0x25.
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  const std::vector<Form> forms = {{"utf8", 1, utf8}, {"utf16", 4, Utf16(text)}, {"ascii", 0, "line one\nline two\r\n42\n"}};
  const std::vector<std::pair<uint8_t, uint8_t>> reads = {{0, 0}, {1, 0}, {2, 0}, {3, 4}, {4, 4}, {5, 8},
                                                          {6, 0xFE}, {0, 0}, {3, 0x7F}, {7, 0}};
  for (const Form &form : forms) {
    SeedBytes b(1, static_cast<char>(form.encoding));
    // The count is taken from the list, so the pairs can change without touching it. With ten
    // pairs and the two head bytes, the file's text starts at offset 22.
    b += static_cast<char>(reads.size());
    for (auto [what, length] : reads) {
      b += static_cast<char>(what);
      b += static_cast<char>(length);
    }
    Seed("file_object", form.name, b + form.bytes);
  }
}

void SavePaths() {
  // Selector (bit 0 other folders, bit 1 write, bits 2-3 root in front), then the path.
  const std::vector<std::pair<uint8_t, SeedBytes>> paths = {
      {0, "Save01.dat"},           {2, "slot/inner/config.txt"}, {2, "C:\\save\\a.sav"},
      {0, "\\\\save/b.sav"},       {2, "out/script.txt"},        {0, "../storage/savedata/Save01.dat"},
      {1, "/etc/hostname"},        {0, "$(CURRENT)/x.sav"},      {0, "Q:\\disc\\file.txt"},
      {4, "savedata/Save01.dat"},  {8, "new.sav"},               {12, "track01.bin"},
      {2, "link.dat"},             {6, "savedata/SLOT/Inner/x"}, {0, "\xE3\x81\x82.sav"}};
  int n = 0;
  for (const auto &[selector, path] : paths) {
    // The selector is a set of bits: 6 is 2 + 4, a write with root number 1, and 12 is root number
    // 3 without a write.
    Seed("save_paths", "path_" + std::to_string(n++), std::string(1, static_cast<char>(selector)) + path);
  }
}

// Slot count, steering mask, the slots, then the format (UTF-16 units).
void FormatArguments() {
  struct Case {
    const char *name;
    uint8_t count, steer;
    std::vector<uint64_t> slots;
    std::u16string format;
  };
  uint64_t half;
  const double value = 3.25;
  // Takes the double's bits as an integer slot: 3.25 is 0x400A000000000000, which PutWord stores
  // as 00 00 00 00 00 00 0A 40.
  std::memcpy(&half, &value, 8);
  const std::vector<Case> cases = {
      {"integers", 3, 0, {42, static_cast<uint64_t>(-7), 255}, u"%d %5d %-4x|%X %o"},
      {"texts", 2, 3, {0, 20}, u"[%s] [%10s] [%.2s]"},
      {"reals", 2, 0, {half, half}, u"%f %.3e %g %8.2f"},
      {"characters", 2, 0, {0x41, 0x3042}, u"%c%c %%"},
      {"mixed", 4, 2, {1, 0, half, 0x5A}, u"%ld %s %.1f %c %p %n"},
      {"missing", 0, 0, {}, u"%d %s %f"}};
  // Apart from "characters", each format asks for more values than there are slots, so running out
  // of arguments is covered too.
  for (const Case &c : cases) {
    SeedBytes b;
    // count has to equal the number of slots, since it marks where the format begins. Steer bit n
    // belongs to slot n: 3 marks both slots of "texts", 2 the second slot of "mixed", which %s
    // takes.
    b += static_cast<char>(c.count);
    b += static_cast<char>(c.steer);
    for (uint64_t slot : c.slots) PutWord(b, slot, 8);
    Seed("format_var_args", c.name, b + Utf16(c.format));
  }
}

void EnvironmentSections() {
  const std::vector<std::pair<std::string, SeedBytes>> documents = {
      {"fonts",
       "<lindrel><fonts><filter in=\"gothic\" out=\"font\"/>"
       "<file name=\"font\" path=\"storage://game/font.bfn\" cache_kb=\"64\"/>"
       "<file name=\"missing\" path=\"storage://none.bfn\"/></fonts></lindrel>"},
      {"opengl",
       "<lindrel><opengl non_power_of_2=\"disabled\" gl2_0=\"enabled\" limit_bone=\"32\" limit_light=\"4\""
       " program_cache=\"storage://program.cache\" program_ver=\"3\"/></lindrel>"},
      {"sections",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<lindrel><module path=\"$(CURRENT)/main.mod\"/>"
       "<sound/><fonts><file name=\"f\" path=\"Q:\\font.bfn\"/></fonts><opengl/></lindrel>"}};
  for (const auto &[name, text] : documents) Seed("environment_sections", name + ".xml", text);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ruxal_script_fuzz_seeds SOURCE_ROOT CORPUS_ROOT\n");
    return 2;
  }
  const fs::path source = argv[1];
  g_seedCorpus = argv[2];
  // One context serves the first three writers; the stack and global elements that ScriptValues
  // stores stay in it for the other two.
  ContextDouble context;
  ScriptValues(context);
  ScriptContainers(context);
  Structures(context);
  StringMembers();
  NakedCalls();
  MachineNativeCalls();
  GraphicsNativeCalls();
  BitmapFonts();
  Modules();
  // Calls InstallGraphicsNatives. GraphicsObjectHeaps looks up rows of those classes without
  // installing them itself, so it stays after this call.
  ObjectHeaps();
  GraphicsObjectHeaps();
  MachineStates();
  Programs(source);
  ConstructSeeds(source);
  FileObjects();
  SavePaths();
  FormatArguments();
  EnvironmentSections();
  for (const auto &[target, count] : g_seedWritten) std::printf("%-22s %d seeds\n", target.c_str(), count);
  // Status 1 means that at least one seed could not be written, 2 a wrong argument count. Seeds
  // left out because an object did not serialize or a program did not compile do not count.
  return g_seedsFailed == 0 ? 0 : 1;
}
