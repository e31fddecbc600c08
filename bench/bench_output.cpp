// CPU cost of playing: the signal generator, clocked externally, feeds the
// audio output, which plays on a virtual device that plays as fast as
// possible. One iteration makes one second of audio and waits until the
// device has played all of it, so the time measured (the whole process's
// CPU time: generator, output, wave thread and device) is the CPU cost of
// one second of audio; cpu_per_audio_s shows the same per second of audio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "audioout/SvAudioOut.h"
#include "bench/BenchOutputDevice.h"
#include "bench/BenchReport.h"
#include "bench/BenchUnits.h"
#include "generator/SvSignalGen.h"

namespace velmora {
namespace {

// Args: sample rate, bits per sample (stereo, 1024-frame buffers).
void BM_GeneratorToOutput(benchmark::State& state) {
  bench::InitializeUnitsOnce();
  const auto rate = static_cast<std::uint32_t>(state.range(0));
  const auto bits = static_cast<std::uint32_t>(state.range(1));
  bench::TBenchOutputDevice device;
  if (!device.Installed()) {
    state.SkipWithError("the virtual driver could not be installed");
    return;
  }
  {
    TComponentPtr<TSvAudioOut> output(TLockComponent::Create<TSvAudioOut>(nullptr));
    auto gen = bench::MakeBenchGenerator(rate, bits);
    gen->OutputPin()->Connect(output->InputPin());
    gen->SetEnabled(true);

    const std::uint32_t buffersPerSecond = (rate + 1023) / 1024;
    std::uint64_t buffers = 0;
    for (auto _ : state) {
      for (std::uint32_t i = 0; i < buffersPerSecond; ++i) gen->Pump();
      buffers += buffersPerSecond;
      device.WaitPlayed(*output, buffers);
    }
    gen->SetEnabled(false);
    const auto played = device.LastPlayback();
    if (played.Underruns != 0 || played.HeadersPlayed != buffers) state.SkipWithError("audio was lost");
    const double frames = static_cast<double>(buffers) * 1024;
    bench::ReportPerAudioSecond(state, frames, rate, bits);
  }
}
BENCHMARK(BM_GeneratorToOutput)->Args({44100, 16})->Args({192000, 32})->MeasureProcessCPUTime();

}  // namespace
}  // namespace velmora
