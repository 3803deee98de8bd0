/*
 * Implements the script class File over two things: an LPureFile held as the native object of a
 * script object, and the global file system directory. Instance methods read the object first
 * through Self, get its file through FileOf, and then call the file; static methods have no such
 * argument and go to FileSystemDirectory or to path text helpers. Script memory is reached through
 * WindowOf, which clips a request to what the pointer covers. Failures reach the script as an
 * exception, false, 0, -1 or null, depending on the method.
 */
#include "sorvath/stdlib/file/l_file_class.h"

#include <cstring>
#include <memory>
#include <vector>

#include "sorvath/classes/l_native_class_desc.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/stdlib/file/l_buffered_file.h"
#include "sorvath/stdlib/file/l_file_state.h"
#include "sorvath/stdlib/file/l_file_state_structure.h"
#include "sorvath/stdlib/file/l_url_schemer.h"
#include "sorvath/stdlib/stream/l_output_stream.h"
#include "sorvath/text/l_directory.h"
#include "sorvath/types/l_value.h"
#include "sorvath/vm/l_argument_reader.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

constexpr const char32_t *kNullMessage = U"null ポインタを参照しています";
constexpr const char32_t *kNullException = U"NullPointerException";
constexpr const char32_t *kOpenFailed = U"ファイルを開けませんでした";
constexpr const char32_t *kIOException = U"IOException";
constexpr const char32_t *kWriteFailed = U"ファイルを書き出せませんでした";

// A null name marks the end of a function table, so this entry has to stay last in both tables
// below.
constexpr LNativeFuncDesc kEndFunc{nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr};

// Default values appear here as signature text, and the methods that have them also test
// HasArgument and supply their own. A default changed here has to be changed in the method too.
// The object itself is argument 0 for these functions, so the first one in the signature is
// argument 1.
const LNativeFuncDesc kFileFunctions[] = {
    {U"<init>", &LFileClass::method_init0, 0, U"public", U"void", U"", U"ファイルを保持しないオブジェクトを作成します。", nullptr},
    {U"<init>", &LFileClass::method_init1, 0, U"public", U"void", U"String path, long flags = 0x1000", U"ファイルを開きます。\n開けない場合は IOException を送出します。", nullptr},
    {U"open", &LFileClass::method_open, 0, U"public", U"boolean", U"String path, long flags = 0x1000", U"ファイルを開きます。", nullptr},
    {U"close", &LFileClass::method_close, 0, U"public", U"void", U"", U"ファイルを閉じます。", nullptr},
    {U"read", &LFileClass::method_read, 0, U"public", U"uint64", U"void* buf, uint64 bytes", U"ファイルから読み込みます。", nullptr},
    {U"write", &LFileClass::method_write, 0, U"public", U"uint64", U"const void* buf, uint64 bytes", U"ファイルへ書き出します。", nullptr},
    {U"flush", &LFileClass::method_flush, 0, U"public", U"void", U"", U"バッファリングされた内容を書き出します。", nullptr},
    {U"seek", &LFileClass::method_seek, 0, U"public", U"void", U"long pos", U"ファイルポインタを移動します。", nullptr},
    {U"skip", &LFileClass::method_skip, 0, U"public", U"void", U"long bytes", U"ファイルポインタを相対的に移動します。", nullptr},
    {U"isSeekable", &LFileClass::method_isSeekable, 0, U"public const", U"boolean", U"", U"シーク可能か判定します。", nullptr},
    {U"getLength", &LFileClass::method_getLength, 0, U"public const", U"long", U"", U"ファイルの長さを取得します。", nullptr},
    {U"getPosition", &LFileClass::method_getPosition, 0, U"public const", U"long", U"", U"ファイルポインタを取得します。", nullptr},
    {U"truncate", &LFileClass::method_truncate, 0, U"public", U"void", U"", U"ファイルポインタの位置でファイルを切り詰めます。", nullptr},
    {U"outStream", &LFileClass::method_outStream, 0, U"public", U"OutputStream", U"String enc = \"utf-8\"", U"ファイルへの出力ストリームを作成します。", nullptr},
    {U"getFilePath", &LFileClass::method_getFilePath, 0, U"public", U"String", U"", U"開いているファイルのパスを取得します。", nullptr},
    kEndFunc,
};

// No object is passed to these, so argument 0 is the first one in the signature.
const LNativeFuncDesc kFileStatics[] = {
    {U"queryState", &LFileClass::method_queryState, 0, U"public static", U"boolean", U"File.State* state, String path", U"ファイルの状態を取得します。", nullptr},
    {U"isExisting", &LFileClass::method_isExisting, 0, U"public static", U"boolean", U"String path", U"ファイルかディレクトリが存在するか判定します。", nullptr},
    {U"isDirectory", &LFileClass::method_isDirectory, 0, U"public static", U"boolean", U"String path", U"ディレクトリか判定します。", nullptr},
    {U"listFiles", &LFileClass::method_listFiles, 0, U"public static", U"String[]", U"String path", U"ディレクトリ内のファイル名を列挙します。", nullptr},
    {U"deleteFile", &LFileClass::method_deleteFile, 0, U"public static", U"boolean", U"String path", U"ファイルを削除します。", nullptr},
    {U"renameFile", &LFileClass::method_renameFile, 0, U"public static", U"boolean", U"String pathOld, String pathNew", U"ファイル名を変更します。", nullptr},
    {U"createDirectory", &LFileClass::method_createDirectory, 0, U"public static", U"boolean", U"String path", U"ディレクトリを作成します。", nullptr},
    {U"deleteDirectory", &LFileClass::method_deleteDirectory, 0, U"public static", U"boolean", U"String path", U"ディレクトリを削除します。", nullptr},
    {U"makeBuffer", &LFileClass::method_makeBuffer, 0, U"public static", U"File", U"long flags = 0x1000, const void* buf = null, uint64 bytes = 0", U"メモリ上のファイルを作成します。", nullptr},
    {U"pathDirectoryOf", &LFileClass::method_pathDirectoryOf, 1, U"public static", U"String", U"String path", U"パスのディレクトリ部分を取得します。", nullptr},
    {U"pathFileNameOf", &LFileClass::method_pathFileNameOf, 1, U"public static", U"String", U"String path", U"パスのファイル名部分を取得します。", nullptr},
    {U"pathFileTitleOf", &LFileClass::method_pathFileTitleOf, 1, U"public static", U"String", U"String path", U"拡張子を除いたファイル名を取得します。", nullptr},
    {U"pathExtensionOf", &LFileClass::method_pathExtensionOf, 1, U"public static", U"String", U"String path", U"拡張子を取得します。", nullptr},
    {U"catenatePath", &LFileClass::method_catenatePath, 1, U"public static", U"String", U"String pathBase, String pathOffset, uint deli = '/'", U"パスを連結します。", nullptr},
    kEndFunc,
};

// The constants as long value records, made once before any machine imports them.
struct Constant {
  const char32_t *name;
  // The type as the script sees it; the value is stored as a 64-bit integer whatever this says.
  const char32_t *type;
  int64_t value;
};
// The permission bits fill the low nine bits (448 + 56 + 7 = 511) and the mode flags start at
// 0x1000, so both fit in one flags argument. modeCreate is a sum of flags: 0x2000 + 0x8000 +
// 0x10000 = 0x1A000, that is, write, create the file and create its directories.
constexpr Constant kConstants[] = {
    {U"modeRead", U"long", 0x1000},
    {U"modeWrite", U"long", 0x2000},
    {U"modeReadWrite", U"long", 0x3000},
    {U"modeCreate", U"long", 0x1A000},
    {U"modeCreateFlag", U"long", 0x8000},
    {U"modeCreateDirsFlag", U"long", 0x10000},
    {U"modeStreamingFlag", U"long", 0x4000},
    {U"modeXOTH", U"long", 1},
    {U"modeWOTH", U"long", 2},
    {U"modeROTH", U"long", 4},
    {U"modeRWXO", U"long", 7},
    {U"modeXGRP", U"long", 8},
    {U"modeWGRP", U"long", 16},
    {U"modeRGRP", U"long", 32},
    {U"modeRWXG", U"long", 56},
    {U"modeXUSR", U"long", 64},
    {U"modeWUSR", U"long", 128},
    {U"modeRUSR", U"long", 256},
    {U"modeRWXU", U"long", 448},
    {U"modePermissionMask", U"long", 511},
    {U"stateHasAttribute", U"uint32", 1},
    {U"stateHasFileSize", U"uint32", 2},
    {U"stateHasModifiedDate", U"uint32", 4},
    {U"stateHasCreatedDate", U"uint32", 8},
    {U"stateHasAccessedDate", U"uint32", 16},
    {U"attrDirectory", U"uint32", 0x10000},
    {U"attrHidden", U"uint32", 0x20000},
    {U"permissionXOTH", U"long", 1},
    {U"permissionWOTH", U"long", 2},
    {U"permissionROTH", U"long", 4},
    {U"permissionRWXO", U"long", 7},
    {U"permissionXGRP", U"long", 8},
    {U"permissionWGRP", U"long", 16},
    {U"permissionRGRP", U"long", 32},
    {U"permissionRWXG", U"long", 56},
    {U"permissionXUSR", U"long", 64},
    {U"permissionWUSR", U"long", 128},
    {U"permissionRUSR", U"long", 256},
    {U"permissionRWXU", U"long", 448},
    {U"permissionMask", U"long", 511},
};
constexpr size_t kConstantCount = sizeof kConstants / sizeof kConstants[0];

// Turns kConstants into the records the class importer takes. The records point into the values
// array of the same object, so a copy would still point at the original; Constants hands out a
// reference to a single static one.
struct FileConstants {
  FileConstants() {
    for (size_t i = 0; i < kConstantCount; ++i) {
      values[i].m_type = LType(LType::typeInt64);
      values[i].SetInt(kConstants[i].value);
      records[i] = {kConstants[i].name, U"public static const", kConstants[i].type, nullptr, &values[i], nullptr};
    }
    // One more record than there are constants: the all-null one that ends the list.
    records[kConstantCount] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  }
  // Has to live as long as the records, which hold the addresses of its elements.
  LValue values[kConstantCount];
  LNativeVarDesc records[kConstantCount + 1];
};

// Built on the first call, with the thread-safe initialization of a local static, and kept until
// the process exits.
const FileConstants &Constants() {
  static const FileConstants constants;
  return constants;
}

// Takes the next argument as the object, so it must be the first read from args in an instance
// method. ThrowException returns here like an ordinary call: after a null result the caller has to
// stop, or at least set no result. The pointer returned carries no reference of its own.
LNativeObj *Self(LContext &context, LArgumentReader &args) {
  LObjPtr self = args.NextObject();
  auto *native = dynamic_cast<LNativeObj *>(self.Get());
  if (native == nullptr) context.ThrowException(kNullMessage, kNullException);
  return native;
}

// Accepts null, so that FileOf(Self(...)) can be written in one step. The result is also null when
// the object holds no file or something other than an LPureFile. The shared pointer returned keeps
// the file alive for the rest of the call, even if the object lets go of it.
std::shared_ptr<LPureFile> FileOf(LNativeObj *native) {
  if (native == nullptr) return nullptr;
  return std::dynamic_pointer_cast<LPureFile>(native->GetNativeObject());
}

// The bytes a pointer argument offers from its position: the request clipped to the window's
// end; no address when the pointer has none or its position lies outside the window.
struct Window {
  // Null implies a length of 0, so a caller may test either field before it copies bytes.
  uint8_t *address = nullptr;
  uint64_t length = 0;
};

// Held receives the pointer object the window was read from; the caller keeps it in scope for as
// long as it uses the address. With an upper end of 16 and a position of 10, a request for 100
// bytes gives 6. A null argument, or one that yields no pointer object, gives the empty window.
Window WindowOf(LObject *argument, uint64_t bytes, LObjPtr &held) {
  Window window;
  if (argument == nullptr) return window;
  held = LObjPtr::Adopt(argument->GetBufferPointer());
  auto *p = dynamic_cast<LPointerObj *>(held.Get());
  if (p == nullptr) return window;
  const LPointerWindow &at = p->Window();
  const uint64_t upper = at.m_iUpper;
  // Compared before subtracting: position 20 with an upper end of 16 would otherwise wrap to a
  // huge count instead of giving 0.
  const uint64_t available = at.m_iPos <= upper ? upper - at.m_iPos : 0;
  window.length = bytes < available ? bytes : available;
  // The clipped length is passed, not the requested one, so AddressIn is asked about the bytes
  // that will really be used.
  if (uint8_t *address = at.AddressIn(at.m_iPos, window.length)) {
    window.address = address;
  } else {
    window.length = 0;
  }
  return window;
}

// read and write: (buffer, bytes) through the window the buffer gives, clipped to it; the
// result is the count moved.
void TransferBytes(LContext &context, bool writing) {
  LArgumentReader args(context);
  LNativeObj *self = Self(context, args);
  if (self == nullptr) return;
  const std::shared_ptr<LPureFile> file = FileOf(self);
  LObjPtr buffer = args.NextObject();
  // A negative count becomes a very large unsigned one and is then clipped to the window, so -1
  // asks for all bytes up to its end.
  const auto bytes = static_cast<uint64_t>(args.NextInteger());
  LObjPtr held;
  const Window window = WindowOf(buffer.Get(), bytes, held);
  uint64_t done = 0;
  // Without a file or an address nothing moves and the script gets 0, the same result as a read at
  // the end of the file.
  if (file && window.address != nullptr)
    done = writing ? file->Write(window.address, window.length) : file->Read(window.address, window.length);
  context.SetResultInteger(static_cast<int64_t>(done));
}

void ResultText(LContext &context, LString text) {
  LObjPtr made = LObjPtr::Adopt(new LStringObj(context.m_pVM->m_pStringClass, std::move(text)));
  context.SetResultObject(made.Get());
}

// Wraps a file in a new script object of class File. The class is looked up by name in the running
// machine; when it is not found the result is an empty pointer and the file passed in is dropped.
LObjPtr NewFileObject(LContext &context, std::shared_ptr<LPureFile> file) {
  LClass *fileClass = context.m_pVM->GetClassPathAs(U"File");
  if (fileClass == nullptr) return LObjPtr();
  LObjPtr made = LObjPtr::Adopt(new LNativeObj(fileClass));
  static_cast<LNativeObj *>(made.Get())->SetNativeObject(std::move(file));
  return made;
}

// Shared by the constructor and open, and to be called after Self has taken the object. That is
// why the flags are argument 2: object 0, path 1, flags 2. Without flags the file is opened for
// reading. Both callers take a null result as a failed open.
std::shared_ptr<LPureFile> OpenPath(LArgumentReader &args) {
  const LString path = args.NextString();
  const bool hasFlags = args.HasArgument(2);
  const auto flags = static_cast<uint32_t>(hasFlags ? args.NextInteger() : static_cast<int64_t>(LPureFile::modeRead));
  return OpenFileGlobal(path.c_str(), flags);
}

// Runs a yes-or-no operation on the global directory with one path. The path text belongs to a
// local of this function, so op may use the pointer during the call but must not keep it.
template <typename Op>
void StaticOnPath(LContext &context, Op op) {
  LArgumentReader args(context);
  const LString path = args.NextString();
  context.SetResultBoolean(op(FileSystemDirectory(), path.c_str()));
}

// The text function is a template argument, so each path method below is one instantiation with no
// state of its own.
template <LString (*Fn)(const char32_t *)>
void PathText(LContext &context) {
  LArgumentReader args(context);
  const LString path = args.NextString();
  ResultText(context, Fn(path.c_str()));
}

}  // namespace

void LFileClass::ImportNativeClass() {
  // State is created and added before the function table is imported, because the signature of
  // queryState names File.State.
  LObjPtr state = LObjPtr::Adopt(new LFileStateStructure(m_pVM, LObjPtr(this), m_pClass, U"State"));
  // Borrowed from state, which holds the reference until this method ends.
  auto *structure = static_cast<LClass *>(state.Get());
  const bool declared = AddClassAs(U"State", state);
  if (declared) structure->AddSuperClass(m_pVM->m_pStructureClass);
  // Static, as are the tables it points to, so the description stays valid after the import
  // returns.
  static const LNativeClassDesc desc{kFileFunctions, kFileStatics, Constants().records, nullptr,
                                     U"ファイルとファイルシステムを扱うクラスです。"};
  ImportNativeClassDesc(this, &desc);
  // The nested class gets its members and is completed after the outer import. When AddClassAs
  // refused the name, the new structure is left unfinished and goes away with state.
  if (declared) {
    structure->ImportNativeClass();
    structure->CompleteClass();
  }
}

// Leaves the object without a file. The other methods allow for this: read and write give 0,
// getLength and getPosition -1, outStream null, and seek does nothing.
void LFileClass::method_init0(LContext &) {}

void LFileClass::method_init1(LContext &context) {
  LArgumentReader args(context);
  LNativeObj *self = Self(context, args);
  if (self == nullptr) return;
  std::shared_ptr<LPureFile> file = OpenPath(args);
  // A constructor has no result to report failure with, so it throws where open returns false.
  if (!file) {
    context.ThrowException(kOpenFailed, kIOException);
    return;
  }
  self->SetNativeObject(std::move(file));
}

void LFileClass::method_open(LContext &context) {
  LArgumentReader args(context);
  LNativeObj *self = Self(context, args);
  if (self == nullptr) return;
  std::shared_ptr<LPureFile> file = OpenPath(args);
  const bool opened = file != nullptr;
  // A failed open keeps the file held before.
  if (opened) self->SetNativeObject(std::move(file));
  context.SetResultBoolean(opened);
}

void LFileClass::method_close(LContext &context) {
  LArgumentReader args(context);
  LNativeObj *self = Self(context, args);
  if (self == nullptr) return;
  std::shared_ptr<LPureFile> file = FileOf(self);
  // Detached before the count is taken below: the local pointer then accounts for one reference,
  // and anything above 1 is another holder, such as an output stream. Counted earlier, the
  // object's own reference could be mistaken for one. It also leaves the object without a file
  // even when the close fails.
  self->SetNativeObject(nullptr);
  // The close keeps what was written, or says it could not; an output stream made over the file
  // that still holds it goes on writing, kept when it lets go.
  if (file && !file->Close(file.use_count() > 1)) context.ThrowException(kWriteFailed, kIOException);
}

void LFileClass::method_read(LContext &context) { TransferBytes(context, false); }

void LFileClass::method_write(LContext &context) { TransferBytes(context, true); }

void LFileClass::method_flush(LContext &context) {
  LArgumentReader args(context);
  // With a null object Self has already raised the exception and FileOf passes the null on, so
  // nothing is flushed. No early return is needed because there is no result to set.
  if (auto file = FileOf(Self(context, args))) file->Flush();
}

void LFileClass::method_seek(LContext &context) {
  LArgumentReader args(context);
  auto file = FileOf(Self(context, args));
  // Read whether or not there is a file; without one the value is ignored.
  const int64_t pos = args.NextInteger();
  if (file) file->Seek(pos);
}

void LFileClass::method_skip(LContext &context) {
  LArgumentReader args(context);
  auto file = FileOf(Self(context, args));
  const int64_t bytes = args.NextInteger();
  if (file) file->Skip(bytes);
}

void LFileClass::method_isSeekable(LContext &context) {
  LArgumentReader args(context);
  LNativeObj *self = Self(context, args);
  // Returns before a result is set, since the exception is already raised.
  if (self == nullptr) return;
  auto file = FileOf(self);
  context.SetResultBoolean(file && file->IsSeekable());
}

void LFileClass::method_getLength(LContext &context) {
  LArgumentReader args(context);
  LNativeObj *self = Self(context, args);
  if (self == nullptr) return;
  auto file = FileOf(self);
  // -1 means no file, which keeps it apart from an empty file's length of 0.
  context.SetResultInteger(file ? file->GetLength() : -1);
}

void LFileClass::method_getPosition(LContext &context) {
  LArgumentReader args(context);
  LNativeObj *self = Self(context, args);
  if (self == nullptr) return;
  auto file = FileOf(self);
  context.SetResultInteger(file ? file->GetPosition() : -1);
}

void LFileClass::method_truncate(LContext &context) {
  LArgumentReader args(context);
  // Cuts at the file's current position, so a script seeks first: seek(10), then truncate(), asks
  // for a length of 10.
  if (auto file = FileOf(Self(context, args))) file->Truncate();
}

void LFileClass::method_outStream(LContext &context) {
  LArgumentReader args(context);
  LNativeObj *self = Self(context, args);
  if (self == nullptr) return;
  auto file = FileOf(self);
  // The object is argument 0 here, so the encoding is argument 1.
  const bool hasEncoding = args.HasArgument(1);
  const LString encoding = hasEncoding ? args.NextString() : LString(U"utf-8");
  if (!file) {
    context.SetResultObject(nullptr);
    return;
  }
  LClass *streamClass = context.m_pVM->GetClassPathAs(U"OutputStream");
  if (streamClass == nullptr) return;
  LObjPtr made = LObjPtr::Adopt(new LNativeObj(streamClass));
  // The stream is given the shared pointer, not the File object, so it can go on using the file
  // after the script closes that object. This is the extra holder method_close looks for.
  static_cast<LNativeObj *>(made.Get())->SetNativeObject(LOutputStream::Make(file, encoding.c_str()));
  context.SetResultObject(made.Get());
}

void LFileClass::method_getFilePath(LContext &context) {
  LArgumentReader args(context);
  LNativeObj *self = Self(context, args);
  if (self == nullptr) return;
  auto file = FileOf(self);
  // Without a file the script gets an empty string, not null.
  ResultText(context, file ? file->GetFilePath() : LString());
}

void LFileClass::method_queryState(LContext &context) {
  LArgumentReader args(context);
  // The size is passed so that the record must offer room for a whole LFileState; the copies below
  // rely on it.
  auto *bytes = static_cast<uint8_t *>(args.NextPointer(sizeof(LFileState)));
  const LString path = args.NextString();
  // A record too short for the directory to fill is no record.
  if (bytes == nullptr) {
    context.SetResultBoolean(false);
    return;
  }
  LFileState state;
  // Works on a local copy, which has the right alignment wherever the script's bytes lie. Loading
  // the record first lets fields the directory does not set keep the script's values, and copying
  // back on success alone leaves the record unchanged after a failed query. The script structure
  // State has to match the layout of LFileState.
  std::memcpy(&state, bytes, sizeof state);
  const bool done = FileSystemDirectory().QueryFileState(&state, path.c_str());
  if (done) std::memcpy(bytes, &state, sizeof state);
  context.SetResultBoolean(done);
}

void LFileClass::method_isExisting(LContext &context) {
  StaticOnPath(context, [](LDirectory &root, const char32_t *path) { return root.IsExisting(path); });
}

void LFileClass::method_isDirectory(LContext &context) {
  StaticOnPath(context, [](LDirectory &root, const char32_t *path) { return root.IsDirectory(path); });
}

void LFileClass::method_listFiles(LContext &context) {
  LArgumentReader args(context);
  const LString path = args.NextString();
  std::vector<LString> names;
  FileSystemDirectory().ListFiles(names, path.c_str());
  LVirtualMachine *vm = context.m_pVM;
  // Made whatever ListFiles found, so a path that yields no names gives an empty array rather than
  // null.
  LObjPtr array = LObjPtr::Adopt(new LArrayObj(vm->GetArrayClassAs(vm->m_pStringClass)));
  for (size_t i = 0; i < names.size(); ++i) {
    // SetElementAt hands back the element it replaced, and the reference to it is released here.
    // The name is moved out, so names[i] is not to be used afterwards.
    LObject *old = array->SetElementAt(i, new LStringObj(vm->m_pStringClass, std::move(names[i])));
    LObject::ReleaseRef(&old);
  }
  context.SetResultObject(array.Get());
}

void LFileClass::method_deleteFile(LContext &context) {
  StaticOnPath(context, [](LDirectory &root, const char32_t *path) { return root.DeleteFile(path); });
}

void LFileClass::method_renameFile(LContext &context) {
  LArgumentReader args(context);
  // The old path comes first in the signature and has to be read first, as the reader hands
  // arguments out in order.
  const LString from = args.NextString();
  const LString to = args.NextString();
  context.SetResultBoolean(FileSystemDirectory().RenameFile(from.c_str(), to.c_str()));
}

void LFileClass::method_createDirectory(LContext &context) {
  StaticOnPath(context, [](LDirectory &root, const char32_t *path) { return root.CreateDirectory(path); });
}

void LFileClass::method_deleteDirectory(LContext &context) {
  StaticOnPath(context, [](LDirectory &root, const char32_t *path) { return root.DeleteDirectory(path); });
}

void LFileClass::method_makeBuffer(LContext &context) {
  LArgumentReader args(context);
  // A static function, so the flags are argument 0. Without them the file is for reading, and
  // LBufferedFile::Write refuses bytes unless modeWrite is set.
  const auto flags = static_cast<uint32_t>(args.HasArgument(0) ? args.NextInteger() : static_cast<int64_t>(LPureFile::modeRead));
  LObjPtr buffer = args.NextObject();
  const auto bytes = static_cast<uint64_t>(args.NextInteger());
  LObjPtr held;
  const Window window = WindowOf(buffer.Get(), bytes, held);
  // Sized by the clipped window, not by the request: asking for 100 bytes of a 6-byte window makes
  // a 6-byte file. The bytes are copied, so later changes to the script's buffer do not show in
  // the file.
  auto store = LArrayBufStorage::Make(static_cast<size_t>(window.length));
  // An empty window may have a null address, which memcpy must not be given.
  if (window.length != 0) std::memcpy(store->data(), window.address, static_cast<size_t>(window.length));
  // With no backing file, the destructor has nowhere to write and the contents end with the
  // object.
  auto file = std::make_shared<LBufferedFile>(flags, std::move(store), nullptr, U"", nullptr);
  LObjPtr made = NewFileObject(context, std::move(file));
  context.SetResultObject(made.Get());
}

void LFileClass::method_pathDirectoryOf(LContext &context) { PathText<&LURLSchemer::GetDirectoryOf>(context); }
void LFileClass::method_pathFileNameOf(LContext &context) { PathText<&LURLSchemer::GetFileNameOf>(context); }
void LFileClass::method_pathFileTitleOf(LContext &context) { PathText<&LURLSchemer::GetFileTitleOf>(context); }
void LFileClass::method_pathExtensionOf(LContext &context) { PathText<&LURLSchemer::GetFileExtensionOf>(context); }

void LFileClass::method_catenatePath(LContext &context) {
  LArgumentReader args(context);
  const LString base = args.NextString();
  const LString offset = args.NextString();
  // The separator comes as a number and is used as one code point: 92 joins with a backslash. It
  // is argument 2, after the two paths, and '/' stands in when it is left out.
  const auto deli = args.HasArgument(2) ? static_cast<char32_t>(static_cast<uint32_t>(args.NextInteger())) : U'/';
  ResultText(context, LURLSchemer::CatenatePath(base.c_str(), offset.c_str(), deli));
}

}  // namespace Sorvath
