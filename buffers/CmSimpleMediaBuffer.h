// Media buffer: a generic buffer with a time stamp (available flag, begin
// and end time). The stamp's values live in the storage container, so every
// buffer sharing a container sees the same values, writing the stamp never
// makes a buffer unique, and a copy-on-write clone carries the values over.
#pragma once

#include <cstdint>

#include "buffers/CmInternalStore.h"
#include "buffers/WvSimpleDataBuffer.h"

namespace velmora {

class TCmMediaBuffer;

class ICmTimeStamp : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{A089FCAE-1779-4A96-9939-07BD4C0A6A2F}");
  virtual bool GetAvailable() = 0;
  virtual void SetAvailable(bool AValue) = 0;
  virtual std::int64_t GetBeginTime() = 0;
  virtual void SetBeginTime(std::int64_t AValue) = 0;
  virtual std::int64_t GetEndTime() = 0;
  virtual void SetEndTime(std::int64_t AValue) = 0;
};

class ICmMediaBuffer : public virtual IWvDataBuffer {
 public:
  static constexpr TGUID IID = TGUID::Parse("{D4894B42-BC18-4BDD-9AA0-320612A44E5F}");
  virtual IntfPtr<ICmTimeStamp> GetTimeStamp() = 0;
  IntfPtr<ICmTimeStamp> TimeStamp() { return GetTimeStamp(); }
};

// The stamp object of one media buffer. It refers back to its buffer
// without a count, so it may be used only while that buffer lives.
class TCmTimeStamp : public TInterfacedObject, public virtual ICmTimeStamp {
 public:
  explicit TCmTimeStamp(TCmMediaBuffer* AIntBuffer) : FIntBuffer(AIntBuffer) {}
  bool GetAvailable() override;
  void SetAvailable(bool AValue) override;
  std::int64_t GetBeginTime() override;
  void SetBeginTime(std::int64_t AValue) override;
  std::int64_t GetEndTime() override;
  void SetEndTime(std::int64_t AValue) override;

 private:
  TCmMediaBuffer* FIntBuffer;
};

class TCmMediaBuffer : public TWvGenericBuffer, public virtual ICmMediaBuffer {
 public:
  IntfPtr<ICmTimeStamp> GetTimeStamp() override { return FTimeStamp; }

 protected:
  // The generic constructor, then a new stamp object for this buffer.
  // ADataContainer must be a media container.
  TCmMediaBuffer(const IntfPtr<IWvData>& AOther, TWvSmartBuffer* ADataContainer, std::uint32_t ASize);
  // Media containers only.
  bool AcceptsContainer(TWvSmartBuffer* AContainer) const override;

 private:
  friend class TCmTimeStamp;
  // The current container's values: the flag without its lock, the times
  // under it.
  TCmSmartMediaBuffer* MediaContainer() const { return static_cast<TCmSmartMediaBuffer*>(FDataContainer); }
  bool GetAvailable() const { return MediaContainer()->GetTimeStampAvailable(); }
  void SetAvailable(bool AValue) { MediaContainer()->SetTimeStampAvailable(AValue); }
  std::int64_t GetBeginTime() const { return MediaContainer()->GetTimeStampBegin(); }
  void SetBeginTime(std::int64_t AValue) { MediaContainer()->SetTimeStampBegin(AValue); }
  std::int64_t GetEndTime() const { return MediaContainer()->GetTimeStampEnd(); }
  void SetEndTime(std::int64_t AValue) { MediaContainer()->SetTimeStampEnd(AValue); }

  IntfPtr<ICmTimeStamp> FTimeStamp;
};

}  // namespace velmora
