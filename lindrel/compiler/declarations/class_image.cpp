// The initial bytes of one instance of a naked class: member defaults (integers and reals by
// their width, nested classes and arrays of classes recursively) and, in every class part
// with virtual functions, the pointer into the class's virtual-function vector for the
// linker to complete. Every write stays inside the image.
#include <cstring>
#include <string>
#include <vector>

#include "lindrel/compiler/declarations/naked_stores.h"
#include "lindrel/compiler/declarations/declaration_codes.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/pointers/element_types.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

namespace {

constexpr std::uint32_t kDataPiece = 1;
constexpr std::uint32_t kVectorMark = 0x01000000;
constexpr std::uint32_t kMaxNesting = 64;

// Members walked per image beyond one per byte: unions and empty classes put many members on
// the same bytes, so thirty unions of two members of the one before would be walked 2^30 times.
constexpr std::uint64_t kImageSpareVisits = 1u << 20;

struct Image {
  BVSExecutionImageCompiler& piece;
  std::uint8_t* bytes;  // the image's first byte
  std::uint64_t size;
  std::uint32_t base;  // the image's position in its piece
  std::uint64_t visits = 0;  // class parts and members walked so far
  bool spent = false;        // the walk stopped at its bound
};

// Counts one step of the walk; false once the image's bound is passed.
bool ImageVisit(Image& image) {
  if (image.spent) return false;
  if (++image.visits > image.size + kImageSpareVisits) image.spent = true;
  return !image.spent;
}

void Write(Image& image, std::uint64_t at, const void* data, std::uint64_t n) {
  if (at <= image.size && n <= image.size - at) std::memcpy(image.bytes + at, data, n);
}

// Vector pointers of the parents' parts: the second and later parents get one into the
// class's vector, past the entries counted so far.
void AddParentVectorPointers(Image& image, const EWideString& vectorName, std::int64_t& counter,
                             const BVSClassInfo& current, std::uint64_t part, std::uint32_t depth) {
  if (depth > kMaxNesting) return;
  for (std::uint32_t i = 0; i < current.ParentClasses.GetLength(); ++i) {
    if (!ImageVisit(image)) return;
    const BVSClassInfo::ParentClass* parent = current.ParentClasses.GetAt(i);
    if (parent == nullptr || parent->Class == nullptr) continue;
    const std::int32_t v = declarations::CountVirtualEntries(*parent->Class);
    if (v == 0) continue;
    const BVSClassInfo::CastInfo* cast = current.FindCastInfo(parent->Class->FullName.GetText());
    if (cast == nullptr) continue;
    const std::uint64_t at = part + static_cast<std::uint64_t>(cast->Offset < 0 ? 0 : cast->Offset);
    if (i != 0 && at + 8 <= image.size) {
      EWideString name = vectorName + L"+";
      name += std::to_wstring(counter * 8).c_str();
      image.piece.AddSymbolReference(name.GetText(), image.base + static_cast<std::uint32_t>(at));
      Write(image, at + 4, &kVectorMark, 4);
    }
    counter += v;
    AddParentVectorPointers(image, vectorName, counter, *parent->Class, at, depth + 1);
  }
}

// A real initial value goes into the image as a store through a pointer puts it at run time
// (NaN and values out of an integer's range included), so the instance reads as the program
// would have computed it.
void StoreReal(Image& image, std::uint64_t at, double value, std::int32_t code) {
  std::uint8_t bytes[8] = {};
  const std::uint32_t size = BVSElementType::SizeOf(code);
  if (size == 0 || size > sizeof bytes || !BVSElementType::StoreReal(code, bytes, value)) return;
  Write(image, at, bytes, size);
}

void FillClassImage(Image& image, const BVSClassInfo& c, std::uint64_t part, std::uint32_t depth) {
  if (depth > kMaxNesting || part >= image.size) return;
  for (std::uint32_t i = 0; i < c.MemberTypes.GetLength(); ++i) {
    if (!ImageVisit(image)) return;
    const BVSTypeInfo* member = c.MemberTypes.GetAt(i);
    BVSObject* type = member != nullptr ? member->TypeObject : nullptr;
    if (type == nullptr) continue;
    const std::int64_t offset = i < c.MemberOffsets.GetLength() ? c.MemberOffsets.GetAt(i) : 0;
    if (offset < 0) continue;
    const std::uint64_t at = part + static_cast<std::uint64_t>(offset);
    if (at >= image.size) continue;
    switch (type->GetKind()) {
      case BVSKind::kByName: {
        BVSClassInfo* inner = type->GetClassInfo();
        if (inner == nullptr) break;
        const BVSClassInfo::ParentClass* first = inner->ParentClasses.GetAt(0);
        const bool wrapper = (inner->Flags & BVSClassInfo::kEnumeration) != 0 && first != nullptr && first->Class != nullptr;
        if (wrapper && first->Class->FullName == L"Integer") {
          const std::int64_t zero = 0;
          Write(image, at, &zero, 8);
        } else if (wrapper && first->Class->FullName == L"Real") {
          const double zero = 0.0;
          Write(image, at, &zero, 8);
        } else {
          FillClassImage(image, *inner, at, depth + 1);
        }
        break;
      }
      case BVSKind::kArray: {
        // Arrays of classes get one class image per element; the count is checked against
        // the room left, so no dimension product can reach past the image.
        BVSObject* element = type;
        std::uint64_t count = 1;
        while (element != nullptr && element->GetKind() == BVSKind::kArray) {
          const std::uint32_t d = static_cast<BVSArray*>(element)->GetDeclaredSize();
          if ((d & 0x80000000u) != 0 || d == 0) count = 0;
          if (count != 0 && count > image.size / d) count = image.size + 1;
          if (count != 0 && count <= image.size) count *= d;
          element = static_cast<BVSArray*>(element)->GetTemplate();
        }
        BVSClassInfo* inner = element != nullptr && element->GetKind() == BVSKind::kByName ? element->GetClassInfo() : nullptr;
        if (inner == nullptr || count == 0) break;
        const auto step = static_cast<std::uint64_t>(inner->InstanceSize > 0 ? inner->InstanceSize : 0);
        for (std::uint64_t k = 0; k < count; ++k) {
          const std::uint64_t elementAt = at + k * step;
          if (elementAt >= image.size || (step == 0 && k > 0)) break;
          FillClassImage(image, *inner, elementAt, depth + 1);
        }
        break;
      }
      case BVSKind::kInteger: {
        const auto* integer = static_cast<BVSInteger*>(type);
        declarations::StoreInteger(image.bytes + at, image.size - at, integer->GetValue(), integer->GetMask());
        break;
      }
      case BVSKind::kReal: {
        const auto* real = static_cast<BVSReal*>(type);
        StoreReal(image, at, real->GetValue(), real->GetRealKind());
        break;
      }
      default: break;
    }
  }
  const std::int32_t virtuals = declarations::CountVirtualEntries(c);
  if (virtuals > 0 && part + 8 <= image.size) {
    // Every part of this class (its parents' parts included) points into this class's own
    // vector; a member object of another class gets that class's vector, not the outer one's.
    const EWideString vectorName = c.FullName + L"::<vfvector>";
    image.piece.AddSymbolReference(vectorName.GetText(), image.base + static_cast<std::uint32_t>(part));
    Write(image, part + 4, &kVectorMark, 4);
    std::int64_t counter = virtuals;
    AddParentVectorPointers(image, vectorName, counter, c, part, depth + 1);
  }
}

}  // namespace

const char* BVSCompiler::BuildClassImage(BVSClassInfo* info) {
  if (info == nullptr) return nullptr;
  const EWideString name = info->FullName + L"::<image>";
  BVSExecutionImageCompiler* piece = CreateImageCompiler(name.GetText(), kDataPiece);
  if (piece == nullptr) return nullptr;
  const std::uint32_t start = piece->GetCodeLength();
  const auto size = static_cast<std::uint64_t>(info->InstanceSize > 0 ? info->InstanceSize : 0);
  if (size > kMaxClassImageBytes || size > kMaxClassImagesBytes - classImageBytes_) return kClassTooLarge;
  classImageBytes_ += size;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0);
  Image image{*piece, bytes.data(), size, start};
  FillClassImage(image, *info, 0, 0);
  if (image.spent) return kClassTooLarge;
  piece->WriteBytes(bytes.data(), static_cast<std::uint32_t>(size));
  if (FunctionEntry* entry = piece->FindFunction(name.GetText())) entry->entry.size = piece->GetCodeLength() - entry->entry.address;
  return nullptr;
}
