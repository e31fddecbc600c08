// CPU cost of the RMS level meter, reported as CPU time per second of audio
// (cpu_per_audio_s) for stereo at 44.1 kHz and 192 kHz, both channels
// measured. BM_Meter feeds ready-made buffers of a continuous tone, so only
// the meter is timed (queueing, conversion, filter, square, sum, submission);
// BM_GeneratorAndMeter pumps the signal generator into the meter, to be read
// beside bench_generator's figures for the generator alone. BM_MeterFilter
// times the filter alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/BenchReport.h"
#include "bench/BenchUnits.h"
#include "meter/SvVUMeter.h"
#include "vecmath/SvDispatcher.h"

namespace velmora {
namespace {

using bench::InitializeUnitsOnce;
using bench::ReportPerAudioSecond;

// A component with an audio output pin, fed by hand.
class TBenchSource : public TLockComponent {
 public:
  explicit TBenchSource(TLockComponent* AOwner) : TLockComponent(AOwner) {
    FOutputPin = TSvLkAudioSourcePin::CreateLock(
        this, LockIntf(), nullptr,
        [](TLkBasicPin*, const TGUID&, const TLkOperationPtr&, TLkNotifyState) { return TLkNotifyResult(); });
  }
  TSvLkAudioSourcePin* OutputPin() const { return FOutputPin.get(); }

 protected:
  void BeforeDestruction() override { FOutputPin.reset(); }

 private:
  TLkPinPtr<TSvLkAudioSourcePin> FOutputPin;
};

TComponentPtr<TSvVUMeter> StereoMeter() {
  TComponentPtr<TSvVUMeter> meter(TLockComponent::Create<TSvVUMeter>(nullptr));
  meter->SetMode(TSvValueMode::vmDecibel);
  meter->SetCountChannels(2);
  return meter;
}

// Args: sample rate, bits per sample.
void BM_Meter(benchmark::State& state) {
  InitializeUnitsOnce();
  const auto rate = static_cast<std::uint32_t>(state.range(0));
  const auto bits = static_cast<std::int32_t>(state.range(1));
  constexpr std::int32_t kFrames = 1024;
  constexpr int kBuffers = 64;
  TComponentPtr<TBenchSource> source(TLockComponent::Create<TBenchSource>(nullptr));
  auto meter = StereoMeter();
  source->OutputPin()->Connect(meter->InputPin());

  // A 997 Hz tone at -6 dBFS, one buffer after the other.
  const double full = std::ldexp(1.0, bits - 1) - 1;
  std::vector<TLkOperationPtr> buffers;
  for (int b = 0; b < kBuffers; ++b) {
    auto buffer = TSvAudioBuffer::CreateSize(static_cast<std::int32_t>(rate), bits, 2, kFrames);
    for (std::int32_t i = 0; i < kFrames; ++i) {
      const double t = static_cast<double>(b * kFrames + i) / rate;
      const auto v = static_cast<std::int32_t>(full * 0.5 * std::sin(2 * M_PI * 997 * t));
      buffer->SetSample(static_cast<std::uint32_t>(i), 0, v);
      buffer->SetSample(static_cast<std::uint32_t>(i), 1, -v);
    }
    buffers.push_back(TLkSuppliedBufferOperation::Create(buffer));
  }
  const auto format = MakeWaveFormat(static_cast<std::int32_t>(rate), bits, 2, 3);
  source->OutputPin()->Notify(TLkStartWaveOperation::Create(&format, false));

  std::size_t next = 0;
  double frames = 0;
  for (auto _ : state) {
    source->OutputPin()->Notify(buffers[next]);
    next = (next + 1) % buffers.size();
    frames += kFrames;
  }
  source->OutputPin()->Notify(TLkStopOperation::Create());
  // -6 dBFS reads -3 dB on the meter's scale, once a period has passed.
  const double level = meter->OutputPin(0)->Value();
  if (frames > 2.0 * meter->GetPeriodSamples() && !(level > -3.2 && level < -2.8))
    state.SkipWithError("the meter did not read the tone");
  ReportPerAudioSecond(state, frames, rate, static_cast<std::uint32_t>(bits));
}
BENCHMARK(BM_Meter)->Args({44100, 16})->Args({192000, 16})->Args({192000, 32});

// Args: sample rate, bits per sample.
void BM_GeneratorAndMeter(benchmark::State& state) {
  InitializeUnitsOnce();
  const auto rate = static_cast<std::uint32_t>(state.range(0));
  const auto bits = static_cast<std::uint32_t>(state.range(1));
  auto meter = StereoMeter();
  auto gen = bench::MakeBenchGenerator(rate, bits);
  gen->OutputPin()->Connect(meter->InputPin());
  gen->SetEnabled(true);

  double frames = 0;
  for (auto _ : state) {
    gen->Pump();
    frames += 1024;
  }
  gen->SetEnabled(false);
  ReportPerAudioSecond(state, frames, rate, bits);
}
BENCHMARK(BM_GeneratorAndMeter)->Args({44100, 16})->Args({192000, 32});

// The meter's DC-blocking filter on its own, on the one channel that the
// main window measures: the floor under the meter's cost, since it runs a
// recurrence in extended precision sample after sample. Arg: sample rate.
void BM_MeterFilter(benchmark::State& state) {
  InitializeUnitsOnce();
  const auto rate = static_cast<std::uint32_t>(state.range(0));
  constexpr int kFrames = 1024;
  const auto taps = TSvVUMeter::FilterTaps(rate);
  IppsIIRState_32f* filter = nullptr;
  if (SvDispatcher::ippsIIRInitAlloc_32f(&filter, taps.data(), 2, nullptr) != 0) {
    state.SkipWithError("no filter state");
    return;
  }
  std::vector<Ipp32f> tone(kFrames), block(kFrames);
  for (int i = 0; i < kFrames; ++i) tone[i] = static_cast<Ipp32f>(16383.0 * std::sin(2 * M_PI * 997.0 * i / rate));
  double frames = 0;
  for (auto _ : state) {
    block = tone;
    SvDispatcher::ippsIIR_32f_I(block.data(), kFrames, filter);
    benchmark::DoNotOptimize(block.data());
    frames += kFrames;
  }
  SvDispatcher::ippsIIRFree_32f(filter);
  bench::ReportCpuPerAudioSecond(state, frames, rate);
  state.SetLabel(std::to_string(rate) + " Hz, one channel");
}
BENCHMARK(BM_MeterFilter)->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000);

}  // namespace
}  // namespace velmora
