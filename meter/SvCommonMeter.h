// The base of the level meters. It takes an audio stream on its input pin,
// queues the incoming buffers, cuts the stream into measuring periods
// (100 ms by default), converts each period of each channel into a block of
// floats (the integer sample values, unscaled), lets the subclass compute
// one value per channel, turns the values into decibels when asked, and
// submits every value that changed, with its range, on one output pin per
// channel. Everything runs in the thread that delivers the audio (the
// generator's clock thread), without taking the meter's lock; only the
// start of a stream may come from another thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "buffers/SvSimpleAudioBuffer.h"
#include "buffers/SvStreamTypes.h"
#include "buffers/WvSimpleDataBuffer.h"
#include "buffers/WvTypes.h"
#include "platform/pins/LkPinList.h"
#include "platform/pins/LkRangedPins.h"
#include "platform/runtime/LockComponent.h"
#include "platform/runtime/MainThreadExecute.h"
#include "vecmath/IppTypes.h"

namespace velmora {

// The scale of the submitted values.
enum class TSvValueMode : std::uint8_t { vmLinear = 0, vmDecibel = 1 };

// (Sender, channel, value, minimum, maximum).
using TSvMeterValueChangeEvent =
    std::function<void(TLockComponent* Sender, std::int32_t AChannel, double AValue, double AMin, double AMax)>;

// One value per channel.
inline constexpr int kSvMaxMeterChannels = 32;
using TSvChannelReals = std::array<double, kSvMaxMeterChannels>;

// A FIFO of audio buffers with the running count of their frames. Used by
// the delivering thread only, so it has no lock.
class TSvMeterBufferQueue {
 public:
  void Push(const IntfPtr<ISvAudioBuffer>& ABuffer);
  // Removes the oldest buffer; nothing when empty.
  void Pop();
  // The same, handing out the removed buffer (nil when empty).
  void Pop(IntfPtr<ISvAudioBuffer>& ABuffer);
  // The buffer at AIndex and true, or nil and false past the end.
  bool GetBuffer(int AIndex, IntfPtr<ISvAudioBuffer>& ABuffer) const;
  void Clear();
  int Count() const { return static_cast<int>(FBufferList.size()); }
  std::int32_t SamplesInBuffer() const { return FSamplesInBuffer; }

 private:
  std::deque<IntfPtr<ISvAudioBuffer>> FBufferList;
  std::int32_t FSamplesInBuffer = 0;
};

class TSvCommonMeter : public TLockComponent {
 public:
  explicit TSvCommonMeter(TLockComponent* AOwner);

  TSvLkAudioSinkPin* InputPin() const { return FInputPin.get(); }
  // One TLkRealRangedSourcePin per channel.
  TLkPinList* OutputPins() const { return FOutputPins.get(); }
  // Output pin AIndex (ERangeError outside the list).
  TLkRealRangedSourcePin* OutputPin(int AIndex) const;

  TSvValueMode Mode() const { return FMode.load(std::memory_order_relaxed); }
  void SetMode(TSvValueMode AValue);
  // The number of output pins, 1..32 (default 2).
  int CountChannels() const;
  void SetCountChannels(int AValue);
  TWvSynchronizeType SynchronizeType() const { return FSynchronizeType.load(std::memory_order_relaxed); }
  void SetSynchronizeType(TWvSynchronizeType AValue);
  // Measuring period in milliseconds (default 100).
  std::uint32_t Period() const { return FTimePeriod.load(std::memory_order_relaxed); }
  void SetPeriod(std::uint32_t AValue) { SetTimePeriod(AValue); }
  TSvMeterValueChangeEvent OnValueChange() const;
  void SetOnValueChange(TSvMeterValueChangeEvent AValue);
  // Channels measured: min(output pins, stream channels).
  int ActiveChannels() const { return FRunningChannelCount.load(std::memory_order_relaxed); }

  // The paired lock the setters take: the input lock, then the output lock.
  IBasicLock* ComponentLock() const { return FLock.get(); }

  // The input pin's handler: start-wave, stop and supplied buffers; every
  // other operation is ignored. Answers the empty result. A supplied buffer
  // without the stream's layout (HasStreamLayout) is skipped whole: not
  // queued, not measured, its frames counted towards no period.
  TLkNotifyResult ProcessInputOperation(const TLkOperationPtr& AOperation);

  // Frames per measuring period: Period x rate (modulo 2^32) / 1000, at
  // least 1.
  virtual int GetPeriodSamples();

 protected:
  // The buffer's frames are laid out as the last start-wave announced: the
  // same channel count, container width and bytes per frame. Valid bits,
  // rate and speakers may differ. Before any start-wave no buffer with
  // channels has it.
  bool HasStreamLayout(ISvAudioBuffer& ABuffer) const;
  virtual void StartWave(const TSvWaveFormatExtensible* AWaveFormat);
  virtual void StopWave();
  // Measures every whole period queued beyond the read position and submits
  // the values that changed.
  virtual void ProcessQueue();
  // One float block of GetPeriodSamples values per stream channel.
  virtual void AllocateBuffers();
  // Converts the next period of every measured channel into its block.
  virtual void FillBuffers();
  // One value per measured channel from the filled blocks.
  virtual void CalculateValues(TSvChannelReals& AValues) = 0;
  virtual void SetTimePeriod(std::uint32_t AValue);

  // FillBuffers, CalculateValues, then decibels in vmDecibel mode.
  void CalculateLevels(TSvChannelReals& AValues);
  void UpdateRunningChannels();

  // Drops pending main-thread calls and frees the pins (waiting for
  // deliveries in flight) while the object is whole.
  void BeforeDestruction() override;

  const TSvWaveFormatExtensible& WaveFormat() const { return FWaveFormat; }
  // The float block of stream channel AChannel.
  Ipp32f* ChannelBlock(int AChannel);
  const TSvMeterBufferQueue& BufferQueue() const { return FBufferQueue; }

 private:
  // A run's values and range, shared with the calls it posts.
  struct TResult;
  void PostValues(const std::shared_ptr<TResult>& AResult);

  TLkPinPtr<TSvLkAudioSinkPin> FInputPin;
  std::unique_ptr<TLkPinList> FOutputPins;
  IntfPtr<IChangeNotifyLock> FInputLock;
  IntfPtr<IChangeNotifyLock> FOutputLock;
  IntfPtr<IBasicLock> FLock;
  std::atomic<TSvValueMode> FMode{TSvValueMode::vmLinear};
  TSvWaveFormatExtensible FWaveFormat{};
  IntfPtr<IMainThreadExecute> FMainThreadNotify;
  std::atomic<TWvSynchronizeType> FSynchronizeType{TWvSynchronizeType::stSingleBuffer};
  std::atomic<std::uint32_t> FTimePeriod{100};
  double FMax = 0;
  std::int32_t FLastBufferPos = 0;
  std::atomic<std::int32_t> FRunningChannelCount{0};
  std::vector<IntfPtr<IWvBlockBuffer>> FInternalBuffers;
  TSvMeterValueChangeEvent FOnValueChange;
  TSvMeterBufferQueue FBufferQueue;
};

}  // namespace velmora
