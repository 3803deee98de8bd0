// The composer's dynamic plug-in as a host reaches it: through its function table, entries in
// registration order, and entry functions that answer only for entries of the published table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene3d/composer/s3d_scene_composer_plugin.h"

namespace {

using MovenaGL::S3DSceneComposerDynamicPlugin;
using Entry = MovenaGL::S3DSceneComposerPluginInstance::Entry;

// One record for each Invoke that reaches a descriptor; a and b are the last two arguments the
// host passed.
struct Call {
  uint64_t index;
  void *argument;
  intptr_t a, b;
};

// The log is borrowed. The tests declare it before the plug-in, so it is destroyed after it and
// the pointer holds for the plug-in's whole life.
class MenuDescriptor : public S3DSceneComposerDynamicPlugin::Descriptor {
 public:
  MenuDescriptor(uint32_t kind, const wchar_t *first, const wchar_t *second, std::vector<Call> *calls)
      : Descriptor(kind, SSystem::SString(first), SSystem::SString(second)), calls_(calls) {}
  int64_t Invoke(const Entry *, void *argument, uint64_t index, intptr_t a, intptr_t b) override {
    calls_->push_back({index, argument, a, b});
    // An offset of 100 keeps every real answer away from 0, the answer for a refused entry, and
    // still shows which entry was meant: index 2 answers 102.
    return 100 + static_cast<int64_t>(index);
  }

 private:
  std::vector<Call> *calls_;
};

TEST(ComposerDynamicPlugin, EntriesFollowTheDescriptorsInOrder) {
  std::vector<Call> calls;
  S3DSceneComposerDynamicPlugin plugin(nullptr);
  const wchar_t *texts[3][2] = {{L"保存", L"save"}, {L"読込", L"load"}, {L"\U0001F600", L"smile"}};
  // Kinds run 7, 8, 9 while indices run 0, 1, 2, so a mix-up of the two would show.
  for (uint32_t i = 0; i < 3; ++i) plugin.AddDescriptor(new MenuDescriptor(i + 7, texts[i][0], texts[i][1], &calls));

  // Through the table, as a host would.
  const auto &table = *plugin.GetTable();
  uint64_t count = 0;
  const Entry *entries = table.getEntries(plugin.GetInstance(), &count);
  ASSERT_EQ(count, 3u);
  ASSERT_EQ(entries, plugin.GetPublishedEntries());
  EXPECT_EQ(entries[0].kind, 7u);
  // Published texts are zero-terminated UTF-32, whatever the width of wchar_t, which is 16 bits on
  // Windows.
  EXPECT_EQ(std::u32string(entries[0].first), U"保存");
  EXPECT_EQ(std::u32string(entries[1].second), U"load");
  EXPECT_EQ(std::u32string(entries[2].first), U"\U0001F600");  // one code point, not two halves

  int argument = 0;
  // The host passes only an entry's address; the plug-in works out index 2 from it and gives the
  // descriptor that index with the argument, 5 and 6.
  EXPECT_EQ(entries[2].invoke(plugin.GetInstance(), &entries[2], &argument, nullptr, 5, 6), 102);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].index, 2u);
  EXPECT_EQ(calls[0].argument, &argument);
  EXPECT_EQ(calls[0].b, 6);
  // A descriptor that does not answer queries answers 0.
  EXPECT_EQ(entries[1].query(plugin.GetInstance(), &entries[1], nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(table.call1(plugin.GetInstance(), 3), 0);
}

TEST(ComposerDynamicPlugin, AnEntryFromOutsideTheTableAnswersZero) {
  std::vector<Call> calls;
  S3DSceneComposerDynamicPlugin plugin(nullptr);
  plugin.AddDescriptor(new MenuDescriptor(1, L"a", L"b", &calls));
  plugin.AddDescriptor(new MenuDescriptor(2, L"c", L"d", &calls));
  const Entry *entries = plugin.GetPublishedEntries();
  // Equal in content to the first entry but at another address, so accepting it would mean that
  // entries are matched by value.
  Entry foreign = entries[0];
  const auto *bytes = reinterpret_cast<const uint8_t *>(entries);
  // With 64-bit pointers, 20 bytes in lies inside the first entry: within the table's range but
  // not at the start of an entry, so a range check alone would accept it.
  const Entry *offStep = reinterpret_cast<const Entry *>(bytes + 20);
  // The table holds two entries, so this is the first address behind it and tests the upper bound.
  const Entry *pastEnd = entries + 2;
  const Entry *before = reinterpret_cast<const Entry *>(bytes - 40);
  for (const Entry *entry : {static_cast<const Entry *>(&foreign), offStep, pastEnd, before,
                             static_cast<const Entry *>(nullptr)}) {
    EXPECT_EQ(entries[0].invoke(plugin.GetInstance(), entry, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(entries[0].query(plugin.GetInstance(), entry, nullptr, nullptr, 0, 0), 0);
  }
  // An answer of 0 is not proof enough; the empty log shows that no descriptor was invoked either.
  EXPECT_TRUE(calls.empty());
}

}  // namespace
