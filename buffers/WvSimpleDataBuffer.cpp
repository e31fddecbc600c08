/*
 * Implements the byte-level data buffers on top of the counted containers. A TWvGenericBuffer
 * keeps a data pointer and byte size into one container and counts itself into it. Reads use the
 * pointer directly. ByteWrite, ByteModify, and the block buffer's Write and Modify first call
 * MakeUnique, which clones a container with two or more owners and moves the pointer to the same
 * offset in the clone. After a container changes, NotifyDataChanged lets subclasses recompute
 * FDataPtr and then calls the listeners. TWvBlockBuffer adds byte arithmetic, fill, append, remove
 * and item access, and the access objects wrap the chosen read, write or modify path in lambdas.
 */
#include "buffers/WvSimpleDataBuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <typeinfo>
#include <vector>

#include "platform/runtime/ClassManagement.h"
#include "platform/runtime/LockComponent.h"
#include "platform/runtime/SysUtils.h"
#include "vecmath/BuiltinSignal.h"
#include "vecmath/WvBasicDispatcher.h"

namespace velmora {

namespace {

// The byte count as the vector routines take it.
int Len(std::uint32_t n) { return static_cast<int>(n); }

// The generic buffer behind a data object; EIntfCastError when there is
// none.
TWvGenericBuffer* GenericOf(const IntfPtr<IWvData>& AData) {
  // A nil data object, or one whose instance is not a generic buffer, raises EIntfCastError.
  TWvGenericBuffer* g = AData ? dynamic_cast<TWvGenericBuffer*>(AData->GetInstance()) : nullptr;
  if (!g) throw EIntfCastError("Interface not supported");
  return g;
}

// The closer shuts the file when the pointer goes out of scope, so an exception thrown after a
// successful open never leaves it open.
struct TFileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using TFilePtr = std::unique_ptr<std::FILE, TFileCloser>;

// The saturating in-place arithmetic of the block buffer: ARoutine (a slot
// of the dispatcher) applied with Right over the shorter of the two lengths.
using TInPlaceRoutine = WvBasicDispatcher::ippsAdd_8u_ISfs_t;
// Right is read before this buffer's Modify(), which may clone this buffer's container. Only the
// shorter length is processed: a left of 10 bytes and a right of 4 change only the first 4. The
// final 0 is the scale factor, so results saturate at 0..255 without scaling.
void ApplyInPlace(TWvBlockBuffer& ALeft, const IntfPtr<IWvBlockBuffer>& Right, const TInPlaceRoutine& ARoutine) {
  VELMORA_ASSERT(Right);
  auto* src = static_cast<const Ipp8u*>(Right->Read());
  auto* dst = static_cast<Ipp8u*>(ALeft.Modify());
  const std::uint32_t n = std::min(ALeft.GetSize(), Right->GetSize());
  ARoutine(src, dst, Len(n), 0);
}

// An item index as unsigned; ERangeError outside 0..size-1.
std::uint32_t CheckedIndex(TWvBlockBuffer& ABuffer, std::int32_t Index) {
  // The cast maps a negative index to a large unsigned value, so one comparison covers both ends.
  // For example, -1 becomes 4294967295, which raises ERangeError.
  const auto i = static_cast<std::uint32_t>(Index);
  if (i >= ABuffer.GetSize()) throw ERangeError(Format("Index out of range = %u", i));
  return i;
}

}  // namespace

// ---- sequence stamp --------------------------------------------------------

bool TWvSequenceStamp::GetAvailable() { return FIntBuffer->DataContainer()->GetBufferNumberAvailable(); }

// The stamp lives on the container, so every buffer that shares the container sees and changes the
// same values.
void TWvSequenceStamp::SetAvailable(bool AValue) { FIntBuffer->DataContainer()->SetBufferNumberAvailable(AValue); }

std::int64_t TWvSequenceStamp::GetBufferNumber() { return FIntBuffer->DataContainer()->GetBufferNumber(); }

void TWvSequenceStamp::SetBufferNumber(std::int64_t AValue) {
  FIntBuffer->DataContainer()->SetBufferNumber(AValue);
}

// Each field is replaced only when the reader holds it; a missing key leaves the current value.
void TWvSequenceStamp::SerializationRead(TSerialReader& AReader) {
  bool available = false;
  if (AReader.ReadBoolean("Available", available)) SetAvailable(available);
  std::int64_t number = 0;
  if (AReader.ReadInteger("BufferNumber", number)) SetBufferNumber(number);
}

void TWvSequenceStamp::SerializationWrite(TSerialWriter& AWriter) {
  AWriter.WriteBoolean("Available", true);
  AWriter.WriteInteger("BufferNumber", GetBufferNumber());
}

// ---- access objects --------------------------------------------------------

TWvDataBufferAccess::TWvDataBufferAccess(TWvGenericBuffer* AOwner, TByteDataLambda AByteDataLambda)
    : FOwner(AOwner), FByteDataLambda(std::move(AByteDataLambda)) {}

// The size is forwarded to the owner on each call, so it follows later resizes.
std::uint32_t TWvDataBufferAccess::GetByteSize() { return FOwner->GetByteSize(); }

std::uint32_t TWvDataBufferAccess::GetSize() { return FOwner->GetSize(); }

TWvBlockBufferAccess::TWvBlockBufferAccess(TWvBlockBuffer* AOwner, TByteDataLambda AByteDataLambda,
                                           TDataLambda ADataLambda)
    : TWvDataBufferAccess(AOwner, std::move(AByteDataLambda)), FDataLambda(std::move(ADataLambda)) {}

// ---- generic buffer --------------------------------------------------------

TWvGenericBuffer::TWvGenericBuffer(const IntfPtr<IWvData>& AOther, TWvSmartBuffer* ADataContainer,
                                   std::uint32_t ASize) try : TWvData(AOther) {
  // The function-try-block deletes a container that nobody has counted yet. As with any
  // constructor, the exception then propagates to the caller.
  VELMORA_ASSERT(ADataContainer != nullptr);
  FSequenceStamp = IntfPtr<IWvSequenceStamp>(new TWvSequenceStamp(this));
  FByteSize = ASize;
  FOwnsData = true;
  FDataContainer = ADataContainer;
  // Last step: from here on the destructor releases the count.
  FDataContainer->AddReff(FOwnsData);
  // The container is set through the virtual hook so that descendants can also note it.
  SetDataContainer(FDataContainer);
} catch (...) {
  // A container made for this buffer and never counted would be lost.
  if (ADataContainer && ADataContainer->CountTransports() == 0) delete ADataContainer;
}

// The field is cleared before RemoveReff, because that call may delete the container.
TWvGenericBuffer::~TWvGenericBuffer() {
  if (FDataContainer) {
    TWvSmartBuffer* c = FDataContainer;
    FDataContainer = nullptr;
    c->RemoveReff(FOwnsData);
  }
}

IntfPtr<TWvGenericBuffer> TWvGenericBuffer::Create(const IntfPtr<IWvData>& AOther, TWvSmartBuffer* ADataContainer,
                                                   std::uint32_t ASize) {
  return IntfPtr<TWvGenericBuffer>(new TWvGenericBuffer(AOther, ADataContainer, ASize));
}

// The view shares Other's container and counts itself as a further owner, so the first write on
// either side clones.
IntfPtr<TWvGenericBuffer> TWvGenericBuffer::CreateEx(TWvGenericBuffer* Other) {
  VELMORA_ASSERT(Other != nullptr);
  // The size that goes with Other's data pointer: for an audio buffer its
  // FByteSize also counts the record ahead of that pointer, and a view that
  // kept it would reach past the end of the block.
  IntfPtr<TWvGenericBuffer> b(
      new TWvGenericBuffer(IntfPtr<IWvData>(Other), Other->FDataContainer, Other->GetByteSize()));
  // The data pointer is copied so the view starts at Other's offset rather than at the block
  // start.
  b->FDataPtr = Other->FDataPtr;
  return b;
}

IntfPtr<TWvGenericBuffer> TWvGenericBuffer::CreateUniversal(const IntfPtr<IWvData>& Other) {
  return CreateEx(GenericOf(Other));
}

IntfPtr<TWvGenericBuffer> TWvGenericBuffer::CreateCopy(const IntfPtr<IWvGenericBuffer>& Other) {
  return CreateUniversal(IntfPtr<IWvData>(Other));
}

// The copy shares this buffer's data until either side writes.
IntfPtr<IWvData> TWvGenericBuffer::MakeCopy() { return IntfPtr<IWvData>(CreateEx(this)); }

void TWvGenericBuffer::Assign(const IntfPtr<IWvDataBuffer>& OtherBuffer) {
  VELMORA_ASSERT(OtherBuffer);
  IntfPtr<IWvGenericBuffer> generic = OtherBuffer.As<IWvGenericBuffer>();
  auto* other = dynamic_cast<TWvGenericBuffer*>(generic->GetInstance());
  if (!other) throw EIntfCastError("Interface not supported");
  // Storage of another kind would be read with the wrong layout (a 40-byte
  // record from a 4-byte block, a memory block's size from an audio one).
  if (!AcceptsContainer(other->FDataContainer))
    throw EIntfCastError(Format("Cannot assign a %s to a %s: their storage differs in kind",
                                ClassNameOf(typeid(*other)), ClassNameOf(typeid(*this))));
  // The base data are assigned before the storage swap. The kind check above has already passed,
  // so a mismatched buffer changes nothing.
  AssignData(IntfPtr<IWvData>(OtherBuffer));
  // The counts are left alone when both buffers already share one container. Otherwise the old
  // container is released and the new one is counted with this buffer's ownership flag.
  if (other != this && other->FDataContainer != FDataContainer) {
    if (FDataContainer) FDataContainer->RemoveReff(FOwnsData);
    FDataContainer = other->FDataContainer;
    FDataContainer->AddReff(FOwnsData);
    SetDataContainer(FDataContainer);
    NotifyDataChanged();
  }
  // The other's data bytes, counted the way this class counts FByteSize
  // (views and audio buffers differ in whether the record is included).
  FByteSize = other->GetByteSize() + HeadByteSize();
  // This comes after NotifyDataChanged, so it replaces whatever pointer DataChanged set with the
  // other buffer's exact offset.
  FDataPtr = other->FDataPtr;
}

// Byte sizes are compared first. Two empty buffers are equal without touching their pointers,
// which may be nil for 0 bytes.
bool TWvGenericBuffer::IsEqual(const IntfPtr<IWvDataBuffer>& Other) {
  if (!Other) return false;
  const std::uint32_t n = GetByteSize();
  if (n != Other->GetByteSize()) return false;
  if (n == 0) return true;
  return std::memcmp(ByteRead(), Other->ByteRead(), n) == 0;
}

// {Read, Write} maps to ByteModify and {Write} maps to ByteWrite. Any other set, including an
// empty one, maps to ByteRead.
IntfPtr<IWvDataBufferAccess> TWvGenericBuffer::ByteData(TBufferAccessModes AMode) {
  TWvDataBufferAccess::TByteDataLambda fn;
  const bool read = AMode.Contains(TBufferAccessMode::Read);
  const bool write = AMode.Contains(TBufferAccessMode::Write);
  if (read && write)
    fn = [this] { return ByteModify(); };
  else if (write)
    fn = [this] { return ByteWrite(); };
  else
    fn = [this] { return ByteRead(); };
  return IntfPtr<IWvDataBufferAccess>(new TWvDataBufferAccess(this, std::move(fn)));
}

std::uint8_t* TWvGenericBuffer::ByteRead() { return FDataPtr; }

// The contents are not preserved because the caller is expected to overwrite them; ByteModify
// below keeps them.
std::uint8_t* TWvGenericBuffer::ByteWrite() {
  Unique(false);
  return FDataPtr;
}

std::uint8_t* TWvGenericBuffer::ByteModify() {
  Unique(true);
  return FDataPtr;
}

std::uint32_t TWvGenericBuffer::GetByteSize() { return FByteSize; }

std::uint32_t TWvGenericBuffer::GetSize() { return FByteSize; }

// The source pointer is taken before ADest->ByteModify. If that call detaches a shared
// destination, the source still points at the old block, which another owner keeps alive.
void TWvGenericBuffer::CopyData(std::uint32_t ASrcOffset, const IntfPtr<IWvDataBuffer>& ADest,
                                std::uint32_t ADestOffset, std::uint32_t ACount) {
  VELMORA_ASSERT(ADest);
  const std::uint8_t* src = ByteRead();
  std::uint8_t* dst = ADest->ByteModify();
  const std::uint8_t* from = src ? src + ASrcOffset : nullptr;
  std::uint8_t* to = dst ? dst + ADestOffset : nullptr;
  // Within one unshared buffer the two ranges may overlap: the bytes are
  // taken aside first, so the result is that of a copy from the unchanged
  // source, as it is when the write moved the buffer to a block of its own.
  std::vector<std::uint8_t> staged;
  // An overlap arises only within one block. For example, copying 8 bytes from offset 0 to offset
  // 4 stages the bytes first, so the result matches a copy from the unchanged source.
  if (RangesOverlap(from, ACount, to, ACount)) {
    staged.assign(from, from + ACount);
    from = staged.data();
  }
  WvBasicDispatcher::ippsCopy_8u(from, to, Len(ACount));
}

void TWvGenericBuffer::Unique(bool PreserveData) { MakeUnique(PreserveData); }

// The method returns false when the container has at most one owner and is left as is. It returns
// true after moving to a clone.
bool TWvGenericBuffer::MakeUnique(bool PreserveData) {
  TWvSmartBuffer* old = FDataContainer;
  old->EnterWrite();
  const bool single = old->SingleOwner();
  old->LeaveWrite();
  if (single) return false;
  TWvSmartBuffer* fresh = old->Clone(PreserveData);
  // The view moves with its data: the same offset in the clone's block. A
  // class that derives the pointer from its block refreshes it again in
  // DataChanged; a plain generic view has no other way to leave the old
  // block, which may go with the RemoveReff below.
  const auto* oldBlock = static_cast<const std::uint8_t*>(old->GetData());
  auto* freshBlock = static_cast<std::uint8_t*>(fresh->GetData());
  // For example, an old block at 0x1000 with FDataPtr at 0x1010 and a clone at 0x2000 gives
  // 0x2010. A nil pointer or block falls back to the clone's start.
  FDataPtr = FDataPtr && oldBlock && freshBlock ? freshBlock + (FDataPtr - oldBlock) : freshBlock;
  FDataContainer = fresh;
  // The clone is counted before the old container is released. RemoveReff may delete the old
  // container and its block, and the old block was needed only for the offset computed above.
  fresh->AddReff(FOwnsData);
  SetDataContainer(fresh);
  old->RemoveReff(FOwnsData);
  NotifyDataChanged();
  return true;
}

// fclose is checked on its own because buffered write errors can surface only at close. release()
// stops the closer from closing the file a second time.
void TWvGenericBuffer::SaveToFile(const std::string& AFileName) {
  TFilePtr f(std::fopen(AFileName.c_str(), "wb"));
  if (!f) throw EFileError(Format("Cannot create file \"%s\"", AFileName));
  const std::uint32_t n = GetByteSize();
  if (n && std::fwrite(ByteRead(), 1, n, f.get()) != n)
    throw EFileError(Format("Stream write error: \"%s\"", AFileName));
  if (std::fclose(f.release()) != 0) throw EFileError(Format("Stream write error: \"%s\"", AFileName));
}

// Exactly the current byte size is read. A shorter file raises EFileError, and extra bytes in a
// longer file are ignored. ByteWrite detaches without keeping the contents.
void TWvGenericBuffer::LoadFromFile(const std::string& AFileName) {
  TFilePtr f(std::fopen(AFileName.c_str(), "rb"));
  if (!f) throw EFileError(Format("Cannot open file \"%s\"", AFileName));
  const std::uint32_t n = GetByteSize();
  std::uint8_t* dst = ByteWrite();
  if (n == 0) return;
  const std::size_t got = std::fread(dst, 1, n, f.get());
  if (got != n)
    throw EFileError(Format("Stream read error: \"%s\" holds %u of %u bytes", AFileName,
                            static_cast<std::uint32_t>(got), n));
}

void TWvGenericBuffer::SetDataContainer(TWvSmartBuffer* AContainer) { FDataContainer = AContainer; }

// The flag makes a second call a no-op. The buffer stays a transport, and the destructor's
// RemoveReff then drops only that count.
void TWvGenericBuffer::RemoveOwnerShip() {
  if (!FOwnsData) return;
  FDataContainer->RemoveOwnerShip();
  FOwnsData = false;
}

// DataChanged runs first, so listeners see the refreshed pointer.
void TWvGenericBuffer::NotifyDataChanged() {
  DataChanged();
  FChangeNotify.Call();
}

// The read access is taken before anything is written. Base data, layout, stamp and bytes follow
// in that order under named keys.
void TWvGenericBuffer::SerializationWrite(TSerialWriter& AWriter) {
  IntfPtr<IWvDataBufferAccess> access = ByteData({TBufferAccessMode::Read});
  TWvData::SerializationWrite(AWriter);
  WriteLayout(AWriter);
  if (auto* stamp = dynamic_cast<ISerializable*>(FSequenceStamp.get())) AWriter.WriteObject("SequenceStamp", *stamp);
  AWriter.WriteBytes("Data", access->GetByteData(), GetByteSize());
}

void TWvGenericBuffer::SerializationRead(TSerialReader& AReader) {
  IntfPtr<IWvDataBufferAccess> access = ByteData({TBufferAccessMode::Write});
  ReadLayout(AReader);
  std::vector<std::uint8_t> data;
  if (AReader.ReadBytes("Data", data)) {
    // The stored bytes are cut to the buffer's size. For example, 100 stored bytes fill a 64-byte
    // buffer with 64 bytes, and 10 stored bytes change only the first 10.
    const std::uint32_t n = std::min(static_cast<std::uint32_t>(data.size()), GetByteSize());
    // The write pointer is fetched only when there is something to copy:
    // fetching it detaches a shared buffer onto a block whose contents are
    // undefined, which would lose the bytes an empty array does not replace.
    if (n) WvBasicDispatcher::ippsCopy_8u(data.data(), access->GetByteData(), Len(n));
  }
  if (auto* stamp = dynamic_cast<ISerializable*>(FSequenceStamp.get())) AReader.ReadObject("SequenceStamp", *stamp);
  TWvData::SerializationRead(AReader);
}

// ---- memory buffers --------------------------------------------------------

TWvMemoryBuffer::TWvMemoryBuffer(const IntfPtr<IWvData>& AOther, TWvSmartMemoryBuffer* ADataContainer,
                                 std::uint32_t ASize)
    : TWvGenericBuffer(AOther, ADataContainer, ASize) {
  // A memory buffer's view always starts at the block start, unlike the offset views of the
  // generic buffer.
  SetDataContainer(ADataContainer);
  FDataPtr = static_cast<std::uint8_t*>(ADataContainer->GetData());
}

// The container is made inside the call. If the buffer's constructor throws, its handler deletes
// the uncounted container.
IntfPtr<TWvMemoryBuffer> TWvMemoryBuffer::CreateSize(std::uint32_t ASize) {
  return IntfPtr<TWvMemoryBuffer>(new TWvMemoryBuffer(nullptr, new TWvSmartMemoryBuffer(ASize), ASize));
}

IntfPtr<TWvMemoryBuffer> TWvMemoryBuffer::Create(const IntfPtr<IWvData>& AOther, TWvSmartMemoryBuffer* ADataContainer,
                                                 std::uint32_t ASize) {
  return IntfPtr<TWvMemoryBuffer>(new TWvMemoryBuffer(AOther, ADataContainer, ASize));
}

IntfPtr<TWvMemoryBuffer> TWvMemoryBuffer::CreateEx(TWvMemoryBuffer* Other) {
  VELMORA_ASSERT(Other != nullptr);
  return IntfPtr<TWvMemoryBuffer>(
      new TWvMemoryBuffer(IntfPtr<IWvData>(Other), Other->MemoryBuffer(), Other->FByteSize));
}

IntfPtr<IWvData> TWvMemoryBuffer::MakeCopy() { return IntfPtr<IWvData>(CreateEx(this)); }

TWvSmartMemoryBuffer* TWvMemoryBuffer::CreateDataContainer(std::uint32_t ASize) {
  return new TWvSmartMemoryBuffer(ASize);
}

// Assign uses this check to refuse storage of another kind.
bool TWvMemoryBuffer::AcceptsContainer(TWvSmartBuffer* AContainer) const {
  return dynamic_cast<TWvSmartMemoryBuffer*>(AContainer) != nullptr;
}

// The pointer is reset to the block start after each container change or resize.
void TWvMemoryBuffer::DataChanged() {
  FDataPtr = static_cast<std::uint8_t*>(FDataContainer->GetData());
  TWvGenericBuffer::DataChanged();
}

std::uint8_t* TWvMemoryBuffer::ByteRead() { return FDataPtr; }

std::uint8_t* TWvMemoryBuffer::ByteWrite() {
  Unique(false);
  return FDataPtr;
}

std::uint8_t* TWvMemoryBuffer::ByteModify() {
  Unique(true);
  return FDataPtr;
}

// Size counts elements of GetElementSize() bytes. An unchanged non-zero size returns false without
// notifying.
bool TWvLinearMemoryBuffer::Resize(std::uint32_t Size, bool PreserveData) {
  const std::uint32_t elem = GetElementSize();
  if (Size != 0 && Size == GetSize()) return false;
  // The block stays for an empty view, and when the data are kept and fit:
  // a shrink, or a growth within a solely owned block.
  const bool sameBlock =
      Size == 0 || (PreserveData && (Size < GetSize() ||
                                     (FDataContainer->SingleOwner() && Size <= FDataContainer->GetSize() / elem)));
  // For example, with 4-byte elements, a 64-byte block, a sole owner and preserve set, growing to
  // 16 keeps the block (16 <= 64 / 4). Growing to 17 makes a 68-byte block and copies min(68, 64)
  // = 64 bytes into it.
  if (!sameBlock) {
    auto* old = static_cast<TWvSmartMemoryBuffer*>(FDataContainer);
    TWvSmartMemoryBuffer* fresh = CreateDataContainer(Size * elem);
    // The new container is installed before the old one is released, because that release may
    // delete the old one. CopyFrom reads the old block while it is still alive.
    SetDataContainer(fresh);
    if (PreserveData) fresh->CopyFrom(old);
    old->RemoveReff(FOwnsData);
    fresh->AddReff(FOwnsData);
  }
  FByteSize = Size * elem;
  // For memory buffers this resets FDataPtr to the start of the current block.
  NotifyDataChanged();
  return true;
}

// ---- block buffer ----------------------------------------------------------

IntfPtr<TWvBlockBuffer> TWvBlockBuffer::Create() { return CreateSize(0); }

IntfPtr<TWvBlockBuffer> TWvBlockBuffer::CreateSize(std::uint32_t Size) {
  return IntfPtr<TWvBlockBuffer>(new TWvBlockBuffer(nullptr, new TWvSmartMemoryBuffer(Size), Size));
}

// This is the factory registered below: it returns an empty block buffer with a 0-byte container.
IInterface* TWvBlockBuffer::NewInstance() {
  return static_cast<IWvBlockBuffer*>(new TWvBlockBuffer(nullptr, new TWvSmartMemoryBuffer(0u), 0));
}

IntfPtr<TWvBlockBuffer> TWvBlockBuffer::CreateEx(TWvBlockBuffer* Other) {
  VELMORA_ASSERT(Other != nullptr);
  return IntfPtr<TWvBlockBuffer>(new TWvBlockBuffer(IntfPtr<IWvData>(Other), Other->MemoryBuffer(), Other->FByteSize));
}

// A block buffer is shared without copying. Any other data buffer is copied into a new block of
// its byte size.
IntfPtr<TWvBlockBuffer> TWvBlockBuffer::CreateUniversal(const IntfPtr<IWvData>& Other) {
  VELMORA_ASSERT(Other);
  if (auto* block = dynamic_cast<TWvBlockBuffer*>(Other->GetInstance())) return CreateEx(block);
  IntfPtr<IWvDataBuffer> data = Other.As<IWvDataBuffer>();
  const std::uint32_t n = data->GetByteSize();
  return IntfPtr<TWvBlockBuffer>(new TWvBlockBuffer(Other, new TWvSmartMemoryBuffer(data->ByteRead(), n), n));
}

IntfPtr<TWvBlockBuffer> TWvBlockBuffer::CreateCopy(const IntfPtr<IWvBlockBuffer>& Other) {
  VELMORA_ASSERT(Other);
  auto* block = dynamic_cast<TWvBlockBuffer*>(Other->GetInstance());
  if (!block) throw EIntfCastError("Interface not supported");
  return CreateEx(block);
}

// A nil Data leaves the new block's contents undefined.
IntfPtr<TWvBlockBuffer> TWvBlockBuffer::CreateData(const void* Data, std::uint32_t Size) {
  return IntfPtr<TWvBlockBuffer>(new TWvBlockBuffer(nullptr, new TWvSmartMemoryBuffer(Data, Size), Size));
}

IntfPtr<TWvBlockBuffer> TWvBlockBuffer::CreateValue(std::uint32_t Size, std::uint8_t AValue) {
  IntfPtr<TWvBlockBuffer> b = CreateSize(Size);
  b->SetValue(AValue);
  return b;
}

IntfPtr<IWvData> TWvBlockBuffer::MakeCopy() { return IntfPtr<IWvData>(CreateEx(this)); }

TWvSmartMemoryBuffer* TWvBlockBuffer::CreateDataContainer(std::uint32_t ASize) {
  return new TWvSmartMemoryBuffer(ASize);
}

// Only another block buffer can compare equal, even when the bytes match.
bool TWvBlockBuffer::IsEqual(const IntfPtr<IWvDataBuffer>& Other) {
  if (!Other || !dynamic_cast<TWvBlockBuffer*>(Other->GetInstance())) return false;
  return TWvGenericBuffer::IsEqual(Other);
}

// Both lambdas follow the same mode: one yields the byte pointer and one yields the untyped block
// pointer.
IntfPtr<IWvBlockBufferAccess> TWvBlockBuffer::Data(TBufferAccessModes AMode) {
  const bool read = AMode.Contains(TBufferAccessMode::Read);
  const bool write = AMode.Contains(TBufferAccessMode::Write);
  TWvBlockBufferAccess* access;
  if (read && write)
    access = new TWvBlockBufferAccess(this, [this] { return ByteModify(); }, [this] { return Modify(); });
  else if (write)
    access = new TWvBlockBufferAccess(this, [this] { return ByteWrite(); }, [this] { return Write(); });
  else
    access = new TWvBlockBufferAccess(this, [this] { return ByteRead(); }, [this] { return Read(); });
  return IntfPtr<IWvBlockBufferAccess>(access);
}

// This returns the container's block start, not FDataPtr.
void* TWvBlockBuffer::Read() { return FDataContainer->GetData(); }

void* TWvBlockBuffer::Write() {
  Unique(false);
  return FDataContainer->GetData();
}

void* TWvBlockBuffer::Modify() {
  Unique(true);
  return FDataContainer->GetData();
}

void TWvBlockBuffer::Add(const IntfPtr<IWvBlockBuffer>& Right) {
  ApplyInPlace(*this, Right, WvBasicDispatcher::ippsAdd_8u_ISfs);
}

void TWvBlockBuffer::Subtract(const IntfPtr<IWvBlockBuffer>& Right) {
  ApplyInPlace(*this, Right, WvBasicDispatcher::ippsSub_8u_ISfs);
}

void TWvBlockBuffer::Multiply(const IntfPtr<IWvBlockBuffer>& Right) {
  ApplyInPlace(*this, Right, WvBasicDispatcher::ippsMul_8u_ISfs);
}

// Modify comes first, so a shared container is cloned before Right is read. Integer division
// truncates, and a zero divisor throws after earlier bytes have already changed. For example, dst
// {8, 8} and src {2, 0} leave {4, 8} and then throw.
void TWvBlockBuffer::Divide(const IntfPtr<IWvBlockBuffer>& Right) {
  VELMORA_ASSERT(Right);
  auto* dst = static_cast<std::uint8_t*>(Modify());
  auto* src = static_cast<const std::uint8_t*>(Right->Read());
  const std::uint32_t n = std::min(GetSize(), Right->GetSize());
  for (std::uint32_t i = 0; i < n; ++i) {
    if (src[i] == 0) throw EDivByZero("Division by zero");
    dst[i] = static_cast<std::uint8_t>(dst[i] / src[i]);
  }
}

// Write is used without preserving the contents because every byte is overwritten.
void TWvBlockBuffer::SetValue(std::uint8_t AValue) {
  auto* dst = static_cast<Ipp8u*>(Write());
  WvBasicDispatcher::ippsSet_8u(AValue, dst, Len(GetSize()));
}

void TWvBlockBuffer::Zero() {
  auto* dst = static_cast<Ipp8u*>(Write());
  WvBasicDispatcher::ippsZero_8u(dst, Len(GetSize()));
}

void TWvBlockBuffer::Append(const IntfPtr<IWvDataBuffer>& AValue) {
  VELMORA_ASSERT(AValue);
  const std::uint32_t count = AValue->GetSize();
  // Nothing to add: leave the buffer alone (writing through Write() here
  // would detach a shared buffer without its contents).
  if (count == 0) return;
  const std::uint32_t old = GetSize();
  // Growth with preserve set keeps the block only for a sole owner with room to spare. Otherwise
  // it moves to a fresh block that this buffer alone owns, so the Write below does not clone
  // again. For example, 3 bytes plus 2 copies 2 bytes to offset 3.
  Resize(old + count, true);
  const std::uint8_t* src = AValue->ByteRead();
  auto* dst = static_cast<Ipp8u*>(Write());
  WvBasicDispatcher::ippsCopy_8u(src, dst + old, Len(count));
}

void TWvBlockBuffer::Remove(std::int32_t AIndex, std::int32_t ALength) {
  const std::uint32_t size = GetSize();
  VELMORA_ASSERT(AIndex >= 0);
  VELMORA_ASSERT(ALength >= 0);
  VELMORA_ASSERT(std::int64_t{AIndex} + ALength <= std::int64_t{size});
  // The copy shares the container and keeps the old bytes alive. As a second owner, it makes the
  // resize below take a fresh block.
  IntfPtr<TWvBlockBuffer> copy = CreateCopy(IntfPtr<IWvBlockBuffer>(this));
  Resize(size - static_cast<std::uint32_t>(ALength), false);
  auto* src = static_cast<const Ipp8u*>(copy->Read());
  auto* dst = static_cast<Ipp8u*>(Write());
  // For example, size 10 with Remove(3, 4) gives 6 bytes: bytes 0 to 2 stay, and the 3-byte tail
  // moves from offset 7 to offset 3.
  if (AIndex > 0) WvBasicDispatcher::ippsCopy_8u(src, dst, AIndex);
  const std::uint32_t tail = size - static_cast<std::uint32_t>(AIndex) - static_cast<std::uint32_t>(ALength);
  if (tail > 0) WvBasicDispatcher::ippsCopy_8u(src + AIndex + ALength, dst + AIndex, Len(tail));
}

// An empty buffer matches any value.
bool TWvBlockBuffer::IsEqualToValue(std::uint8_t AValue) {
  const auto* p = static_cast<const std::uint8_t*>(Read());
  const std::uint32_t n = GetSize();
  for (std::uint32_t i = 0; i < n; ++i)
    if (p[i] != AValue) return false;
  return true;
}

// The item is read through FDataPtr, which can differ from Read() for an offset view.
std::uint8_t TWvBlockBuffer::GetItem(std::int32_t Index) {
  const std::uint32_t i = CheckedIndex(*this, Index);
  return FDataPtr[i];
}

void TWvBlockBuffer::SetItem(std::int32_t Index, std::uint8_t Value) {
  // The buffer is detached with its contents before the index is checked.
  Unique(true);
  const std::uint32_t i = CheckedIndex(*this, Index);
  FDataPtr[i] = Value;
}

// ---- integer and real buffers ----------------------------------------------

std::uint32_t ElementStorageBytes(std::uint32_t ACount, std::uint32_t AElement) {
  // The product is formed in 64 bits so it cannot wrap, and it is capped at the largest signed
  // 32-bit value that AlignedAlloc accepts. For example, 2^29 elements of 4 bytes make 2^31 bytes,
  // which raises EOutOfMemory.
  const std::uint64_t bytes = std::uint64_t{ACount} * AElement;
  if (bytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    throw EOutOfMemory(Format("Out of memory: a buffer of %u elements of %u bytes is too large", ACount, AElement));
  return static_cast<std::uint32_t>(bytes);
}

// ---- unit ------------------------------------------------------------------

namespace WvSimpleDataBuffer {

void Initialization() {
  // This registers the class name with its empty-buffer factory so that the class management can
  // create instances by name.
  TClassManagement::RegisterClasses({{"TWvBlockBuffer", &TWvBlockBuffer::NewInstance, {}}});
}

void Finalization() {}

}  // namespace WvSimpleDataBuffer

}  // namespace velmora
