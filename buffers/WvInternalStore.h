// Storage containers behind the sample buffers, and the aligned block
// allocator they use.
//
// A container owns one memory block and counts the buffers that hold it:
// owners (they decide copy-on-write) and transports (holders of any kind;
// they decide lifetime). A buffer writes in place only while the container
// has fewer than two owners; otherwise it clones the container first. The
// container destroys itself, with its block, inside the RemoveReff call
// that removes its last transport. Containers are plain objects: interface
// reference counting plays no part in their lifetime.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "platform/runtime/SyncObjs.h"

namespace velmora {

// ---- aligned blocks --------------------------------------------------------

// Start of a 32-byte aligned block of at least n bytes taken from the plain
// heap without zero fill, or nil when n <= 0 or the heap has no memory. The
// heap address is stored in the pointer-sized slot just before the block;
// the block starts at the first 32-byte boundary that leaves room for it.
// A Cardinal size of 2^31 or more, passed in as a signed count, gives nil.
void* AlignedAlloc(std::int32_t n);
// Returns a block of AlignedAlloc to the heap; nil is ignored.
void AlignedFree(void* block);

// Bytes asked of the heap for a block of n bytes, and the room kept before
// the block for the heap address.
inline constexpr std::int32_t kAlignedBlockAlignment = 32;
inline constexpr std::int32_t kAlignedBlockHeader = static_cast<std::int32_t>(sizeof(void*));
inline constexpr std::int32_t kAlignedBlockOverhead = kAlignedBlockHeader + kAlignedBlockAlignment - 1;

// ---- access modes ----------------------------------------------------------

enum class TBufferAccessMode : std::uint8_t { Read, Write };

// A set of access modes: {Read} reads, {Write} overwrites, {Read, Write}
// modifies.
class TBufferAccessModes {
 public:
  constexpr TBufferAccessModes() = default;
  constexpr TBufferAccessModes(std::initializer_list<TBufferAccessMode> modes) {
    for (auto m : modes) FBits |= Bit(m);
  }
  constexpr bool Contains(TBufferAccessMode m) const { return (FBits & Bit(m)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  friend constexpr bool operator==(TBufferAccessModes a, TBufferAccessModes b) { return a.FBits == b.FBits; }

 private:
  static constexpr std::uint8_t Bit(TBufferAccessMode m) { return std::uint8_t(1u << static_cast<unsigned>(m)); }
  std::uint8_t FBits = 0;
};

// ---- containers ------------------------------------------------------------

// Base container (abstract): counts, lock and sequence stamp values.
class TWvSmartBuffer {
 public:
  TWvSmartBuffer();
  // Exactly the plain constructor; descendants read Other and Preserve.
  TWvSmartBuffer(const TWvSmartBuffer* Other, bool Preserve);
  TWvSmartBuffer(const TWvSmartBuffer&) = delete;
  TWvSmartBuffer& operator=(const TWvSmartBuffer&) = delete;
  // A counted container is destroyed by RemoveReff only; delete a container
  // directly only when no holder has counted itself into it.
  virtual ~TWvSmartBuffer();

  void EnterRead() const { FCriticalSection->Enter(); }
  void LeaveRead() const { FCriticalSection->Leave(); }
  void EnterWrite() const { FCriticalSection->Enter(); }
  void LeaveWrite() const { FCriticalSection->Leave(); }

  // A holder starts using the container: one more transport, and one more
  // owner when OwnsData.
  virtual void AddReff(bool OwnsData);
  // A holder stops using the container; neither count goes below 0. The
  // release that removes the last transport destroys the container: the
  // object must not be touched after that call.
  virtual void RemoveReff(bool OwnsData);
  // A holder gives up ownership but stays a transport.
  virtual void RemoveOwnerShip();
  // True when fewer than two holders own the data.
  virtual bool SingleOwner();
  // Byte size and start of the block.
  virtual std::uint32_t GetSize() = 0;
  virtual void* GetData() = 0;
  // A fresh container of the same class with counts 0, its own lock and a
  // cleared sequence stamp; Preserve copies the block's contents. The base
  // cannot clone and fails an assertion naming the class.
  virtual TWvSmartBuffer* Clone(bool Preserve);

  // Sequence stamp values, read and written without the lock (each one is
  // a single atomic value; nothing ties the two together).
  bool GetBufferNumberAvailable() const { return FBufferNumberAvailable.load(std::memory_order_relaxed); }
  void SetBufferNumberAvailable(bool AValue) { FBufferNumberAvailable.store(AValue, std::memory_order_relaxed); }
  std::int64_t GetBufferNumber() const { return FBufferNumber.load(std::memory_order_relaxed); }
  void SetBufferNumber(std::int64_t AValue) { FBufferNumber.store(AValue, std::memory_order_relaxed); }

  // The counts, read under the lock (diagnostics and tests).
  std::int32_t CountOwners() const;
  std::int32_t CountTransports() const;

 private:
  std::int32_t FCountOwners = 0;
  std::int32_t FCountTransports = 0;
  IntfPtr<ICriticalSection> FCriticalSection;
  std::atomic<bool> FBufferNumberAvailable{false};
  std::atomic<std::int64_t> FBufferNumber{0};
};

// Plain memory container: one aligned block of FSize bytes.
class TWvSmartMemoryBuffer : public TWvSmartBuffer {
 public:
  // A block of ASize bytes, contents undefined. Raises EOutOfMemory when
  // ASize is not 0 and no block can be had (the heap refused it, or ASize
  // is 2^31 or more).
  explicit TWvSmartMemoryBuffer(std::uint32_t ASize);
  // As above, then copies ASize bytes from AData when it is not nil.
  TWvSmartMemoryBuffer(const void* AData, std::uint32_t ASize);
  // A block of Other's size; Preserve copies Other's bytes into it.
  TWvSmartMemoryBuffer(const TWvSmartMemoryBuffer* Other, bool Preserve);
  ~TWvSmartMemoryBuffer() override;

  void* GetRawData() { return FDataPtr; }
  void* GetData() override { return FDataPtr; }
  std::uint32_t GetSize() override { return FSize; }
  // Copies min(own size, Other's size) bytes from the start of Other's
  // block to the start of this one.
  void CopyFrom(TWvSmartMemoryBuffer* Other);
  TWvSmartBuffer* Clone(bool Preserve) override;

 private:
  void* FDataPtr = nullptr;
  std::uint32_t FSize = 0;
};

// Allocates a container block: nil for 0 bytes, EOutOfMemory when a
// non-empty block cannot be had.
void* AllocateContainerBlock(std::uint32_t ASize);
// As above, then ASize bytes copied from AData when it is not nil.
void* AllocateContainerBlock(const void* AData, std::uint32_t ASize);
// CopyFrom of the containers: min(ADestSize, ASrcSize) bytes from the start
// of ASrc to the start of ADest; nothing when either block is nil.
void CopyContainerBlock(void* ADest, std::uint32_t ADestSize, const void* ASrc, std::uint32_t ASrcSize);
// Whether the byte ranges [A, A + ASizeA) and [B, B + ASizeB) share a byte.
bool RangesOverlap(const void* A, std::size_t ASizeA, const void* B, std::size_t ASizeB);

}  // namespace velmora
