/*
 * Reads and writes the class table of an image as a count, the full names of all slots, and then
 * one body per slot in the same order. Reading first registers an empty class for each name, so
 * that bodies can refer to classes further on; it then reads the bodies, applies their staged
 * members, functions and layouts, refuses parent cycles, and last removes placeholders and
 * collects destructors. Writing fills an empty slot with its symbol name and a placeholder body,
 * which keeps names and bodies paired. ReadBody and WriteBody must agree field by field.
 */
#include "lindrel/runtime/image/class_records.h"

#include <memory>
#include <new>
#include <vector>

#include "base/bsl_file_object.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/image/image_objects.h"
#include "lindrel/runtime/image/record_bytes.h"

namespace ClassRecords {
namespace {

// What a body leaves for after the last body: members, functions and the layout block.
struct Staged {
  // Owned by the image from AddClassInfo on, not by this struct.
  BVSClassInfo* info = nullptr;
  // Set when the body's full name is empty although the name list gave one: the slot held no class
  // when it was written.
  bool placeholder = false;
  std::vector<EWideString> names;
  EObjArray<BVSTypeInfo> types;  // handed to the class when applied
  EObjArray<BVSClassInfo::MemberFunction> functions;
  std::vector<std::uint8_t> layout;
};

// Puts flags, name, parents and casts straight into the registered class and leaves the rest in
// staged. The fields have no tags, so one read out of order shifts everything after it.
bool ReadBody(BVSExecutionImage& image, BSLFileObject* file, Staged& staged) {
  BVSClassInfo& c = *staged.info;
  std::uint32_t flags, count;
  EWideString fullName;
  if (!ImageIO::ReadU32(file, flags) || !file->ReadWideString(c.Name) || !file->ReadWideString(fullName)) {
    return false;
  }
  c.Flags = flags;
  if (fullName.GetLength() == 0 && c.FullName.GetLength() != 0) staged.placeholder = true;
  // Parents: access and a name, each found among the image's classes.
  if (!ImageIO::ReadCount(file, 8, count)) return false;
  // A parent takes at least 8 bytes, 4 for the access word and 4 for the length of an empty name;
  // the sizes given to ReadCount for the other lists are least sizes in the same way.
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t access;
    EWideString name;
    if (!ImageIO::ReadU32(file, access) || !file->ReadWideString(name)) return false;
    // Each class of the record is already registered, so a parent whose body comes later is found
    // too, though it may still be empty here.
    BVSClassInfo* parent = image.FindClassInfo(name.GetText());
    if (parent == nullptr) return false;
    c.AddParentClass(new BVSClassInfo::ParentClass{access, parent});
  }
  // Casts: target name and five words.
  if (!ImageIO::ReadCount(file, 24, count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    EWideString name;
    std::uint32_t w[5];
    if (!file->ReadWideString(name)) return false;
    for (auto& word : w) {
      if (!ImageIO::ReadU32(file, word)) return false;
    }
    BVSClassInfo* target = image.FindClassInfo(name.GetText());
    // A target listed twice: equal names would change places on every reading.
    if (target == nullptr || c.FindCastInfo(name.GetText()) != nullptr) return false;
    // The words come in the order WriteBody puts them: object index, member base, member count,
    // function base, access.
    c.AddCastInfo(name.GetText(), new BVSClassInfo::CastInfo{w[0], static_cast<std::int32_t>(w[1]),
                                                             static_cast<std::int32_t>(w[2]),
                                                             static_cast<std::int32_t>(w[3]),
                                                             static_cast<std::int32_t>(w[4]), target, 0});
  }
  // Members: name, type flags, type object.
  if (!ImageIO::ReadCount(file, 12, count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    EWideString name;
    std::uint32_t typeFlags;
    BVSObject* object = nullptr;
    if (!file->ReadWideString(name) || !ImageIO::ReadU32(file, typeFlags) ||
        ImageObjects::Read64(&image, file, &object) != 0) {
      return false;
    }
    staged.names.push_back(name);
    staged.types.Add(new BVSTypeInfo(typeFlags, object));
  }
  // Functions: prototype body, defining class, ten words.
  if (!ImageIO::ReadCount(file, 24 + 4 + 40, count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    // The unique_ptr frees a half-read function on each early return; release hands it to the
    // staged array once it is complete.
    auto function = std::make_unique<BVSClassInfo::MemberFunction>();
    std::uint32_t w[10];
    if (ImageObjects::ReadPrototype(&image, file, *function) != 0 ||
        !file->ReadWideString(function->DefiningClass)) {
      return false;
    }
    for (auto& word : w) {
      if (!ImageIO::ReadU32(file, word)) return false;
    }
    // The word is unsigned here, so this also refuses what would turn into a negative kind.
    // WriteBody stores nothing but 0 and 1.
    if (w[0] > 1) return false;
    function->Kind = static_cast<std::int32_t>(w[0]);
    function->ObjectIndex = w[1];
    function->MemberBase = static_cast<std::int32_t>(w[2]);
    function->MemberCount = static_cast<std::int32_t>(w[3]);
    function->FunctionBase = static_cast<std::int32_t>(w[4]);
    function->ExtraWord1 = static_cast<std::int32_t>(w[5]);
    function->FunctionEntry = w[6];
    function->ExtraWord2 = static_cast<std::int32_t>(w[7]);
    function->ExtraWord3 = static_cast<std::int32_t>(w[8]);
    function->ExtraWord4 = static_cast<std::int32_t>(w[9]);
    // Needs the cast table read above; the pointer stays null when the defining class is not among
    // the casts.
    function->Cast = c.FindCastInfo(function->DefiningClass.GetText());
    staged.functions.Add(function.release());
  }
  // The layout block.
  std::uint32_t length;
  if (!ImageIO::ReadCount(file, 1, length)) return false;
  staged.layout.resize(length);
  return length == 0 || file->Read(staged.layout.data(), length) == length;
}

// Moves the staged parts into the class without touching the file. Each array slot is set to null
// before its pointer is handed over, so that the staging array and the class never both own it.
bool Apply(Staged& staged) {
  BVSClassInfo& c = *staged.info;
  for (std::uint32_t i = 0; i < staged.types.GetLength(); ++i) {
    BVSTypeInfo* type = staged.types.GetAt(i);
    staged.types.SetAt(i, nullptr);
    c.AddMemberVariable(staged.names[i].GetText(), type);
  }
  for (std::uint32_t i = 0; i < staged.functions.GetLength(); ++i) {
    BVSClassInfo::MemberFunction* function = staged.functions.GetAt(i);
    staged.functions.SetAt(i, nullptr);
    c.MemberFunctions.Add(function);
    c.MemberFunctionNames.AddTag(function->Name.GetText());
  }
  // Bit 0 of the first word marks a naked layout. Without it, or with an empty block, there are no
  // sizes or offsets to take.
  if (staged.layout.size() < 4 || (ImageIO::LoadU32(staged.layout.data()) & 1) == 0) return true;
  // Counted after the members were added above, since the block has one offset for each. With 3
  // members it needs 12 + 4 * 3 = 24 bytes: flag word, instance size and object member count, then
  // offsets at bytes 12, 16 and 20.
  const std::size_t members = c.MemberTypes.GetLength();
  if (staged.layout.size() < 12 + 4 * members) return false;  // a naked layout must be whole
  c.InstanceSize = static_cast<std::int32_t>(ImageIO::LoadU32(staged.layout.data() + 4));
  c.ObjectMemberCount = static_cast<std::int32_t>(ImageIO::LoadU32(staged.layout.data() + 8));
  for (std::size_t m = 0; m < members; ++m) {
    c.MemberOffsets.SetAt(static_cast<std::uint32_t>(m),
                          static_cast<int>(ImageIO::LoadU32(staged.layout.data() + 12 + 4 * m)));
  }
  return true;
}

}  // namespace

// Expects the file at the record's count. On false the classes registered so far stay in the
// image, which owns them.
bool Read(BVSExecutionImage& image, BSLFileObject* file) {
  std::uint32_t n;
  if (!ImageIO::ReadCount(file, 4, n)) return false;
  std::vector<Staged> staged(n);
  for (std::uint32_t k = 0; k < n; ++k) {
    EWideString name;
    if (!file->ReadWideString(name)) return false;
    // A name that already holds a class (in this record or an earlier one) would replace a
    // class that others point at.
    if (image.FindClassInfo(name.GetText()) != nullptr) return false;
    auto* info = new BVSClassInfo;
    info->SetFullName(name.GetText());
    image.AddClassInfo(info);
    staged[k].info = info;
  }
  // The last use of the file; the passes below work on what was staged and registered.
  for (Staged& s : staged) {
    if (!ReadBody(image, file, s)) return false;
  }
  for (Staged& s : staged) {
    if (!Apply(s)) return false;
  }
  for (Staged& s : staged) {
    // Parents that make a class its own ancestor would send every walk round for ever.
    if (s.info->HasParentCycle()) return false;
  }
  for (Staged& s : staged) {
    if (s.placeholder) {
      const std::uint32_t index = image.FindSymbol(s.info->FullName.GetText());
      // The slot is emptied only if it still holds this very class. The name keeps its number in
      // the symbol table, so the slot is as it was when written: named, but without a class.
      if (index < image.GetClasses().GetLength() && image.GetClasses().GetAt(index) == s.info) {
        const_cast<EObjArray<BVSClassInfo>&>(image.GetClasses()).SetAt(index, nullptr);
        delete s.info;
      }
      s.info = nullptr;
      continue;
    }
    // Cleared first, so the list holds just what CollectDestructors gathers now that parents and
    // functions are in place.
    s.info->DestructorList.RemoveAll();
    if (!s.info->CollectDestructors(s.info)) return false;
  }
  return true;
}

namespace {

bool WriteBody(RecordBytes& out, const BVSClassInfo& c) {
  if (!out.U32(c.Flags) || !out.WideString(c.Name) ||
      !out.WideString(c.FullName) || !out.U32(c.ParentClasses.GetLength())) {
    return false;
  }
  for (const BVSClassInfo::ParentClass* p : c.ParentClasses) {
    const EWideString empty;
    if (!out.U32(p != nullptr ? p->Access : 0) ||
        !out.WideString(p != nullptr && p->Class != nullptr ? p->Class->FullName : empty)) {
      return false;
    }
  }
  if (!out.U32(c.CastTable.GetLength())) return false;
  for (const auto* e : c.CastTable) {
    const BVSClassInfo::CastInfo& cast = *e->GetValue();
    // The index is wider in memory than its 32-bit word in the file: 0x100000000 would be stored
    // as 0, so writing fails instead.
    if (cast.ObjectIndex > 0xFFFFFFFFu) return false;
    if (!out.WideString(e->GetTag()) || !out.U32(static_cast<std::uint32_t>(cast.ObjectIndex)) ||
        !out.U32(static_cast<std::uint32_t>(cast.MemberBase)) ||
        !out.U32(static_cast<std::uint32_t>(cast.MemberCount)) ||
        !out.U32(static_cast<std::uint32_t>(cast.FunctionBase)) ||
        !out.U32(static_cast<std::uint32_t>(cast.Access))) {
      return false;
    }
  }
  if (!out.U32(c.MemberTypes.GetLength())) return false;
  for (std::uint32_t i = 0; i < c.MemberTypes.GetLength(); ++i) {
    const BVSTypeInfo* type = c.MemberTypes.GetAt(i);
    if (!out.Text(c.MemberNames.GetAt(i)) ||
        !out.U32(type->Flags) || ImageObjects::Write64(out, type->TypeObject) != 0) {
      return false;
    }
  }
  if (!out.U32(c.MemberFunctions.GetLength())) return false;
  for (std::uint32_t i = 0; i < c.MemberFunctions.GetLength(); ++i) {
    // Inherited entries may be read through the parent: flags and placement are this class's.
    const BVSClassInfo::PlacedFunction placed = c.MemberFunctions.PlacedAt(i);
    const BVSClassInfo::MemberFunction* f = placed.Entry;
    if (f == nullptr) return false;
    std::int32_t kind = f->Kind;
    std::uint64_t entry = f->FunctionEntry;
    if (kind == 4) {  // a native member is stored as a script function without a body
      kind = 1;
      entry = 0;
    }
    // Kind 4 has become kind 1 with entry 0 by now, so it passes; kinds 2 and 3 are refused, as
    // ReadBody could not take them back.
    if (kind < 0 || kind > 1 || placed.ObjectIndex > 0xFFFFFFFFu || entry > 0xFFFFFFFFu) return false;
    // ReadBody takes these apart by position. Words 1 to 4 come from placed, the others from the
    // entry itself.
    const std::uint32_t w[10] = {static_cast<std::uint32_t>(kind), static_cast<std::uint32_t>(placed.ObjectIndex),
                                 static_cast<std::uint32_t>(placed.MemberBase), static_cast<std::uint32_t>(placed.MemberCount),
                                 static_cast<std::uint32_t>(placed.FunctionBase), static_cast<std::uint32_t>(f->ExtraWord1),
                                 static_cast<std::uint32_t>(entry), static_cast<std::uint32_t>(f->ExtraWord2),
                                 static_cast<std::uint32_t>(f->ExtraWord3), static_cast<std::uint32_t>(f->ExtraWord4)};
    if (ImageObjects::WritePrototype(out, *f, placed.Flags) != 0 || !out.WideString(f->DefiningClass)) return false;
    // A failed write stays failed: the last word's answer is the record's.
    bool written = true;
    for (const std::uint32_t word : w) written = out.U32(word);
    if (!written) return false;
  }
  // The layout block: its length, then its words.
  std::vector<std::uint32_t> layout{c.IsNaked() ? 1u : 0u};
  // A class that is not naked keeps the single word 0, so its block is the length 4 and that word.
  if (c.IsNaked()) {
    layout.push_back(static_cast<std::uint32_t>(c.InstanceSize));
    layout.push_back(static_cast<std::uint32_t>(c.ObjectMemberCount));
    for (std::uint32_t i = 0; i < c.MemberOffsets.GetLength(); ++i) {
      layout.push_back(static_cast<std::uint32_t>(c.MemberOffsets.GetAt(i)));
    }
  }
  // The extra 4 bytes hold the length, which does not count itself. A naked class with 2 member
  // offsets has 5 words: 24 bytes in all, with 20 as the length, just what Apply asks for with 2
  // members (12 + 4 * 2).
  std::vector<std::uint8_t> bytes(4 + 4 * layout.size());
  ImageIO::StoreU32(bytes.data(), static_cast<std::uint32_t>(4 * layout.size()));
  for (std::size_t k = 0; k < layout.size(); ++k) ImageIO::StoreU32(bytes.data() + 4 + 4 * k, layout[k]);
  return out.Bytes(bytes.data(), bytes.size());
}

// Eight fields of 4 bytes, 32 in all, matching ReadBody's order. The empty full name is what makes
// ReadBody mark the slot as a placeholder.
bool WritePlaceholder(RecordBytes& out) {
  // Flags, empty name and full name, no parents, casts, members or functions, empty layout.
  const EWideString empty;
  return out.U32(0) && out.WideString(empty) && out.WideString(empty) &&
         out.U32(0) && out.U32(0) && out.U32(0) &&
         out.U32(0) && out.U32(0);
}

}  // namespace

bool Write(const BVSExecutionImage& image, BSLFileObject* target) {
  // The records are thousands of small writes (every member function of every class, the
  // inherited ones included): they reach the target a block at a time.
  RecordBytes out(target);
  const EObjArray<BVSClassInfo>& classes = image.GetClasses();
  const BVSMovena2::ImportTable& symbols = const_cast<BVSExecutionImage&>(image).GetClassImports();
  const std::uint32_t n = classes.GetLength();
  if (!out.U32(n)) return false;
  for (std::uint32_t i = 0; i < n; ++i) {
    const BVSClassInfo* c = classes.GetAt(i);
    if (c != nullptr) {
      if (!out.WideString(c->FullName)) return false;
      continue;
    }
    // Class slots are numbered by symbol index, so the empty slot's name is found under the same
    // number; a missing symbol gives an empty name.
    const SSystem::SString* symbol = symbols.GetName(i);
    const std::uint32_t units = symbol != nullptr ? symbol->GetLength() : 0;
    if (!out.U32(units)) return false;
    for (std::uint32_t u = 0; u < units; ++u) {
      // Low byte first: the unit 0x3042 goes out as 0x42, 0x30. With the unit count before it,
      // this is the form ReadWideString reads back.
      const std::uint8_t b[2] = {static_cast<std::uint8_t>(symbol->GetText()[u]),
                                 static_cast<std::uint8_t>(symbol->GetText()[u] >> 8)};
      if (!out.Bytes(b, 2)) return false;
    }
  }
  // Same order as the names above, because the reader pairs body and name by position alone.
  for (std::uint32_t i = 0; i < n; ++i) {
    const BVSClassInfo* c = classes.GetAt(i);
    if (!(c != nullptr ? WriteBody(out, *c) : WritePlaceholder(out))) return false;
  }
  // Small writes may still be waiting in the buffer, so the record is complete only when this
  // succeeds.
  return out.Flush();
}

}  // namespace ClassRecords
