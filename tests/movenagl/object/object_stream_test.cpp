// The object record, the reference record and the class registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/movenagl/devices/mgl_joy_stick.h"
#include "common/movenagl/devices/mgl_posture_sensor.h"
#include "common/movenagl/devices/mgl_vibrator.h"
#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/object/mgl_object.h"
#include "system/file/s_byte_buffer.h"
#include "system/thread/s_thread.h"

namespace StreamTestClasses {

int liveObjects = 0;

// Saves eight bytes, reads only the first four back.
class PartialBody : public MovenaGL::MGLObject {
  BSL_DECLARE_RUNTIME_CLASS(PartialBody)

 public:
  PartialBody() { ++liveObjects; }
  ~PartialBody() override { --liveObjects; }
  int32_t SaveObject(SSystem::SFileInterface *stream) override {
    const uint8_t body[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    return stream->Write(body, 8) == 8 ? 0 : 5;
  }
  int32_t LoadObject(SSystem::SFileInterface *stream) override {
    uint8_t head[4];
    return stream->Read(head, 4) == 4 && head[0] == 1 ? 0 : 9;
  }
};

// A chain of objects, each holding the next one as an object record in its body.
class NestedRecord : public MovenaGL::MGLObject {
  BSL_DECLARE_RUNTIME_CLASS(NestedRecord)

 public:
  NestedRecord() { ++liveObjects; }
  ~NestedRecord() override {
    delete child;
    --liveObjects;
  }
  // A flag byte (1 when a child follows), then the child's record.
  int32_t SaveObject(SSystem::SFileInterface *stream) override {
    const uint8_t flag = child != nullptr ? 1 : 0;
    if (stream->Write(&flag, 1) != 1) return 1;
    return flag != 0 ? WriteObject(child, stream) : 0;
  }
  int32_t LoadObject(SSystem::SFileInterface *stream) override {
    uint8_t flag = 0;
    if (stream->Read(&flag, 1) != 1) return 1;
    if (flag == 0) return 0;
    child = ReadObject(stream);
    return child != nullptr ? 0 : 1;
  }
  MovenaGL::MGLObject *child = nullptr;
};

// A class the registry can create that is not a graphics object.
class NotAnObject : public BSLObject {
 public:
  NotAnObject() { ++liveObjects; }
  ~NotAnObject() override { --liveObjects; }
};

BSLObject *CreatePartialBody() { return new PartialBody(); }
BSLObject *CreateNestedRecord() { return new NestedRecord(); }
BSLObject *CreateNotAnObject() { return new NotAnObject(); }

BSL_IMPLEMENT_CREATABLE_CLASS(PartialBody, "RuxalTest::PartialBody", CreatePartialBody, MovenaGL::MGLObject)
BSL_IMPLEMENT_CREATABLE_CLASS(NestedRecord, "RuxalTest::NestedRecord", CreateNestedRecord, MovenaGL::MGLObject)

const MovenaGL::MGLClassRegistration kPartialBodyRegistration(PartialBody::kClassRecord);
const MovenaGL::MGLClassRegistration kNestedRecordRegistration(NestedRecord::kClassRecord);
const MovenaGL::MGLClassRegistration kNotAnObjectRegistration("RuxalTest::NotAnObject", CreateNotAnObject);

}  // namespace StreamTestClasses

namespace {

using MovenaGL::MGLObject;

// A growable in-memory stream: room for `size` bytes, the written length is the position.
struct StreamTestBuffer {
  explicit StreamTestBuffer(uint32_t size = 1 << 16) { file.SetLength(size); }
  std::vector<uint8_t> Written() { return {file.items, file.items + file.GetPosition()}; }
  // Replaces the content by these bytes and rewinds.
  void Load(const std::vector<uint8_t> &bytes) {
    file.SetLength(static_cast<uint32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(file.items, bytes.data(), bytes.size());
    file.Seek(0, SSystem::SeekBegin);
  }
  SSystem::SByteBuffer file;
};

void AppendStreamU32(std::vector<uint8_t> &out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void AppendStreamName(std::vector<uint8_t> &out, const char *ascii) {
  AppendStreamU32(out, static_cast<uint32_t>(std::strlen(ascii)));
  for (const char *p = ascii; *p != 0; ++p) {
    out.push_back(static_cast<uint8_t>(*p));
    out.push_back(0);
  }
}

TEST(ObjectStream, NullAndPlainObjectRecords) {
  StreamTestBuffer buffer;
  EXPECT_EQ(MGLObject::WriteObject(nullptr, &buffer.file), 0);
  EXPECT_EQ(buffer.Written(), std::vector<uint8_t>(4, 0));

  StreamTestBuffer plain;
  MGLObject object;
  EXPECT_EQ(MGLObject::WriteObject(&object, &plain.file), 0);
  std::vector<uint8_t> golden;
  AppendStreamName(golden, "MovenaGL::MGLObject");
  AppendStreamU32(golden, 0);
  ASSERT_EQ(golden.size(), 46u);
  EXPECT_EQ(plain.Written(), golden);

  // Both read back: the null record as null after four bytes, the object as a plain object.
  std::vector<uint8_t> both(4, 0);
  both.insert(both.end(), golden.begin(), golden.end());
  buffer.Load(both);
  EXPECT_EQ(MGLObject::ReadObject(&buffer.file), nullptr);
  EXPECT_EQ(buffer.file.GetPosition(), 4u);
  MGLObject *read = MGLObject::ReadObject(&buffer.file);
  ASSERT_NE(read, nullptr);
  EXPECT_STREQ(read->GetClassName(), "MovenaGL::MGLObject");
  EXPECT_EQ(read->GetRuntimeClass(), &MGLObject::kClassRecord);
  EXPECT_EQ(buffer.file.GetPosition(), 50u);
  delete read;

  // A stream with no room for the name length reports the short write.
  StreamTestBuffer tiny(2);
  EXPECT_EQ(MGLObject::WriteObject(&object, &tiny.file), 1);
  EXPECT_EQ(MGLObject::WriteObject(nullptr, &tiny.file), 1);
}

TEST(ObjectStream, BodyLengthSkipsWhatLoadObjectLeft) {
  StreamTestBuffer buffer;
  StreamTestClasses::PartialBody object;
  ASSERT_EQ(MGLObject::WriteObject(&object, &buffer.file), 0);
  std::vector<uint8_t> bytes = buffer.Written();
  // N, the 22 units of the name, L = 8, the body.
  ASSERT_EQ(bytes.size(), 4u + 44u + 4u + 8u);
  EXPECT_EQ(bytes[48], 8);
  bytes.push_back(0xEE);
  buffer.Load(bytes);
  MGLObject *read = MGLObject::ReadObject(&buffer.file);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(buffer.file.GetPosition(), 60u);
  delete read;

  // With the placeholder length the stream stays where LoadObject stopped.
  bytes[48] = 0;
  bytes[51] = 0x80;
  buffer.Load(bytes);
  read = MGLObject::ReadObject(&buffer.file);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(buffer.file.GetPosition(), 56u);
  delete read;
  EXPECT_EQ(StreamTestClasses::liveObjects, 1);  // the local object only
}

TEST(ObjectStream, MalformedRecordsYieldNullAndFreeEverything) {
  struct StreamCase {
    const char *what;
    std::vector<uint8_t> bytes;
    uint64_t position;  // where the stream is left
  };
  std::vector<StreamCase> cases;
  {
    std::vector<uint8_t> b;
    AppendStreamName(b, "Nobody::Unknown");
    AppendStreamU32(b, 0);
    cases.push_back({"unknown name stops behind the name", b, 4 + 30});
  }
  {
    std::vector<uint8_t> b;
    AppendStreamName(b, "RuxalTest::NotAnObject");
    AppendStreamU32(b, 0);
    cases.push_back({"registered class that is not an MGLObject", b, 4 + 44});
  }
  {
    std::vector<uint8_t> b;
    AppendStreamU32(b, 0x7FFFFFFF);
    b.resize(14, 'A');
    cases.push_back({"name longer than the stream", b, 4});
  }
  {
    std::vector<uint8_t> b;
    AppendStreamU32(b, 1025);
    b.resize(4 + 2050 + 4, 'A');
    cases.push_back({"name longer than any class name", b, 4});
  }
  {
    std::vector<uint8_t> b;
    AppendStreamU32(b, 0xFFFFFFFF);
    cases.push_back({"length -1 is no object", b, 4});
  }
  {
    std::vector<uint8_t> b;
    AppendStreamName(b, "RuxalTest::PartialBody");
    b.push_back(8);
    cases.push_back({"short body length", b, 4 + 44 + 1});
  }
  {
    std::vector<uint8_t> b;
    AppendStreamName(b, "RuxalTest::PartialBody");
    AppendStreamU32(b, 4);
    AppendStreamU32(b, 7);  // the body does not start with 1: LoadObject fails
    cases.push_back({"failing LoadObject", b, 4 + 44 + 4 + 4});
  }
  {
    cases.push_back({"truncated length", {1, 0}, 2});
  }
  for (const StreamCase &c : cases) {
    StreamTestBuffer buffer;
    buffer.Load(c.bytes);
    EXPECT_EQ(MGLObject::ReadObject(&buffer.file), nullptr) << c.what;
    EXPECT_EQ(buffer.file.GetPosition(), c.position) << c.what;
    EXPECT_EQ(StreamTestClasses::liveObjects, 0) << c.what;
  }
}

// Writes a chain of `depth` nested records.
std::vector<uint8_t> WriteNestedChain(int depth) {
  auto *root = new StreamTestClasses::NestedRecord();
  StreamTestClasses::NestedRecord *last = root;
  for (int i = 1; i < depth; ++i) {
    auto *next = new StreamTestClasses::NestedRecord();
    last->child = next;
    last = next;
  }
  StreamTestBuffer buffer(1 << 20);
  EXPECT_EQ(MGLObject::WriteObject(root, &buffer.file), 0);
  delete root;
  return buffer.Written();
}

TEST(ObjectStream, NestingStopsAt256Records) {
  StreamTestBuffer buffer(1 << 20);
  buffer.Load(WriteNestedChain(256));
  MGLObject *read = MGLObject::ReadObject(&buffer.file);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(StreamTestClasses::liveObjects, 256);
  delete read;

  buffer.Load(WriteNestedChain(257));
  EXPECT_EQ(MGLObject::ReadObject(&buffer.file), nullptr);
  EXPECT_EQ(StreamTestClasses::liveObjects, 0);
}

class StreamTestMapper : public MovenaGL::MGLObjectSavingMapper {
 public:
  const wchar_t *GetObjectName(MGLObject *object) override { return object == named ? name.c_str() : nullptr; }
  SSystem::SObject *FindObjectByName(const wchar_t *sought) override {
    asked = sought;
    return sought == name ? named : nullptr;
  }
  MGLObject *named = nullptr;
  std::wstring name;
  std::wstring asked;
};

TEST(ObjectStream, ReferenceRecords) {
  StreamTestMapper mapper;
  MGLObject shared;
  MGLObject unnamed;
  mapper.named = &shared;
  mapper.name = L"a\U0001F600";

  // A named object: its name in UTF-16, a surrogate pair for the character above 0xFFFF,
  // read back as two separate codes.
  StreamTestBuffer buffer;
  EXPECT_EQ(MGLObject::WriteObjectReference(&mapper, &buffer.file, &shared, true), 0);
  EXPECT_EQ(buffer.Written(), (std::vector<uint8_t>{3, 0, 0, 0, 'a', 0, 0x3D, 0xD8, 0x00, 0xDE}));
  buffer.Load(buffer.Written());
  EXPECT_EQ(MGLObject::ReadObjectReference(&mapper, &buffer.file, false), nullptr);
  EXPECT_EQ(mapper.asked, (std::wstring{L'a', wchar_t(0xD83D), wchar_t(0xDE00)}));

  mapper.name = L"shared";
  StreamTestBuffer named;
  MGLObject::WriteObjectReference(&mapper, &named.file, &shared, false);
  named.Load(named.Written());
  EXPECT_EQ(MGLObject::ReadObjectReference(&mapper, &named.file, false), &shared);

  // No name and no embedding: four zero bytes; 1 for an object, 0 for none.
  StreamTestBuffer empty;
  EXPECT_EQ(MGLObject::WriteObjectReference(&mapper, &empty.file, &unnamed, false), 1);
  EXPECT_EQ(MGLObject::WriteObjectReference(&mapper, &empty.file, nullptr, false), 0);
  EXPECT_EQ(empty.Written(), std::vector<uint8_t>(8, 0));

  // No name with embedding: the object record follows and reads back as a new object.
  StreamTestBuffer embedded;
  EXPECT_EQ(MGLObject::WriteObjectReference(&mapper, &embedded.file, &unnamed, true), 0);
  EXPECT_EQ(embedded.Written().size(), 4u + 46u);
  embedded.Load(embedded.Written());
  MGLObject *copy = MGLObject::ReadObjectReference(&mapper, &embedded.file, true);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &unnamed);
  delete copy;
  // A name length of 0xFFFFFFFF counts as no name: the embedded record follows as well.
  std::vector<uint8_t> all(4, 0xFF);
  AppendStreamName(all, "MovenaGL::MGLObject");
  AppendStreamU32(all, 0);
  embedded.Load(all);
  copy = MGLObject::ReadObjectReference(&mapper, &embedded.file, true);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->GetClassName(), "MovenaGL::MGLObject");
  delete copy;

  // A reference name longer than the stream is refused before reading it.
  std::vector<uint8_t> bad;
  AppendStreamU32(bad, 0x40000000);
  bad.resize(12, 'x');
  embedded.Load(bad);
  EXPECT_EQ(MGLObject::ReadObjectReference(&mapper, &embedded.file, true), nullptr);

  // A short name write is reported.
  StreamTestBuffer tiny(6);
  EXPECT_NE(MGLObject::WriteObjectReference(&mapper, &tiny.file, &shared, false), 0);
}

TEST(ObjectStream, MapperIsFoundThroughThreadStorage) {
  StreamTestMapper mapper;
  EXPECT_EQ(MovenaGL::MGLObjectSavingMapper::GetCurrent(), nullptr);
  SSystem::SThread::SetLocalStorage(MovenaGL::MGLObjectSavingMapper::kStorageName,
                                    static_cast<SSystem::SObject *>(&mapper));
  EXPECT_EQ(MovenaGL::MGLObjectSavingMapper::GetCurrent(), &mapper);
  SSystem::SThread::SetLocalStorage(MovenaGL::MGLObjectSavingMapper::kStorageName, nullptr);
}

// Every class the system can create by name.
const char *const kKnownClassNames[] = {
#include "known_class_names.inc"
};
// Classes registered beyond that list: the smart text view had no factory, so a saved screen
// holding one could not be loaded.
const char *const kAddedClassNames[] = {"MovenaGL::MGLSpriteSmartTextView"};
// Registered by name but no saved objects: the sprite window's interfaces (the object stream
// answers null for them).
const char *const kRegisteredInterfaceNames[] = {"MovenaGL::MGLSpriteWindowPaintInterface",
                                                 "MovenaGL::MGLSpriteWindowMouseInterface",
                                                 "MovenaGL::MGLSpriteWindowKeyInterface"};

TEST(ClassRegistry, EveryRegisteredClassIsKnownAndCreatesItself) {
  // Linking the devices in: their registrations come with their classes.
  ASSERT_NE(BSL_RUNTIME_CLASS(MovenaGL::UI::MGLJoyStick), nullptr);
  ASSERT_NE(BSL_RUNTIME_CLASS(MovenaGL::UI::MGLVibrator), nullptr);
  ASSERT_NE(BSL_RUNTIME_CLASS(MovenaGL::UI::MGLPostureSensor), nullptr);
  std::vector<std::wstring> known;
  for (const char *name : kKnownClassNames) known.emplace_back(name, name + std::strlen(name));
  ASSERT_EQ(known.size(), 175u);
  for (const char *name : kAddedClassNames) known.emplace_back(name, name + std::strlen(name));

  const std::vector<std::wstring> registered = MovenaGL::GetRegisteredClassNames();
  for (const char *expected : {"MovenaGL::MGLObject", "MovenaGL::UI::MGLJoyStick", "MovenaGL::UI::MGLVibrator",
                               "MovenaGL::UI::MGLPostureSensor"}) {
    const std::wstring wide(expected, expected + std::strlen(expected));
    EXPECT_NE(std::find(registered.begin(), registered.end(), wide), registered.end()) << expected;
  }
  for (const std::wstring &name : registered) {
    const std::string narrow(name.begin(), name.end());
    if (narrow.rfind("RuxalTest::", 0) == 0) continue;  // this file's own classes
    EXPECT_NE(std::find(known.begin(), known.end(), name), known.end()) << narrow;
    MovenaGL::MGLClassFactory factory = MovenaGL::FindClassFactory(name.c_str());
    ASSERT_NE(factory, nullptr) << narrow;
    BSLObject *created = factory();
    ASSERT_NE(created, nullptr) << narrow;
    EXPECT_EQ(created->GetClassName(), narrow) << narrow;
    const bool isInterface = std::find_if(std::begin(kRegisteredInterfaceNames), std::end(kRegisteredInterfaceNames),
                                          [&](const char *n) { return narrow == n; }) !=
                             std::end(kRegisteredInterfaceNames);
    EXPECT_EQ(BSLCast<MGLObject>(created) != nullptr, !isInterface) << narrow;
    delete created;
  }
  // Look-ups are exact: a prefix or a longer name is unknown.
  EXPECT_EQ(MovenaGL::FindClassFactory(L"MovenaGL::MGLObjec"), nullptr);
  EXPECT_EQ(MovenaGL::FindClassFactory(L"MovenaGL::MGLObjectX"), nullptr);
  EXPECT_EQ(MovenaGL::FindClassFactory(nullptr), nullptr);
}

}  // namespace
