// The particle items' id choices: what an editor offers for the emitter's render target and the
// shooter's emitter comes from the composition the item stands in.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/composer/particles/s3d_particle_serializer.h"
#include "scene3d/composer/particles/s3d_particle_shoot_serializer.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/items/items_test_support.h"

namespace {

using MovenaGL::S3DParticleSerializer;
using MovenaGL::S3DParticleShootSerializer;

// Copies the list into a sorted vector, so the tests compare which names are listed and do not
// depend on their order. Duplicates stay and would be noticed.
std::vector<std::wstring> Sorted(SSystem::SStringArray &list) {
  std::vector<std::wstring> texts;
  for (uint64_t i = 0; i < list.count; ++i) {
    // A string may hand out a null pointer, from which std::wstring must not be built; it counts
    // as an empty name.
    const wchar_t *text = list.items[i]->GetWideCharArray();
    texts.emplace_back(text != nullptr ? text : L"");
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

// Takes Build and Find from the shared fixture: one makes a composition from markup, the other
// looks up an item by type and id.
class ParticleChoices : public items_test::ComposedItems {};

// Of the six items only the billboard and the mesh buffer are offered as targets. The plain model,
// the emitters and the shooter must be missing, the asking emitter included.
TEST_F(ParticleChoices, TheEmitterListsRenderTargetsAndTheShooterListsEmitters) {
  auto composition = Build(
      "<billboard id=\"flare\"/><mesh_buffer id=\"mesh\"/><model id=\"plain\"/>"
      "<particle_emitter id=\"sparks\"/><particle_emitter id=\"smoke\"/><particle_shooter id=\"gun\"/>");
  ASSERT_NE(composition, nullptr);
  auto *emitter = Find<S3DParticleSerializer>(*composition, L"sparks");
  auto *shooter = Find<S3DParticleShootSerializer>(*composition, L"gun");
  ASSERT_NE(emitter, nullptr);
  ASSERT_NE(shooter, nullptr);

  SSystem::SStringArray targets;
  EXPECT_TRUE(emitter->ListValueChoices(S3DParticleSerializer::indexRenderTarget, targets));
  EXPECT_EQ(Sorted(targets), (std::vector<std::wstring>{L"flare", L"mesh"}));

  SSystem::SStringArray emitters;
  EXPECT_TRUE(shooter->ListValueChoices(S3DParticleShootSerializer::indexParticleItem, emitters));
  EXPECT_EQ(Sorted(emitters), (std::vector<std::wstring>{L"smoke", L"sparks"}));
}

// The shooter links the emitter its id names; the re-link query reports an id that names nothing.
TEST_F(ParticleChoices, TheShootersEmitterIsFoundByIdAndAMissingOneIsReported) {
  auto composition = Build("<particle_emitter id=\"sparks\"/><particle_shooter id=\"gun\"/>");
  ASSERT_NE(composition, nullptr);
  auto *emitter = Find<S3DParticleSerializer>(*composition, L"sparks");
  auto *shooter = Find<S3DParticleShootSerializer>(*composition, L"gun");
  ASSERT_NE(shooter, nullptr);
  // Setting the id is enough to link: the emitter is there on the next line without a separate
  // step.
  shooter->SetStringValue(S3DParticleShootSerializer::indexParticleItem, L"sparks");
  EXPECT_EQ(shooter->GetTargetEmitter(), emitter);
  // Only the bit of value 2 is looked at, as it is the one that reports an unresolved id; other
  // bits may vary.
  EXPECT_EQ(shooter->CollectSequenceFlags(0, 2) & 2, 0u);
  // The old link must not outlive the change: a name that leads nowhere gives null instead of the
  // previous emitter.
  shooter->SetStringValue(S3DParticleShootSerializer::indexParticleItem, L"nothing");
  EXPECT_EQ(shooter->GetTargetEmitter(), nullptr);
  EXPECT_EQ(shooter->CollectSequenceFlags(0, 2) & 2, 2u);
  // An empty id lets the emitter go at once.
  shooter->SetStringValue(S3DParticleShootSerializer::indexParticleItem, L"sparks");
  shooter->SetStringValue(S3DParticleShootSerializer::indexParticleItem, L"");
  EXPECT_EQ(shooter->GetTargetEmitter(), nullptr);
  // No emitter is linked here either, yet the bit stays clear: an empty id asks for nothing, so
  // nothing is missing.
  EXPECT_EQ(shooter->CollectSequenceFlags(0, 2) & 2, 0u);
}

// Having no composition is not a refusal: both calls return true and add nothing. They share one
// list, so the single count at the end covers both.
TEST_F(ParticleChoices, OutsideACompositionBothAnswerWithNothingListed) {
  S3DParticleSerializer emitter;
  S3DParticleShootSerializer shooter;
  SSystem::SStringArray list;
  EXPECT_TRUE(emitter.ListValueChoices(S3DParticleSerializer::indexRenderTarget, list));
  EXPECT_TRUE(shooter.ListValueChoices(S3DParticleShootSerializer::indexParticleItem, list));
  EXPECT_EQ(list.count, 0u);
}

}  // namespace
