/*
 * Converts script values between memory and image records: a u32 kind word, then a body whose
 * shape depends on that kind. Read and Write pick the 64-bit or 32-bit form from the image header,
 * while prototypes use the 64-bit form regardless. Readers and writers recurse with a depth
 * counter and must agree field for field, so a change on one side needs its twin on the other.
 * Readers keep unfinished objects in Owned, so a failure frees them; writers gather bytes in a
 * RecordBytes, whose Flush has to run before the record is complete in the file.
 */
#include "lindrel/runtime/image/image_objects.h"

#include <cstring>
#include <memory>
#include <new>

#include "base/bsl_file_object.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/image/class_info_object.h"
#include "lindrel/runtime/image/record_bytes.h"
#include "lindrel/runtime/image/image_format.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/types/bvs_function.h"

namespace ImageObjects {
namespace {

// Lets the readers return false at any point without freeing by hand; release() is called where an
// object passes to its new holder.
struct ObjectDeleter {
  void operator()(BVSObject* object) const { delete object; }
};
using Owned = std::unique_ptr<BVSObject, ObjectDeleter>;

// 8 bytes; what the record does not supply reads as zero.
std::uint64_t ReadLenient64(BSLFileObject* file) {
  // The zero fill is what makes a short read lenient: bytes that did not arrive stay 0 instead of
  // being stack garbage.
  std::uint8_t b[8] = {};
  file->Read(b, 8);
  std::uint64_t v = 0;
  // Little-endian, highest byte first into the shift: 2C 01 followed by six zeros gives 0x12C,
  // which is 300.
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}

// Copies the bit pattern rather than converting the number, so NaN payloads and the sign of zero
// survive a round trip with FromDouble.
double ToDouble(std::uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

std::uint64_t FromDouble(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return bits;
}

// Rebuilds the range word that IntegerKind reduced to a kind. The top bit marks a signed range and
// the low bits give the largest value: kind 11 is the top bit plus 0x7F. The mapping is by width,
// so a range of 0x3F is written as kind 12 and comes back as 0xFF.
std::uint64_t RangeOfKind(std::uint32_t kind) {
  switch (kind) {
    case 10: return 0x8000000000000000ull;
    case 11: return 0x800000000000007Full;
    case 12: return 0xFFull;
    case 13: return 0x8000000000007FFFull;
    case 14: return 0xFFFFull;
    case 15: return 0x800000007FFFFFFFull;
    case 16: return 0xFFFFFFFFull;
    default: return 0xFFFFFFFFFFFFFFFFull;
  }
}

bool ReadBody64(BVSExecutionImage* image, BSLFileObject* file, std::uint32_t depth, Owned& out);

// Steps one level down for an object inside another. A parent at depth 254 may still hold a child
// at 255; a parent at 255 may not, which is the same limit Write64At applies and keeps a hostile
// or damaged nesting from exhausting the stack.
bool ReadNested64(BVSExecutionImage* image, BSLFileObject* file, std::uint32_t depth, Owned& out) {
  if (depth + 1 >= kMaxDepth) return false;
  return ReadBody64(image, file, depth + 1, out);
}

// Reads the fields in the order WritePrototypeAt emits them. The prototype is filled as the
// reading goes, so after a failure it keeps the parts already read and the caller should discard
// it.
bool ReadPrototypeAt(BVSExecutionImage* image, BSLFileObject* file, std::uint32_t depth,
                     BVSPrototypeInfo& prototype) {
  std::uint32_t flags, resultFlags, count;
  if (!ImageIO::ReadU32(file, flags) || !file->ReadWideString(prototype.Name) ||
      !file->ReadWideString(prototype.FullName) || !ImageIO::ReadU32(file, resultFlags)) {
    return false;
  }
  prototype.Flags = flags;
  Owned result;
  // The result object is read in full before the prototype is given its type, so a failure here
  // leaves ResultType as it was.
  if (!ReadNested64(image, file, depth, result)) return false;
  prototype.ResultType.Flags = resultFlags;
  prototype.ResultType.SetTypeObject(result.release());
  // Each argument takes at least its flags and a kind word.
  if (!ImageIO::ReadCount(file, 8, count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t argumentFlags;
    Owned type;
    if (!ImageIO::ReadU32(file, argumentFlags) || !ReadNested64(image, file, depth, type)) return false;
    // An argument stored with the null kind still gets its BVSTypeInfo, with no type object, so
    // argument positions are kept.
    prototype.ArgumentTypes.Add(new BVSTypeInfo(argumentFlags, type.release()));
  }
  return true;
}

// The class-instance object of kind 0: the class the image has under that name, or none.
bool ReadClassObject(BVSExecutionImage* image, BSLFileObject* file, Owned& out) {
  EWideString name;
  if (!file->ReadWideString(name)) return false;
  // A name the image does not know is not a failure: the object is made with the name and a null
  // class. The same happens when there is no image to ask.
  BVSClassInfo* c = image != nullptr ? image->FindClassInfo(name.GetText()) : nullptr;
  out.reset(new BVSExecutionImage::BVSClassInfoObject(name.GetText(), c));
  return true;
}

// n, then n elements read by `read` into a new array (or into `array` when given).
template <class ReadElement>
bool ReadElements(BSLFileObject* file, BVSArray& array, ReadElement read) {
  // The count is checked against the least size of an element before the loop starts; elements are
  // then appended one by one, and those already added stay with the array if a later one fails.
  std::uint32_t count;
  // Each element takes at least its kind word.
  if (!ImageIO::ReadCount(file, 4, count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    Owned element;
    if (!read(element)) return false;
    // Ownership moves only after Add has succeeded. Releasing the element first would leak it when
    // Add refuses.
    if (array.Elements().Add(element.get()) < 0) return false;
    element.release();
  }
  return true;
}

// Reads the kind word and then the body that belongs to it. `out` is set only once the whole body
// has been read, so a false return leaves the caller's holder unchanged.
bool ReadBody64(BVSExecutionImage* image, BSLFileObject* file, std::uint32_t depth, Owned& out) {
  std::uint32_t kind;
  if (!ImageIO::ReadU32(file, kind)) return false;
  // Elements, templates and targets all go through this, so each is counted one level below the
  // current object.
  auto nested = [&](Owned& element) { return ReadNested64(image, file, depth, element); };
  switch (kind) {
    // Null is a value of its own here: the read succeeds and hands back an empty holder.
    case kNullKind: out.reset(); return true;
    case BVSKind::kByName: return ReadClassObject(image, file, out);
    case BVSKind::kArray: {
      Owned array(new BVSArray());
      if (!ReadElements(file, *static_cast<BVSArray*>(array.get()), nested)) return false;
      out = std::move(array);
      return true;
    }
    case BVSKind::kHash: out.reset(new BVSHash()); return true;
    // A hash with an element type. As with the bare hash kind, only the type is stored and the new
    // hash starts without entries.
    case 18: {
      Owned element;
      if (!nested(element)) return false;
      auto* hash = new BVSHash();
      hash->SetTemplate(element.release());
      out.reset(hash);
      return true;
    }
    // A typed array: the element type, the number of levels, one declared size per level from the
    // outermost in, then the outer array's elements.
    case 17: {
      Owned element;
      std::uint32_t levels;
      // Zero levels must be refused because dimensions[0] is used for the outer array below.
      if (!nested(element) || !ImageIO::ReadCount(file, 4, levels) || levels == 0) return false;
      std::unique_ptr<std::uint32_t[]> dimensions(new std::uint32_t[levels]);
      for (std::uint32_t i = 0; i < levels; ++i) {
        if (!ImageIO::ReadU32(file, dimensions[i])) return false;
      }
      // Innermost level first, each holding the one inside it as its element type.
      Owned type = std::move(element);
      // The decrement sits in the test so that the unsigned index stops at 1 and size 0 is left
      // for the outer array. Sizes 2, 3, 4 build a level of 4 around the element type, then a
      // level of 3 around that, and the outer array of 2 holds the result; with one level the loop
      // does not run.
      for (std::uint32_t i = levels; i-- > 1;) {
        auto* level = new BVSArray();
        level->SetDeclaredSize(dimensions[i]);
        level->SetTemplate(type.release());
        type.reset(level);
      }
      // The outer array is owned before its elements are read, so a bad element frees the array
      // together with all its levels.
      Owned array(new BVSArray());
      auto* outer = static_cast<BVSArray*>(array.get());
      outer->SetDeclaredSize(dimensions[0]);
      outer->SetTemplate(type.release());
      if (!ReadElements(file, *outer, nested)) return false;
      out = std::move(array);
      return true;
    }
    case BVSKind::kPointer: {
      // The legacy layout stores the bare kind word.
      if (image != nullptr && image->UsesLegacyPointerLayout()) {
        out.reset(MakeTypePointer(nullptr, false));
        return true;
      }
      std::uint8_t code[4] = {};
      std::uint8_t constFlag = 0;
      // These two reads are not checked, and missing bytes keep their zero. The target read that
      // follows still fails when its kind word is absent.
      file->Read(code, 4);
      file->Read(&constFlag, 1);
      Owned target;
      if (!nested(target)) return false;
      auto* pointer = static_cast<BVSPointer*>(MakeTypePointer(target.release(), false));
      // The top byte is widened to unsigned before the shift, since shifting it as an int could
      // run into the sign bit. Bytes FF FF FF FF give -1.
      pointer->SetElementType(static_cast<std::int32_t>(code[0] | code[1] << 8 | code[2] << 16 |
                                                        static_cast<std::uint32_t>(code[3]) << 24));
      pointer->SetFlag(constFlag);
      out.reset(pointer);
      return true;
    }
    case 1: {
      Owned target;
      if (!ReadNested64(image, file, depth, target)) return false;
      out.reset(MakeTypeReference(target.release()));
      return true;
    }
    // The record holds only the value for these kinds; the range follows from the kind word. Kind
    // 12 with the value 200, for example, becomes an integer of range 0xFF.
    case 4:
    case 10: case 11: case 12: case 13: case 14: case 15: case 16:
      out.reset(new BVSInteger(static_cast<std::int64_t>(ReadLenient64(file)),
                               static_cast<std::int64_t>(RangeOfKind(kind))));
      return true;
    // The one integer kind that carries its range, which comes before the value. Swapping the two
    // reads would still succeed but exchange their meanings.
    case 7: {
      const std::uint64_t range = ReadLenient64(file);
      const std::uint64_t value = ReadLenient64(file);
      out.reset(new BVSInteger(static_cast<std::int64_t>(value), static_cast<std::int64_t>(range)));
      return true;
    }
    // The kind word also tells how the real is to be treated, so both words read here give a plain
    // real and 19 gives a float; all of them store 8 bytes.
    case 5:
    case 20: out.reset(new BVSReal(ToDouble(ReadLenient64(file)), BVSReal::kPlain)); return true;
    case 19: out.reset(new BVSReal(ToDouble(ReadLenient64(file)), BVSReal::kFloat)); return true;
    case 6: {
      EWideString text;
      if (!file->ReadWideString(text)) return false;
      out.reset(new BVSString(text.GetText()));
      return true;
    }
    // Address, owning class name, then the prototype.
    case kFunctionKind: {
      const std::uint64_t address = ReadLenient64(file);
      EWideString className;
      if (!file->ReadWideString(className)) return false;
      // Held as a BVSFunction because the prototype is read straight into it; the partly filled
      // function is freed if that fails.
      auto function = std::unique_ptr<BVSFunction>(new BVSFunction);
      function->SetAddress(address);
      // An empty name means the function has no owner, which is what the writer stores for a null
      // owning class.
      if (className.GetLength() != 0 && image != nullptr) {
        function->SetOwningClass(image->FindClassInfo(className.GetText()));
      }
      // The depth is passed on unchanged because ReadPrototypeAt itself steps down for the result
      // and argument objects. WritePrototypeAt counts in the same way.
      if (!ReadPrototypeAt(image, file, depth, function->GetPrototype())) return false;
      out.reset(function.release());
      return true;
    }
    default: return false;  // malformed
  }
}

bool Write64At(RecordBytes& out, BVSObject* object, std::uint32_t depth);

// The flags come separately so that a caller can store others without altering the prototype. The
// || chain fixes the field order and stops at the first failure.
bool WritePrototypeAt(RecordBytes& out, const BVSPrototypeInfo& p, std::uint32_t flags, std::uint32_t depth) {
  if (!out.U32(flags) || !out.WideString(p.Name) ||
      !out.WideString(p.FullName) || !out.U32(p.ResultType.Flags) ||
      !Write64At(out, p.ResultType.TypeObject, depth + 1) ||
      !out.U32(p.ArgumentTypes.GetLength())) {
    return false;
  }
  // A missing argument entry is written as flags 0 and a null object, which keeps the argument
  // count true.
  for (const BVSTypeInfo* type : p.ArgumentTypes) {
    if (!out.U32(type != nullptr ? type->Flags : 0) ||
        !Write64At(out, type != nullptr ? type->TypeObject : nullptr, depth + 1)) {
      return false;
    }
  }
  return true;
}

// Emits one object and whatever it holds. A false return can come after part of the record has
// already gone into `out`; nothing is taken back.
bool Write64At(RecordBytes& out, BVSObject* object, std::uint32_t depth) {
  if (depth >= kMaxDepth) return false;
  if (object == nullptr) return out.U32(kNullKind);
  switch (object->GetKind()) {
    case BVSKind::kByName:
      return out.U32(0) && out.Text(object->GetTypeName());
    case BVSKind::kReference:
      return out.U32(1) &&
             Write64At(out, static_cast<BVSReference*>(object)->GetTarget(), depth + 1);
    case BVSKind::kArray: {
      auto* array = static_cast<BVSArray*>(object);
      // A chain of array levels that ends at an element type is a typed array (17).
      std::uint32_t levels = 1;
      // Walks down the templates to find the real element type. For an array of arrays of integers
      // it stops at the integer with levels at 2.
      BVSObject* element = array->GetTemplate();
      // The limit also ends the walk when a chain of templates leads back to itself.
      while (element != nullptr && element->GetKind() == BVSKind::kArray && levels < kMaxDepth) {
        element = static_cast<BVSArray*>(element)->GetTemplate();
        ++levels;
      }
      // Still on an array after kMaxDepth levels: the chain is too long to be stored.
      if (element != nullptr && element->GetKind() == BVSKind::kArray) return false;
      // Without a final element type the plain form is used, and that form has no place for the
      // declared sizes.
      if (element == nullptr) {
        if (!out.U32(BVSKind::kArray)) return false;
      } else {
        if (!out.U32(17) || !Write64At(out, element, depth + 1) ||
            !out.U32(levels)) {
          return false;
        }
        // Sizes run from the outermost level to the innermost, as the reader's dimensions array
        // expects. A 2 by 3 array of integers gives 17, the integer, 2 levels, then 2 and 3.
        for (BVSObject* level = array; level != element; level = static_cast<BVSArray*>(level)->GetTemplate()) {
          if (!out.U32(static_cast<BVSArray*>(level)->GetDeclaredSize())) return false;
        }
      }
      // Both array forms end in this way, with the elements of the outer array only; inner arrays
      // are written as elements in their own right.
      if (!out.U32(array->GetCount())) return false;
      for (std::uint32_t i = 0; i < array->GetCount(); ++i) {
        if (!Write64At(out, array->Elements().items[i], depth + 1)) return false;
      }
      return true;
    }
    case BVSKind::kHash: {
      // Only the element type is kept; entries in the hash are not written.
      BVSObject* element = static_cast<BVSHash*>(object)->GetTemplate();
      if (element == nullptr) return out.U32(BVSKind::kHash);
      return out.U32(18) && Write64At(out, element, depth + 1);
    }
    case BVSKind::kPointer: {
      auto* pointer = static_cast<BVSPointer*>(object);
      if (!out.U32(BVSKind::kPointer)) return false;
      // Made unsigned so that the byte shifts are plain for negative codes too. The five bytes
      // match the reader's code and constFlag.
      const auto code = static_cast<std::uint32_t>(pointer->GetElementType());
      const std::uint8_t bytes[5] = {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8),
                                     static_cast<std::uint8_t>(code >> 16), static_cast<std::uint8_t>(code >> 24),
                                     pointer->GetFlag()};
      // The result can be ignored because a failed write is remembered, so the next call on `out`
      // reports it.
      out.Bytes(bytes, 5);
      return Write64At(out, pointer->GetTarget(), depth + 1);
    }
    case BVSKind::kInteger: {
      auto* integer = static_cast<BVSInteger*>(object);
      const auto range = static_cast<std::uint64_t>(integer->GetMask());
      // Only kind 7 is followed by the range word; for the others the reader derives it through
      // RangeOfKind.
      const std::uint32_t kind = IntegerKind(range);
      if (!out.U32(kind)) return false;
      if (kind == 7 && !out.U64(range)) return false;
      return out.U64(static_cast<std::uint64_t>(integer->GetValue()));
    }
    case BVSKind::kReal: {
      auto* real = static_cast<BVSReal*>(object);
      // The real kind doubles as the kind word, so its values must stay among those ReadBody64
      // accepts for reals.
      return out.U32(static_cast<std::uint32_t>(real->GetRealKind())) &&
             out.U64(FromDouble(real->GetValue()));
    }
    case BVSKind::kString:
      return out.U32(6) && out.Text(static_cast<BVSString*>(object)->GetText());
    case kFunctionKind: {
      auto* function = static_cast<BVSFunction*>(object);
      BVSClassInfo* owner = function->GetOwningClass();
      return out.U32(kFunctionKind) && out.U64(function->GetAddress()) &&
             out.Text(owner != nullptr ? owner->FullName.GetText() : L"") &&
             WritePrototypeAt(out, function->GetPrototype(), function->GetPrototype().Flags, depth);
    }
    default: return false;
  }
}

// Here the depth test is at the top, so nested calls can pass depth + 1 directly. This form has no
// null word: kNullKind falls to the default and fails.
bool Read32At(BVSExecutionImage* image, BSLFileObject* file, std::uint32_t depth, Owned& out) {
  std::uint32_t kind;
  if (depth >= kMaxDepth || !ImageIO::ReadU32(file, kind)) return false;
  switch (kind) {
    case BVSKind::kByName: return ReadClassObject(image, file, out);
    case BVSKind::kArray: {
      Owned array(new BVSArray());
      auto nested = [&](Owned& element) { return Read32At(image, file, depth + 1, element); };
      if (!ReadElements(file, *static_cast<BVSArray*>(array.get()), nested)) return false;
      out = std::move(array);
      return true;
    }
    // Hashes and references are bare kind words in this form, so they come back empty.
    case BVSKind::kHash: out.reset(new BVSHash()); return true;
    case 1: out.reset(new BVSReference()); return true;
    case 4: {
      std::uint32_t low;
      if (!ImageIO::ReadU32(file, low)) return false;
      // Goes through int32_t for sign extension: FFFFFFFF becomes -1 and not 4294967295. The range
      // is the constructor's default, as the record has none.
      out.reset(new BVSInteger(static_cast<std::int32_t>(low)));
      return true;
    }
    case 5: {
      std::uint64_t bits;
      // Unlike the lenient 64-bit form, a record that ends inside the number is a failure.
      if (!ImageIO::ReadU64(file, bits)) return false;
      out.reset(new BVSReal(ToDouble(bits)));
      return true;
    }
    case 6: {
      EWideString text;
      if (!file->ReadWideString(text)) return false;
      out.reset(new BVSString(text.GetText()));
      return true;
    }
    default: return false;
  }
}

}  // namespace

// The highest group of bits that is not zero picks the width, and the top bit picks the signed
// kind of the pair. 0x800000000000007F has bits only in the lowest group and the top bit, so it
// gives 11; 0xFFFF gives 14. The tests must run from wide to narrow, since a wide range has its
// low bits set too.
std::uint32_t IntegerKind(std::uint64_t r) {
  const bool negative = (r >> 63) != 0;
  if (r & 0x7FFFFFFF00000000ull) return negative ? 4 : 7;
  if (r & 0xFFFF0000ull) return negative ? 15 : 16;
  if (r & 0xFF00ull) return negative ? 13 : 14;
  if (r & 0xFFull) return negative ? 11 : 12;
  return 10;
}

int Read64(BVSExecutionImage* image, BSLFileObject* file, BVSObject** out) {
  Owned object;
  // On failure *out is not touched, so the caller cannot rely on it being null.
  if (!ReadBody64(image, file, 0, object)) return 1;
  *out = object.release();
  return 0;
}

int Read32(BVSExecutionImage* image, BSLFileObject* file, BVSObject** out) {
  Owned object;
  if (!Read32At(image, file, 0, object)) return 1;
  *out = object.release();
  return 0;
}

int Read(BVSExecutionImage* image, BSLFileObject* file, BVSObject** out) {
  // The image is needed here for its header, whereas Read64 and Read32 accept null and then leave
  // classes unresolved.
  return image->GetHeader().Uses64BitValues() ? Read64(image, file, out) : Read32(image, file, out);
}

int Write64(BSLFileObject* file, BVSObject* object) {
  RecordBytes out(file);
  const bool written = Write64At(out, object, 0);
  // Flush comes first so that it runs even if the object could not be written; the bytes gathered
  // up to that point then reach the file.
  return out.Flush() && written ? 0 : 1;
}

// Leaves the bytes in the caller's block, so several records can share it; the caller has to
// flush.
int Write64(RecordBytes& out, BVSObject* object) { return Write64At(out, object, 0) ? 0 : 1; }

namespace {

// A null object is refused at any level, so one empty array element makes the whole array fail.
bool Write32At(RecordBytes& out, BVSObject* object, std::uint32_t depth) {
  if (object == nullptr || depth >= kMaxDepth) return false;
  const std::int32_t kind = object->GetKind();
  if (!out.U32(static_cast<std::uint32_t>(kind))) return false;
  switch (kind) {
    case BVSKind::kByName: return out.Text(object->GetTypeName());
    case BVSKind::kInteger:
      // Keeps the low 32 bits and drops the range: 0x100000005 is stored as 5.
      return out.U32(static_cast<std::uint32_t>(static_cast<BVSInteger*>(object)->GetValue()));
    case BVSKind::kReal: return out.U64(FromDouble(static_cast<BVSReal*>(object)->GetValue()));
    case BVSKind::kString: return out.Text(static_cast<BVSString*>(object)->GetText());
    case BVSKind::kArray: {
      auto* array = static_cast<BVSArray*>(object);
      if (!out.U32(array->GetCount())) return false;
      for (std::uint32_t i = 0; i < array->GetCount(); ++i) {
        if (!Write32At(out, array->Elements().items[i], depth + 1)) return false;
      }
      return true;
    }
    default: return true;  // the bare kind word
  }
}

}  // namespace

int Write32(BSLFileObject* file, BVSObject* object) {
  RecordBytes out(file);
  const bool written = Write32At(out, object, 0);
  return out.Flush() && written ? 0 : 1;
}

int Write(BVSExecutionImage* image, BSLFileObject* file, BVSObject* object) {
  return image->GetHeader().Uses64BitValues() ? Write64(file, object) : Write32(file, object);
}

// Starts at depth 0 as if the prototype were an object, which puts its result and argument objects
// at depth 1.
int ReadPrototype(BVSExecutionImage* image, BSLFileObject* file, BVSPrototypeInfo& prototype) {
  return ReadPrototypeAt(image, file, 0, prototype) ? 0 : 1;
}

int WritePrototype(BSLFileObject* file, const BVSPrototypeInfo& prototype) {
  RecordBytes out(file);
  const bool written = WritePrototypeAt(out, prototype, prototype.Flags, 0);
  return out.Flush() && written ? 0 : 1;
}

int WritePrototype(RecordBytes& out, const BVSPrototypeInfo& prototype) {
  return WritePrototypeAt(out, prototype, prototype.Flags, 0) ? 0 : 1;
}

int WritePrototype(RecordBytes& out, const BVSPrototypeInfo& prototype, std::uint32_t flags) {
  return WritePrototypeAt(out, prototype, flags, 0) ? 0 : 1;
}

}  // namespace ImageObjects

int BVSExecutionImage::ReadImageObject(BVSExecutionImage* image, BSLFileObject* file, BVSObject** out) {
  return ImageObjects::Read(image, file, out);
}
// Uses the 64-bit form whatever the header says; the two functions without 64 in their names
// follow the header.
int BVSExecutionImage::ReadImageObject64(BVSExecutionImage* image, BSLFileObject* file, BVSObject** out) {
  return ImageObjects::Read64(image, file, out);
}
int BVSExecutionImage::WriteImageObject(BVSExecutionImage* image, BSLFileObject* file, BVSObject* object) {
  return ImageObjects::Write(image, file, object);
}
int BVSExecutionImage::WriteImageObject64(BSLFileObject* file, BVSObject* object) {
  return ImageObjects::Write64(file, object);
}
