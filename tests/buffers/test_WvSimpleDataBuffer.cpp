#include "buffers/WvSimpleDataBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "buffers/SvSimpleAudioBuffer.h"
#include "platform/runtime/ClassManagement.h"
#include "platform/runtime/Serializer.h"

namespace velmora {
namespace {

std::vector<std::uint8_t> Bytes(IWvDataBuffer* b) {
  const std::uint8_t* p = b->ByteRead();
  return std::vector<std::uint8_t>(p, p + b->GetByteSize());
}

IntfPtr<TWvBlockBuffer> Block(std::vector<std::uint8_t> v) {
  return TWvBlockBuffer::CreateData(v.data(), static_cast<std::uint32_t>(v.size()));
}

// A custom data object that counts its copies.
class TTag : public TWvData {
 public:
  explicit TTag(int v) : Value(v) {}
  IntfPtr<IWvData> MakeCopy() override { return IntfPtr<IWvData>(new TTag(Value)); }
  int Value;
};

int TagOf(const IntfPtr<IWvData>& d) { return static_cast<TTag*>(d->GetInstance())->Value; }

// ---- sharing and copy-on-write ---------------------------------------------

TEST(GenericBuffer, CopyOnWriteBetweenTwoSharingBuffers) {
  auto a = Block({1, 2, 3, 4});
  auto b = TWvBlockBuffer::CreateUniversal(IntfPtr<IWvData>(a));
  TWvSmartBuffer* shared = a->DataContainer();
  ASSERT_EQ(b->DataContainer(), shared);
  EXPECT_EQ(a->ByteRead(), b->ByteRead());
  EXPECT_EQ(shared->CountOwners(), 2);
  EXPECT_EQ(shared->CountTransports(), 2);

  std::uint8_t* old = a->ByteRead();
  std::uint8_t* mine = b->ByteModify();
  EXPECT_NE(mine, old);
  EXPECT_EQ(Bytes(b.get()), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  mine[0] = 99;
  EXPECT_EQ(a->ByteRead(), old);
  EXPECT_EQ(Bytes(a.get()), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(a->DataContainer(), shared);
  EXPECT_EQ(shared->CountOwners(), 1);
  EXPECT_EQ(shared->CountTransports(), 1);
  EXPECT_EQ(b->DataContainer()->CountOwners(), 1);
  EXPECT_EQ(b->DataContainer()->CountTransports(), 1);

  // Sole owners now: writing goes in place.
  EXPECT_FALSE(a->MakeUnique(true));
  EXPECT_EQ(a->ByteWrite(), old);
}

// A write through a second view of any class moves that view, and only it,
// into a clone: its pointer lands in the clone's block at the same place,
// the first holder keeps its bytes, and the view stays readable after the
// first holder (and with it the old block) has gone.
TEST(GenericBuffer, AWriteThroughAViewOfAnyClassPointsIntoItsOwnClone) {
  using TMake = std::function<IntfPtr<IWvDataBuffer>(const IntfPtr<IWvData>&)>;
  const TMake generic = [](const IntfPtr<IWvData>& m) {
    return IntfPtr<IWvDataBuffer>(TWvGenericBuffer::CreateUniversal(m));
  };
  const auto memory = [] {
    auto m = TWvMemoryBuffer::CreateSize(8);
    std::memcpy(m->ByteWrite(), "abcdefgh", 8);
    return IntfPtr<IWvDataBuffer>(m);
  };
  const auto block = [] { return IntfPtr<IWvDataBuffer>(Block({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'})); };
  const auto audio = [] {
    auto a = TSvAudioBuffer::CreateSize(48000, 8, 2, 4);
    std::memcpy(a->Write(), "abcdefgh", 8);
    return IntfPtr<IWvDataBuffer>(a);
  };
  const struct {
    const char* Name;
    std::function<IntfPtr<IWvDataBuffer>()> Holder;
    TMake View;
  } cases[] = {
      {"generic view of a memory buffer", memory, generic},
      {"generic view of a block buffer", block, generic},
      {"generic view of an audio buffer", audio, generic},
      {"memory buffer", memory,
       [](const IntfPtr<IWvData>& m) {
         return IntfPtr<IWvDataBuffer>(TWvMemoryBuffer::CreateEx(static_cast<TWvMemoryBuffer*>(m->GetInstance())));
       }},
      {"block buffer", block,
       [](const IntfPtr<IWvData>& m) { return IntfPtr<IWvDataBuffer>(TWvBlockBuffer::CreateUniversal(m)); }},
      {"audio buffer", audio,
       [](const IntfPtr<IWvData>& m) { return IntfPtr<IWvDataBuffer>(TSvAudioBuffer::CreateUniversal(m)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    IntfPtr<IWvDataBuffer> holder = c.Holder();
    IntfPtr<IWvDataBuffer> view = c.View(IntfPtr<IWvData>(holder));
    ASSERT_EQ(view->ByteRead(), holder->ByteRead());
    const std::uint8_t* shared = holder->ByteRead();

    view->ByteModify()[0] = 'z';
    EXPECT_EQ(holder->ByteRead(), shared);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(holder->ByteRead()), 8), "abcdefgh");
    EXPECT_NE(view->ByteRead(), shared);
    auto* clone = static_cast<TWvGenericBuffer*>(view->GetInstance())->DataContainer();
    const auto* cloneBlock = static_cast<const std::uint8_t*>(clone->GetData());
    EXPECT_GE(view->ByteRead(), cloneBlock);
    EXPECT_LE(view->ByteRead() + 8, cloneBlock + clone->GetSize());

    holder = nullptr;  // the old block goes with its last holder
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view->ByteRead()), 8), "zbcdefgh");
  }
}

TEST(GenericBuffer, LastReleaseFreesTheSharedContainerOnce) {
  auto a = TWvBlockBuffer::CreateSize(64);
  TWvSmartBuffer* c = a->DataContainer();
  {
    auto b = TWvBlockBuffer::CreateEx(a.get());
    auto g = TWvGenericBuffer::CreateUniversal(IntfPtr<IWvData>(a));
    EXPECT_EQ(c->CountTransports(), 3);
    EXPECT_EQ(g->ByteRead(), a->ByteRead());
  }
  EXPECT_EQ(c->CountTransports(), 1);
  EXPECT_EQ(c->CountOwners(), 1);
  // The sanitizer run checks that dropping `a` frees the block exactly once.
}

TEST(GenericBuffer, RemovedOwnershipLetsTheOtherHolderWriteInPlace) {
  auto a = Block({5, 6});
  auto b = TWvBlockBuffer::CreateEx(a.get());
  b->RemoveOwnerShip();
  EXPECT_FALSE(b->OwnsData());
  EXPECT_EQ(a->DataContainer()->CountOwners(), 1);
  EXPECT_EQ(a->DataContainer()->CountTransports(), 2);
  std::uint8_t* p = a->ByteModify();
  EXPECT_EQ(p, b->ByteRead());
  p[0] = 50;
  EXPECT_EQ(b->GetItem(0), 50);
}

TEST(GenericBuffer, WriteOnASharedBufferDoesNotCopyTheBytes) {
  // Unique(False) asks for a block whose contents will be overwritten; the
  // old bytes must stay with the other holder, whatever the new block holds.
  auto a = Block({7, 7, 7});
  auto b = TWvBlockBuffer::CreateEx(a.get());
  EXPECT_TRUE(b->MakeUnique(false));
  EXPECT_NE(b->ByteRead(), a->ByteRead());
  EXPECT_EQ(Bytes(a.get()), (std::vector<std::uint8_t>{7, 7, 7}));
  EXPECT_EQ(b->GetByteSize(), 3u);
}

TEST(GenericBuffer, AssignSharesTheOtherStorageAndTakesItsCustomData) {
  auto a = Block({1, 2, 3});
  a->AddCustom(IntfPtr<IWvData>(new TTag(42)));
  auto b = Block({9});
  int notified = 0;
  b->ChangeNotify().Add([&] { ++notified; });
  TWvSmartBuffer* mineBefore = b->DataContainer();
  (void)mineBefore;

  b->Assign(IntfPtr<IWvDataBuffer>(a));
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(b->DataContainer(), a->DataContainer());
  EXPECT_EQ(a->DataContainer()->CountOwners(), 2);
  EXPECT_EQ(b->ByteRead(), a->ByteRead());
  EXPECT_EQ(b->GetByteSize(), 3u);
  ASSERT_EQ(b->GetCustomCount(), 1);
  EXPECT_EQ(TagOf(b->GetCustom(0)), 42);
  EXPECT_NE(b->GetCustom(0).get(), a->GetCustom(0).get());  // a deep copy

  // Assigning a buffer that already shares the container: no count, no
  // notification.
  b->Assign(IntfPtr<IWvDataBuffer>(a));
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(a->DataContainer()->CountOwners(), 2);
}

class TNotGeneric : public TWvData, public virtual IWvDataBuffer {
 public:
  IntfPtr<IWvData> MakeCopy() override { return nullptr; }
  void Assign(const IntfPtr<IWvDataBuffer>&) override {}
  bool IsEqual(const IntfPtr<IWvDataBuffer>&) override { return false; }
  IntfPtr<IWvDataBufferAccess> ByteData(TBufferAccessModes) override { return nullptr; }
  std::uint8_t* ByteRead() override { return FBytes; }
  std::uint8_t* ByteWrite() override { return FBytes; }
  std::uint8_t* ByteModify() override { return FBytes; }
  std::uint32_t GetByteSize() override { return 3; }
  std::uint32_t GetSize() override { return 3; }
  IntfPtr<IWvSequenceStamp> GetSequenceStampIntf() override { return nullptr; }
  void CopyData(std::uint32_t, const IntfPtr<IWvDataBuffer>&, std::uint32_t, std::uint32_t) override {}
  void Unique(bool) override {}
  bool MakeUnique(bool) override { return false; }
  void SaveToFile(const std::string&) override {}
  void LoadFromFile(const std::string&) override {}
  std::uint8_t FBytes[3] = {4, 5, 6};
};

TEST(GenericBuffer, AssignFromANonGenericBufferIsAnInterfaceCastError) {
  auto b = Block({1});
  IntfPtr<IWvDataBuffer> other(new TNotGeneric);
  EXPECT_THROW(b->Assign(other), EIntfCastError);
  EXPECT_EQ(b->GetItem(0), 1);  // storage untouched

  // A block buffer made from it copies its bytes into storage of its own.
  auto copy = TWvBlockBuffer::CreateUniversal(IntfPtr<IWvData>(other));
  EXPECT_EQ(Bytes(copy.get()), (std::vector<std::uint8_t>{4, 5, 6}));
  EXPECT_FALSE(copy->IsEqual(other));  // not a block buffer
}

// A buffer takes over only storage it can read: a block buffer holds memory
// blocks, an audio buffer audio blocks (its shape is read from their
// record), a generic view either. Storage of another kind is refused before
// anything changes, and the receiver goes on working as before.
TEST(GenericBuffer, AssignAcrossStorageKindsIsRefusedAndChangesNothing) {
  using TMake = std::function<IntfPtr<IWvDataBuffer>()>;
  const TMake block = [] { return IntfPtr<IWvDataBuffer>(Block({1, 2, 3, 4})); };
  const TMake audio = [] { return IntfPtr<IWvDataBuffer>(TSvAudioBuffer::CreateSize(44100, 16, 2, 8)); };
  const TMake viewOfBlock = [&] { return IntfPtr<IWvDataBuffer>(TWvGenericBuffer::CreateUniversal(block())); };
  const TMake viewOfAudio = [&] { return IntfPtr<IWvDataBuffer>(TWvGenericBuffer::CreateUniversal(audio())); };
  const struct {
    const char* Name;
    TMake Receiver, Source;
    bool Taken;
  } cases[] = {
      {"audio into a block buffer", block, audio, false},
      {"a view of audio into a block buffer", block, viewOfAudio, false},
      {"a block into an audio buffer", audio, block, false},
      {"a view of a block into an audio buffer", audio, viewOfBlock, false},
      {"a view of a block into a block buffer", block, viewOfBlock, true},
      {"a view of audio into an audio buffer", audio, viewOfAudio, true},
      {"audio into a generic view", viewOfBlock, audio, true},
      {"a block into a generic view", viewOfAudio, block, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    IntfPtr<IWvDataBuffer> receiver = c.Receiver();
    IntfPtr<IWvDataBuffer> source = c.Source();
    source->AddCustom(IntfPtr<IWvData>(new TTag(7)));
    auto* r = static_cast<TWvGenericBuffer*>(receiver->GetInstance());
    TWvSmartBuffer* before = r->DataContainer();
    const std::uint32_t size = receiver->GetByteSize();
    if (c.Taken) {
      receiver->Assign(source);
      EXPECT_EQ(r->DataContainer(), static_cast<TWvGenericBuffer*>(source->GetInstance())->DataContainer());
      EXPECT_EQ(receiver->ByteRead(), source->ByteRead());
      EXPECT_EQ(receiver->GetCustomCount(), 1);
      continue;
    }
    EXPECT_THROW(receiver->Assign(source), EIntfCastError);
    EXPECT_EQ(r->DataContainer(), before);
    EXPECT_EQ(receiver->GetByteSize(), size);
    EXPECT_EQ(receiver->GetCustomCount(), 0);
  }

  // A block buffer that refused audio still resizes its own block, with a
  // second holder on it.
  auto blk = Block({1, 2, 3, 4});
  EXPECT_THROW(blk->Assign(IntfPtr<IWvDataBuffer>(TSvAudioBuffer::CreateSize(44100, 16, 2, 8))), EIntfCastError);
  auto other = TWvBlockBuffer::CreateEx(blk.get());
  EXPECT_TRUE(blk->Resize(200, true));
  EXPECT_EQ(blk->GetSize(), 200u);
  EXPECT_EQ(blk->GetItem(3), 4);
  // An audio buffer that refused a 4-byte block keeps its own shape.
  auto a = TSvAudioBuffer::CreateSize(44100, 16, 2, 8);
  EXPECT_THROW(a->Assign(IntfPtr<IWvDataBuffer>(Block({1, 2, 3, 4}))), EIntfCastError);
  EXPECT_EQ(a->GetChannels(), 2u);
  EXPECT_EQ(a->GetSize(), 8u);
}

TEST(GenericBuffer, IsEqualComparesSizesThenBytes) {
  EXPECT_TRUE(Block({1, 2})->IsEqual(IntfPtr<IWvDataBuffer>(Block({1, 2}))));
  EXPECT_FALSE(Block({1, 2})->IsEqual(IntfPtr<IWvDataBuffer>(Block({1, 3}))));
  EXPECT_FALSE(Block({1, 2})->IsEqual(IntfPtr<IWvDataBuffer>(Block({1, 2, 3}))));
  EXPECT_TRUE(TWvBlockBuffer::Create()->IsEqual(IntfPtr<IWvDataBuffer>(TWvBlockBuffer::Create())));
}

TEST(GenericBuffer, SequenceStampLivesInTheContainer) {
  auto a = Block({1, 2});
  auto b = TWvBlockBuffer::CreateEx(a.get());
  a->GetSequenceStampIntf()->SetAvailable(true);
  a->GetSequenceStampIntf()->SetBufferNumber(1234567890123LL);
  EXPECT_TRUE(b->GetSequenceStampIntf()->GetAvailable());
  EXPECT_EQ(b->GetSequenceStampIntf()->GetBufferNumber(), 1234567890123LL);
  EXPECT_EQ(a->DataContainer(), b->DataContainer());  // no copy made

  b->ByteModify();
  EXPECT_FALSE(b->GetSequenceStampIntf()->GetAvailable());
  EXPECT_EQ(b->GetSequenceStampIntf()->GetBufferNumber(), 0);
  EXPECT_TRUE(a->GetSequenceStampIntf()->GetAvailable());
}

TEST(GenericBuffer, CustomDataIsDeepCopiedBySharingConstructors) {
  auto a = Block({1});
  a->AddCustom(IntfPtr<IWvData>(new TTag(1)));
  a->AddCustom(IntfPtr<IWvData>(new TTag(2)));
  auto b = TWvBlockBuffer::CreateEx(a.get());
  ASSERT_EQ(b->GetCustomCount(), 2);
  EXPECT_EQ(TagOf(b->GetCustom(0)), 1);
  EXPECT_EQ(TagOf(b->GetCustom(1)), 2);
  static_cast<TTag*>(b->GetCustom(0)->GetInstance())->Value = 10;
  EXPECT_EQ(TagOf(a->GetCustom(0)), 1);
  EXPECT_THROW(a->GetCustom(2), ERangeError);
}

TEST(GenericBuffer, AccessObjectsBindTheirPointerOnEveryFetch) {
  auto a = Block({1, 2, 3});
  auto reader = a->Data({TBufferAccessMode::Read});
  EXPECT_EQ(reader->GetData(), a->Read());
  EXPECT_EQ(reader->GetByteData(), a->ByteRead());
  EXPECT_EQ(reader->GetSize(), 3u);
  EXPECT_EQ(reader->GetByteSize(), 3u);

  auto modifier = a->Data({TBufferAccessMode::Read, TBufferAccessMode::Write});
  auto b = TWvBlockBuffer::CreateEx(a.get());  // shared after the access object was made
  void* p = modifier->GetData();
  EXPECT_NE(p, b->Read());
  EXPECT_EQ(Bytes(a.get()), (std::vector<std::uint8_t>{1, 2, 3}));

  auto byteWriter = b->ByteData({TBufferAccessMode::Write});
  auto c = TWvBlockBuffer::CreateEx(b.get());
  EXPECT_NE(byteWriter->GetByteData(), c->ByteRead());
}

// ---- block buffer ----------------------------------------------------------

TEST(BlockBuffer, SizesOfTheConstructors) {
  auto b = TWvBlockBuffer::CreateSize(2048);
  EXPECT_EQ(b->GetSize(), 2048u);
  EXPECT_EQ(b->GetByteSize(), 2048u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b->Read()) % 32, 0u);

  auto empty = TWvBlockBuffer::CreateSize(0);
  EXPECT_EQ(empty->GetSize(), 0u);
  EXPECT_EQ(empty->Read(), nullptr);
  empty->Zero();
  empty->SetValue(9);
  EXPECT_EQ(empty->GetSize(), 0u);
  EXPECT_TRUE(empty->IsEqualToValue(123));

  auto v = TWvBlockBuffer::CreateValue(5, 0xAB);
  EXPECT_TRUE(v->IsEqualToValue(0xAB));
  v->Zero();
  EXPECT_TRUE(v->IsEqualToValue(0));

  EXPECT_THROW(TWvBlockBuffer::CreateSize(0x80000000u), EOutOfMemory);
}

TEST(BlockBuffer, CreateCopySharesAndModifyDetaches) {
  auto a = Block({10, 20, 30});
  auto b = TWvBlockBuffer::CreateCopy(IntfPtr<IWvBlockBuffer>(a));
  EXPECT_EQ(a->Read(), b->Read());
  auto* p = static_cast<std::uint8_t*>(b->Modify());
  EXPECT_NE(p, a->Read());
  p[1] = 0;
  EXPECT_EQ(Bytes(a.get()), (std::vector<std::uint8_t>{10, 20, 30}));
  EXPECT_EQ(Bytes(b.get()), (std::vector<std::uint8_t>{10, 0, 30}));
}

TEST(BlockBuffer, ResizeInPlaceAndIntoANewBlock) {
  auto a = Block({1, 2, 3, 4, 5, 6});
  void* block = a->Read();
  EXPECT_FALSE(a->Resize(6, true));

  // Shrinking with PreserveData keeps the block and the first bytes.
  EXPECT_TRUE(a->Resize(3, true));
  EXPECT_EQ(a->Read(), block);
  EXPECT_EQ(Bytes(a.get()), (std::vector<std::uint8_t>{1, 2, 3}));

  // Growing a sole owner back to its old length reuses the block and finds
  // the old bytes.
  EXPECT_TRUE(a->Resize(6, true));
  EXPECT_EQ(a->Read(), block);
  EXPECT_EQ(Bytes(a.get()), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));

  // Growing past the block moves to a new one with the bytes copied.
  EXPECT_TRUE(a->Resize(8, true));
  EXPECT_NE(a->Read(), block);
  EXPECT_EQ(a->GetSize(), 8u);
  EXPECT_EQ(std::vector<std::uint8_t>(a->ByteRead(), a->ByteRead() + 6),
            (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(a->DataContainer()->GetSize(), 8u);
  EXPECT_EQ(a->DataContainer()->CountOwners(), 1);

  // Without PreserveData even shrinking gets a new block.
  void* before = a->Read();
  EXPECT_TRUE(a->Resize(2, false));
  EXPECT_NE(a->Read(), before);
  EXPECT_EQ(a->DataContainer()->GetSize(), 2u);

  EXPECT_TRUE(a->Resize(0, true));
  EXPECT_EQ(a->GetSize(), 0u);
}

TEST(BlockBuffer, GrowingASharedBufferCopiesIntoANewBlock) {
  auto a = Block({1, 2, 3});
  ASSERT_TRUE(a->Resize(2, true));  // room in the block, but shared below
  auto b = TWvBlockBuffer::CreateEx(a.get());
  TWvSmartBuffer* shared = a->DataContainer();
  EXPECT_TRUE(a->Resize(3, true));
  EXPECT_NE(a->DataContainer(), shared);
  EXPECT_EQ(Bytes(a.get()).size(), 3u);
  EXPECT_EQ(a->GetItem(0), 1);
  EXPECT_EQ(a->GetItem(1), 2);
  EXPECT_EQ(b->GetSize(), 2u);
  EXPECT_EQ(shared->CountOwners(), 1);
  EXPECT_EQ(shared->CountTransports(), 1);
}

TEST(BlockBuffer, ArithmeticSaturatesOverTheShorterLength) {
  struct Case {
    const char* op;
    std::vector<std::uint8_t> left, right, expected;
  };
  const Case cases[] = {
      {"add", {100, 250, 7}, {200, 10}, {255, 255, 7}},
      {"sub", {10}, {20}, {0}},
      {"sub", {30, 5}, {20, 1, 9}, {10, 4}},
      {"mul", {2}, {200}, {255}},
      {"mul", {3, 4}, {5, 6}, {15, 24}},
      {"div", {10, 9}, {3, 2}, {3, 4}},
      {"div", {10, 9, 8}, {255}, {0, 9, 8}},
  };
  for (const auto& c : cases) {
    auto l = Block(c.left);
    auto other = TWvBlockBuffer::CreateEx(l.get());  // the left one is shared
    IntfPtr<IWvBlockBuffer> r(Block(c.right));
    const std::string op = c.op;
    if (op == "add") l->Add(r);
    if (op == "sub") l->Subtract(r);
    if (op == "mul") l->Multiply(r);
    if (op == "div") l->Divide(r);
    EXPECT_EQ(Bytes(l.get()), c.expected) << op;
    EXPECT_EQ(Bytes(other.get()), c.left) << op << ": the sharing buffer must keep its bytes";
  }
}

TEST(BlockBuffer, DivisionByZeroRaisesAfterTheBytesBeforeIt) {
  auto l = Block({10, 9, 8});
  EXPECT_THROW(l->Divide(IntfPtr<IWvBlockBuffer>(Block({2, 0, 1}))), EDivByZero);
  EXPECT_EQ(Bytes(l.get()), (std::vector<std::uint8_t>{5, 9, 8}));
}

TEST(BlockBuffer, AppendAddsTheBytesAtTheEnd) {
  auto a = Block({1, 2, 3, 4, 5});
  a->Append(IntfPtr<IWvDataBuffer>(Block({6, 7, 8})));
  EXPECT_EQ(Bytes(a.get()), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));

  // Appending a buffer to itself.
  auto s = Block({1, 2});
  s->Append(IntfPtr<IWvDataBuffer>(s));
  EXPECT_EQ(Bytes(s.get()), (std::vector<std::uint8_t>{1, 2, 1, 2}));
}

TEST(BlockBuffer, AppendingNothingKeepsASharedBuffersBytes) {
  auto a = Block({1, 2, 3});
  auto b = TWvBlockBuffer::CreateEx(a.get());
  b->Append(IntfPtr<IWvDataBuffer>(TWvBlockBuffer::Create()));
  EXPECT_EQ(Bytes(b.get()), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(Bytes(a.get()), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(BlockBuffer, RemoveCutsARange) {
  struct Case {
    std::int32_t index, length;
    std::vector<std::uint8_t> expected;
  };
  const Case cases[] = {
      {1, 2, {1, 4, 5}}, {0, 5, {}}, {2, 0, {1, 2, 3, 4, 5}}, {0, 1, {2, 3, 4, 5}}, {4, 1, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    auto a = Block({1, 2, 3, 4, 5});
    auto keep = TWvBlockBuffer::CreateEx(a.get());
    void* before = a->Read();
    a->Remove(c.index, c.length);
    EXPECT_EQ(Bytes(a.get()), c.expected) << c.index << "," << c.length;
    EXPECT_EQ(Bytes(keep.get()), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    if (c.length == 0) {
      EXPECT_NE(a->Read(), before) << "a block of its own";
    }
  }
}

TEST(BlockBuffer, RemoveOutsideTheBufferFailsAnAssertionAndChangesNothing) {
  const std::pair<std::int32_t, std::int32_t> bad[] = {{-1, 1}, {0, 6}, {4, 2}, {2, -1}, {6, 0}};
  for (auto [index, length] : bad) {
    auto a = Block({1, 2, 3, 4, 5});
    void* before = a->Read();
    try {
      a->Remove(index, length);
      ADD_FAILURE() << index << "," << length;
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Echec de l'assertion (WvSimpleDataBuffer, ligne ", 0), 0u) << e.what();
    }
    EXPECT_EQ(a->Read(), before);
    EXPECT_EQ(Bytes(a.get()), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
  }
}

TEST(BlockBuffer, ItemsAreRangeChecked) {
  auto a = Block({1, 2, 3, 4});
  EXPECT_EQ(a->GetItem(3), 4);
  const std::pair<std::int32_t, const char*> bad[] = {{4, "Index out of range = 4"},
                                                       {-1, "Index out of range = 4294967295"}};
  for (auto [index, message] : bad) {
    try {
      a->GetItem(index);
      ADD_FAILURE() << index;
    } catch (const ERangeError& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }

  // SetItem detaches a shared buffer even when the index then proves bad.
  auto b = TWvBlockBuffer::CreateEx(a.get());
  EXPECT_THROW(b->SetItem(4, 0), ERangeError);
  EXPECT_NE(b->Read(), a->Read());
  b->SetItem(0, 77);
  EXPECT_EQ(b->GetItem(0), 77);
  EXPECT_EQ(a->GetItem(0), 1);
}

// ---- files -----------------------------------------------------------------

class BufferFile : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = std::filesystem::temp_directory_path() /
           ("velmora_buffers_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(FDir);
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }
  std::string Path(const char* name) const { return (FDir / name).string(); }
  std::filesystem::path FDir;
};

TEST_F(BufferFile, SaveThenLoadRestoresTheRawBytes) {
  auto a = Block({9, 8, 7, 6});
  a->SaveToFile(Path("a.bin"));
  EXPECT_EQ(std::filesystem::file_size(Path("a.bin")), 4u);
  auto b = TWvBlockBuffer::CreateSize(4);
  b->LoadFromFile(Path("a.bin"));
  EXPECT_EQ(Bytes(b.get()), (std::vector<std::uint8_t>{9, 8, 7, 6}));

  auto empty = TWvBlockBuffer::Create();
  empty->SaveToFile(Path("empty.bin"));
  EXPECT_EQ(std::filesystem::file_size(Path("empty.bin")), 0u);
  auto other = TWvBlockBuffer::Create();
  EXPECT_NO_THROW(other->LoadFromFile(Path("empty.bin")));
}

TEST_F(BufferFile, MissingShortOrUncreatableFilesRaiseFileErrors) {
  auto b = TWvBlockBuffer::CreateSize(8);
  EXPECT_THROW(b->LoadFromFile(Path("missing.bin")), EFileError);
  {
    std::ofstream(Path("short.bin"), std::ios::binary) << "abc";
  }
  try {
    b->LoadFromFile(Path("short.bin"));
    FAIL() << "short file accepted";
  } catch (const EFileError& e) {
    EXPECT_NE(std::string(e.what()).find("3 of 8"), std::string::npos) << e.what();
  }
  EXPECT_EQ(b->GetSize(), 8u);
  EXPECT_EQ(b->GetItem(0), 'a');  // what there was has been read
  EXPECT_THROW(b->SaveToFile(Path("no/such/dir/x.bin")), EFileError);
}

// A generic view of an audio buffer covers the samples and nothing more: its
// size counts the bytes from its data pointer (the first sample) to the end
// of the audio, however the view was made. Comparing, saving, serializing
// and copying through it then stay inside the block, and an audio buffer
// that takes the view over keeps its frames.
TEST_F(BufferFile, AGenericViewOfAnAudioBufferCoversExactlyTheSamples) {
  // Two 16-bit stereo frames: 8 bytes behind the 40-byte record, a block
  // short enough that reading the record's length past the samples leaves it.
  auto audio = TSvAudioBuffer::CreateSize(48000, 16, 2, 2);
  const std::vector<std::uint8_t> samples{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  std::memcpy(audio->Write(), samples.data(), samples.size());
  const IntfPtr<IWvData> audioData(audio);
  const IntfPtr<IWvDataBuffer> audioBuffer(audio);

  using TMake = std::function<IntfPtr<IWvDataBuffer>()>;
  const struct {
    const char* Name;
    TMake View;
  } cases[] = {
      {"CreateUniversal", [&] { return IntfPtr<IWvDataBuffer>(TWvGenericBuffer::CreateUniversal(audioData)); }},
      {"CreateCopy",
       [&] { return IntfPtr<IWvDataBuffer>(TWvGenericBuffer::CreateCopy(IntfPtr<IWvGenericBuffer>(audio))); }},
      {"a copy of a view",
       [&] { return TWvGenericBuffer::CreateUniversal(audioData)->MakeCopy().As<IWvDataBuffer>(); }},
      {"a view of a block that is assigned the audio buffer",
       [&] {
         IntfPtr<IWvDataBuffer> v(TWvGenericBuffer::CreateUniversal(IntfPtr<IWvData>(Block({1, 2, 3}))));
         v->Assign(audioBuffer);
         return v;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    IntfPtr<IWvDataBuffer> view = c.View();
    ASSERT_EQ(view->ByteRead(), audio->ByteRead());
    EXPECT_EQ(view->GetByteSize(), audio->GetByteSize());
    EXPECT_EQ(view->GetByteSize(), 8u);
    auto* container = static_cast<TWvGenericBuffer*>(view->GetInstance())->DataContainer();
    const auto* block = static_cast<const std::uint8_t*>(container->GetData());
    EXPECT_LE(view->ByteRead() + view->GetByteSize(), block + container->GetSize());

    EXPECT_TRUE(view->IsEqual(audioBuffer));
    EXPECT_TRUE(audioBuffer->IsEqual(view));
    EXPECT_EQ(Bytes(view.get()), samples);

    view->SaveToFile(Path("view.bin"));
    std::ifstream in(Path("view.bin"), std::ios::binary);
    EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}), samples);

    TSerialNodePtr node = SerializeObject(*dynamic_cast<ISerializable*>(view->GetInstance()));
    const TSerialValue* data = node->Find("Data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(*data), samples);

    EXPECT_EQ(Bytes(TWvBlockBuffer::CreateUniversal(IntfPtr<IWvData>(view)).get()), samples);

    // Handed back to an audio buffer, the view brings the same two frames.
    auto back = TSvAudioBuffer::CreateSize(44100, 8, 1, 100);
    back->Assign(view);
    EXPECT_EQ(back->Read(), audio->Read());
    EXPECT_EQ(back->GetChannels(), 2u);
    EXPECT_EQ(back->GetSize(), 2u);
    EXPECT_EQ(back->GetByteSize(), 8u);
    EXPECT_TRUE(back->IsEqual(audioBuffer));

    // A write through the view moves it to a clone and keeps it inside.
    view->ByteModify()[0] = 'z';
    container = static_cast<TWvGenericBuffer*>(view->GetInstance())->DataContainer();
    block = static_cast<const std::uint8_t*>(container->GetData());
    EXPECT_EQ(view->GetByteSize(), 8u);
    EXPECT_LE(view->ByteRead() + view->GetByteSize(), block + container->GetSize());
    EXPECT_FALSE(view->IsEqual(audioBuffer));
    EXPECT_EQ(audio->GetSample(0, 0), 'a' | 'b' << 8);
  }
}

// ---- serialization and registration ----------------------------------------

TEST(BlockBuffer, SerializesDataStampAndCustomData) {
  TClassManagement::RegisterClasses({{"TTag", [] { return static_cast<IInterface*>(new TTag(0)); }, {}}});
  auto a = Block({3, 1, 4, 1, 5});
  a->AddCustom(IntfPtr<IWvData>(new TTag(8)));
  a->GetSequenceStampIntf()->SetBufferNumber(12);  // Available stays false

  TSerialNodePtr node = SerializeObject(*a);
  EXPECT_EQ(node->ClassName, "TWvBlockBuffer");
  EXPECT_EQ(node->Names(), (std::vector<std::string>{"Custom", "SequenceStamp", "Data"}));

  IntfPtr<IInterface> back = CreateSerializedObject(*node);
  auto* b = dynamic_cast<TWvBlockBuffer*>(back.get());
  ASSERT_NE(b, nullptr);
  // A block buffer keeps its size on reading: the registry makes an empty
  // one, so size it like the original first.
  auto sized = TWvBlockBuffer::CreateSize(5);
  DeserializeObject(*node, *sized);
  EXPECT_EQ(Bytes(sized.get()), (std::vector<std::uint8_t>{3, 1, 4, 1, 5}));
  EXPECT_TRUE(sized->GetSequenceStampIntf()->GetAvailable());  // written as available
  EXPECT_EQ(sized->GetSequenceStampIntf()->GetBufferNumber(), 12);
  // The custom object is created by its registered class name; the
  // tag's value is not serialized, so it reads back as a fresh tag.
  ASSERT_EQ(sized->GetCustomCount(), 1);
  EXPECT_NE(dynamic_cast<TTag*>(sized->GetCustom(0)->GetInstance()), nullptr);
  TClassManagement::UnregisterClasses({"TTag"});
}

TEST(BlockBuffer, ReadingAnEmptyDataArrayKeepsASharedBuffersBytes) {
  auto a = Block({1, 2, 3});
  auto b = TWvBlockBuffer::CreateEx(a.get());
  TSerialNode node;
  TSerialWriter w(node);
  w.WriteBytes("Data", nullptr, 0);
  DeserializeObject(node, *b);
  EXPECT_EQ(Bytes(b.get()), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(b->Read(), a->Read());
}

TEST(BlockBuffer, RegisteredByName) {
  const TClassEntry* e = TClassManagement::FindClass("TWvBlockBuffer");
  ASSERT_NE(e, nullptr);
  IntfPtr<IInterface> obj(e->CreateObject());
  IntfPtr<IWvBlockBuffer> b = QueryInterface<IWvBlockBuffer>(obj.get());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetSize(), 0u);
}

// ---- threads ---------------------------------------------------------------

TEST(GenericBuffer, SharingAndUniquingOnSeveralThreadsKeepsTheCountsRight) {
  auto source = TWvBlockBuffer::CreateValue(256, 0x5A);
  TWvSmartBuffer* c = source->DataContainer();
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        auto mine = TWvBlockBuffer::CreateUniversal(IntfPtr<IWvData>(source));
        auto* p = static_cast<std::uint8_t*>(mine->Modify());
        if (p[255] != 0x5A) ++bad;
        p[0] = 1;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(c->CountOwners(), 1);
  EXPECT_EQ(c->CountTransports(), 1);
  EXPECT_TRUE(source->IsEqualToValue(0x5A));
}

}  // namespace
}  // namespace velmora
