#include "meter/SvCommonMeter.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "vecmath/IPPExtraFunctions.h"
#include "vecmath/SvBasicDispatcher.h"
#include "vecmath/SvDispatcher.h"

namespace velmora {

// ---- TSvMeterBufferQueue ----------------------------------------------------

void TSvMeterBufferQueue::Push(const IntfPtr<ISvAudioBuffer>& ABuffer) {
  FSamplesInBuffer += static_cast<std::int32_t>(ABuffer->GetSize());
  FBufferList.push_back(ABuffer);
}

void TSvMeterBufferQueue::Pop() {
  IntfPtr<ISvAudioBuffer> gone;
  Pop(gone);
}

void TSvMeterBufferQueue::Pop(IntfPtr<ISvAudioBuffer>& ABuffer) {
  ABuffer = nullptr;
  if (FBufferList.empty()) return;
  ABuffer = std::move(FBufferList.front());
  FBufferList.pop_front();
  FSamplesInBuffer -= static_cast<std::int32_t>(ABuffer->GetSize());
}

bool TSvMeterBufferQueue::GetBuffer(int AIndex, IntfPtr<ISvAudioBuffer>& ABuffer) const {
  if (AIndex < 0 || AIndex >= Count()) {
    ABuffer = nullptr;
    return false;
  }
  ABuffer = FBufferList[static_cast<std::size_t>(AIndex)];
  return true;
}

void TSvMeterBufferQueue::Clear() {
  FSamplesInBuffer = 0;
  FBufferList.clear();
}

// ---- TSvCommonMeter ---------------------------------------------------------

struct TSvCommonMeter::TResult {
  double AMin = 0;
  double AMax = 0;
  std::int32_t ChannelsUsed = 0;
  // Rewritten by every period of the run, read by the calls it posted.
  std::mutex Mutex;
  TSvChannelReals Values{};
};

namespace {

using Ext = long double;

// 20 log10(2 v / full scale): a full-scale sine reads +3.01 dB.
double DecibelOf(double AValue, double AFullScale) {
  return static_cast<double>(20.0L * std::log10(2.0L * AValue / AFullScale));
}

// The bottom of the decibel range: what an RMS of 0 reads.
double DecibelFloor(double AFullScale) { return static_cast<double>(-20.0L * std::log10(static_cast<Ext>(AFullScale))); }

}  // namespace

TSvCommonMeter::TSvCommonMeter(TLockComponent* AOwner)
    : TLockComponent(AOwner),
      FInputLock(LockIntf()),
      FOutputLock(CreateChangeNotifyLock()),
      FLock(MakeIntf<TPairedLock>(IntfPtr<IBasicLock>(FInputLock), IntfPtr<IBasicLock>(FOutputLock))),
      FMainThreadNotify(CreateMainThreadExecute()) {
  FInputPin = TSvLkAudioSinkPin::CreateLock(
      this, FInputLock,
      [this](TLkBasicPin*, const TGUID&, const TLkOperationPtr& AOperation, TLkNotifyState) {
        return ProcessInputOperation(AOperation);
      });
  FInputPin->SetName("InputPin");
  FOutputPins = std::make_unique<TLkPinList>(this, FOutputLock);
  FOutputPins->SetName("OutputPins");
  SetCountChannels(2);
}

void TSvCommonMeter::BeforeDestruction() {
  FMainThreadNotify->DropPending();
  FInputPin.reset();
  FOutputPins->Clear();
  TLockComponent::BeforeDestruction();
}

TLkRealRangedSourcePin* TSvCommonMeter::OutputPin(int AIndex) const {
  return FOutputPins->ItemAs<TLkRealRangedSourcePin>(AIndex);
}

void TSvCommonMeter::SetMode(TSvValueMode AValue) {
  GuardedAssign(*FLock, FMode, AValue, [] {}, [this] { FInputLock->NotifyChange(); });
}

int TSvCommonMeter::CountChannels() const { return FOutputPins->Count(); }

void TSvCommonMeter::SetCountChannels(int AValue) {
  AValue = std::clamp(AValue, 1, kSvMaxMeterChannels);
  while (FOutputPins->Count() > AValue) FOutputPins->Delete(FOutputPins->Count() - 1);
  while (FOutputPins->Count() < AValue) {
    auto pin = TLkRealRangedSourcePin::CreateLock(this, FOutputLock, FInputLock);
    pin->FunctionSources().Add(FInputPin.get());
    FOutputPins->Add(std::move(pin));
  }
  UpdateRunningChannels();
}

void TSvCommonMeter::SetSynchronizeType(TWvSynchronizeType AValue) {
  GuardedAssign(*FLock, FSynchronizeType, AValue, [] {}, [this] { FInputLock->NotifyChange(); });
}

void TSvCommonMeter::SetTimePeriod(std::uint32_t AValue) {
  GuardedAssign(*FLock, FTimePeriod, AValue, [this] { AllocateBuffers(); }, [this] { FInputLock->NotifyChange(); });
}

TSvMeterValueChangeEvent TSvCommonMeter::OnValueChange() const { return GuardedRead(*FLock, FOnValueChange); }

void TSvCommonMeter::SetOnValueChange(TSvMeterValueChangeEvent AValue) {
  auto section = FLock->WriteLock();
  FOnValueChange = std::move(AValue);
  FInputLock->NotifyChange();
}

TLkNotifyResult TSvCommonMeter::ProcessInputOperation(const TLkOperationPtr& AOperation) {
  if (const auto* wave = AOperation->AsType<TLkStartWaveOperation>()) {
    StartWave(&wave->WaveFormat);
  } else if (AOperation->IsType<TLkStopOperation>()) {
    StopWave();
  } else if (const auto* supplied = AOperation->AsType<TLkSuppliedBufferOperation>()) {
    // Shares the sender's storage; nothing is copied.
    IntfPtr<ISvAudioBuffer> buffer = TSvAudioBuffer::CreateUniversal(supplied->Value);
    // FillBuffers reads every queued buffer with the stream's stride, width
    // and channel offsets: a buffer laid out otherwise is skipped whole, as
    // if it had never come, so that the queue counts only frames that are
    // read and a period is never cut short or padded.
    if (!HasStreamLayout(*buffer)) return {};
    FBufferQueue.Push(buffer);
    ProcessQueue();
  }
  return {};
}

bool TSvCommonMeter::HasStreamLayout(ISvAudioBuffer& ABuffer) const {
  const auto& format = FWaveFormat.Format;
  return ABuffer.GetChannels() == format.nChannels && ABuffer.GetSampleBitWidth() == format.wBitsPerSample &&
         ABuffer.GetDataStep() == format.nBlockAlign;
}

void TSvCommonMeter::StartWave(const TSvWaveFormatExtensible* AWaveFormat) {
  if (AWaveFormat == nullptr) return;
  FWaveFormat = *AWaveFormat;
  const unsigned bits = FWaveFormat.Format.wBitsPerSample;
  FMax = (bits >= 1 && bits <= 63) ? static_cast<double>((std::int64_t{1} << (bits - 1)) - 1) : 0.0;
  FLastBufferPos = 0;
  FBufferQueue.Clear();
  FMainThreadNotify->DropPending();
  AllocateBuffers();
}

void TSvCommonMeter::StopWave() { FMainThreadNotify->DropPending(); }

void TSvCommonMeter::AllocateBuffers() {
  auto section = FLock->WriteLock();
  UpdateRunningChannels();
  const std::uint32_t bytes = static_cast<std::uint32_t>(GetPeriodSamples()) * sizeof(Ipp32f);
  FInternalBuffers.resize(FWaveFormat.Format.nChannels);
  for (auto& block : FInternalBuffers) block = TWvBlockBuffer::CreateSize(bytes);
}

void TSvCommonMeter::UpdateRunningChannels() {
  FRunningChannelCount.store(std::min<std::int32_t>(FOutputPins->Count(), FWaveFormat.Format.nChannels),
                             std::memory_order_relaxed);
}

int TSvCommonMeter::GetPeriodSamples() {
  const std::uint32_t product = FTimePeriod.load(std::memory_order_relaxed) * FWaveFormat.Format.nSamplesPerSec;
  const std::uint32_t frames = product / 1000u;
  return frames == 0 ? 1 : static_cast<int>(frames);
}

Ipp32f* TSvCommonMeter::ChannelBlock(int AChannel) {
  return static_cast<Ipp32f*>(FInternalBuffers[static_cast<std::size_t>(AChannel)]->Modify());
}

void TSvCommonMeter::ProcessQueue() {
  auto result = std::make_shared<TResult>();
  result->ChannelsUsed = FRunningChannelCount.load(std::memory_order_relaxed);
  if (Mode() == TSvValueMode::vmDecibel) {
    result->AMin = DecibelFloor(FMax);
    result->AMax = DecibelOf(FMax, FMax);
  } else {
    result->AMin = 0;
    result->AMax = FMax;
  }

  TSvMeterValueChangeEvent handler;
  bool handlerRead = false;
  while (std::int64_t{GetPeriodSamples()} + FLastBufferPos < FBufferQueue.SamplesInBuffer()) {
    TSvChannelReals values{};
    CalculateLevels(values);
    {
      std::lock_guard lock(result->Mutex);
      result->Values = values;
    }
    if (!handlerRead) {
      handler = OnValueChange();
      handlerRead = true;
    }
    const TWvSynchronizeType sync = SynchronizeType();
    const int channels = std::min(result->ChannelsUsed, FOutputPins->Count());
    for (int i = 0; i < channels; ++i) {
      TLkRealRangedSourcePin* pin = OutputPin(i);
      const double current = pin->Value();
      // Only a change is submitted; NaN on either side counts as no change.
      if (current != values[i] && !std::isnan(current) && !std::isnan(values[i]))
        pin->SubmitValueRange(values[i], result->AMin, result->AMax);
      if (sync == TWvSynchronizeType::stNone && handler) handler(this, i, values[i], result->AMin, result->AMax);
    }
    if (handler && sync != TWvSynchronizeType::stNone) {
      if (sync == TWvSynchronizeType::stSingleBuffer) FMainThreadNotify->DropPending();
      PostValues(result);
    }
  }
}

void TSvCommonMeter::PostValues(const std::shared_ptr<TResult>& AResult) {
  // The posted call reports what the run's record holds when it runs, to
  // the handler assigned then.
  FMainThreadNotify->Execute(
      this, false,
      [this, AResult] {
        const TSvMeterValueChangeEvent handler = OnValueChange();
        if (!handler) return;
        TSvChannelReals values;
        {
          std::lock_guard lock(AResult->Mutex);
          values = AResult->Values;
        }
        for (std::int32_t i = 0; i < AResult->ChannelsUsed; ++i)
          handler(this, i, values[static_cast<std::size_t>(i)], AResult->AMin, AResult->AMax);
      },
      false);
}

void TSvCommonMeter::CalculateLevels(TSvChannelReals& AValues) {
  FillBuffers();
  CalculateValues(AValues);
  if (Mode() != TSvValueMode::vmDecibel) return;
  const int channels = FRunningChannelCount.load(std::memory_order_relaxed);
  for (int i = 0; i < channels; ++i) {
    double& v = AValues[static_cast<std::size_t>(i)];
    v = v > 0 ? DecibelOf(v, FMax) : DecibelFloor(FMax);
  }
}

// Every queued buffer has the stream's layout (ProcessInputOperation lets no
// other in, and StartWave empties the queue when the layout changes), so
// each read below stays inside the buffer's own frames.
void TSvCommonMeter::FillBuffers() {
  const int period = GetPeriodSamples();
  if (FBufferQueue.SamplesInBuffer() < std::int64_t{FLastBufferPos} + period) return;
  IntfPtr<ISvAudioBuffer> head;
  if (!FBufferQueue.GetBuffer(0, head)) return;
  auto frames = static_cast<std::int32_t>(head->GetSize());

  const int channels = FRunningChannelCount.load(std::memory_order_relaxed);
  const int step = FWaveFormat.Format.nBlockAlign;
  const unsigned bits = FWaveFormat.Format.wBitsPerSample;
  const std::size_t sampleBytes = bits / 8;
  int filled = 0;
  while (filled < period) {
    if (FLastBufferPos >= frames) {
      FBufferQueue.Pop();
      FLastBufferPos = 0;
      if (!FBufferQueue.GetBuffer(0, head)) return;
      frames = static_cast<std::int32_t>(head->GetSize());
    }
    const int count = std::min(period - filled, frames - FLastBufferPos);
    const IppiSize roi{1, count};
    const auto* first = static_cast<const Ipp8u*>(head->Read()) + std::size_t(FLastBufferPos) * step;
    for (int i = 0; i < channels; ++i) {
      Ipp32f* dst = ChannelBlock(i) + filled;
      const Ipp8u* src = first + std::size_t(i) * sampleBytes;
      switch (bits) {
        case 8:
          SvBasicDispatcher::ippiConvert_8u32f_C1R(src, step, dst, sizeof(Ipp32f), roi);
          break;
        case 16:
          SvDispatcher::ippiConvert_16s32f_C1R(reinterpret_cast<const Ipp16s*>(src), step, dst, sizeof(Ipp32f),
                                               roi);
          break;
        case 24:
          Convert24sTo32f(src, step, dst, sizeof(Ipp32f), roi);
          break;
        case 32:
          Convert32sTo32f(reinterpret_cast<const Ipp32s*>(src), step, dst, sizeof(Ipp32f), roi);
          break;
        default:
          break;
      }
    }
    FLastBufferPos += count;
    filled += count;
  }
}

}  // namespace velmora
