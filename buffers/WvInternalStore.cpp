/*
 * Implements the aligned block allocator and the counted storage containers. AlignedAlloc asks
 * malloc for extra room, rounds up to a 32-byte boundary and keeps the heap address just before
 * the block, so AlignedFree can recover it. AllocateContainerBlock turns a failed non-empty
 * allocation into EOutOfMemory. TWvSmartBuffer keeps its owner and transport counts behind its own
 * critical section. TWvSmartMemoryBuffer holds one block and frees it in its destructor, which
 * runs when RemoveReff drops the last transport.
 */
#include "buffers/WvInternalStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "platform/runtime/LockComponent.h"
#include "platform/runtime/SysUtils.h"

namespace velmora {

// ---- aligned blocks --------------------------------------------------------

void* AlignedAlloc(std::int32_t n) {
  if (n <= 0) return nullptr;
  void* heap = std::malloc(static_cast<std::size_t>(n) + kAlignedBlockOverhead);
  if (!heap) return nullptr;
  auto address = reinterpret_cast<std::uintptr_t>(heap);
  // Adding the overhead and clearing the low five bits puts the block between heap + header and
  // heap + overhead. The header therefore always fits in front, and the n bytes end inside the
  // allocation. For example, with 8-byte pointers, heap 0x1008 plus 39 is 0x102F, which rounds
  // down to 0x1020: 24 bytes of gap.
  auto block = (address + kAlignedBlockOverhead) & ~std::uintptr_t(kAlignedBlockAlignment - 1);
  // memcpy writes the slot without assuming anything about its alignment or type.
  std::memcpy(reinterpret_cast<void*>(block - kAlignedBlockHeader), &heap, sizeof heap);
  return reinterpret_cast<void*>(block);
}

void AlignedFree(void* block) {
  if (!block) return;
  void* heap;
  // This reads back the address that AlignedAlloc stored, so only blocks from AlignedAlloc may be
  // passed here.
  std::memcpy(&heap, static_cast<unsigned char*>(block) - kAlignedBlockHeader, sizeof heap);
  std::free(heap);
}

void* AllocateContainerBlock(std::uint32_t ASize) {
  if (ASize == 0) return nullptr;
  // A size of 2^31 or more turns negative here, so AlignedAlloc returns nil and the throw follows.
  void* block = AlignedAlloc(static_cast<std::int32_t>(ASize));
  if (!block) throw EOutOfMemory(Format("Out of memory: no block of %u bytes", ASize));
  return block;
}

void* AllocateContainerBlock(const void* AData, std::uint32_t ASize) {
  void* block = AllocateContainerBlock(ASize);
  // The block is nil only for ASize 0, and then there is nothing to copy.
  if (AData && block) std::memcpy(block, AData, ASize);
  return block;
}

void CopyContainerBlock(void* ADest, std::uint32_t ADestSize, const void* ASrc, std::uint32_t ASrcSize) {
  const std::uint32_t n = std::min(ADestSize, ASrcSize);
  // memmove keeps overlapping blocks correct. For example, a 16-byte destination and a 10-byte
  // source copy 10 bytes and leave the last 6 untouched.
  if (n && ADest && ASrc) std::memmove(ADest, ASrc, n);
}

bool RangesOverlap(const void* A, std::size_t ASizeA, const void* B, std::size_t ASizeB) {
  if (!A || !B || ASizeA == 0 || ASizeB == 0) return false;
  const auto a = reinterpret_cast<std::uintptr_t>(A);
  const auto b = reinterpret_cast<std::uintptr_t>(B);
  // This tests half-open ranges, so blocks that only touch do not overlap. For example, A at 100
  // with size 10 and B at 110 gives 110 < 110, which is false.
  return a < b + ASizeB && b < a + ASizeA;
}

// ---- TWvSmartBuffer --------------------------------------------------------

TWvSmartBuffer::TWvSmartBuffer() : FCriticalSection(new TCriticalSection) {}

TWvSmartBuffer::TWvSmartBuffer(const TWvSmartBuffer* /*Other*/, bool /*Preserve*/) : TWvSmartBuffer() {}

TWvSmartBuffer::~TWvSmartBuffer() = default;

void TWvSmartBuffer::AddReff(bool OwnsData) {
  TCriticalSectionGuard guard(*FCriticalSection);
  if (OwnsData) ++FCountOwners;
  ++FCountTransports;
}

void TWvSmartBuffer::RemoveReff(bool OwnsData) {
  bool last = false;
  {
    TCriticalSectionGuard guard(*FCriticalSection);
    // Both counts are clamped at 0, so a surplus release cannot drive them negative.
    if (OwnsData && FCountOwners > 0) --FCountOwners;
    if (FCountTransports > 0) {
      --FCountTransports;
      last = FCountTransports == 0;
    }
  }
  // The deletion happens after the guard has left, because the guard refers to a lock that this
  // object owns and would otherwise be destroyed while still entered.
  if (last) delete this;
}

void TWvSmartBuffer::RemoveOwnerShip() {
  TCriticalSectionGuard guard(*FCriticalSection);
  if (FCountOwners > 0) --FCountOwners;
}

bool TWvSmartBuffer::SingleOwner() {
  TCriticalSectionGuard guard(*FCriticalSection);
  return FCountOwners <= 1;
}

TWvSmartBuffer* TWvSmartBuffer::Clone(bool /*Preserve*/) {
  AssertionFailed(__FILE__, __LINE__, "Cloning is not implemented for " + ClassNameOf(typeid(*this)));
}

std::int32_t TWvSmartBuffer::CountOwners() const {
  TCriticalSectionGuard guard(*FCriticalSection);
  return FCountOwners;
}

std::int32_t TWvSmartBuffer::CountTransports() const {
  TCriticalSectionGuard guard(*FCriticalSection);
  return FCountTransports;
}

// ---- TWvSmartMemoryBuffer --------------------------------------------------

TWvSmartMemoryBuffer::TWvSmartMemoryBuffer(std::uint32_t ASize)
    : FDataPtr(AllocateContainerBlock(ASize)), FSize(ASize) {}

TWvSmartMemoryBuffer::TWvSmartMemoryBuffer(const void* AData, std::uint32_t ASize)
    : FDataPtr(AllocateContainerBlock(AData, ASize)), FSize(ASize) {}

TWvSmartMemoryBuffer::TWvSmartMemoryBuffer(const TWvSmartMemoryBuffer* Other, bool Preserve)
    : TWvSmartBuffer(Other, Preserve), FDataPtr(AllocateContainerBlock(Other->FSize)), FSize(Other->FSize) {
  // Without Preserve, or when Other has no block, the new block's contents stay undefined.
  if (Preserve && FDataPtr && Other->FDataPtr) std::memcpy(FDataPtr, Other->FDataPtr, FSize);
}

TWvSmartMemoryBuffer::~TWvSmartMemoryBuffer() {
  AlignedFree(FDataPtr);
  FDataPtr = nullptr;
}

void TWvSmartMemoryBuffer::CopyFrom(TWvSmartMemoryBuffer* Other) {
  CopyContainerBlock(FDataPtr, FSize, Other->FDataPtr, Other->FSize);
}

TWvSmartBuffer* TWvSmartMemoryBuffer::Clone(bool Preserve) { return new TWvSmartMemoryBuffer(this, Preserve); }

}  // namespace velmora
