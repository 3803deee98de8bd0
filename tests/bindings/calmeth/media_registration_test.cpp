// The media classes come with library bit 0x08, nested classes and descriptions included, and
// a machine without the bit has none of them.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "bindings_fixture.h"
#include "calmeth/interpreter/cm_virtual_machine.h"

namespace CalmethBindingsTest {
namespace {

// Looks up a fixed list of class names in machines started with different library masks, and
// compares the names found and their descriptions as text. The order here is the order of the
// expected texts, and a nested class is looked up by its dotted name.
const std::initializer_list<const wchar_t *> kMediaNames = {
    L"SoundPlayer",      L"SoundPlayer.Format", L"SoundPlayer.Listener", L"AudioPlayer",      L"MediaOptionalInfo",
    L"AudioInputStream", L"AudioOutputStream",  L"VideoInputStream",     L"VideoOutputStream"};

class MediaRegistration : public ::testing::Test {
 protected:
  // A member, so the locks are held before the test body starts and until after it ends, around
  // every machine that Found makes.
  CalmethTest::SystemLocksHold locks_;
  // The media names a machine of the mask finds, as "name " words, and the first line of each
  // one's description.
  static std::string Found(int32_t mask, std::string *descriptions = nullptr) {
    // A new machine for each call, so that classes brought in by one mask cannot be found under
    // another.
    Calmeth::CMVirtualMachine machine;
    machine.Initialize(mask);
    std::string out;
    for (const wchar_t *name : kMediaNames) {
      Calmeth::CMClass *cls = machine.GetMainContext()->FindClass(name);
      // An absent class adds nothing, so a machine with none of them gives an empty string.
      if (cls == nullptr) continue;
      out += std::string(name, name + std::wcslen(name)) + " ";  // ASCII names
      const SSystem::SString *text = cls->GetDocumentationAt(0);
      // Declared outside the conversion call so that it outlives the use of utf8 below.
      SSystem::SByteArray bytes;
      const char *utf8 = text != nullptr ? text->GetUTF8(bytes) : nullptr;
      if (descriptions != nullptr && utf8 != nullptr) *descriptions += std::string(utf8) + "|";
    }
    machine.TerminateThreads();
    return out;
  }
};

TEST_F(MediaRegistration, BitEightBringsTheMediaClasses) {
  std::string descriptions;
  EXPECT_EQ(Found(0x08, &descriptions),
            "SoundPlayer SoundPlayer.Format SoundPlayer.Listener AudioPlayer MediaOptionalInfo AudioInputStream "
            "AudioOutputStream VideoInputStream VideoOutputStream ");
  // Nine names are found but seven descriptions end in a bar: SoundPlayer.Format and
  // SoundPlayer.Listener have no text of their own and are described in SoundPlayer's.
  EXPECT_EQ(descriptions,
            "　SoundPlayer は音声出力機能を供給します。\n"
            "　RuxalTez4 の MGLSoundPlayer コンテナです。\n"
            "　SoundPlayer.Format クラスは MGLSoundFormat 構造体に、SoundPlayer.Listener クラスは "
            "MGLSoundPlayerListener クラスに相当します。|"
            "　AudioPlayer はオーディオファイル再生機能を供給します。\n　RuxalTez4 の MGLAudioPlayer コンテナです。|"
            "　MediaOptionalInfo はメディアファイルの付属情報を保持します。|"
            "　AudioInputStream はオーディオファイルのデコーダーインターフェースを供給します。\n"
            "　RuxalTez4 の MGLAudioInputStream コンテナです。|"
            "　AudioOutputStream はオーディオファイルのエンコーダーインターフェースを供給します。\n"
            "　RuxalTez4 の MGLAudioOutputStream コンテナです。|"
            "　VideoInputStream はビデオファイルのデコーダーインターフェースを供給します。\n"
            "　RuxalTez4 の MGLVideoInputStream コンテナです。|"
            "　VideoOutputStream はビデオファイルのエンコーダーインターフェースを供給します。\n"
            "　RuxalTez4 の MGLVideoOutputStream コンテナです。|");
  // The mask is 0x17, the low five bits without 0x08.
  EXPECT_EQ(Found(0x01 | 0x02 | 0x04 | 0x10), "");
}

}  // namespace
}  // namespace CalmethBindingsTest
