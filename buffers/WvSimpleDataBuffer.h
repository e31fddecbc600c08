// Generic buffers and the byte buffers built on them.
//
// A buffer is a light view on a shared storage container (WvInternalStore):
// a data pointer, a byte size, a sequence stamp and a change notification.
// Copies share the container; reads go in place; the first write through a
// buffer whose container has two or more owners gives it a private clone
// (copy-on-write). Buffers have no lock of their own: one buffer object is
// used by one thread at a time, while buffers on the same container may
// live on different threads.
//
// Constructors are static functions named after the way the buffer is
// made (Create, CreateSize, CreateEx, CreateUniversal, ...); each returns the
// new buffer's first reference.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "buffers/KorvelBasicDataTypes.h"
#include "buffers/WvInternalStore.h"
#include "platform/runtime/MultiProc.h"
#include "platform/runtime/SysUtils.h"

namespace velmora {

class TWvGenericBuffer;
class TWvBlockBuffer;

// ---- interfaces ------------------------------------------------------------

class IWvSequenceStamp : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{8A08EDCF-198E-4D37-897A-4D60E3B90AAD}");
  virtual bool GetAvailable() = 0;
  virtual void SetAvailable(bool AValue) = 0;
  virtual std::int64_t GetBufferNumber() = 0;
  virtual void SetBufferNumber(std::int64_t AValue) = 0;
};

// Binds a pointer of its buffer lazily: every GetByteData call runs the
// read, write or modify step again. Holds no count on the buffer, so it is
// valid only while the buffer lives.
class IWvDataBufferAccess : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{DC851CE1-5AFE-40ED-9CCD-B5D71510D957}");
  virtual std::uint8_t* GetByteData() = 0;
  virtual std::uint32_t GetByteSize() = 0;
};

class IWvBasicBufferAccess : public virtual IWvDataBufferAccess {
 public:
  static constexpr TGUID IID = TGUID::Parse("{3330AA2A-35C5-489E-B153-FAE66B83BDE0}");
  virtual std::uint32_t GetSize() = 0;
};

class IWvBlockBufferAccess : public virtual IWvBasicBufferAccess {
 public:
  static constexpr TGUID IID = TGUID::Parse("{38E9F9FD-8FB2-4EBB-A5A6-99499855C1DB}");
  virtual void* GetData() = 0;
};

class IWvDataBuffer : public virtual IWvData {
 public:
  static constexpr TGUID IID = TGUID::Parse("{CA519E69-AECD-43D8-89CF-3B55E15541ED}");
  // Shares the other buffer's storage (and takes copies of its custom data).
  virtual void Assign(const IntfPtr<IWvDataBuffer>& OtherBuffer) = 0;
  virtual bool IsEqual(const IntfPtr<IWvDataBuffer>& Other) = 0;
  virtual IntfPtr<IWvDataBufferAccess> ByteData(TBufferAccessModes AMode) = 0;
  // The data pointer in place, never copying.
  virtual std::uint8_t* ByteRead() = 0;
  // After Unique(False): contents undefined when a copy was made.
  virtual std::uint8_t* ByteWrite() = 0;
  // After Unique(True): contents kept.
  virtual std::uint8_t* ByteModify() = 0;
  virtual std::uint32_t GetByteSize() = 0;
  // Elements: bytes for byte buffers, frames for audio buffers.
  virtual std::uint32_t GetSize() = 0;
  virtual IntfPtr<IWvSequenceStamp> GetSequenceStampIntf() = 0;
  virtual void CopyData(std::uint32_t ASrcOffset, const IntfPtr<IWvDataBuffer>& ADest, std::uint32_t ADestOffset,
                        std::uint32_t ACount) = 0;
  virtual void Unique(bool PreserveData) = 0;
  // Copy-on-write step: true when a clone was made.
  virtual bool MakeUnique(bool PreserveData) = 0;
  // Raw bytes of the data, no header. EFileError when the file cannot be
  // created, opened, or holds fewer bytes than the buffer.
  virtual void SaveToFile(const std::string& AFileName) = 0;
  virtual void LoadFromFile(const std::string& AFileName) = 0;
};

// A data buffer that is a TWvGenericBuffer underneath.
class IWvGenericBuffer : public virtual IWvDataBuffer {
 public:
  static constexpr TGUID IID = TGUID::Parse("{D4612012-7681-404F-ACCB-1086DA16207B}");
};

class IWvLinearDataBuffer : public virtual IWvDataBuffer {
 public:
  static constexpr TGUID IID = TGUID::Parse("{4C550C77-77FF-4AF4-A959-C1085B1DE2F4}");
  // Changes the length to Size elements; false when nothing changed.
  virtual bool Resize(std::uint32_t Size, bool PreserveData) = 0;
};

class IWvBlockBuffer : public virtual IWvLinearDataBuffer {
 public:
  static constexpr TGUID IID = TGUID::Parse("{1D7F6725-9466-43E9-9B6C-164FAB691FEA}");
  virtual IntfPtr<IWvBlockBufferAccess> Data(TBufferAccessModes AMode) = 0;
  virtual void* Read() = 0;
  virtual void* Write() = 0;
  virtual void* Modify() = 0;
  // Element-wise saturating arithmetic with another block buffer over the
  // shorter of the two lengths; bytes beyond it stay as they are.
  virtual void Add(const IntfPtr<IWvBlockBuffer>& Right) = 0;
  virtual void Subtract(const IntfPtr<IWvBlockBuffer>& Right) = 0;
  virtual void Multiply(const IntfPtr<IWvBlockBuffer>& Right) = 0;
  // Unsigned truncating division; EDivByZero at a zero divisor.
  virtual void Divide(const IntfPtr<IWvBlockBuffer>& Right) = 0;
  virtual void SetValue(std::uint8_t AValue) = 0;
  virtual void Zero() = 0;
  virtual void Append(const IntfPtr<IWvDataBuffer>& AValue) = 0;
  // Removes ALength bytes at AIndex; a negative index or length, or a range
  // past the end, fails an assertion and changes nothing.
  virtual void Remove(std::int32_t AIndex, std::int32_t ALength) = 0;
  virtual bool IsEqualToValue(std::uint8_t AValue) = 0;
  // ERangeError "Index out of range = %u" outside 0..size-1.
  virtual std::uint8_t GetItem(std::int32_t Index) = 0;
  virtual void SetItem(std::int32_t Index, std::uint8_t Value) = 0;
};

// ---- sequence stamp and access objects -------------------------------------

// The stamp stores nothing itself: its values live in the buffer's current
// container, so all buffers on a container share them and a clone starts
// with Available false and number 0.
class TWvSequenceStamp : public TInterfacedObject, public virtual IWvSequenceStamp, public virtual ISerializable {
 public:
  explicit TWvSequenceStamp(TWvGenericBuffer* AIntBuffer) : FIntBuffer(AIntBuffer) {}
  bool GetAvailable() override;
  void SetAvailable(bool AValue) override;
  std::int64_t GetBufferNumber() override;
  void SetBufferNumber(std::int64_t AValue) override;
  // Writes "Available" (always true) and "BufferNumber".
  void SerializationRead(TSerialReader& AReader) override;
  void SerializationWrite(TSerialWriter& AWriter) override;

 private:
  TWvGenericBuffer* FIntBuffer;
};

class TWvDataBufferAccess : public TInterfacedObject, public virtual IWvBasicBufferAccess {
 public:
  using TByteDataLambda = std::function<std::uint8_t*()>;
  TWvDataBufferAccess(TWvGenericBuffer* AOwner, TByteDataLambda AByteDataLambda);
  std::uint8_t* GetByteData() override { return FByteDataLambda(); }
  std::uint32_t GetByteSize() override;
  std::uint32_t GetSize() override;

 protected:
  TWvGenericBuffer* FOwner;
  TByteDataLambda FByteDataLambda;
};

class TWvBlockBufferAccess : public TWvDataBufferAccess, public virtual IWvBlockBufferAccess {
 public:
  using TDataLambda = std::function<void*()>;
  TWvBlockBufferAccess(TWvBlockBuffer* AOwner, TByteDataLambda AByteDataLambda, TDataLambda ADataLambda);
  void* GetData() override { return FDataLambda(); }

 private:
  TDataLambda FDataLambda;
};

// ---- generic buffer --------------------------------------------------------

class TWvGenericBuffer : public TWvData, public virtual IWvGenericBuffer {
 public:
  // A buffer on ADataContainer (must not be nil) with ASize bytes; the data
  // pointer stays nil (descendants set it). Custom data copied from AOther.
  static IntfPtr<TWvGenericBuffer> Create(const IntfPtr<IWvData>& AOther, TWvSmartBuffer* ADataContainer,
                                          std::uint32_t ASize);
  // Shares Other's container and data pointer; the view's size is Other's
  // GetByteSize, the bytes from that pointer on (an audio buffer's samples,
  // without the record at the head of its block).
  static IntfPtr<TWvGenericBuffer> CreateEx(TWvGenericBuffer* Other);
  // As CreateEx from the object behind Other, which must be a generic
  // buffer (EIntfCastError otherwise).
  static IntfPtr<TWvGenericBuffer> CreateUniversal(const IntfPtr<IWvData>& Other);
  static IntfPtr<TWvGenericBuffer> CreateCopy(const IntfPtr<IWvGenericBuffer>& Other);

  IntfPtr<IWvData> MakeCopy() override;

  // Shares OtherBuffer's storage. EIntfCastError, changing nothing, when
  // OtherBuffer is no generic buffer or its storage is of a kind this class
  // cannot hold (an audio buffer's block for a block buffer, a plain block
  // for an audio buffer).
  void Assign(const IntfPtr<IWvDataBuffer>& OtherBuffer) override;
  bool IsEqual(const IntfPtr<IWvDataBuffer>& Other) override;
  IntfPtr<IWvDataBufferAccess> ByteData(TBufferAccessModes AMode) override;
  std::uint8_t* ByteRead() override;
  std::uint8_t* ByteWrite() override;
  std::uint8_t* ByteModify() override;
  std::uint32_t GetByteSize() override;
  std::uint32_t GetSize() override;
  IntfPtr<IWvSequenceStamp> GetSequenceStampIntf() override { return FSequenceStamp; }
  // Copies ACount bytes from ByteRead + ASrcOffset to ADest's ByteModify +
  // ADestOffset through the byte-copy slot. The ranges are the caller's;
  // overlapping ranges within one buffer copy as from the unchanged bytes.
  void CopyData(std::uint32_t ASrcOffset, const IntfPtr<IWvDataBuffer>& ADest, std::uint32_t ADestOffset,
                std::uint32_t ACount) override;
  void Unique(bool PreserveData) override;
  bool MakeUnique(bool PreserveData) override;
  void SaveToFile(const std::string& AFileName) override;
  void LoadFromFile(const std::string& AFileName) override;

  // Stores the container; no counting.
  virtual void SetDataContainer(TWvSmartBuffer* AContainer);
  // Gives up ownership of the data but keeps the container alive.
  virtual void RemoveOwnerShip();
  bool OwnsData() const { return FOwnsData; }
  TWvSmartBuffer* DataContainer() const { return FDataContainer; }
  IntfPtr<IWvDataBuffer> GetDataBufferIntf() { return IntfPtr<IWvDataBuffer>(this); }

  // DataChanged, then every procedure registered in ChangeNotify().
  void NotifyDataChanged();
  TMultiProc& ChangeNotify() { return FChangeNotify; }

  // Writes "Custom", the layout, "SequenceStamp" and "Data"; reads the
  // layout first so a descendant can reshape itself before the data arrive.
  void SerializationRead(TSerialReader& AReader) override;
  void SerializationWrite(TSerialWriter& AWriter) override;

 protected:
  TWvGenericBuffer(const IntfPtr<IWvData>& AOther, TWvSmartBuffer* ADataContainer, std::uint32_t ASize);
  ~TWvGenericBuffer() override;

  // Re-derives whatever the buffer keeps from its container (the data
  // pointer, for a start); runs after every change of storage.
  virtual void DataChanged() {}
  // Whether this class can work on a container of AContainer's class: a
  // generic view on any; each descendant on the containers it reads its
  // layout from. Assign refuses a buffer whose container fails it.
  virtual bool AcceptsContainer(TWvSmartBuffer* /*AContainer*/) const { return true; }
  // Bytes that FByteSize counts ahead of the data pointer: none for a view,
  // whose size runs from its pointer; an audio buffer's also counts the
  // record before its first sample. Assign turns the other buffer's data
  // size into this class's FByteSize with it.
  virtual std::uint32_t HeadByteSize() const { return 0; }
  virtual void ReadLayout(TSerialReader& /*AReader*/) {}
  virtual void WriteLayout(TSerialWriter& /*AWriter*/) {}

  IntfPtr<IWvSequenceStamp> FSequenceStamp;
  std::uint8_t* FDataPtr = nullptr;
  std::uint32_t FByteSize = 0;
  TMultiProc FChangeNotify;
  TWvSmartBuffer* FDataContainer = nullptr;
  bool FOwnsData = true;
};

// ---- memory buffers --------------------------------------------------------

class TWvMemoryBuffer : public TWvGenericBuffer {
 public:
  static IntfPtr<TWvMemoryBuffer> CreateSize(std::uint32_t ASize);
  static IntfPtr<TWvMemoryBuffer> Create(const IntfPtr<IWvData>& AOther, TWvSmartMemoryBuffer* ADataContainer,
                                         std::uint32_t ASize);
  static IntfPtr<TWvMemoryBuffer> CreateEx(TWvMemoryBuffer* Other);

  IntfPtr<IWvData> MakeCopy() override;
  // A new container of ASize bytes.
  virtual TWvSmartMemoryBuffer* CreateDataContainer(std::uint32_t ASize);
  virtual std::uint32_t GetElementSize() { return 1; }
  std::uint32_t GetByteSize() override { return FByteSize; }
  std::uint32_t GetSize() override { return FByteSize; }
  virtual std::uint32_t GetCharSize() { return FByteSize; }
  std::uint8_t* ByteRead() override;
  std::uint8_t* ByteWrite() override;
  std::uint8_t* ByteModify() override;

  // The storage container; setting it only stores it (no counting).
  TWvSmartMemoryBuffer* MemoryBuffer() const { return static_cast<TWvSmartMemoryBuffer*>(FDataContainer); }
  void SetMemoryBuffer(TWvSmartMemoryBuffer* AContainer) { SetDataContainer(AContainer); }

 protected:
  TWvMemoryBuffer(const IntfPtr<IWvData>& AOther, TWvSmartMemoryBuffer* ADataContainer, std::uint32_t ASize);
  void DataChanged() override;
  // Memory containers only.
  bool AcceptsContainer(TWvSmartBuffer* AContainer) const override;
};

class TWvLinearMemoryBuffer : public TWvMemoryBuffer, public virtual IWvLinearDataBuffer {
 public:
  // Sizes in elements. 0: empty view on the same container. The current
  // size: nothing changes (false). Shrinking with PreserveData: same block.
  // Growing with PreserveData within a solely owned block: same block, old
  // bytes found again. Otherwise a new block, the old bytes copied when
  // PreserveData.
  bool Resize(std::uint32_t Size, bool PreserveData) override;

 protected:
  using TWvMemoryBuffer::TWvMemoryBuffer;
};

// A buffer of bytes with typed access, arithmetic, fill, append and remove.
class TWvBlockBuffer : public TWvLinearMemoryBuffer, public virtual IWvBlockBuffer {
 public:
  // Storage of 0 bytes.
  static IntfPtr<TWvBlockBuffer> Create();
  // Size bytes, contents undefined.
  static IntfPtr<TWvBlockBuffer> CreateSize(std::uint32_t Size);
  // Shares Other's container.
  static IntfPtr<TWvBlockBuffer> CreateEx(TWvBlockBuffer* Other);
  // Shares the container of a block buffer; from any other data buffer,
  // copies its bytes into a new container (EIntfCastError when Other is no
  // data buffer).
  static IntfPtr<TWvBlockBuffer> CreateUniversal(const IntfPtr<IWvData>& Other);
  static IntfPtr<TWvBlockBuffer> CreateCopy(const IntfPtr<IWvBlockBuffer>& Other);
  // Size bytes filled from Data (left undefined when Data is nil).
  static IntfPtr<TWvBlockBuffer> CreateData(const void* Data, std::uint32_t Size);
  // Size bytes, every one AValue.
  static IntfPtr<TWvBlockBuffer> CreateValue(std::uint32_t Size, std::uint8_t AValue);
  // A new, empty block buffer with count 0, for the class registry.
  static IInterface* NewInstance();

  IntfPtr<IWvData> MakeCopy() override;
  TWvSmartMemoryBuffer* CreateDataContainer(std::uint32_t ASize) override;
  std::uint32_t GetElementSize() override { return 1; }
  std::uint32_t GetSize() override { return FByteSize; }
  // False unless Other is a block buffer; then the byte comparison.
  bool IsEqual(const IntfPtr<IWvDataBuffer>& Other) override;

  IntfPtr<IWvBlockBufferAccess> Data(TBufferAccessModes AMode) override;
  void* Read() override;
  void* Write() override;
  void* Modify() override;
  void Add(const IntfPtr<IWvBlockBuffer>& Right) override;
  void Subtract(const IntfPtr<IWvBlockBuffer>& Right) override;
  void Multiply(const IntfPtr<IWvBlockBuffer>& Right) override;
  void Divide(const IntfPtr<IWvBlockBuffer>& Right) override;
  void SetValue(std::uint8_t AValue) override;
  void Zero() override;
  void Append(const IntfPtr<IWvDataBuffer>& AValue) override;
  void Remove(std::int32_t AIndex, std::int32_t ALength) override;
  bool IsEqualToValue(std::uint8_t AValue) override;
  std::uint8_t GetItem(std::int32_t Index) override;
  void SetItem(std::int32_t Index, std::uint8_t Value) override;

  TWvSmartMemoryBuffer* pBuffer() const { return MemoryBuffer(); }
  void SetpBuffer(TWvSmartMemoryBuffer* AContainer) { SetDataContainer(AContainer); }

 protected:
  using TWvLinearMemoryBuffer::TWvLinearMemoryBuffer;
};

// ---- integer and real buffers ----------------------------------------------

// A buffer of 32-bit signed integers (the integer stream's data).
class IWvIntegerBuffer : public virtual IWvLinearDataBuffer {
 public:
  static constexpr TGUID IID = TGUID::Parse("{5A134C52-FFDA-4FAA-BAF8-517A42A7DD27}");
  // The first element: in place; after Unique(False); after Unique(True).
  virtual std::int32_t* Read() = 0;
  virtual std::int32_t* Write() = 0;
  virtual std::int32_t* Modify() = 0;
};

// A buffer of 64-bit reals (the real stream's data).
class IWvRealBuffer : public virtual IWvLinearDataBuffer {
 public:
  static constexpr TGUID IID = TGUID::Parse("{D27B5E7C-A9A9-42E3-963B-FDDCF5A25452}");
  virtual double* Read() = 0;
  virtual double* Write() = 0;
  virtual double* Modify() = 0;
};

// Storage bytes for ACount elements of AElement bytes; EOutOfMemory for
// 2^31 bytes or more rather than a size wrapped round to a small block.
std::uint32_t ElementStorageBytes(std::uint32_t ACount, std::uint32_t AElement);

// A memory buffer of elements of type T behind interface I; TBuffer is the
// derived class the constructors make. Sizes count elements; copies share
// the storage until one of them writes.
template <typename T, typename I, typename TBuffer>
class TWvTypedBuffer : public TWvLinearMemoryBuffer, public virtual I {
 public:
  // ASize elements, contents undefined.
  static IntfPtr<TBuffer> CreateSize(std::uint32_t ASize) {
    const std::uint32_t bytes = ElementStorageBytes(ASize, sizeof(T));
    return IntfPtr<TBuffer>(new TBuffer(nullptr, new TWvSmartMemoryBuffer(bytes), bytes));
  }
  // Shares Other's storage.
  static IntfPtr<TBuffer> CreateEx(TBuffer* Other) {
    VELMORA_ASSERT(Other != nullptr);
    return IntfPtr<TBuffer>(new TBuffer(IntfPtr<IWvData>(Other), Other->MemoryBuffer(), Other->GetByteSize()));
  }
  IntfPtr<IWvData> MakeCopy() override { return IntfPtr<IWvData>(CreateEx(static_cast<TBuffer*>(this))); }

  std::uint32_t GetElementSize() override { return sizeof(T); }
  std::uint32_t GetSize() override { return FByteSize / sizeof(T); }
  T* Read() override { return reinterpret_cast<T*>(ByteRead()); }
  T* Write() override { return reinterpret_cast<T*>(ByteWrite()); }
  T* Modify() override { return reinterpret_cast<T*>(ByteModify()); }

 protected:
  using TWvLinearMemoryBuffer::TWvLinearMemoryBuffer;
};

class TWvIntegerBuffer : public TWvTypedBuffer<std::int32_t, IWvIntegerBuffer, TWvIntegerBuffer> {
 protected:
  friend TWvTypedBuffer;
  using TWvTypedBuffer::TWvTypedBuffer;
};

class TWvRealBuffer : public TWvTypedBuffer<double, IWvRealBuffer, TWvRealBuffer> {
 protected:
  friend TWvTypedBuffer;
  using TWvTypedBuffer::TWvTypedBuffer;
};

// Unit start-up: registers TWvBlockBuffer with the class registry.
namespace WvSimpleDataBuffer {
void Initialization();
void Finalization();
}  // namespace WvSimpleDataBuffer

}  // namespace velmora
