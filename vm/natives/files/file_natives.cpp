// The "SSystem_File_" natives: method natives reach the file through the this-pointer check
// (a cast to the engine's file interface); the path natives open through the machine and
// change the file system only through openers, which keep every path inside the host's
// folders (the game folder read-only).
#include <cstring>
#include <memory>
#include <new>

#include "vm/machine/standard_vm.h"
#include "vm/natives/family_natives.h"
#include "vm/natives/family_support.h"
#include "vm/natives/files/file_object.h"
#include "system/environment/s_environment_interface.h"
#include "system/file/s_file.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_file_status.h"
#include "system/file/s_virtual_url_opener.h"
#include "system/net/s_socket.h"
#include "system/platform/system_paths.h"

namespace BVSMovena2 {
namespace {

// The path argument as a wide text; false for an unreadable non-null pointer.
bool FilePathArgument(ProcessorContext *context, uint64_t address, std::u16string &units,
                      std::wstring &wide) {
  // `present` is dropped, so a null pointer and an empty text both succeed with an empty path and
  // look alike to the callers. The natives that remove, create or rename therefore test for an
  // empty path themselves.
  bool present = false;
  if (!ReadOptionalText(context, address, units, present)) return false;
  wide = WideOfUnits(units);
  return true;
}

// The opener that answers for path changes: the environment's own (the save folder), else the
// process's URL roots, which fall back only to confined native paths.
SSystem::SFileOpenerHandle FileChangeOpener(ProcessorContext *context) {
  StandardVM *machine = MachineOf(context);
  SSystem::SEnvironmentInterface *environment = machine != nullptr ? machine->GetEnvironment() : nullptr;
  if (environment != nullptr) {
    // An environment without a default opener falls through to the URL roots, like a machine
    // without an environment. Callers use the returned handle as a temporary, which lives until
    // their whole expression ends, so the opener stays held while it works.
    if (SSystem::SFileOpenerHandle opener = environment->GetDefaultOpener()) return opener;
  }
  // This opener is returned by reference and belongs to the process, so the handle must not delete
  // it.
  return SSystem::UnownedOpener(&SSystem::GetVirtualURLOpener());
}

// The shared front of the method natives: argument 0 is the this-pointer, and `operation` gets the
// file behind it, with its own arguments starting at 1. A returned text reports a bad pointer;
// null means the native ran, and a failure of the file itself is told through the result register.
// A plain FileObject that holds no file cannot be cast to the file interface and so ends with
// `invalid`.
template <class Operation>
const wchar_t *OnFile(ProcessorContext *context, uint64_t *arguments, const wchar_t *invalid,
                      Operation operation) {
  NativeArguments args(context, arguments);
  auto *file = LookUpObject<SSystem::SFileInterface>(context, args[0]);
  if (file == nullptr) return invalid;
  return operation(*file, args);
}

// The bytes move through a private buffer, a step at a time, and reach machine memory only
// under the heap-access pause: a read that waits (a socket, an HTTP body) never writes through
// a pointer that another machine thread freed meanwhile. A socket read is one receive.
const wchar_t *FileTransfer(ProcessorContext *context, uint64_t *arguments, bool write) {
  return OnFile(context, arguments,
                write ? L"invalid this pointer at File::Write" : L"invalid this pointer at File::Read",
                [&](SSystem::SFileInterface &file, NativeArguments &args) -> const wchar_t * {
                  // Cleared first so that the early exits answer zero bytes moved. A count of zero
                  // leaves before the buffer pointer is looked at, so a null buffer is no error
                  // then.
                  ResultRegister(context) = 0;
                  const uint64_t count = args[2];
                  if (count == 0) return nullptr;
                  if (CheckPointer(context, args[1], count) == nullptr) {
                    return write ? L"invalid buffer pointer at File::Write"
                                 : L"invalid buffer pointer at File::Read";
                  }
                  // A receive that exactly fills the step would otherwise lead to a second one,
                  // which could wait for data the peer has not sent while the first bytes are held
                  // back.
                  const bool oneReceive =
                      !write && BSLCast<SSystem::SSocket>(static_cast<BSLObject *>(
                                    static_cast<SSystem::SFileOpener *>(&file))) != nullptr;
                  // The buffer is at most one step long, so a huge count from machine code asks
                  // for no huge allocation. If even that fails, the native answers 0 and throws
                  // nothing.
                  const uint64_t room = count < kTransferStepBytes ? count : kTransferStepBytes;
                  std::unique_ptr<uint8_t[]> step(new (std::nothrow) uint8_t[room]);
                  if (step == nullptr) return nullptr;
                  NativeSocketStop stop(context);
                  uint64_t done = 0;
                  // For a count of two and a half steps the moves are one step, one step and half
                  // a step; `done` is both the total and the offset into machine memory. A short
                  // move ends the loop, so the answer can be less than the count.
                  while (done < count) {
                    const uint64_t want = count - done < room ? count - done : room;
                    uint64_t moved = 0;
                    if (write) {
                      // The range may have been freed since the first check. The loop then stops,
                      // and `done` still counts the earlier steps that the file took.
                      if (!CopyOutOfMachine(context, args[1] + done, step.get(), want)) break;
                      moved = file.Write(step.get(), want);
                    } else {
                      moved = file.Read(step.get(), want);
                      // An answer above `want` is cut, or the copy that follows could read past
                      // the end of the step buffer.
                      if (moved > want) moved = want;
                      // Breaking here leaves these bytes out of `done`, although the file has
                      // already given them up: the answer counts only what reached machine memory.
                      if (moved != 0 && !CopyIntoMachine(context, args[1] + done, step.get(), moved)) break;
                    }
                    done += moved;
                    if (moved != want || oneReceive) break;
                  }
                  ResultRegister(context) = done;
                  return nullptr;
                });
}

const wchar_t *FileListing(ProcessorContext *context, uint64_t *arguments, bool directories) {
  NativeArguments args(context, arguments);
  // Both pointers are checked before a null list ends the call, so an unreadable path is reported
  // even when there is no list to fill.
  if (!CheckOptionalPointer(context, args[0], 16)) {
    return directories ? L"invalid pointer for listDirs at File::ListDirectories"
                       : L"invalid pointer for listFiles at File::ListFiles";
  }
  std::u16string units;
  std::wstring path;
  if (!FilePathArgument(context, args[1], units, path)) {
    return directories ? L"invalid pointer for pszDirPath at File::ListDirectories"
                       : L"invalid pointer for pszDirPath at File::ListFiles";
  }
  if (args[0] == 0) return nullptr;  // nowhere to hand the names back
  StandardVM *machine = MachineOf(context);
  // The enumeration works on the full path the machine makes from the argument. If that is empty,
  // nothing is enumerated, but the list is still handed back without names.
  SSystem::SString full = machine->GetFullPath(path.c_str());
  SSystem::SStringArray names;
  if (!full.IsEmpty()) {
    if (directories) {
      SSystem::GetVirtualURLOpener().EnumerateDirectories(names, full.GetWideCharArray());
    } else {
      SSystem::GetVirtualURLOpener().EnumerateFiles(names, full.GetWideCharArray());
    }
  }
  std::vector<std::u16string> texts;
  for (uint32_t i = 0; i < names.GetLength(); ++i) {
    if (names[i] != nullptr) texts.push_back(UnitsOf(*names[i]));
  }
  HandBackTextList(context, args[0], texts);
  return nullptr;
}

}  // namespace

// The new object holds no file, so OnFile refuses it until SetFile or LoadObject gives it one.
Object *NewFileObject(ProcessorContext *, uint32_t) { return new FileObject; }

const wchar_t *FileNative_Read(ProcessorContext *c, uint64_t *a) { return FileTransfer(c, a, false); }
const wchar_t *FileNative_Write(ProcessorContext *c, uint64_t *a) { return FileTransfer(c, a, true); }

const wchar_t *FileNative_IsSeekable(ProcessorContext *c, uint64_t *a) {
  return OnFile(c, a, L"invalid this pointer at File::IsSeekable",
                [c](SSystem::SFileInterface &file, NativeArguments &) -> const wchar_t * {
                  // Yes is all 64 bits set and no is 0, as in IsExistingFile; the answer comes
                  // from IsOpen alone.
                  ResultRegister(c) = file.IsOpen() ? ~uint64_t{0} : 0;
                  return nullptr;
                });
}

const wchar_t *FileNative_GetLength(ProcessorContext *c, uint64_t *a) {
  return OnFile(c, a, L"invalid this pointer at File::GetLength",
                [c](SSystem::SFileInterface &file, NativeArguments &) -> const wchar_t * {
                  ResultRegister(c) = file.GetLength();
                  return nullptr;
                });
}

const wchar_t *FileNative_Seek(ProcessorContext *c, uint64_t *a) {
  return OnFile(c, a, L"invalid this pointer at File::Seek",
                [c](SSystem::SFileInterface &file, NativeArguments &args) -> const wchar_t * {
                  // The offset is read as signed, so 0xFFFFFFFFFFFFFFFF means -1. Only the low 32
                  // bits of the last argument count.
                  ResultRegister(c) = file.Seek(static_cast<int64_t>(args[1]),
                                                static_cast<int32_t>(static_cast<uint32_t>(args[2])));
                  return nullptr;
                });
}

const wchar_t *FileNative_GetPosition(ProcessorContext *c, uint64_t *a) {
  return OnFile(c, a, L"invalid this pointer at File::GetPosition",
                [c](SSystem::SFileInterface &file, NativeArguments &) -> const wchar_t * {
                  ResultRegister(c) = file.GetPosition();
                  return nullptr;
                });
}

const wchar_t *FileNative_SetEndOfFile(ProcessorContext *c, uint64_t *a) {
  return OnFile(c, a, L"invalid this pointer at File::SetEndOfFile",
                [c](SSystem::SFileInterface &file, NativeArguments &) -> const wchar_t * {
                  ResultRegister(c) = file.SetEndOfFile() == 0 ? 0 : 1;
                  return nullptr;
                });
}

const wchar_t *FileNative_GetFileTime(ProcessorContext *c, uint64_t *a) {
  return OnFile(c, a, L"invalid this pointer at File::GetFileTime",
                [c](SSystem::SFileInterface &file, NativeArguments &args) -> const wchar_t * {
                  if (!CheckOptionalPointer(c, args[1], 16)) return L"invalid pointer for time at File::GetFileTime";
                  // File times come only from an SFile; a file of another kind answers 1 and
                  // leaves the record alone.
                  auto *posix = BSLCast<SSystem::SFile>(static_cast<BSLObject *>(static_cast<SSystem::SFileOpener *>(&file)));
                  if (posix == nullptr) {
                    ResultRegister(c) = 1;
                    return nullptr;
                  }
                  if (args[1] == 0) {  // no record: nothing to fill
                    ResultRegister(c) = 1;
                    return nullptr;
                  }
                  SSystem::DateTime time{};
                  const int32_t result = posix->GetFileTime(time);
                  if (result == 0) {
                    // The record is checked again because another machine thread may have freed it
                    // since the first check.
                    if (uint8_t *record = CheckPointer(c, args[1], 16)) std::memcpy(record, &time, 16);
                  }
                  ResultRegister(c) = result == 0 ? 0 : 1;
                  return nullptr;
                });
}

const wchar_t *FileNative_SetFileTime(ProcessorContext *c, uint64_t *a) {
  return OnFile(c, a, L"invalid this pointer at File::SetFileTime",
                [c](SSystem::SFileInterface &, NativeArguments &args) -> const wchar_t * {
                  if (!CheckOptionalPointer(c, args[1], 16)) return L"invalid pointer for time at File::SetFileTime";
                  ResultRegister(c) = 1;  // no file kind here can set its times
                  return nullptr;
                });
}

const wchar_t *FileNative_Duplicate(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  // Unlike the natives that go through OnFile, a this-pointer without a file gives no message
  // here: both early returns leave this 0.
  ResultRegister(c) = 0;
  auto *file = LookUpObject<SSystem::SFileInterface>(c, args[0]);
  if (file == nullptr) return nullptr;
  SSystem::SFileInterface *copy = file->Duplicate();
  if (copy == nullptr) return nullptr;
  // The new object owns the copy and deletes it with itself. It gets no path, so SaveObject writes
  // only a zero length for it and a later load leaves it empty.
  ResultRegister(c) = RegisterNewObject(c, new FileObject(u"", copy, 0, true), 0);
  return nullptr;
}

const wchar_t *FileNative_NewOpen(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  std::u16string units;
  std::wstring path;
  if (!FilePathArgument(c, args[0], units, path)) return L"invalid pointer for pszFilePath at File::NewOpen";
  const uint64_t flags = args[1];
  SSystem::SFileInterface *file = MachineOf(c)->OpenFile(path.c_str(), flags);
  if (file == nullptr) {
    ResultRegister(c) = 0;
    return nullptr;
  }
  // Path and flags are kept with the file because SaveObject writes them and LoadObject opens the
  // file again from them.
  ResultRegister(c) = RegisterNewObject(c, new FileObject(units, file, flags, true), 0);
  return nullptr;
}

const wchar_t *FileNative_IsExistingFile(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  std::u16string units;
  std::wstring path;
  if (!FilePathArgument(c, args[0], units, path)) return L"invalid pointer for pszFilePath at File::IsExistingFile";
  ResultRegister(c) = MachineOf(c)->IsExisting(path.c_str()) ? ~uint64_t{0} : 0;
  return nullptr;
}

const wchar_t *FileNative_QueryFileState(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  std::u16string units;
  std::wstring path;
  if (!FilePathArgument(c, args[0], units, path)) return L"invalid pointer for pszFilePath at File::QueryFileState";
  if (!CheckOptionalPointer(c, args[1], 64)) return L"invalid pointer for state at File::QueryFileState";
  if (args[1] == 0) {  // no record: nothing to fill
    ResultRegister(c) = 1;
    return nullptr;
  }
  // The status is gathered in a local and copied over only on code 0, so a failed query leaves the
  // caller's 64 bytes as they were.
  SSystem::FileStatus status{};
  const int32_t result = MachineOf(c)->GetFileStatus(path.c_str(), status);
  if (result == 0) {
    if (uint8_t *record = CheckPointer(c, args[1], 64)) std::memcpy(record, &status, 64);
  }
  // The code is widened with its sign: -1 reaches machine code as 0xFFFFFFFFFFFFFFFF, which still
  // reads as -1 there.
  ResultRegister(c) = static_cast<uint64_t>(static_cast<int64_t>(result));
  return nullptr;
}

const wchar_t *FileNative_RemoveFile(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  std::u16string units;
  std::wstring path;
  if (!FilePathArgument(c, args[0], units, path)) return L"invalid pointer for pszFilePath at File::RemoveFile";
  // `||` binds tighter than `?:`, so the answer is 1 for an empty path or for a nonzero code of
  // the opener, and 0 for success. The directory and rename natives pass the opener's own code on
  // instead.
  ResultRegister(c) = path.empty() || FileChangeOpener(c)->DeleteFile(path.c_str()) != 0 ? 1 : 0;
  return nullptr;
}

const wchar_t *FileNative_CreateDirectory(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  std::u16string units;
  std::wstring path;
  if (!FilePathArgument(c, args[0], units, path)) return L"invalid pointer for pszPath at File::CreateDirectory";
  // An empty path answers 1 without reaching an opener; the second argument goes to the opener
  // unchanged.
  const int32_t result = path.empty() ? 1 : FileChangeOpener(c)->CreateDirectory(path.c_str(), args[1]);
  ResultRegister(c) = static_cast<uint64_t>(static_cast<int64_t>(result));
  return nullptr;
}

const wchar_t *FileNative_RemoveDirectory(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  std::u16string units;
  std::wstring path;
  if (!FilePathArgument(c, args[0], units, path)) return L"invalid pointer for pszPath at File::RemoveDirectory";
  const int32_t result = path.empty() ? 1 : FileChangeOpener(c)->RemoveDirectory(path.c_str());
  ResultRegister(c) = static_cast<uint64_t>(static_cast<int64_t>(result));
  return nullptr;
}

const wchar_t *FileNative_RenameFile(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  std::u16string oldUnits, newUnits;
  std::wstring oldPath, newPath;
  if (!FilePathArgument(c, args[0], oldUnits, oldPath) || !FilePathArgument(c, args[1], newUnits, newPath)) {
    return L"invalid pointer for pszPath at File::RenameFile";
  }
  if (oldPath.empty() || newPath.empty()) {
    ResultRegister(c) = 1;
    return nullptr;
  }
  // Both names go to one opener in one call, so a rename is never split between the save folder
  // and the URL roots.
  const int32_t result = FileChangeOpener(c)->RenameFile(oldPath.c_str(), newPath.c_str());
  ResultRegister(c) = static_cast<uint64_t>(static_cast<int64_t>(result));
  return nullptr;
}

const wchar_t *FileNative_ListFiles(ProcessorContext *c, uint64_t *a) { return FileListing(c, a, false); }
const wchar_t *FileNative_ListDirectories(ProcessorContext *c, uint64_t *a) { return FileListing(c, a, true); }

const wchar_t *FileNative_GetDefaultDirectory(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  if (!CheckOptionalPointer(c, args[0], 16)) return L"invalid pointer for strDirPath at File::GetDefaultDirectory";
  std::u16string nameUnits;
  bool namePresent = false;
  if (!ReadOptionalText(c, args[1], nameUnits, namePresent)) {
    return L"invalid pointer for pwszPlacementId at File::GetDefaultDirectory";
  }
  std::u16string optionUnits;
  // An option that cannot be read counts as absent and gives no message, unlike the name before
  // it.
  const bool optionPresent = args[2] != 0 && ReadTextArgument(c, args[2], optionUnits);
  if (args[0] == 0) {  // no record to hand the path back into
    ResultRegister(c) = 1;
    return nullptr;
  }
  const std::wstring name = WideOfUnits(nameUnits), option = WideOfUnits(optionUnits);
  SSystem::SString out;
  // Null marks a text that was not given, which an empty text could not. The wide texts are named
  // locals so that these pointers stay valid through the call.
  const int32_t result = SSystem::GetSpecialFolderPath(out, namePresent ? name.c_str() : nullptr,
                                                       optionPresent ? option.c_str() : nullptr);
  ResultRegister(c) = static_cast<uint64_t>(static_cast<int64_t>(result));
  if (result == 0) HandBackText(c, args[0], UnitsOf(out));
  return nullptr;
}

}  // namespace BVSMovena2
