/*
 * Resolves texture ids across a graph of linked libraries and gives the entries of that graph one
 * running index. Look-ups by id recurse through FindIn and share one Walk, which stops cycles; the
 * index functions flatten the graph with SearchOrder and add or subtract entry counts. An index
 * therefore holds only as long as no library in that order gains or loses entries or links. A
 * separate static function derives a normal map from a height image.
 */
#include "scene3d/model/s3d_texture_library.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "system/object/s_smart_object.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DTextureLibrary, "MovenaGL::S3DTextureLibrary", MGLResourceProducer)

namespace {

// Null for a missing reference, for one without a target and for a target whose cast fails; the
// searches skip all three alike.
S3DTextureLibrary *AsLibrary(const SSystem::SReference *reference) {
  SSystem::SObject *target = reference != nullptr ? reference->GetTarget() : nullptr;
  return target != nullptr ? static_cast<S3DTextureLibrary *>(target->DynamicCast(&S3DTextureLibrary::kClassRecord))
                           : nullptr;
}

MGLImageObject *ImageOf(const S3DLibraryEntry *entry) {
  return static_cast<MGLImageObject *>(S3DLibraryEntryTable::ObjectAs(entry, &MGLImageObject::kClassRecord));
}

}  // namespace

// The (library, id) pairs a look-up has asked: a cycle of links asks nothing twice.
class S3DTextureLibrary::Walk {
 public:
  // Bounds the recursion of FindIn: a long chain of different libraries repeats no pair, so the
  // pair check alone would let it run arbitrarily deep.
  static constexpr uint32_t kMaxDepth = 256;
  uint32_t depth = 0;

  // The id belongs to the key because one look-up may ask a library twice for good reason: for
  // "a#b" a reference library named a is asked for "b" first and for "a#b" later. A null id counts
  // as the empty one.
  bool Enter(const S3DTextureLibrary *library, const wchar_t *id) {
    if (depth >= kMaxDepth) return false;
    std::wstring key(id != nullptr ? id : L"");
    for (const auto &[seen, seenId] : asked_) {
      if (seen == library && seenId == key) return false;
    }
    asked_.emplace_back(library, std::move(key));
    return true;
  }

 private:
  std::vector<std::pair<const S3DTextureLibrary *, std::wstring>> asked_;
};

S3DTextureLibrary::~S3DTextureLibrary() {
  // The links go before the entries, so code that runs while an owned image is destroyed no longer
  // reaches other libraries through this one.
  name_.SetNull();
  references_.clear();
  parent_.Detach();
  entries_.RemoveRange(0, entries_.GetCount());
}

SSystem::SObject *S3DTextureLibrary::GetResource(const wchar_t *name) { return FindTexture(name, false); }

MGLImageObject *S3DTextureLibrary::FindTexture(const wchar_t *id, bool localOnly) {
  Walk walk;
  return FindIn(id, localOnly, walk);
}

MGLImageObject *S3DTextureLibrary::FindIn(const wchar_t *id, bool localOnly, Walk &walk) {
  if (!walk.Enter(this, id)) return nullptr;
  // Lowers the depth again on each return path. The asked pairs stay recorded, so a library that
  // had no answer is not searched again from another branch.
  struct Level {
    Walk &walk;
    explicit Level(Walk &w) : walk(w) { ++walk.depth; }
    ~Level() { --walk.depth; }
  } level(walk);
  const int64_t found = entries_.Find(id);
  if (found >= 0) {
    // An entry that yields no image does not end the search; the linked libraries still get their
    // turn.
    if (MGLImageObject *image = ImageOf(entries_.GetAt(static_cast<uint32_t>(found)))) return image;
  }
  if (localOnly) return nullptr;
  if (S3DTextureLibrary *parent = parent_.Get()) {
    if (MGLImageObject *image = parent->FindIn(id, false, walk)) return image;
  }
  const std::wstring whole(id != nullptr ? id : L"");
  // Only the first '#' splits: "wood#oak#1" asks the libraries named wood for "oak#1", whose own
  // '#' may then lead one level further. An id without '#', or with nothing before it, has an
  // empty prefix and is passed on whole.
  const size_t hash = whole.find(L'#');
  const std::wstring prefix = hash == std::wstring::npos ? std::wstring() : whole.substr(0, hash);
  const std::wstring rest = hash == std::wstring::npos ? whole : whole.substr(hash + 1);
  const SSystem::SString prefix16(prefix.c_str());
  // References are looked at by index: an owned image's destruction may change the list.
  for (size_t i = 0; i < references_.size(); ++i) {
    S3DTextureLibrary *library = AsLibrary(references_[i].get());
    if (library == nullptr) continue;
    if (prefix.empty()) {
      if (MGLImageObject *image = library->FindIn(whole.c_str(), false, walk)) return image;
      continue;
    }
    // Names are compared unit by unit in the string class's own form. The length test comes first,
    // so the comparison cannot run past the end of the prefix.
    const SSystem::SString &name = library->name_;
    if (name.GetLength() != prefix16.GetLength() ||
        !std::equal(name.GetText(), name.GetText() + name.GetLength(), prefix16.GetText())) {
      continue;
    }
    if (MGLImageObject *image = library->FindIn(rest.c_str(), false, walk)) return image;
  }
  // The second pass serves ids that contain a '#' as part of their text, by asking each reference
  // for the unsplit id. With an empty prefix the first pass has asked just that, and the walk
  // refuses the repeats.
  for (size_t i = 0; i < references_.size(); ++i) {
    S3DTextureLibrary *library = AsLibrary(references_[i].get());
    if (library == nullptr) continue;
    if (MGLImageObject *image = library->FindIn(whole.c_str(), false, walk)) return image;
  }
  return nullptr;
}

std::vector<S3DTextureLibrary *> S3DTextureLibrary::SearchOrder() {
  std::vector<S3DTextureLibrary *> order;
  std::vector<S3DTextureLibrary *> stack{this};
  while (!stack.empty()) {
    S3DTextureLibrary *library = stack.back();
    stack.pop_back();
    // A library can be pushed by several others before it is visited; the repeats are dropped
    // here, which also ends cycles.
    if (std::find(order.begin(), order.end(), library) != order.end()) continue;
    order.push_back(library);
    // The stack reverses the order, so references are pushed last to first and the parent on top.
    // With parent P and references A and B, the result is this library, P with all it links to,
    // then A and B with theirs.
    for (size_t i = library->references_.size(); i-- > 0;) {
      if (S3DTextureLibrary *reference = AsLibrary(library->references_[i].get())) stack.push_back(reference);
    }
    if (S3DTextureLibrary *parent = library->parent_.Get()) stack.push_back(parent);
  }
  return order;
}

// The base is the number of entries in the libraries already passed: after 3 own entries, place 2
// of the next library is index 5. GetTextureAt and GetTextureIdentityAt undo this by subtracting
// the same counts, so all of them must use the same order.
int64_t S3DTextureLibrary::IndexOfTexture(const MGLImageObject *image) {
  int64_t base = 0;
  for (S3DTextureLibrary *library : SearchOrder()) {
    const int64_t found = library->entries_.IndexOfObject(image, &MGLImageObject::kClassRecord);
    if (found >= 0) return base + found;
    base += library->entries_.GetCount();
  }
  return -1;
}

// Counts entries, including those that yield no image, so GetTextureAt can answer null for an
// index below this count.
int64_t S3DTextureLibrary::GetTextureCount() {
  int64_t count = 0;
  for (S3DTextureLibrary *library : SearchOrder()) count += library->entries_.GetCount();
  return count;
}

const wchar_t *S3DTextureLibrary::GetTextureIdentityAt(int64_t index) {
  if (index < 0) return nullptr;
  for (S3DTextureLibrary *library : SearchOrder()) {
    const uint32_t count = library->entries_.GetCount();
    if (index < count) {
      S3DLibraryEntry *entry = library->entries_.GetAt(static_cast<uint32_t>(index));
      return entry->id.IsNull() ? nullptr : entry->id.GetWideCharArray();
    }
    index -= count;
  }
  return nullptr;
}

// Null means either that no library in the order holds the image or that its entry has no id.
const wchar_t *S3DTextureLibrary::GetTextureIdentityOf(const MGLImageObject *image) {
  const int64_t index = IndexOfTexture(image);
  return index >= 0 ? GetTextureIdentityAt(index) : nullptr;
}

MGLImageObject *S3DTextureLibrary::GetTextureAt(int64_t index) {
  if (index < 0) return nullptr;
  for (S3DTextureLibrary *library : SearchOrder()) {
    const uint32_t count = library->entries_.GetCount();
    if (index < count) return ImageOf(library->entries_.GetAt(static_cast<uint32_t>(index)));
    index -= count;
  }
  return nullptr;
}

int32_t S3DTextureLibrary::AddTextureAs(const wchar_t *id, SSystem::SObject *object) {
  entries_.Insert(id, object);
  return 0;
}

int32_t S3DTextureLibrary::AddTexture(const wchar_t *id, BSLObject *object) {
  auto *wrapper = new SSystem::SSmartObject(object);
  entries_.Insert(id, wrapper);
  return 0;
}

// A null library matches the first reference that does not lead to a library.
int64_t S3DTextureLibrary::IndexOfReference(S3DTextureLibrary *library) const {
  for (size_t i = 0; i < references_.size(); ++i) {
    if (AsLibrary(references_[i].get()) == library) return static_cast<int64_t>(i);
  }
  return -1;
}

int64_t S3DTextureLibrary::AddReferenceLibrary(S3DTextureLibrary *library) {
  const int64_t found = IndexOfReference(library);
  if (found >= 0) return found;
  references_.push_back(std::make_unique<SSystem::SSyncReference>(library));
  return static_cast<int64_t>(references_.size() - 1);
}

void S3DTextureLibrary::DetachReferenceLibraryOf(S3DTextureLibrary *library) {
  const int64_t found = IndexOfReference(library);
  if (found < 0) return;
  // The reference leaves the list before it is destroyed, so code run by that destruction finds
  // the list already complete without it.
  std::unique_ptr<SSystem::SSyncReference> reference = std::move(references_[static_cast<size_t>(found)]);
  references_.erase(references_.begin() + found);
  SSystem::SObject *target = reference->GetTarget();
  auto *wrapper = target != nullptr ? static_cast<SSystem::SSmartObject *>(
                                          target->DynamicCast(&SSystem::SSmartObject::kClassRecord))
                                    : nullptr;
  if (wrapper != nullptr) {
    BSLObject *held = wrapper->GetWrappedObject();
    if (held != nullptr && !held->IsKindOf(&S3DTextureLibrary::kClassRecord)) delete wrapper->TakeWrappedObject();
  }
  reference.reset();
}

void S3DTextureLibrary::DetachReferenceLibraryAt(uint32_t index) {
  if (index >= references_.size()) return;
  std::unique_ptr<SSystem::SSyncReference> reference = std::move(references_[index]);
  references_.erase(references_.begin() + index);
}

void S3DTextureLibrary::DetachAllReferenceLibraries() {
  // Swapping empties the member first; the references are destroyed at the end of the function,
  // when the list can be used again.
  std::vector<std::unique_ptr<SSystem::SSyncReference>> dropped;
  dropped.swap(references_);
}

S3DTextureLibrary *S3DTextureLibrary::GetReferenceLibraryAt(uint32_t index) const {
  return index < references_.size() ? AsLibrary(references_[index].get()) : nullptr;
}

SSystem::SString &S3DTextureLibrary::MakeUniqueTextureId(SSystem::SString &id) const {
  SSystem::SString base(id);
  const wchar_t *text = base.GetWideCharArray();
  if (entries_.Find(text) < 0) return id;
  // Every id of the table can be taken, so this ends by count + 1 tries.
  for (uint64_t j = 1;; ++j) {
    // Each try starts from the original id, not from the last candidate: with "a" and "a1" taken
    // the result is "a2", not "a12". Linked libraries are not consulted, so the id may still exist
    // there.
    SSystem::SString candidate(base);
    candidate += SSystem::SString(static_cast<int64_t>(j), 0, 10);
    if (entries_.Find(candidate.GetWideCharArray()) < 0) {
      id = std::move(candidate);
      return id;
    }
  }
}

MGLImageObject *S3DTextureLibrary::MakeNormalMapFromHeight(MGLImageObject *destination, MGLImageObject *height,
                                                           float strength) {
  // Failures return the destination too, so the answer does not tell whether a map was made.
  if (destination == nullptr || height == nullptr) return destination;
  MGLImageBufferInfo info{};
  void *source = height->LockBuffer(&info, lockRead, nullptr);
  if (source == nullptr) return destination;
  const uint32_t w = info.width, h = info.height;
  uint32_t palette[256] = {};
  height->GetPaletteTable(palette, 256);
  std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
  MGLImageBufferInfo greyInfo{};
  greyInfo.format = formatGray;
  greyInfo.depth = 8;
  greyInfo.width = w;
  // Rows are packed without padding, which the indexing by r * w below relies on.
  greyInfo.height = h;
  greyInfo.pitchPixel = 1;
  greyInfo.pitchLine = static_cast<int32_t>(w);
  MGLImageMemory greyBuffer = mglMakeImageBuffer(greyInfo, grey.data());
  MGLImageMemory sourceBuffer = mglMakeImageBuffer(info, source, palette);
  const bool converted = w != 0 && h != 0 && mglIsBufferLayoutValid(sourceBuffer) &&
                         mglConvertImageBuffer(&greyBuffer, &sourceBuffer, 0, 0, nullptr) == 0;
  // Unlocked before the result is tested, so a failed conversion releases the source as well. From
  // here on only the grey copy is read, so the destination may be the height image itself.
  height->UnlockBuffer(lockRead);
  if (!converted) return destination;

  MGLImageBufferInfo outInfo{};
  outInfo.format = formatARGB;
  outInfo.depth = 32;
  outInfo.width = w;
  outInfo.height = h;
  if (destination->CreateBuffer(&outInfo, 0, 1, 0) != 0) return destination;
  MGLImageBufferInfo locked{};
  auto *out = static_cast<uint8_t *>(destination->LockBuffer(&locked, lockReadWrite, nullptr));
  if (out == nullptr) return destination;
  // Maps -1..1 to a byte centred on 128: -1 gives 1, 0 gives 128 and 1 gives 255.
  auto channel = [](float v) {
    const float r = std::round(v * 127.0f);
    return static_cast<uint32_t>(std::clamp(128.0f + r, 0.0f, 255.0f));
  };
  for (uint32_t r = 0; r < h && r < locked.height; ++r) {
    auto *row = reinterpret_cast<uint32_t *>(out + static_cast<int64_t>(r) * locked.pitchLine);
    const uint8_t *g = grey.data() + static_cast<size_t>(r) * w;
    // Neighbours wrap round: the first row compares with the last and the first column with the
    // last, so a height image that tiles gives a map that tiles.
    const uint8_t *up = grey.data() + static_cast<size_t>(r == 0 ? h - 1 : r - 1) * w;
    for (uint32_t c = 0; c < w && c < locked.width; ++c) {
      const float left = g[c == 0 ? w - 1 : c - 1];
      const float dx = strength * (static_cast<float>(g[c]) - left);
      const float dy = strength * (static_cast<float>(g[c]) - static_cast<float>(up[c]));
      const float nx = -256.0f * dx;
      const float ny = -256.0f * dy;
      // The unscaled normal is (nx, ny, 65536), and 4294967296 is 65536 squared, so s is one over
      // its length. Equal neighbours give 0xFF8080FF. At strength 1, a rise of 255 from the left
      // alone gives nx = -65280 and the channels 38, 128, 218.
      const float s = 1.0f / std::sqrt(nx * nx + ny * ny + 4294967296.0f);
      row[c] = 0xFF000000u | channel(nx * s) << 16 | channel(ny * s) << 8 | channel(s * 65536.0f);
    }
  }
  destination->UnlockBuffer(lockReadWrite);
  return destination;
}

}  // namespace MovenaGL
