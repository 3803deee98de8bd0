/*
 * Loads sprite form descriptions from XML and builds live form objects out of them. LoadDocument
 * fills id-sorted tables of rectangles, resources, image sets, styles and forms; BuildForm later
 * reads a stored form definition, turns its child elements into items and adds them to the
 * caller's form. Resource look-ups go through the parser's own table, then the parent producer or
 * a fallback, and ResolveResources fills in whatever was not available at load time. Nested forms
 * recurse through BuildSubForm, and one set of counters shared by the whole outermost build limits
 * nesting, items and image memory. Tag names unknown here go to a process-wide table of registered
 * builders.
 */
#include "common/movenaglx/sprite/form/mglx_basic_form_parser.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/core/mglx_name_order.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_item.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_stretch_frame.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_sub_form.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_track_bar.h"
#include "common/movenaglx/sprite/text/mglx_text_style.h"
#include "media/mgl_archive_file.h"
#include "system/file/s_file_interface.h"
#include "system/object/s_smart_object.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLBasicFormParser, "MovenaGL::MGLBasicFormParser", MGLResourceProducer)

namespace {

using SSystem::SXMLDocument;

// Index of the first entry whose id is not less than the key.
template <class Table>
uint64_t ParserLowerBound(const Table &table, const wchar_t *key) {
  // Binary search over the half-open range low to high, so an empty table gives 0 and a key after
  // every entry gives table.size(). It needs the table sorted by mglxCompareNames, which is why
  // LoadDocument inserts at the returned position instead of appending.
  uint64_t low = 0, high = table.size();
  while (low < high) {
    const uint64_t mid = low + (high - low) / 2;
    if (mglxCompareNames(table[mid].id, key) < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

// Exact look-up on top of the lower bound: -1 for a null key or a missing id, and the first of
// several entries that compare equal. The bounds test must come before the comparison, because the
// lower bound may be one past the end.
template <class Table>
int64_t ParserFind(const Table &table, const wchar_t *key) {
  if (key == nullptr) return -1;
  const uint64_t at = ParserLowerBound(table, key);
  return at < table.size() && mglxCompareNames(table[at].id, key) == 0 ? static_cast<int64_t>(at) : -1;
}

// Converts by length, one element at a time, and so does not depend on a terminator.
std::wstring ParserWide(const SSystem::SString &text) {
  std::wstring wide;
  const uint32_t n = text.GetLength();
  wide.reserve(n);
  for (uint32_t i = 0; i < n; ++i) wide.push_back(static_cast<wchar_t>(text.items[i]));
  return wide;
}

// The attribute's text, or null when the element has no such attribute.
bool ParserAttr(const SXMLDocument *element, const wchar_t *name, std::wstring *out) {
  const SSystem::SString *text = element->FindAttrText(name);
  if (text == nullptr) return false;
  *out = ParserWide(*text);
  return true;
}

// The fallback stands in only for a missing attribute; one that is present but empty yields the
// empty string.
std::wstring ParserAttrOr(const SXMLDocument *element, const wchar_t *name, const wchar_t *fallback) {
  std::wstring text;
  return ParserAttr(element, name, &text) ? text : std::wstring(fallback);
}

// Attribute integers arrive in 64 bits and are clamped, not truncated: 5000000000 becomes
// 2147483647 instead of wrapping to an unrelated value.
int32_t ParserInt(const SXMLDocument *element, const wchar_t *name, int32_t fallback = 0) {
  const int64_t value = element->GetAttrInteger(name, fallback);
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Any nonzero integer counts as true, including negative ones.
bool ParserFlag(const SXMLDocument *element, const wchar_t *name, int32_t fallback = 0) {
  return element->GetAttrInteger(name, fallback) != 0;
}

bool IsParserElement(const SXMLDocument *node) { return node != nullptr && node->type == SXMLDocument::xmlTag; }

// A function-local static is constructed on first use, so a class may register its builder from a
// static initialiser in another source file without depending on initialisation order.
std::mutex &ItemBuilderMutex() {
  static std::mutex mutex;
  return mutex;
}

// Touch the table only while ItemBuilderMutex is held; the reference returned here carries no lock
// of its own.
std::map<std::wstring, MGLBasicFormParser::ItemBuilder> &ItemBuilderTable() {
  static std::map<std::wstring, MGLBasicFormParser::ItemBuilder> table;
  return table;
}

}  // namespace

// Builders registered by the sprite classes.

void MGLBasicFormParser::RegisterItemBuilder(const wchar_t *tag, ItemBuilder builder) {
  if (tag == nullptr) return;
  std::lock_guard<std::mutex> hold(ItemBuilderMutex());
  // A null builder removes the tag's registration. Registering a tag twice keeps the later
  // builder.
  if (builder == nullptr) {
    ItemBuilderTable().erase(tag);
  } else {
    ItemBuilderTable()[tag] = builder;
  }
}

// The builder is handed back by value and the lock ends with this call. BuildItem therefore runs
// it unlocked, and a builder may itself register or look up builders without blocking on the
// mutex.
MGLBasicFormParser::ItemBuilder MGLBasicFormParser::FindItemBuilder(const wchar_t *tag) {
  if (tag == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(ItemBuilderMutex());
  auto found = ItemBuilderTable().find(tag);
  return found != ItemBuilderTable().end() ? found->second : nullptr;
}

// Smallest power of two that is not below the extent: 100 gives 128, 128 stays 128, and zero or a
// negative extent gives 1. The side stops at 2^31, the largest power of two that fits the 32-bit
// result, so a huge extent cannot shift it to zero and loop forever.
uint32_t MGLBasicFormParser::AtlasSide(int64_t extent) {
  if (extent <= 1) return 1;
  uint64_t side = 1;
  while (side < static_cast<uint64_t>(extent) && side < (uint64_t{1} << 31)) side <<= 1;
  return static_cast<uint32_t>(side);
}

// The writable rectangle includes its right and bottom edges, hence the + 1: left 0 and right 639
// make an extent of 640 and a side of 1024. The subtraction is done in 64 bits so that extreme
// coordinates cannot overflow. Without a style the defaults of TextStyle decide the size.
void MGLBasicFormParser::MessageAtlasSize(const SXMLDocument *style, uint32_t size[2]) {
  MGLSpriteTextStyle::TextStyle text;
  SSystem::SString face;
  if (style != nullptr) MGLSpriteTextStyle::ReadTextStyle(text, face, style);
  const MGLLetteringRect &box = text.context.rectWritable;
  size[0] = AtlasSide(int64_t{box.right} - box.left + 1);
  size[1] = AtlasSide(int64_t{box.bottom} - box.top + 1);
}

// Life cycle.

MGLBasicFormParser::~MGLBasicFormParser() {
  // The form, style and image set tables hold raw pointers owned by the parser, so their contents
  // are deleted by hand; resource records are owned by unique_ptr and go with clear().
  ClosePackage();
  parent_ = nullptr;
  for (auto &entry : forms_) delete entry.element;
  for (auto &entry : styles_) delete entry.element;
  for (auto &entry : imageSets_) delete entry.set;
  resources_.clear();
  rectangles_.clear();
}

int32_t MGLBasicFormParser::OpenPackage(const wchar_t *path) {
  // The earlier package is closed before the new one is tried, so after a failed open (result 1)
  // no package is open at all.
  ClosePackage();
  SSystem::SFileInterface *file = SSystem::OpenFile(path, 18);
  if (file == nullptr) return 1;
  auto *archive = new OLBIN::MGLArchiveFile();
  if (archive->Open(file, true, 18, nullptr) != 0) {
    delete archive;
    return 1;
  }
  opener_ = archive;
  return 0;
}

void MGLBasicFormParser::ClosePackage() {
  delete opener_;
  // Resetting the pointer lets this run repeatedly, as it does from OpenPackage and again from the
  // destructor.
  opener_ = nullptr;
}

// A file inside the open package wins over one of the same path outside it. The caller owns the
// returned file and deletes it, as LoadForm does.
SSystem::SFileInterface *MGLBasicFormParser::OpenSource(const SSystem::SString &source) {
  SSystem::SString copy(source);
  const wchar_t *path = copy.GetWideCharArray();
  if (path == nullptr) return nullptr;
  if (opener_ != nullptr) {
    if (SSystem::SFileInterface *file = opener_->OpenFile(path, 18); file != nullptr) return file;
  }
  // Outside a package every path goes through the process-wide open chain, which keeps plain
  // files inside the registered roots.
  return SSystem::OpenFile(path, 18);
}

int32_t MGLBasicFormParser::LoadForm(const wchar_t *path, MGLResourceProducer *fallback) {
  if (path == nullptr) return 1;
  SSystem::SFileInterface *file = OpenSource(SSystem::SString(path));
  if (file == nullptr) return 1;
  // The document lives only for this call. That is enough because LoadDocument copies the elements
  // it keeps.
  SXMLDocument document;
  const int32_t read = document.ReadDocument(file, &document, -1);
  delete file;
  if (read != 0) return 1;
  return LoadDocument(&document, fallback);
}

// Resources.

MGLBasicFormParser::ResourceRecord *MGLBasicFormParser::FindResource(const wchar_t *id) const {
  if (id == nullptr) return nullptr;
  const uint64_t at = ResourceLowerBound(id);
  return at < resources_.size() && mglxCompareNames(resources_[at]->id, id) == 0 ? resources_[at].get() : nullptr;
}

// Same search as ParserLowerBound, written out because this table holds pointers to records rather
// than the records themselves.
uint64_t MGLBasicFormParser::ResourceLowerBound(const wchar_t *id) const {
  uint64_t low = 0, high = resources_.size();
  while (low < high) {
    const uint64_t mid = low + (high - low) / 2;
    if (mglxCompareNames(resources_[mid]->id, id) < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

// The caller owns the result; null means an unknown type or a source that could not be read.
// Images are tried in the package first and then through LoadImage, while sounds come from the
// open package only.
SSystem::SObject *MGLBasicFormParser::CreateResource(const SSystem::SString &type, const SSystem::SString &source) {
  if (type.Compare(L"image") == 0) {
    auto *image = new MGLImage();
    if (opener_ != nullptr) {
      SSystem::SString copy(source);
      const wchar_t *path = copy.GetWideCharArray();
      SSystem::SFileInterface *file = path != nullptr ? opener_->OpenFile(path, 18) : nullptr;
      if (file != nullptr) {
        const int32_t read = image->ReadImage(file, nullptr, 0);
        // ReadImage does not take the file over, so it is deleted here whatever the result; a
        // failed read falls through to LoadImage with the same image object.
        delete file;
        if (read == 0) return image;
      }
    }
    SSystem::SString copy(source);
    const wchar_t *path = copy.GetWideCharArray();
    if (path != nullptr && MGLImage::LoadImage(image, reinterpret_cast<const char32_t *>(path), nullptr, 0) == 0) {
      return image;
    }
    delete image;
    return nullptr;
  }
  if (type.Compare(L"sound") == 0) {
    if (opener_ == nullptr) return nullptr;
    SSystem::SString copy(source);
    const wchar_t *path = copy.GetWideCharArray();
    SSystem::SFileInterface *file = path != nullptr ? opener_->OpenFile(path, 18) : nullptr;
    if (file == nullptr) return nullptr;
    auto *player = new MGLAudioPlayer();
    // The player owns the file; the whole stream is read into memory, and a short sound is
    // decoded whole before it first plays.
    if (player->Create(file, true, MGLAudioPlayerInterface::modeOpenAutoStatic) == 0) return player;
    delete player;
    return nullptr;
  }
  return nullptr;
}

SSystem::SObject *MGLBasicFormParser::GetResource(const wchar_t *id) {
  // Producers may be chained into a ring by mistake: a look-up that comes round again stops.
  if (lookupDepth_ >= kMaxLookupDepth) return nullptr;
  // The counter belongs to the parser, so in a ring such as A, B, A each round raises A's count by
  // one. At the limit the innermost call returns null and the whole chain unwinds, restoring the
  // count on the way out.
  ++lookupDepth_;
  SSystem::SObject *found = LookUpResource(id, nullptr, false);
  --lookupDepth_;
  return found;
}

SSystem::SObject *MGLBasicFormParser::LookUpResource(const wchar_t *id, MGLResourceProducer *fallback,
                                                     bool withFallback) {
  // A record whose object is still empty does not end the search, which is what lets
  // ResolveResources look up the id of an empty record and reach other producers. A parent's
  // answer is final even when it is null: the fallback is asked only if there is no parent.
  if (ResourceRecord *record = FindResource(id); record != nullptr && record->object.Get() != nullptr) {
    return record->object.Get();
  }
  if (MGLResourceProducer *parent = parent_.Get(); parent != nullptr) return parent->GetResource(id);
  return withFallback && fallback != nullptr ? fallback->GetResource(id) : nullptr;
}

// GetResource with the fallback allowed. Both use the same depth counter, so mixed chains of the
// two are limited together.
SSystem::SObject *MGLBasicFormParser::QueryResource(const wchar_t *id, MGLResourceProducer *fallback) {
  if (lookupDepth_ >= kMaxLookupDepth) return nullptr;
  ++lookupDepth_;
  SSystem::SObject *found = LookUpResource(id, fallback, true);
  --lookupDepth_;
  return found;
}

MGLImageObject *MGLBasicFormParser::FindImage(const wchar_t *id, MGLResourceProducer *fallback) {
  if (id == nullptr) return nullptr;
  // The fallback is withheld from QueryResource and asked separately below. That way it is still
  // reached when a parent exists but has no such id, or when the id names an object that is not an
  // image.
  if (auto *image = BSLCast<MGLImageObject>(QueryResource(id, nullptr)); image != nullptr) return image;
  return fallback != nullptr ? BSLCast<MGLImageObject>(fallback->GetResource(id)) : nullptr;
}

MGLAudioPlayer *MGLBasicFormParser::FindSound(const wchar_t *id, MGLResourceProducer *fallback) {
  if (id == nullptr) return nullptr;
  // Same two steps as FindImage, with the class check for a player.
  if (auto *player = BSLCast<MGLAudioPlayer>(QueryResource(id, nullptr)); player != nullptr) return player;
  return fallback != nullptr ? BSLCast<MGLAudioPlayer>(fallback->GetResource(id)) : nullptr;
}

int32_t MGLBasicFormParser::ResolveResources(MGLResourceProducer *fallback) {
  for (auto &record : resources_) {
    // Filled records are left alone, so the call can be repeated after more producers become
    // available and only works on what is still missing.
    if (record->object.Get() != nullptr) continue;
    record->object = QueryResource(record->id.c_str(), fallback);
    // The object came from another producer, so it is not marked as made here, and BuildImageAtlas
    // may use it.
    record->ownHolder = false;
  }
  // Image sets keep their own image references, taken at load time, so they have to be refreshed
  // after the records. An entry whose id has no record keeps the image it had.
  for (auto &named : imageSets_) {
    MGLBasicFormImageSet *set = named.set;
    for (uint64_t i = 0; i < set->GetEntryCount(); ++i) {
      if (ResourceRecord *record = FindResource(set->GetEntryId(i).c_str()); record != nullptr) {
        set->SetImage(i, BSLCast<MGLImageObject>(record->object.Get()));
      }
    }
  }
  return 0;
}

uint32_t MGLBasicFormParser::BuildImageAtlas(int32_t maxSize, uint32_t requestedCount) {
  std::vector<MGLImageObject *> images;
  for (auto &record : resources_) {
    if (record->ownHolder) continue;  // what the parser made itself stays as it is
    if (auto *image = BSLCast<MGLImageObject>(record->object.Get()); image != nullptr) images.push_back(image);
  }
  // At least 1, so that an empty list always ends the loop.
  const uint32_t wanted = std::max<uint32_t>(requestedCount, 1);
  uint32_t atlases = 0;
  // Each round tries to pack the remaining images into one more atlas. With 10 images and a
  // requested count of 4, a first atlas that takes 6 leaves 4, a second may take those, and the
  // result is 2; had the first taken 7, the 3 left would end the loop.
  while (images.size() >= wanted) {
    int32_t size[2] = {0, 0};
    const uint32_t fit = MGLImage::EstimateAtlasSize(size, images.data(), static_cast<uint32_t>(images.size()), true, 1,
                                                     maxSize, nullptr);
    if (fit < wanted) break;
    const MGLImage::BuildAtlasParam param{1, 1, 16, 16, maxSize, maxSize};
    uint32_t placed = 0;
    MGLImage *atlas = MGLImage::BuildAtlas(images.data(), static_cast<uint32_t>(images.size()), param, &placed, nullptr);
    if (atlas == nullptr) break;
    // The images now drawn from the atlas leave the list.
    std::vector<MGLImageObject *> rest;
    for (MGLImageObject *image : images) {
      MGLRect rect{};
      // A nonzero result means the image has no place in an atlas, so it stays for the next round.
      if (image->GetReferenceRectOfAtlas(&rect, -1) != 0) rest.push_back(image);
    }
    const bool progressed = rest.size() < images.size();
    images.swap(rest);
    delete atlas;
    // Without the progress test, a round that removed nothing from the list would be repeated with
    // the same images forever. The atlas of a round that stops here is not counted.
    if (placed < wanted || !progressed) break;
    ++atlases;
  }
  return atlases;
}

// Loading.

int32_t MGLBasicFormParser::LoadDocument(const SXMLDocument *document, MGLResourceProducer *fallback) {
  if (document == nullptr) return 1;
  const SXMLDocument *root = nullptr;
  // Accepts either the root element itself or a document that contains it; anything else returns 1
  // before a table is touched.
  if (document->type == SXMLDocument::xmlTag) {
    if (IsXmlTag(document, L"tez4_basic_form")) root = document;
  } else {
    root = document->FindElement(SXMLDocument::xmlTag, L"tez4_basic_form");
  }
  if (root == nullptr) return 1;

  // Each section is optional, and repeated loads add to the same tables. A later entry with the
  // same id replaces the earlier one, except among styles. Resources must be read before image
  // sets, because the sets look up their images in the resource table.
  if (const SXMLDocument *section = root->FindElement(SXMLDocument::xmlTag, L"rectangles"); section != nullptr) {
    for (uint32_t i = 0; i < section->GetChildCount(); ++i) {
      const SXMLDocument *child = section->GetChildAt(i);
      std::wstring id;
      if (!IsParserElement(child) || !IsXmlTag(child, L"rect") || !ParserAttr(child, L"id", &id)) continue;
      const Rectangle rect{ParserInt(child, L"x"), ParserInt(child, L"y"), ParserInt(child, L"width"),
                           ParserInt(child, L"height")};
      const uint64_t at = ParserLowerBound(rectangles_, id.c_str());
      if (at < rectangles_.size() && rectangles_[at].id == id) {
        rectangles_[at].rect = rect;
      } else {
        rectangles_.insert(rectangles_.begin() + static_cast<int64_t>(at), NamedRectangle{id, rect});
      }
    }
  }

  if (const SXMLDocument *section = root->FindElement(SXMLDocument::xmlTag, L"resources"); section != nullptr) {
    for (uint32_t i = 0; i < section->GetChildCount(); ++i) {
      const SXMLDocument *child = section->GetChildAt(i);
      std::wstring id;
      if (!IsParserElement(child) || child->tag.GetLength() == 0 || !ParserAttr(child, L"id", &id)) continue;
      auto record = std::make_unique<ResourceRecord>();
      record->id = id;
      record->type = child->tag;
      record->source = child->GetAttrString(L"src", L"");
      // An object already reachable under this id is used as it is, and src is read only when
      // there is none.
      if (SSystem::SObject *existing = QueryResource(id.c_str(), fallback); existing != nullptr) {
        record->object = existing;
      } else if (SSystem::SObject *made = CreateResource(record->type, record->source); made != nullptr) {
        // The holder owns what was made and deletes it with itself when the record lets go.
        record->object = new SSystem::SSmartObject(made);
        // Marks the object as made by this parser, which keeps it out of BuildImageAtlas.
        record->ownHolder = true;
      }
      // The record is stored even when nothing was found or made; its empty object is what
      // ResolveResources fills in later.
      const uint64_t at = ResourceLowerBound(id.c_str());
      if (at < resources_.size() && resources_[at]->id == id) {
        resources_[at] = std::move(record);
      } else {
        resources_.insert(resources_.begin() + static_cast<int64_t>(at), std::move(record));
      }
    }
  }

  if (const SXMLDocument *section = root->FindElement(SXMLDocument::xmlTag, L"image_sets"); section != nullptr) {
    for (uint32_t i = 0; i < section->GetChildCount(); ++i) {
      const SXMLDocument *child = section->GetChildAt(i);
      std::wstring id;
      if (!IsParserElement(child) || !IsXmlTag(child, L"image_set") || !ParserAttr(child, L"id", &id)) continue;
      auto *set = new MGLBasicFormImageSet();
      set->duration = ParserInt(child, L"duration");
      for (uint32_t k = 0; k < child->GetChildCount(); ++k) {
        const SXMLDocument *entry = child->GetChildAt(k);
        std::wstring ref;
        if (!IsParserElement(entry) || !IsXmlTag(entry, L"image") || !ParserAttr(entry, L"ref_id", &ref)) continue;
        const std::wstring frame = ParserAttrOr(entry, L"frame_id", L"");
        if (ResourceRecord *record = FindResource(ref.c_str()); record != nullptr) {
          set->AddEntry(record->id.c_str(), BSLCast<MGLImageObject>(record->object.Get()), frame.c_str());
        } else {
          // An unknown reference still gets its entry, without an image. This keeps the indices of
          // the following entries in step with the document and lets ResolveResources supply the
          // image once a resource with that id is loaded.
          set->AddEntry(ref.c_str(), nullptr, frame.c_str());
        }
      }
      const uint64_t at = ParserLowerBound(imageSets_, id.c_str());
      if (at < imageSets_.size() && imageSets_[at].id == id) {
        // The set is owned through a raw pointer, so the replaced one must be deleted here.
        delete imageSets_[at].set;
        imageSets_[at].set = set;
      } else {
        imageSets_.insert(imageSets_.begin() + static_cast<int64_t>(at), NamedImageSet{id, set});
      }
    }
  }

  if (const SXMLDocument *section = root->FindElement(SXMLDocument::xmlTag, L"styles"); section != nullptr) {
    for (uint32_t i = 0; i < section->GetChildCount(); ++i) {
      const SXMLDocument *child = section->GetChildAt(i);
      std::wstring id;
      // Any tag is accepted, since the tag of a style is what later tells BuildItem which kind of
      // item to make.
      if (!IsParserElement(child) || !ParserAttr(child, L"id", &id)) continue;
      auto *copy = new SXMLDocument(*child);
      // Beside an earlier style of the same id: after it, so the first one stays the one found.
      uint64_t at = ParserLowerBound(styles_, id.c_str());
      while (at < styles_.size() && styles_[at].id == id) ++at;
      styles_.insert(styles_.begin() + static_cast<int64_t>(at), NamedElement{id, copy});
    }
  }

  if (const SXMLDocument *section = root->FindElement(SXMLDocument::xmlTag, L"forms"); section != nullptr) {
    for (uint32_t i = 0; i < section->GetChildCount(); ++i) {
      const SXMLDocument *child = section->GetChildAt(i);
      std::wstring id;
      if (!IsParserElement(child) || !IsXmlTag(child, L"form") || !ParserAttr(child, L"id", &id)) continue;
      // A copy is needed because LoadForm's document is gone by the time the form is built.
      auto *copy = new SXMLDocument(*child);
      const uint64_t at = ParserLowerBound(forms_, id.c_str());
      if (at < forms_.size() && forms_[at].id == id) {
        // Ends the life of the earlier definition, so a pointer obtained from FindFormDefinition
        // must not be held across a load.
        delete forms_[at].element;
        forms_[at].element = copy;
      } else {
        forms_.insert(forms_.begin() + static_cast<int64_t>(at), NamedElement{id, copy});
      }
    }
  }
  return 0;
}

// Look-ups.

const MGLBasicFormParser::Rectangle *MGLBasicFormParser::FindRectangle(const wchar_t *id) const {
  const int64_t at = ParserFind(rectangles_, id);
  return at >= 0 ? &rectangles_[static_cast<uint64_t>(at)].rect : nullptr;
}

MGLBasicFormImageSet *MGLBasicFormParser::FindImageSet(const wchar_t *id) const {
  const int64_t at = ParserFind(imageSets_, id);
  return at >= 0 ? imageSets_[static_cast<uint64_t>(at)].set : nullptr;
}

// Where several styles share an id, the lower bound search lands on the first one loaded.
const SXMLDocument *MGLBasicFormParser::FindStyle(const wchar_t *id) const {
  const int64_t at = ParserFind(styles_, id);
  return at >= 0 ? styles_[static_cast<uint64_t>(at)].element : nullptr;
}

const SXMLDocument *MGLBasicFormParser::FindFormDefinition(const wchar_t *id) const {
  const int64_t at = ParserFind(forms_, id);
  return at >= 0 ? forms_[static_cast<uint64_t>(at)].element : nullptr;
}

void MGLBasicFormParser::ListForms(SSystem::SStringArray &ids) const {
  // The ids come out in the table's sorted order, not in document order.
  for (const auto &entry : forms_) ids.AddCopy(SSystem::SString(entry.id.c_str()));
}

// Building.

bool MGLBasicFormParser::EnterForm(const std::wstring &formId) {
  // building_ is the stack of forms under construction. On true the caller must pop it when the
  // form is done; on false nothing was pushed and nothing may be popped.
  if (building_.size() >= kMaxFormNesting) return false;
  // Checking the whole stack, not just its top, also refuses indirect cycles, such as form A
  // holding B which holds A again.
  for (const std::wstring &outer : building_) {
    if (mglxCompareNames(outer, formId.c_str()) == 0) return false;
  }
  building_.push_back(formId);
  return true;
}

// Books 4 bytes per pixel against the budget of the current build: 1000 x 500 takes 2000000 bytes.
// A refusal books nothing.
bool MGLBasicFormParser::ReserveItemImage(uint64_t width, uint64_t height) {
  // Each side within 32 bits, so the product cannot wrap.
  if (width > UINT32_MAX || height > UINT32_MAX) return false;
  const uint64_t pixels = width * height;
  // The limit is divided rather than the pixel count multiplied, because pixels * 4 could wrap in
  // 64 bits. The subtraction cannot go below zero, as builtImageBytes_ grows only by amounts that
  // passed this test.
  if (pixels > (kMaxBuiltImageBytes - builtImageBytes_) / 4) return false;
  builtImageBytes_ += pixels * 4;
  return true;
}

int32_t MGLBasicFormParser::BuildForm(MGLBasicForm *form, const wchar_t *formId, MGLResourceProducer *fallback) {
  // This look-up also rejects a null formId, which must happen before EnterForm turns the id into
  // a string.
  const SXMLDocument *definition = FindFormDefinition(formId);
  if (definition == nullptr || form == nullptr) return 1;
  // Only the outermost build resets the counters. A build started while another is running, for
  // example by a registered item builder, keeps drawing on the same limits.
  if (building_.empty()) {
    builtItems_ = 0;
    builtImageBytes_ = 0;
  }
  if (!EnterForm(formId)) return 1;
  const int32_t result = BuildFormItems(form, definition, fallback);
  building_.pop_back();
  return result;
}

int32_t MGLBasicFormParser::BuildFormItems(MGLBasicForm *form, const SXMLDocument *element,
                                           MGLResourceProducer *fallback) {
  if (element == nullptr || form == nullptr) return 1;
  // Repeated here for callers that pass an element directly; under BuildForm or BuildSubForm the
  // stack is not empty and the counters run on.
  if (building_.empty()) {
    builtItems_ = 0;
    builtImageBytes_ = 0;
  }
  form->SetProducer(this);
  form->x = ParserInt(element, L"x");
  form->y = ParserInt(element, L"y");
  form->width = ParserInt(element, L"width");
  form->height = ParserInt(element, L"height");
  for (uint32_t i = 0; i < element->GetChildCount(); ++i) {
    const SXMLDocument *child = element->GetChildAt(i);
    if (!IsParserElement(child)) continue;
    // Elements that end up building nothing count as well. Past the limit the remaining children
    // are dropped, yet the call still returns 0 with the items made so far.
    if (builtItems_ >= kMaxBuiltItems) break;
    ++builtItems_;
    // The style decides the kind of item and its looks, the child its place and name. Without a
    // style attribute, or with an unknown style id, the child serves as its own style.
    const SXMLDocument *style = child;
    std::wstring styleId;
    if (ParserAttr(child, L"style", &styleId)) {
      if (const SXMLDocument *found = FindStyle(styleId.c_str()); found != nullptr) style = found;
    }
    MGLBasicForm::Item *item = BuildItem(form, style, child, fallback);
    if (item == nullptr) continue;
    // Set after building, so the child's geometry overrides anything the builder stored in these
    // fields. A missing attribute gives 0; the style's values are not consulted.
    item->x = ParserInt(child, L"x");
    item->y = ParserInt(child, L"y");
    item->width = ParserInt(child, L"width");
    item->height = ParserInt(child, L"height");
    item->position[0] = static_cast<float>(item->x);
    item->position[1] = static_cast<float>(item->y);
    std::wstring name;
    const bool named = ParserAttr(child, L"id", &name);
    // Items join the form one by one in document order. An item that names a track bar is
    // therefore built before its later siblings are on the form, so the bar has to come first in
    // the document.
    form->AddItem(item, named ? name.c_str() : nullptr);
  }
  return 0;
}

// Picks the item class by the style's tag and returns null for an unknown one, which
// BuildFormItems skips. References to image sets or images that are missing do not stop the item
// from being made; it just gets null for them.
MGLBasicForm::Item *MGLBasicFormParser::BuildItem(MGLBasicForm *form, const SXMLDocument *style,
                                                  const SXMLDocument *element, MGLResourceProducer *fallback) {
  const auto imageSetOf = [&](const SXMLDocument *from) -> MGLBasicFormImageSet * {
    std::wstring id;
    return ParserAttr(from, L"imgset", &id) ? FindImageSet(id.c_str()) : nullptr;
  };
  const auto imageOf = [&](const SXMLDocument *from) -> MGLImageObject * {
    std::wstring id;
    return ParserAttr(from, L"image", &id) ? FindImage(id.c_str(), fallback) : nullptr;
  };
  const auto trackBarAt = [&](const SXMLDocument *from, const wchar_t *attribute) -> MGLBasicForm::TrackBar * {
    std::wstring path;
    return ParserAttr(from, attribute, &path) ? BSLCast<MGLBasicForm::TrackBar>(form->FindItem(path.c_str())) : nullptr;
  };

  if (IsXmlTag(style, L"image")) {
    auto *item = new MGLBasicForm::Image();
    item->SetImage(imageOf(style));
    return item;
  }
  if (IsXmlTag(style, L"imgsel")) {
    auto *item = new MGLBasicForm::ImageSelector();
    // The set goes in before the selection, which chooses from it.
    item->SetImageSet(imageSetOf(style));
    item->SelectIndex(0);
    if (MGLBasicForm::TrackBar *bar = trackBarAt(style, L"track_bar"); bar != nullptr) {
      SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
      bar->SetBackSelector(item);
    }
    return item;
  }
  if (IsXmlTag(style, L"button") || IsXmlTag(style, L"check")) {
    auto *item = new MGLBasicForm::Button();
    item->hitTestable = true;
    item->SetImageSet(imageSetOf(style));
    item->ApplyState(0);
    // Push buttons and check buttons are the same class and differ only in this flag.
    item->toggle = IsXmlTag(style, L"check");
    return item;
  }
  if (IsXmlTag(style, L"gauge_bar")) {
    auto *item = new MGLBasicForm::GaugeBar();
    item->vertical = ParserFlag(style, L"vertical");
    item->inverse = ParserFlag(style, L"inverse");
    item->SetImage(imageOf(style));
    return item;
  }
  if (IsXmlTag(style, L"track_bar")) {
    auto *item = new MGLBasicForm::TrackBar();
    item->hitTestable = true;
    item->vertical = ParserFlag(style, L"vertical");
    item->SetImageSet(imageSetOf(style));
    // The wanted name is also the only fallback name, so a set without a "normal" frame ends at
    // the default index 0.
    static const wchar_t *const kNormal[] = {L"normal"};
    item->SelectImage(L"normal", 0, kNormal, 1);
    return item;
  }
  if (IsXmlTag(style, L"form")) return BuildSubForm(form, style, fallback);
  if (IsXmlTag(style, L"stretch_frame")) {
    auto *item = new MGLBasicForm::StretchFrame();
    item->SetImageSet(imageSetOf(style));
    static const wchar_t *const kInner[4] = {L"inner_margin_left", L"inner_margin_top", L"inner_margin_right",
                                             L"inner_margin_bottom"};
    static const wchar_t *const kBack[4] = {L"back_margin_left", L"back_margin_top", L"back_margin_right",
                                            L"back_margin_bottom"};
    // Margins are stored as left, top, right, bottom, the order both name tables follow.
    for (int i = 0; i < 4; ++i) {
      item->innerMargins[i] = ParserInt(style, kInner[i]);
      item->backMargins[i] = ParserInt(style, kBack[i]);
    }
    // Without an explicit size the frame is just as large as its margins: left 12 and right 20
    // give a width of 32. The sum is made in 64 bits and clamped, so two large margins cannot
    // overflow. Width is read from the style here, while the item's own width comes from the
    // child.
    item->frameWidth = ParserInt(style, L"width", static_cast<int32_t>(std::clamp<int64_t>(
                                                      int64_t{item->innerMargins[0]} + item->innerMargins[2], INT32_MIN, INT32_MAX)));
    item->frameHeight = ParserInt(style, L"height", static_cast<int32_t>(std::clamp<int64_t>(
                                                        int64_t{item->innerMargins[1]} + item->innerMargins[3], INT32_MIN, INT32_MAX)));
    return item;
  }
  // Registered builders are asked last, so they can add tags but not replace the ones handled
  // above. They receive both the style and the element.
  SSystem::SString tag(style->tag);
  if (ItemBuilder builder = FindItemBuilder(tag.GetWideCharArray()); builder != nullptr) {
    return builder(this, form, style, element, fallback);
  }
  return nullptr;
}

MGLBasicForm::Item *MGLBasicFormParser::BuildSubForm(MGLBasicForm *form, const SXMLDocument *style,
                                                     MGLResourceProducer *fallback) {
  std::wstring formId;
  const SXMLDocument *definition = nullptr;
  // A missing or unknown form id still yields a sub form item, only without an inner form. Null is
  // returned solely when EnterForm refuses the nesting.
  if (ParserAttr(style, L"form", &formId)) {
    definition = FindFormDefinition(formId.c_str());
    // A form already being built, or one nested too deep, builds nothing.
    if (definition != nullptr && !EnterForm(formId)) return nullptr;
  }
  auto *item = new MGLBasicForm::SubForm();
  if (definition != nullptr) {
    auto *inner = new MGLBasicForm();
    // EnterForm has pushed the id by now, so the inner build sees a stack that is not empty and
    // continues the outer counters. The pop must follow directly to keep the stack balanced.
    BuildFormItems(inner, definition, fallback);
    building_.pop_back();
    item->SetInnerForm(inner);
  }
  int32_t margins[4] = {ParserInt(style, L"margin_left"), ParserInt(style, L"margin_top"),
                        ParserInt(style, L"margin_right"), ParserInt(style, L"margin_bottom")};
  bool keepMargins = false;
  std::wstring alphaId;
  MGLBasicForm *inner = item->GetInnerForm();
  // The alpha attribute takes precedence by its mere presence: even if its image is not found, the
  // buffered flag is not looked at.
  if (ParserAttr(style, L"alpha", &alphaId)) {
    if (MGLImageObject *alpha = FindImage(alphaId.c_str(), nullptr); alpha != nullptr) {
      keepMargins = true;
      int32_t size[2];
      mglFormImageSize(alpha, size);
      item->SetAlphaImage(alpha);
      // A negative side counts as 0 for the budget instead of turning into a huge unsigned number.
      const uint64_t w = static_cast<uint32_t>(std::max(size[0], 0));
      const uint64_t h = static_cast<uint32_t>(std::max(size[1], 0));
      // Masking needs two images of the alpha image's size, booked one after the other: 256 x 128
      // takes 131072 bytes twice. If only the second one fails, the item stays buffered but
      // unmasked.
      if (ReserveItemImage(w, h) &&
          item->CreateBufferImage(static_cast<uint32_t>(size[0]), static_cast<uint32_t>(size[1])) == 0) {
        item->buffered = true;
        if (ReserveItemImage(w, h) &&
            item->CreateMaskedImage(static_cast<uint32_t>(size[0]), static_cast<uint32_t>(size[1])) == 0) {
          item->masked = true;
        }
      }
    }
  } else if (ParserFlag(style, L"buffered") && inner != nullptr && inner->width != 0 && inner->height != 0) {
    keepMargins = true;
    // The buffer covers the inner form plus its margins, so a width of 200 with margins of 10 on
    // both sides gives 220. Negative margins can bring a side to zero or below, in which case no
    // buffer is made.
    const int64_t w = int64_t{inner->width} + margins[0] + margins[2];
    const int64_t h = int64_t{inner->height} + margins[1] + margins[3];
    if (w > 0 && h > 0 && ReserveItemImage(static_cast<uint64_t>(w), static_cast<uint64_t>(h)) &&
        item->CreateBufferImage(static_cast<uint32_t>(w), static_cast<uint32_t>(h)) == 0) {
      item->buffered = true;
    }
  }
  // Margins from the style take effect only with a found alpha image or in the buffered case, even
  // if creating the images failed there; otherwise the item keeps its own defaults.
  if (keepMargins) {
    for (int i = 0; i < 4; ++i) item->margins[i] = margins[i];
  }
  std::wstring scroll;
  // The attribute's presence alone turns scrolling on. Only the exact text "horz" makes it
  // horizontal; every other value, the empty one included, means vertical.
  if (ParserAttr(style, L"scrollable", &scroll)) {
    item->scrollable = true;
    item->vertical = scroll != L"horz";
  }
  // The path is resolved on the outer form, not the inner one. A missing item, or one that is not
  // a track bar, leaves the sub form without a scroll bar.
  if (MGLBasicForm::TrackBar *bar = [&]() -> MGLBasicForm::TrackBar * {
        std::wstring path;
        return ParserAttr(style, L"scroll_bar", &path) ? BSLCast<MGLBasicForm::TrackBar>(form->FindItem(path.c_str()))
                                                       : nullptr;
      }();
      bar != nullptr) {
    item->AttachScrollBar(bar);
  }
  return item;
}

}  // namespace MovenaGL
