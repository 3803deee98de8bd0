/*
 * Loads a skin archive into name tables and turns its entries into images and audio players,
 * during the load or at the first request. LoadSkin empties the tables, parses "system.inf" and
 * files resources, styles and pages by id. For a deferred resource it files the element and its
 * bytes separately, and GetResource joins them through the "src" text. CreateResource does the
 * decoding on both paths. ResolveImageSource serves the widgets' image texts on top of the
 * finished table.
 */
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"

#include <memory>

#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/object/mgl_class_registry.h"
#include "media/mgl_archive_file.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_smart_buffer.h"
#include "system/string/s_parser_error_interface.h"
#include "system/string/s_string_parser.h"

namespace MovenaGL {

namespace {

BSLObject *CreateEmptySkinManager() { return static_cast<MGLObject *>(new MGLSkinManager()); }

const MGLClassRegistration kSkinManagerRegistration(MGLSkinManager::kClassRecord);

// A stream that cannot be positioned is read into memory in pieces of this size.
constexpr uint64_t kSkinStreamPage = 16384;

// Skin documents are read quietly: any error makes the document unreadable.
class SkinDocumentErrors : public SSystem::SParserErrorInterface {
 public:
  void ReportError(SSystem::SStringParser *, const wchar_t *) override { ++errors; }
  uint64_t errors = 0;
};

// An empty text is settled without Compare: it equals only the empty literal.
bool SkinTextEquals(const SSystem::SString &text, const wchar_t *literal) {
  return text.GetLength() != 0 ? text.Compare(literal) == 0 : literal[0] == 0;
}

// The attribute's text as a wide text the tables take (null: the attribute is missing).
const wchar_t *SkinAttrWide(SSystem::SXMLDocument *element, const wchar_t *name) {
  SSystem::SXMLDocument::AttributeValue *value = element->FindAttribute(name);
  if (value == nullptr) return nullptr;
  const wchar_t *wide = value->text.GetWideCharArray();
  // An attribute without wide text gives L"", which keeps null for the missing attribute alone.
  return wide != nullptr ? wide : L"";
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSkinManager, "MovenaGL::MGLSkinManager", CreateEmptySkinManager,
                              MGLResourceManager)

MGLSkinManager::~MGLSkinManager() {
  pages_.RemoveAll();
  styles_.RemoveAll();
  data_.RemoveAll();
  elements_.RemoveAll();
}

int32_t MGLSkinManager::SetResource(const wchar_t *name, SSystem::SObject *object) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  return MGLResourceManager::SetResource(name, object);
}

int32_t MGLSkinManager::RemoveResource(const wchar_t *name) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  return MGLResourceManager::RemoveResource(name);
}

void MGLSkinManager::RemoveAllResources() {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  MGLResourceManager::RemoveAllResources();
}

void MGLSkinManager::CleanupResource() {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  MGLResourceManager::CleanupResource();
}

SSystem::SObject *MGLSkinManager::GetResource(const wchar_t *name) {
  // One hold covers the look-up, the decoding and the filing, so two threads asking for the same
  // name cannot both build it.
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  if (SSystem::SObject *object = resources_.Get(name)) return object;
  SSystem::SXMLDocument *element = elements_.Get(name);
  if (element == nullptr) return nullptr;
  const wchar_t *source = SkinAttrWide(element, L"src");
  SSystem::SByteBuffer *bytes = source != nullptr ? data_.Get(source) : nullptr;
  if (bytes == nullptr) return nullptr;
  // The buffer may have been read before, by an earlier build or by another element with the same
  // "src", so its position can be anywhere.
  bytes->Seek(0, SSystem::SeekBegin);
  SSystem::SObject *object = CreateResource(element, bytes);
  if (object == nullptr) {
    // An entry that does not decode is not decoded again at every request.
    elements_.Remove(name);
    return nullptr;
  }
  // The element and its bytes stay filed, which is what lets a request after RemoveResource build
  // the object again.
  resources_.Set(name, object);
  return resources_.Get(name);
}

int32_t MGLSkinManager::LoadSkinFile(const wchar_t *path, bool fStaticRsrc) {
  std::unique_ptr<SSystem::SFileInterface> file(SSystem::OpenFile(path, kSkinOpenFlags));
  // Returning here leaves the skin loaded before untouched, since only LoadSkin empties the
  // manager.
  if (!file) return 1;
  return LoadSkin(file.get(), fStaticRsrc);
}

int32_t MGLSkinManager::LoadSkin(SSystem::SFileInterface *stream, bool fStaticRsrc) {
  // Runs ahead of every check, so even a null stream drops the previous skin.
  RemoveSkinResource();
  if (stream == nullptr) return 1;

  // An entry read through a decoding chain cannot be positioned: read it into memory first.
  SSystem::SSmartBuffer staged;
  SSystem::SFileInterface *source = stream;
  if (!stream->IsOpen()) {
    stream->Seek(0, SSystem::SeekBegin);
    std::unique_ptr<uint8_t[]> piece(new uint8_t[kSkinStreamPage]);
    for (;;) {
      // Fills up to the next page boundary: with 5000 bytes staged it asks for 11384, with 16384
      // staged for a full page again. The result is between 1 and 16384, so it fits `piece`.
      const uint64_t want = kSkinStreamPage - staged.GetLength() % kSkinStreamPage;
      const uint64_t got = stream->Read(piece.get(), want);
      // A count above the request cannot be a real length and ends the loop just as 0 does; the
      // bytes staged so far are still used.
      if (got == 0 || got > want) break;
      if (staged.Write(piece.get(), got) != got) return 1;
    }
    // Writing left the position at the end.
    staged.Seek(0, SSystem::SeekBegin);
    source = &staged;
  }

  // Declared after `staged`, so the archive is destroyed before the memory it may be reading.
  OLBIN::MGLArchiveFile archive;
  if (archive.Open(source, false, SSystem::OpenRead, nullptr) != 0) return 1;
  SSystem::SXMLDocument document;
  {
    // The enclosing block closes this entry before resource entries are opened from the same
    // archive.
    std::unique_ptr<SSystem::SFileInterface> entry(archive.OpenFile(L"system.inf", kSkinOpenFlags));
    if (!entry) return 1;
    SkinDocumentErrors errors;
    if (document.ReadDocument(entry.get(), &errors, -1) != 0 || errors.errors != 0) return 1;
  }
  SSystem::SXMLDocument *skin = document.FindElement(SSystem::SXMLDocument::xmlTag, L"skin");
  if (skin == nullptr) return 1;
  // An empty skin is a successful load that files nothing.
  if (skin->GetChildCount() == 0) return 0;

  // Resources: only the first "resource" element is read.
  if (SSystem::SXMLDocument *resources = skin->FindElement(SSystem::SXMLDocument::xmlTag, L"resource")) {
    for (uint32_t i = 0; i < resources->GetChildCount(); ++i) {
      SSystem::SXMLDocument *element = resources->GetChildAt(i);
      if (element == nullptr || element->type != SSystem::SXMLDocument::xmlTag) continue;
      const wchar_t *id = SkinAttrWide(element, L"id");
      const wchar_t *path = SkinAttrWide(element, L"src");
      // A resource without an id or path, or whose entry does not open, is passed over without
      // failing the load. A result of 0 therefore does not promise that every resource exists.
      if (id == nullptr || path == nullptr) continue;
      std::unique_ptr<SSystem::SFileInterface> entry(archive.OpenFile(path, kSkinOpenFlags));
      if (!entry) continue;
      if (fStaticRsrc) {
        // An element that does not decode leaves no trace here, so later requests for its id find
        // nothing to retry.
        if (SSystem::SObject *object = CreateResource(element, entry.get())) SetResource(id, object);
        continue;
      }
      // The bytes grow as they arrive, whatever length the entry claims.
      auto bytes = std::make_unique<SSystem::SByteBuffer>();
      bytes->LoadFromStream(entry.get(), -1);
      auto *copy = new SSystem::SXMLDocument();
      // `document` is a local, so whatever outlives this call has to be a copy.
      copy->CopyFrom(*element);
      elements_.Set(id, copy);
      // Filed by path, not by id, because GetResource searches with the element's "src". Two ids
      // naming one path share a single buffer.
      data_.Set(path, bytes.release());
    }
  }

  // Styles: the "style" children of the first "declare_style".
  if (SSystem::SXMLDocument *declared = skin->FindElement(SSystem::SXMLDocument::xmlTag, L"declare_style")) {
    for (uint32_t i = 0; i < declared->GetChildCount(); ++i) {
      SSystem::SXMLDocument *style = declared->GetChildAt(i);
      if (!SSystem::IsXmlTag(style, L"style")) continue;
      const wchar_t *id = SkinAttrWide(style, L"id");
      if (id == nullptr) continue;
      auto *copy = new SSystem::SXMLDocument();
      copy->CopyFrom(*style);
      styles_.Set(id, copy);
    }
  }

  // Pages and windows, every one of them; a later id replaces an earlier one.
  for (uint32_t i = 0; i < skin->GetChildCount(); ++i) {
    SSystem::SXMLDocument *page = skin->GetChildAt(i);
    // Both kinds go into one table, so a window with the id of an earlier page takes its place.
    if (!SSystem::IsXmlTag(page, L"page") && !SSystem::IsXmlTag(page, L"window")) continue;
    const wchar_t *id = SkinAttrWide(page, L"id");
    if (id == nullptr) continue;
    auto *copy = new SSystem::SXMLDocument();
    copy->CopyFrom(*page);
    pages_.Set(id, copy);
  }
  return 0;
}

void MGLSkinManager::RemoveSkinResource() {
  // Clearing the built resources alone would not be enough: with `elements_` and `data_` still
  // filled, GetResource would build the deferred ones again.
  RemoveAllResources();
  elements_.RemoveAll();
  data_.RemoveAll();
  styles_.RemoveAll();
  pages_.RemoveAll();
}

int64_t MGLSkinManager::GetSoundPlayingMode(const SSystem::SXMLDocument *element) {
  const SSystem::SString *way = element != nullptr ? element->FindAttrText(L"way") : nullptr;
  if (way == nullptr) return 0;
  if (SkinTextEquals(*way, L"static")) return 1;
  if (SkinTextEquals(*way, L"auto")) return 2;
  return 0;
}

SSystem::SObject *MGLSkinManager::CreateResource(SSystem::SXMLDocument *element, SSystem::SFileInterface *stream) {
  if (element == nullptr || stream == nullptr) return nullptr;
  if (SSystem::IsXmlTag(element, L"sound")) {
    // The player gets its own copy: the entry (or the kept bytes) may go while it plays.
    auto bytes = std::make_unique<SSystem::SByteBuffer>();
    bytes->LoadFromStream(stream, -1);
    // Loading moved the position, and the player has to start at the first byte.
    bytes->Seek(0, SSystem::SeekBegin);
    auto *player = new MGLAudioPlayer();
    if (player->Create(bytes.release(), true, GetSoundPlayingMode(element)) != 0) {
      delete player;
      return nullptr;
    }
    return player;
  }
  if (SSystem::IsXmlTag(element, L"image")) {
    auto *image = new MGLImage();
    if (image->ReadImage(stream, nullptr, 0) != 0) {
      delete image;
      return nullptr;
    }
    return image;
  }
  // Any other tag gives null: a static load skips the element, and a deferred one is dropped at
  // its first request.
  return nullptr;
}

// The result belongs to the table. It must not be used after the id is replaced or the skin is
// removed.
SSystem::SXMLDocument *MGLSkinManager::FindStyle(const wchar_t *id) { return styles_.Get(id); }

SSystem::SXMLDocument *MGLSkinManager::FindPage(const wchar_t *id) { return pages_.Get(id); }

MGLAudioPlayer *MGLSkinManager::GetSystemSound(const wchar_t *name) {
  MGLAudioPlayer *player = GetAudioPlayer(name);
  // The setting stays on the player found, not just for this call.
  if (player != nullptr) player->SetVolumeLine(MGLAudioPlayer::lineSystem);
  return player;
}

// Tries the parser's first token as the image name, then a longer run of characters, and reads the
// clip from where the successful name ended. For "bg:RECT(10,20,30,40)" with an image "bg", the
// rectangle becomes 10, 20, 30, 40 and the clip is set.
int32_t MGLSkinManager::ResolveImageSource(MGLSkinImageSlot *slot, const wchar_t *text) {
  if (slot == nullptr) return 1;
  // Comes before the text check so that each later failure leaves an empty slot.
  slot->Reset();
  if (text == nullptr) return 1;

  SSystem::SStringParser parser(text);
  parser.PassSpace();
  const uint64_t firstStart = parser.GetPosition();
  parser.PassToken();
  SSystem::SString first = parser.GetSubString(firstStart, static_cast<int64_t>(parser.GetPosition() - firstStart));
  const wchar_t *firstName = first.GetWideCharArray();
  MGLImageObject *image = GetImage(firstName != nullptr ? firstName : L"");
  if (image == nullptr) {
    // Names with marks in them ("bg.main") run to the first tab, space or colon.
    const char16_t *units = parser.GetText();
    const uint64_t length = parser.GetLength();
    uint64_t start = 0;
    while (start < length && (units[start] == u' ' || units[start] == u'\t')) ++start;
    uint64_t end = start;
    while (end < length && units[end] != 0 && units[end] != u' ' && units[end] != u'\t' && units[end] != u':') ++end;
    // A run no longer than the first token offers no new name to try. If the token stopped at "bg"
    // in "bg.main", the run has 7 characters against 2 and is looked up.
    if (end - start <= first.GetLength()) return 1;
    SSystem::SString second = parser.GetSubString(start, static_cast<int64_t>(end - start));
    image = GetImage(second.GetWideCharArray());
    if (image == nullptr) return 1;
    // The parser still stands after the first token; without this move the rest of the name would
    // be taken for the clip.
    parser.SetPosition(end);
  }

  slot->image = image;
  MGLImageBufferInfo info{};
  if (image->GetImageInfo(&info) == 0) {
    // The whole image is the default, which the clip values below overwrite one at a time.
    slot->rect = MGLRect{0, 0, static_cast<int32_t>(info.width), static_cast<int32_t>(info.height)};
  }

  // The optional clip: ":RECT(x, y, width, height)", each value stored as soon as it is read.
  parser.PassSpace();
  // The colon is optional: "bg RECT(...)" is read the same way.
  if (parser.CurrentChar() == u':') parser.SetPosition(parser.GetPosition() + 1);
  // The image is already found, so every exit from here on returns 0 and a malformed clip only
  // leaves `clip` unset.
  if (!parser.HasNextToken(L"RECT")) return 0;
  parser.PassSpace();
  if (parser.HasNextChars(L"(") == 0) return 0;
  auto readValue = [&parser](int32_t *out) {
    const int32_t type = parser.ParseNumberPrefix(0);
    // On an invalid number `out` keeps its value.
    if (type == SSystem::SStringParser::numberInvalid) return false;
    *out = static_cast<int32_t>(parser.ParseIntegerDigits(type));
    return true;
  };
  // Stopping midway keeps what was read: ":RECT(5,6)" on a 100 by 80 image leaves the rectangle 5,
  // 6, 100, 80 with no clip.
  if (!readValue(&slot->rect.x)) return 0;
  if (parser.HasNextChars(L",") == 0 || !readValue(&slot->rect.y)) return 0;
  if (parser.HasNextChars(L",") == 0 || !readValue(&slot->rect.width)) return 0;
  if (parser.HasNextChars(L",") == 0 || !readValue(&slot->rect.height)) return 0;
  // `clip` points at the slot's own rectangle, so it is not a separate object to free and later
  // changes to `rect` show through it.
  if (slot->rect.width > 0 && slot->rect.height > 0) slot->clip = &slot->rect;
  return 0;
}

}  // namespace MovenaGL
