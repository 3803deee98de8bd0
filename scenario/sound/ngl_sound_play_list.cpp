// Opening a channel's source: a single sound file, or a play list in the form of a SMIL
// document; and starting one entry of a play list.
#include <algorithm>
#include <memory>

#include "scenario/sound/ngl_sound_processor.h"
#include "system/file/s_file_interface.h"
#include "system/xml/s_xml_document.h"

namespace SellundraGL {

namespace {

// The text after the last full stop of the last path component; none (-1) without one.
int64_t ExtensionStart(const SSystem::SString &path) {
  const char16_t *units = path.GetText();
  const uint32_t n = path.GetLength();
  uint32_t start = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (units[i] == u'/' || units[i] == u'\\') start = i + 1;
  }
  int64_t dot = -1;
  for (uint32_t i = start; i < n; ++i) {
    if (units[i] == u'.') dot = i;
  }
  return dot < 0 ? -1 : dot + 1;
}

bool ExtensionIs(const SSystem::SString &path, int64_t start, const char *extension) {
  const uint32_t n = path.GetLength();
  uint32_t i = static_cast<uint32_t>(start);
  for (const char *c = extension; *c != 0; ++c, ++i) {
    if (i >= n) return false;
    char16_t unit = path.GetText()[i];
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
    if (unit != static_cast<char16_t>(*c)) return false;
  }
  return i == n;
}

SSystem::SXMLDocument *FirstElement(SSystem::SXMLDocument *parent, const wchar_t *tag) {
  return parent != nullptr ? parent->FindElement(SSystem::SXMLDocument::xmlTag, tag) : nullptr;
}

}  // namespace

void NGLSoundProcessor::FreePlayList(std::unique_ptr<PlayList> &list) { list.reset(); }

void NGLSoundProcessor::ReleaseChannelSound(SoundChannel &channel) {
  channel.source = SSystem::SString();
  FreePlayList(channel.playList);
  channel.player.reset();
}

bool NGLSoundProcessor::ReadPlayList(PlayList &list, const SSystem::SString &path) {
  SSystem::SString wide(path);
  const wchar_t *name = wide.GetWideCharArray();
  if (name == nullptr) return false;
  SSystem::SFileInterface *file = fileOpener_ ? fileOpener_(name) : SSystem::OpenFile(name, 0x12);
  if (file == nullptr) return false;
  SSystem::SXMLDocument document;
  const int32_t errors = document.ReadDocument(file, nullptr, -1);
  delete file;
  if (errors != 0) return false;
  SSystem::SXMLDocument *seq = FirstElement(FirstElement(FirstElement(&document, L"smil"), L"body"), L"seq");
  if (seq == nullptr) return false;
  if (const SSystem::SString *order = seq->FindAttrText(L"play_order")) {
    if (order->Compare(L"in_order") == 0) list.order = orderInOrder;
    if (order->Compare(L"reverse") == 0) list.order = orderReverse;
    if (order->Compare(L"random") == 0) list.order = orderRandom;
  }
  for (uint32_t i = 0; i < seq->GetChildCount(); ++i) {
    SSystem::SXMLDocument *media = seq->GetChildAt(i);
    if (!SSystem::IsXmlTag(media, L"media")) continue;
    if (const SSystem::SString *src = media->FindAttrText(L"src")) list.entries.push_back(*src);
  }
  return true;
}

bool NGLSoundProcessor::OpenSoundSource(SoundChannel &channel, const SSystem::SString &source) {
  // The opener, the factory and the player's open are host code that may load a game: the
  // channel is let go of then, and the opening goes no further with it.
  const OpeningHold opening(*this);
  channel.player.reset();
  FreePlayList(channel.playList);
  channel.playing = false;
  channel.current = 0;
  channel.source = source;

  const int64_t extension = ExtensionStart(source);
  if (extension >= 0 && (ExtensionIs(source, extension, "xml") || ExtensionIs(source, extension, "wpl"))) {
    channel.playList = std::make_unique<PlayList>();
    if (!ReadPlayList(*channel.playList, source) || channel.letGo) {
      FreePlayList(channel.playList);
      return false;
    }
    return true;
  }
  if (extension < 0) {
    channel.source += L".zph";
  } else if (static_cast<uint32_t>(extension) == source.GetLength()) {
    channel.source += L"zph";
  }
  channel.player.reset(NewPlayer());
  SSystem::SString path(channel.source);
  if (channel.letGo || channel.player == nullptr || channel.player->Open(path.GetWideCharArray(), 0, nullptr) != 0 ||
      channel.letGo) {
    channel.player.reset();
    return false;
  }
  ApplyChannel(channel);
  return true;
}

void NGLSoundProcessor::PlayListEntry(SoundChannel &channel, int64_t index) {
  if (channel.playList == nullptr) return;
  channel.current = index;
  if (index < 0 || static_cast<uint64_t>(index) >= channel.playList->entries.size()) return;
  // The factory and the player's open may load a game, which lets the channel go.
  const OpeningHold opening(*this);
  channel.player.reset(NewPlayer());
  if (channel.letGo || channel.player == nullptr) return;
  SSystem::SString entry(channel.playList->entries[static_cast<size_t>(index)]);
  if (channel.player->Open(entry.GetWideCharArray(), 0, nullptr) != 0 || channel.letGo) return;
  ApplyChannel(channel);
  channel.player->Play(0);
}

}  // namespace SellundraGL
