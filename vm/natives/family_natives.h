// The natives of the file, module, synchronisation, nested-machine, dialog and environment
// families, as the built-in tables name them.
#pragma once

#include "vm/machine/standard_vm.h"

namespace BVSMovena2 {

// These factories share the signature of those in class_natives.cpp, so one function pointer type
// can hold either group. The context and import number are part of that signature even where a
// body needs neither, as the bodies there show. The result is a raw pointer, so the type does not
// record who releases it.
Object *NewFileObject(ProcessorContext *context, uint32_t classImport);
Object *NewMemoryReferenceFileObject(ProcessorContext *context, uint32_t classImport);
Object *NewHttpFileObject(ProcessorContext *context, uint32_t classImport);
Object *NewSocketObject(ProcessorContext *context, uint32_t classImport);
Object *NewModuleObject(ProcessorContext *context, uint32_t classImport);
Object *NewVolatileObject(ProcessorContext *context, uint32_t classImport);
Object *NewSignalEventObject(ProcessorContext *context, uint32_t classImport);
Object *NewSemaphoreObject(ProcessorContext *context, uint32_t classImport);
Object *NewMutexObject(ProcessorContext *context, uint32_t classImport);
Object *NewProgressiveDialogObject(ProcessorContext *context, uint32_t classImport);
Object *NewMovena2VMObject(ProcessorContext *context, uint32_t classImport);

const wchar_t *DialogNative_ActivateWindow(ProcessorContext *context, uint64_t *arguments);
const wchar_t *DialogNative_BrowseDirectoryDialog(ProcessorContext *context, uint64_t *arguments);
const wchar_t *DialogNative_BrowseOpenFileDialog(ProcessorContext *context, uint64_t *arguments);
const wchar_t *DialogNative_BrowseSaveFileDialog(ProcessorContext *context, uint64_t *arguments);
const wchar_t *DialogNative_MessageEditBox(ProcessorContext *context, uint64_t *arguments);
const wchar_t *DialogNative_OpenShellFile(ProcessorContext *context, uint64_t *arguments);
// Neither this prefix nor DialogNative has a factory of its own above.
const wchar_t *EnvironmentNative_AcceptAllFileForWriting(ProcessorContext *context, uint64_t *arguments);
const wchar_t *EnvironmentNative_CanOpenAllFileForWriting(ProcessorContext *context, uint64_t *arguments);
const wchar_t *EnvironmentNative_EnableMovena2JITBoundary(ProcessorContext *context, uint64_t *arguments);
const wchar_t *EnvironmentNative_EnableMovena2JITCompiler(ProcessorContext *context, uint64_t *arguments);
const wchar_t *EnvironmentNative_GetApplicationName(ProcessorContext *context, uint64_t *arguments);
const wchar_t *EnvironmentNative_GetEnvironmentString(ProcessorContext *context, uint64_t *arguments);
const wchar_t *EnvironmentNative_IsEnabledMovena2JITBoundary(ProcessorContext *context, uint64_t *arguments);
const wchar_t *EnvironmentNative_IsEnabledMovena2JITCompiler(ProcessorContext *context, uint64_t *arguments);
const wchar_t *EnvironmentNative_SetApplicationName(ProcessorContext *context, uint64_t *arguments);
// The prefix also keeps these names clear of the Win32 headers, where CreateDirectory and
// RemoveDirectory are macros that would rewrite a bare name to its A or W form.
const wchar_t *FileNative_CreateDirectory(ProcessorContext *context, uint64_t *arguments);
const wchar_t *FileNative_Duplicate(ProcessorContext *context, uint64_t *arguments);
const wchar_t *FileNative_GetDefaultDirectory(ProcessorContext *context, uint64_t *arguments);
const wchar_t *FileNative_GetFileTime(ProcessorContext *context, uint64_t *arguments);
const wchar_t *FileNative_GetLength(ProcessorContext *context, uint64_t *arguments);
const wchar_t *FileNative_GetPosition(ProcessorContext *context, uint64_t *arguments);
const wchar_t *FileNative_IsExistingFile(ProcessorContext *context, uint64_t *arguments);
const wchar_t *FileNative_IsSeekable(ProcessorContext *context, uint64_t *arguments);
const wchar_t *FileNative_ListDirectories(ProcessorContext *context, uint64_t *arguments);
const wchar_t *FileNative_ListFiles(ProcessorContext *context, uint64_t *arguments);
const wchar_t *FileNative_NewOpen(ProcessorContext *context, uint64_t *arguments);
const wchar_t *FileNative_QueryFileState(ProcessorContext *context, uint64_t *arguments);
// File transfers that may block are subject to kTransferStepBytes, 1,048,576 bytes: a script
// buffer of 2,500,000 bytes needs three steps, the last of 402,848. The machine range has to be
// checked again at each step, which CopyIntoMachine does for incoming bytes and CopyOutOfMachine
// for outgoing ones.
const wchar_t *FileNative_Read(ProcessorContext *context, uint64_t *arguments);
const wchar_t *FileNative_RemoveDirectory(ProcessorContext *context, uint64_t *arguments);
const wchar_t *FileNative_RemoveFile(ProcessorContext *context, uint64_t *arguments);
const wchar_t *FileNative_RenameFile(ProcessorContext *context, uint64_t *arguments);
const wchar_t *FileNative_Seek(ProcessorContext *context, uint64_t *arguments);
const wchar_t *FileNative_SetEndOfFile(ProcessorContext *context, uint64_t *arguments);
const wchar_t *FileNative_SetFileTime(ProcessorContext *context, uint64_t *arguments);
const wchar_t *FileNative_Write(ProcessorContext *context, uint64_t *arguments);
const wchar_t *HttpFileNative_AddHeader(ProcessorContext *context, uint64_t *arguments);
// A body that may wait on the network needs a NativeSocketStop alive for its whole length; without
// one, its socket waits would not end when the calling context stops running. The same holds for
// the socket natives below.
const wchar_t *HttpFileNative_Connect(ProcessorContext *context, uint64_t *arguments);
const wchar_t *HttpFileNative_QueryContentDate(ProcessorContext *context, uint64_t *arguments);
const wchar_t *HttpFileNative_QueryContentLastModified(ProcessorContext *context, uint64_t *arguments);
const wchar_t *HttpFileNative_QueryContentLength(ProcessorContext *context, uint64_t *arguments);
const wchar_t *HttpFileNative_QueryContentTransferEncoding(ProcessorContext *context, uint64_t *arguments);
const wchar_t *HttpFileNative_QueryContentType(ProcessorContext *context, uint64_t *arguments);
const wchar_t *HttpFileNative_QueryStatusCode(ProcessorContext *context, uint64_t *arguments);
const wchar_t *HttpFileNative_SendRequest(ProcessorContext *context, uint64_t *arguments);
const wchar_t *HttpFileNative_SetRequest(ProcessorContext *context, uint64_t *arguments);
const wchar_t *HttpFileNative_SetSendData(ProcessorContext *context, uint64_t *arguments);
const wchar_t *MemoryReferenceFileNative_AttachMemory(ProcessorContext *context, uint64_t *arguments);
const wchar_t *ModuleNative_FindFunction(ProcessorContext *context, uint64_t *arguments);
const wchar_t *ModuleNative_FindVariable(ProcessorContext *context, uint64_t *arguments);
// Not to be confused with ExecutableModule::LoadModule, which takes a host file interface and
// reports 0 or 1; this one takes script arguments and returns a text pointer.
const wchar_t *ModuleNative_LoadModule(ProcessorContext *context, uint64_t *arguments);
const wchar_t *ModuleNative_ReadModule(ProcessorContext *context, uint64_t *arguments);
const wchar_t *MutexNative_Create(ProcessorContext *context, uint64_t *arguments);
const wchar_t *MutexNative_Release(ProcessorContext *context, uint64_t *arguments);
// A separate family from DialogNative: this one has a matching factory,
// NewProgressiveDialogObject.
const wchar_t *ProgressiveDialogNative_Close(ProcessorContext *context, uint64_t *arguments);
const wchar_t *ProgressiveDialogNative_Create(ProcessorContext *context, uint64_t *arguments);
const wchar_t *ProgressiveDialogNative_IsCanceled(ProcessorContext *context, uint64_t *arguments);
const wchar_t *ProgressiveDialogNative_SetCaption(ProcessorContext *context, uint64_t *arguments);
const wchar_t *ProgressiveDialogNative_SetMessage(ProcessorContext *context, uint64_t *arguments);
const wchar_t *ProgressiveDialogNative_SetStatus(ProcessorContext *context, uint64_t *arguments);
const wchar_t *SemaphoreNative_Create(ProcessorContext *context, uint64_t *arguments);
const wchar_t *SemaphoreNative_Release(ProcessorContext *context, uint64_t *arguments);
const wchar_t *SignalEventNative_Create(ProcessorContext *context, uint64_t *arguments);
const wchar_t *SignalEventNative_ResetSignal(ProcessorContext *context, uint64_t *arguments);
const wchar_t *SignalEventNative_SetSignal(ProcessorContext *context, uint64_t *arguments);
const wchar_t *SocketNative_Accept(ProcessorContext *context, uint64_t *arguments);
const wchar_t *SocketNative_Close(ProcessorContext *context, uint64_t *arguments);
const wchar_t *SocketNative_Connect(ProcessorContext *context, uint64_t *arguments);
const wchar_t *SocketNative_Create(ProcessorContext *context, uint64_t *arguments);
// The spelling is part of the linked name, so the declaration, the definition and every table
// entry that refers to it must change together.
const wchar_t *SocketNative_GetAcceptedCleintIP(ProcessorContext *context, uint64_t *arguments);
const wchar_t *SocketNative_GetLocalMachineIP(ProcessorContext *context, uint64_t *arguments);
const wchar_t *SocketNative_Listen(ProcessorContext *context, uint64_t *arguments);
const wchar_t *SocketNative_Poll(ProcessorContext *context, uint64_t *arguments);
const wchar_t *SocketNative_ReceiveFrom(ProcessorContext *context, uint64_t *arguments);
const wchar_t *SocketNative_SendTo(ProcessorContext *context, uint64_t *arguments);
// No factory above matches this prefix, and the event, semaphore and mutex families declare no
// wait of their own.
const wchar_t *SynchronismNative_Value(ProcessorContext *context, uint64_t *arguments);
const wchar_t *SynchronismNative_Wait(ProcessorContext *context, uint64_t *arguments);
const wchar_t *VolatileObjectNative_AttachVolatileInterface(ProcessorContext *context, uint64_t *arguments);
const wchar_t *Movena2VMNative_OpenVM(ProcessorContext *context, uint64_t *arguments);
const wchar_t *Movena2VMNative_ReleaseVM(ProcessorContext *context, uint64_t *arguments);
const wchar_t *Movena2VMNative_GetExitCode(ProcessorContext *context, uint64_t *arguments);

}  // namespace BVSMovena2
