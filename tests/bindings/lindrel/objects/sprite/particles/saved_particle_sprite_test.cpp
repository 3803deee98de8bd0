// A ParticleSprite in a saved state: the particle part's fields where the record's table puts
// them, a running simulation that goes on the same after a load, the limits a read record is
// held to, and the commit that takes the slots' images again, sources first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_settings.h"
#include "bindings/lindrel/objects/sprite/particles/bvs_particle_sprite.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/support/golden_png.h"

namespace {

// The particle part of a sprite with one empty slot: the slot count, an empty reference (21
// bytes) and two anchors, an empty mask reference, then fixed fields to the particle count.
constexpr size_t kEmptyPartBytes = 350;
constexpr size_t kParticleBytes = 148;
// Byte offsets from the start of the particle part, valid for a record with exactly one slot. The
// count takes 4 bytes and the reference 21, which puts anchorX at 25, and the mask reference ends
// at 54, where the extra words begin. Each further slot would move everything behind it by 29
// bytes, a reference and two anchors. The first particle starts where the empty part ends.
struct PartOffsets {
  static constexpr size_t slots = 0, anchorX = 25, anchorY = 29, extraWords = 54, extraReals = 86, rate = 94,
                          nFlags = 98, nAnimationSpeed = 106, rFadeZoom = 122, rShrink = 178, rZoom = 202,
                          particleRect = 314, extraRect = 330, count = 346, firstParticle = 350;
  // Within a particle.
  static constexpr size_t age = 4, zoom = 60;
};

// A result is null for success, a small number carried in the pointer, or a real text. The number
// has to be recognised before the pointer is read as a string, since it is not an address that can
// be read.
std::string Failure(const char *result) {
  if (result == nullptr) return "";
  if (BVSContext::IsResultCode(result)) return "code " + std::to_string(reinterpret_cast<intptr_t>(result));
  return result;
}

// Reads four bytes, lowest first. The bytes are widened to unsigned before the shift because a
// plain byte would become a signed int, which a top byte of 128 or more shifted by 24 does not
// fit. The caller must make sure that four bytes exist at the offset.
uint32_t Word(const std::vector<uint8_t> &bytes, size_t at) {
  return bytes[at] | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 | uint32_t{bytes[at + 3]} << 24;
}
void PutWord(std::vector<uint8_t> &bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
float Single(const std::vector<uint8_t> &bytes, size_t at) {
  const uint32_t bits = Word(bytes, at);
  float value = 0;
  std::memcpy(&value, &bits, 4);
  return value;
}
// The low word comes first and the high word is shifted up by 32. The bits are then copied and not
// converted, so a NaN or an infinity arrives unchanged.
double Double(const std::vector<uint8_t> &bytes, size_t at) {
  const uint64_t bits = Word(bytes, at) | uint64_t{Word(bytes, at + 4)} << 32;
  double value = 0;
  std::memcpy(&value, &bits, 8);
  return value;
}
void PutDouble(std::vector<uint8_t> &bytes, size_t at, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, 8);
  PutWord(bytes, at, static_cast<uint32_t>(bits));
  PutWord(bytes, at + 4, static_cast<uint32_t>(bits >> 32));
}

// The fuzz target's seeds come from this writer, rewritten with RUXAL_WRITE_SPRITE_GOLDEN.
void WriteSeed(const char *name, const std::vector<uint8_t> &bytes) {
  // In an ordinary run this writes nothing, so the tests can call it freely without touching the
  // stored files.
  if (!golden_png::RewriteRequested("RUXAL_WRITE_SPRITE_GOLDEN")) return;
  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/../fuzz/corpus/saved_particle_sprite/" + name;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Sprites live in the double's globals (storage class 3), so references to them can be saved.
class SavedParticleTest : public ::testing::Test {
 protected:
  using ParticleState = BVSParticleSprite::ParticleState;

  // This compatibility setting is not part of any one sprite, so it is set before each test to
  // keep the records independent of what ran earlier.
  SavedParticleTest() { BVSSpriteObjects::ApplySpriteCompatibility(false, false); }
  // Sprites placed in the globals are deleted through the list and all other objects through
  // owned_. An object must be in one of them only, or it would be deleted twice.
  ~SavedParticleTest() override {
    context.globals.elements.DeleteAll();
    for (BVSObject *object : owned_) delete object;
  }

  template <class T>
  T *AtGlobal(uint32_t index, T *object) {
    context.globals.elements.SetAt(index, object);
    context.globals.LinkChildren();
    return object;
  }
  BVSParticleSprite *Particles(uint32_t index) { return AtGlobal(index, BVSParticleSprite::Create()); }
  BVSSprite *Plain(uint32_t index) { return AtGlobal(index, BVSSprite::CreateWithCallbackNative()); }
  // A sprite whose image is a width x height buffer.
  template <class T>
  T *WithBuffer(T *sprite, int32_t width, int32_t height) {
    EXPECT_EQ(Call(*sprite, L"CreateSprite", {Int(1), Int(width), Int(height)}), "");
    return sprite;
  }

  // Hands the object to the fixture, which deletes it at the end of the test. Use it for arguments
  // and records, not for sprites placed with AtGlobal.
  template <class T>
  T *Keep(T *object) {
    owned_.push_back(object);
    return object;
  }
  BVSInteger *Int(int64_t value) { return Keep(new BVSInteger(value)); }
  BVSStructure *Record(const wchar_t *type, std::initializer_list<std::pair<const wchar_t *, int32_t>> integers,
                       std::initializer_list<std::pair<const wchar_t *, double>> reals = {}) {
    auto *record = Keep(new BVSStructure(type));
    for (const auto &member : integers) record->SetMemberInteger(member.first, member.second);
    for (const auto &member : reals) record->SetMemberReal(member.first, member.second);
    return record;
  }
  // Calls a method by name; the error, and the Integer it pushed in *value.
  std::string Call(BVSSprite &sprite, const wchar_t *name, std::initializer_list<BVSObject *> arguments = {},
                   int64_t *value = nullptr) {
    int32_t index = -1;
    if (const char *failed = sprite.ResolveMemberFunction(&context, &index, name)) return Failure(failed);
    ObjectList list;
    // Position 0 of the list is left null, so the method's first argument sits at index 1.
    list.Add(nullptr);
    for (BVSObject *argument : arguments) list.Add(argument);
    const char *failed = sprite.InvokeMemberFunction(&context, index, list);
    // The arguments still belong to owned_ or the globals, so the list lets go of them before it
    // is destroyed.
    list.Clear();
    // Popped even when the call failed, so that a leftover value cannot be taken for the result of
    // the next call.
    BVSObject *pushed = context.Pop();
    BVSObject *object = FollowReferences(pushed);
    // INT64_MIN marks a call that pushed no Integer, which keeps it apart from a real result of 0.
    const int64_t result = object != nullptr && object->GetKind() == BVSKind::kInteger
                               ? static_cast<BVSInteger *>(object)->GetValue()
                               : INT64_MIN;
    if (value != nullptr) *value = result;
    if (pushed != nullptr) context.ReleaseTemporary(pushed);
    // A caller that does not ask for the value gets a non-zero result as text, such as "result 3".
    // An empty string therefore means that the call neither failed nor returned a failure number.
    if (failed == nullptr && value == nullptr && result != 0 && result != INT64_MIN) {
      return "result " + std::to_string(result);
    }
    return Failure(failed);
  }

  std::vector<uint8_t> Save(BVSSprite &sprite, std::string *error = nullptr) {
    EMemoryFile file;
    file.SetBufferLength(1024);
    const std::string failed = Failure(sprite.Serialize(&file, &context));
    if (error != nullptr) *error = failed;
    std::vector<uint8_t> bytes(file.GetLength());
    // The position stands at the end after writing, so it goes back to the start before the bytes
    // are copied out.
    file.Seek(0, 0);
    if (!bytes.empty()) file.Read(bytes.data(), bytes.size());
    return bytes;
  }
  std::string Load(BVSSprite &sprite, const std::vector<uint8_t> &bytes) {
    EMemoryFile file;
    // The extra byte keeps the buffer length above zero for an empty record.
    file.SetBufferLength(bytes.size() + 1);
    if (!bytes.empty()) file.Write(bytes.data(), bytes.size());
    file.Seek(0, 0);
    return Failure(sprite.Deserialize(&file, &context));
  }
  // Second half of a restore: Load reads the fields, and this call follows the references and
  // takes the images. Between the two the sprite is still marked as restoring.
  std::string Commit(BVSSprite &sprite) { return Failure(sprite.ResolveLoadedReferences(&context)); }

  ContextDouble context;

 private:
  std::vector<BVSObject *> owned_;
};

TEST_F(SavedParticleTest, AFreshSpriteWritesItsDefaultsAfterTheSpritePart) {
  // A plain sprite's record serves as the yardstick: its length is the offset at which the
  // particle part begins, so the test does not depend on the size of the sprite part.
  const std::vector<uint8_t> plain = Save(*Plain(0));
  BVSParticleSprite *sprite = Particles(1);
  std::string error;
  const std::vector<uint8_t> fresh = Save(*sprite, &error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(fresh.size(), plain.size() + kEmptyPartBytes);
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), fresh.begin())) << "the Sprite part comes first, as a Sprite's";

  using O = PartOffsets;
  const size_t p = plain.size();
  EXPECT_EQ(Word(fresh, p + O::slots), 1u);
  // The reference starts after the 4-byte slot count. The word 16 bytes into it is the path's
  // length and the byte at 20 is the last of its 21.
  EXPECT_EQ(Word(fresh, p + O::slots + 4 + 16), 0u) << "the slot's reference: an empty path";
  EXPECT_EQ(fresh[p + O::slots + 4 + 20], 255) << "and no object";
  EXPECT_EQ(Word(fresh, p + O::anchorX), 0u);
  EXPECT_EQ(Word(fresh, p + O::anchorY), 0u);
  const uint32_t extraWords[] = {0, 0, 65536, 65536, 65536, 65536, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Word(fresh, p + O::extraWords + 4 * i), extraWords[i]) << "extra word " << i;
  EXPECT_EQ(Single(fresh, p + O::extraReals), 1.0f);
  EXPECT_EQ(Single(fresh, p + O::extraReals + 4), 0.0f);
  EXPECT_EQ(Word(fresh, p + O::rate), 0u);
  EXPECT_EQ(Word(fresh, p + O::nAnimationSpeed), 256u);
  EXPECT_EQ(Double(fresh, p + O::rFadeZoom), 1.0);
  EXPECT_EQ(Double(fresh, p + O::rZoom), 1.0);
  const int32_t particleRect[] = {0, 0, 639, 479}, extraRect[] = {0, 0, -1, -1};
  for (int i = 0; i < 4; ++i) {
    // Converted back to signed, so that a stored 0xFFFFFFFF compares as -1.
    EXPECT_EQ(static_cast<int32_t>(Word(fresh, p + O::particleRect + 4 * i)), particleRect[i]) << i;
    EXPECT_EQ(static_cast<int32_t>(Word(fresh, p + O::extraRect + 4 * i)), extraRect[i]) << i;
  }
  EXPECT_EQ(Word(fresh, p + O::count), 0u);

  // Each particle is 148 bytes, in list order.
  ASSERT_EQ(Call(*sprite, L"SetParticleParameter", {Record(L"P", {}, {{L"rZoom", 1.5}, {L"rZoomRange", 1.0}})}), "");
  ASSERT_EQ(Call(*sprite, L"CreateParticle", {Int(2)}), "");
  sprite->GetParticleState().particles[1].age = 77;
  const std::vector<uint8_t> two = Save(*sprite);
  ASSERT_EQ(two.size(), fresh.size() + 2 * kParticleBytes);
  EXPECT_EQ(Word(two, p + O::count), 2u);
  const size_t second = p + O::firstParticle + kParticleBytes;
  EXPECT_EQ(Word(two, second + O::age), 77u);
  EXPECT_EQ(Double(two, second + O::zoom), sprite->GetParticleState().particles[1].zoom);
  WriteSeed("fresh", fresh);
  WriteSeed("two_particles", two);
}

TEST_F(SavedParticleTest, ARunningSimulationGoesOnTheSameAfterALoad) {
  BVSSprite *picture = WithBuffer(Plain(2), 8, 6);
  BVSParticleSprite *original = Particles(0);
  // The limit is raised first because the image goes to slot 1, which does not exist in a new
  // sprite. Slot 0 stays empty and so tests a restore with an empty slot as well.
  ASSERT_EQ(Call(*original, L"SetParticleImageLimit", {Int(2)}), "");
  ASSERT_EQ(Call(*original, L"SetParticleImage", {picture, Record(L"Point", {{L"x", 3}, {L"y", -4}}), Int(1)}), "");
  BVSStructure *parameters =
      Record(L"ParticleParameter", {{L"nDuration", 4000}, {L"nFadein", 50}, {L"nAnimationSpeed", 300}},
             {{L"rGenWidth", 20}, {L"rGenVelocity", 40}, {L"rGenVelocityRange", 25}, {L"rGenAngleRange", 360},
              {L"rRevSpeed", 30}, {L"rRevSpeedRange", 90}, {L"rZoom", 0.75}, {L"rZoomRange", 0.5},
              {L"rShrink", 0.25}, {L"rFadeZoom", 1.0}});
  auto *gravity = new BVSStructure(L"Vector2");
  gravity->SetMemberReal(L"x", 0.5);
  gravity->SetMemberReal(L"y", 9.75);
  parameters->AddMember(L"vGravity", gravity);
  ASSERT_EQ(Call(*original, L"SetParticleParameter", {parameters}), "");
  ASSERT_EQ(Call(*original, L"SetParticleRectangle",
                 {Record(L"Rect", {{L"left", -5}, {L"top", 6}, {L"right", 100}, {L"bottom", 90}})}),
            "");
  // 25,000 * 16 / 100,000 makes 4 particles a tick. Eight ticks add 32 to the 6 created by hand,
  // and none of the 38 dies, as 128 ms is far below the duration of 4,000.
  ASSERT_EQ(Call(*original, L"SetParticleGenerator", {Int(25000)}), "");
  ASSERT_EQ(Call(*original, L"CreateParticle", {Int(6)}), "");
  ParticleState &running = original->GetParticleState();
  for (int tick = 0; tick < 8; ++tick) original->StepSimulation(16);
  ASSERT_GT(running.particles.size(), 6u) << "the generator added some";
  for (size_t i = 0; i < running.particles.size(); ++i) running.particles[i].image = i % 2;
  std::string error;
  const std::vector<uint8_t> saved = Save(*original, &error);
  ASSERT_EQ(error, "");
  WriteSeed("running", saved);

  BVSParticleSprite *copy = Particles(1);
  ParticleState &restored = copy->GetParticleState();
  // Read before the load, because the later check needs to show that loading and committing leave
  // the sprite's own random state alone.
  const uint32_t ownSeed = restored.randomState;
  ASSERT_EQ(Load(*copy, saved), "");
  ASSERT_TRUE(restored.restoring);
  // Saving between load and commit is refused and writes no bytes, so a half-restored sprite
  // cannot get into another record.
  EXPECT_EQ(Save(*copy, &error), std::vector<uint8_t>());
  EXPECT_EQ(error, "Particle state has not finished restoration");
  const uint32_t ageBefore = restored.particles[0].age;
  // The timer and the presentation are both called on purpose while the sprite is restoring.
  // Moving now would age particles whose images are not yet bound, and the copy would run ahead of
  // the record.
  copy->GetNative()->OnTimer(16);
  copy->UpdatePresentation();
  EXPECT_EQ(restored.particles[0].age, ageBefore) << "the simulation waits for the commit";
  EXPECT_TRUE(restored.children.empty()) << "and so does the presentation";
  EXPECT_EQ(restored.imageSlots[1]->image, nullptr) << "images are taken at the commit";

  ASSERT_EQ(Commit(*copy), "");
  EXPECT_FALSE(restored.restoring);
  EXPECT_NE(restored.imageSlots[1]->image, nullptr);
  EXPECT_EQ(restored.imageSlots[1]->reference.GetTarget(), picture);
  EXPECT_EQ(restored.children.size(), restored.particles.size()) << "the children are rebuilt at once";
  EXPECT_EQ(restored.randomState, ownSeed) << "the random state is not in the record";
  // Comparing the whole record covers every saved field at once, including ones that the test does
  // not name.
  EXPECT_EQ(Save(*copy), saved) << "parameters, rate, slots, anchors and particles come back as they were";

  // With the generator where the original's stands, the next steps match particle for particle.
  restored.randomState = running.randomState;
  // The ticks include 33 ms, where 25,000 * 33 / 100,000 = 8.25 particles are due and a fraction
  // remains, and 1,000 ms, the longest tick that counts in full.
  for (uint32_t dt : {16u, 16u, 33u, 1000u, 16u}) {
    original->StepSimulation(dt);
    copy->StepSimulation(dt);
  }
  EXPECT_EQ(Save(*copy), Save(*original));
  // Guards against the two records agreeing merely because both sprites stopped emitting or lost
  // their particles.
  EXPECT_GT(restored.particles.size(), 6u);
}

TEST_F(SavedParticleTest, ReadRecordsAreHeldToTheirLimits) {
  BVSParticleSprite *sprite = Particles(0);
  ASSERT_EQ(Call(*sprite, L"CreateParticle", {Int(2)}), "");
  const std::vector<uint8_t> golden = Save(*sprite);
  // Worked out from the end of the record: 350 bytes of fixed part and 2 * 148 of particles lie
  // behind this offset.
  const size_t p = golden.size() - kEmptyPartBytes - 2 * kParticleBytes;
  using O = PartOffsets;
  const double infinity = std::numeric_limits<double>::infinity();
  enum Edit { kWord, kReal, kCut };  // a u32 or an f64 put at the offset, or the record ends there
  // The last two columns tell how far the load got before it stopped. A count is held to its limit
  // first (code 3) and then to the bytes that are left (code 1): three particles need 444 bytes,
  // 296 are there, so none is read. The same holds for a record cut by two bytes. An infinite zoom
  // shows only when the second particle is read, so the first one stays. Slots come before the
  // particles and have been read by then.
  const struct Row {
    const char *name;
    Edit edit;
    size_t at;
    double value;
    std::string expected;
    size_t particles, slots;
  } rows[] = {
      {"4,097 slots", kWord, p + O::slots, 4097, "code 3", 0, 0},
      {"4,096 slots in too few bytes", kWord, p + O::slots, 4096, "code 1", 0, 0},
      {"65,537 particles", kWord, p + O::count, 65537, "code 3", 0, 1},
      {"65,536 particles in too few bytes", kWord, p + O::count, 65536, "code 1", 0, 1},
      {"3 particles, 2 present: refused before any is read", kWord, p + O::count, 3, "code 1", 0, 1},
      {"nFlags 2", kWord, p + O::nFlags, 2, "code 3", 0, 1},
      {"rShrink 1.5", kReal, p + O::rShrink, 1.5, "code 3", 0, 1},
      {"a NaN extra real", kWord, p + O::extraReals, 0x7FC00000u, "code 3", 0, 1},
      {"an infinite zoom of the second particle", kReal, p + O::firstParticle + kParticleBytes + O::zoom, infinity,
       "code 3", 1, 1},
      {"a record cut in its parameters", kCut, p + O::rZoom, 0, "code 1", 0, 1},
      {"a record cut in its last particle", kCut, golden.size() - 2, 0, "code 1", 0, 1},
  };
  for (const Row &row : rows) {
    std::vector<uint8_t> bytes = golden;
    if (row.edit == kCut) {
      bytes.resize(row.at);
    } else if (row.edit == kReal) {
      PutDouble(bytes, row.at, row.value);
    } else {
      // The table holds its words as doubles, which represent every 32-bit value exactly, so the
      // cast returns the intended bits.
      PutWord(bytes, row.at, static_cast<uint32_t>(row.value));
    }
    // A new sprite for each row, so that what a refused record leaves behind cannot affect the
    // next one.
    BVSParticleSprite *loaded = Particles(1);
    EXPECT_EQ(Load(*loaded, bytes), row.expected) << row.name;
    const ParticleState &state = loaded->GetParticleState();
    // A refused load must not leave the sprite waiting for a commit, or its timer and its saving
    // would stay blocked.
    EXPECT_FALSE(state.restoring) << row.name;
    EXPECT_EQ(state.particles.size(), row.particles) << row.name;
    EXPECT_EQ(state.imageSlots.size(), row.slots) << row.name;
    if (row.at == p + O::nFlags) {
      EXPECT_EQ(state.parameters.nFlags, 2u) << "stored although refused";
    }
    if (row.at == p + O::rShrink) {
      EXPECT_EQ(state.parameters.rShrink, 1.5) << "stored although refused";
    }
  }
}

TEST_F(SavedParticleTest, TheCommitTakesEachSlotsImageFromItsSourceCommittedFirst) {
  // The source is a ParticleSprite with a buffer whose own slot shows global 2's image.
  BVSParticleSprite *picture = WithBuffer(Particles(0), 4, 4);
  // The reference is set directly because global 2 has no image yet, and SetParticleImage would
  // report that as a failure.
  picture->GetParticleState().imageSlots[0]->reference.SetReference(Plain(2), &context);
  BVSParticleSprite *sprite = Particles(1);
  ASSERT_EQ(Call(*sprite, L"SetParticleImage", {picture}), "");
  const std::vector<uint8_t> pictureBytes = Save(*picture), spriteBytes = Save(*sprite);
  WriteSeed("source_then_particles", [&] {
    std::vector<uint8_t> both = pictureBytes;
    both.insert(both.end(), spriteBytes.begin(), spriteBytes.end());
    return both;
  }());

  // Read in the other order and committed from the particle sprite: its slot's sprite first.
  BVSParticleSprite *restored = Particles(1);
  BVSParticleSprite *restoredPicture = Particles(0);
  ASSERT_EQ(Load(*restored, spriteBytes), "");
  ASSERT_EQ(Load(*restoredPicture, pictureBytes), "");
  ASSERT_TRUE(restoredPicture->restorePending);
  // Global 2 gets its buffer only after both loads. The commit can succeed only by looking the
  // image up at that moment, not by relying on anything read earlier.
  WithBuffer(Plain(2), 2, 2);
  // One call commits both sprites: the slot leads to restoredPicture, which is still pending and
  // is therefore finished first, along with its own slot.
  ASSERT_EQ(Commit(*restored), "");
  EXPECT_NE(restoredPicture->GetParticleState().imageSlots[0]->image, nullptr);
  EXPECT_FALSE(restoredPicture->restorePending);
  EXPECT_NE(restored->GetParticleState().imageSlots[0]->image, nullptr);
  EXPECT_EQ(Commit(*restoredPicture), "") << "committed once";

  // A slot whose Resource has no image, and a mask that leads to an object.
  BVSSprite *blank = Plain(2);
  const struct {
    const char *name;
    bool mask;
    std::string expected;
  } rows[] = {
      {"no image", false, "Particle image resource has no decoded image"},
      {"a mask", true, "Saved Particle generator mask cannot be reconstructed"},
  };
  for (const auto &row : rows) {
    BVSParticleSprite *source = Particles(3);
    ParticleState &state = source->GetParticleState();
    BVSReference &reference = row.mask ? state.generatorMask : state.imageSlots[0]->reference;
    reference.SetReference(row.mask ? static_cast<BVSSprite *>(restoredPicture) : blank, &context);
    const std::vector<uint8_t> bytes = Save(*source);
    BVSParticleSprite *loaded = Particles(4);
    // Both records load without an error, since the load does not follow references. The trouble
    // shows only in the commit.
    ASSERT_EQ(Load(*loaded, bytes), "") << row.name;
    EXPECT_EQ(Commit(*loaded), row.expected) << row.name;
    // After a failed commit the sprite stays in the restoring state, so neither the simulation nor
    // the presentation runs on slots that lack their images.
    EXPECT_TRUE(loaded->GetParticleState().restoring) << row.name;
  }
}

TEST_F(SavedParticleTest, SlotSourcesAreCommittedAtMost256Deep) {
  // Sprite i shows sprite i + 1's image; the last has only its own buffer.
  for (const uint32_t length : {40u, 300u}) {
    std::vector<std::vector<uint8_t>> records;
    // All sprites are created before any are linked, because sprite i needs sprite i + 1 to exist
    // with an image.
    for (uint32_t i = 0; i < length; ++i) WithBuffer(Particles(i), 2, 2);
    for (uint32_t i = 0; i + 1 < length; ++i) {
      auto *next = static_cast<BVSParticleSprite *>(context.globals.elements.GetAt(i + 1));
      auto *sprite = static_cast<BVSParticleSprite *>(context.globals.elements.GetAt(i));
      ASSERT_EQ(Call(*sprite, L"SetParticleImage", {next}), "");
    }
    for (uint32_t i = 0; i < length; ++i) {
      records.push_back(Save(*static_cast<BVSSprite *>(context.globals.elements.GetAt(i))));
    }
    // Every global is replaced by a new sprite and loaded before the first commit, so the whole
    // chain is pending when it is followed from sprite 0.
    for (uint32_t i = 0; i < length; ++i) ASSERT_EQ(Load(*Particles(i), records[i]), "") << i;
    // Looked up again at this point, since the loop above put new sprites at these indices.
    auto *first = static_cast<BVSParticleSprite *>(context.globals.elements.GetAt(0));
    auto *last = static_cast<BVSParticleSprite *>(context.globals.elements.GetAt(length - 1));
    if (length < 256) {
      EXPECT_EQ(Commit(*first), "");
      EXPECT_FALSE(last->restorePending);
      EXPECT_NE(first->GetParticleState().imageSlots[0]->image, nullptr);
    } else {
      // The chain of 300 has no cycle, but the depth limit of 256 answers with the same text. A
      // true cycle would go on without end, and the limit is what stops it.
      EXPECT_EQ(Commit(*first), "Saved Sprite graphics dependency cycle cannot be reconstructed");
      // Sprite 299 lies beyond the limit, so the commit never reached it and it is still pending.
      EXPECT_TRUE(last->restorePending);
    }
    // Empties the globals so that the second length does not start among sprites of the first.
    context.globals.elements.DeleteAll();
  }
}

}  // namespace
