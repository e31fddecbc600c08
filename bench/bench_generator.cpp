// CPU cost of generation: the generator pumped as fast as it goes into the
// stand-in sinks of GeneratorPipeline.h, so that only the generator and the
// delivery of its buffers are measured (bench_output and generator_cpu
// measure the whole path). Reported as CPU time per second of audio
// (cpu_per_audio_s), for the program's lightest and heaviest formats.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/BenchReport.h"
#include "bench/GeneratorPipeline.h"

namespace velmora {
namespace {

// Args: sample rate, bits per sample, signal type.
void BM_GeneratorPump(benchmark::State& state) {
  bench::InitializeUnitsOnce();
  const auto rate = static_cast<std::uint32_t>(state.range(0));
  const auto bits = static_cast<std::uint32_t>(state.range(1));
  const auto type = static_cast<TSvSignalType>(state.range(2));
  double frames = 0;
  {
    bench::TGeneratorPipeline pipeline(rate, bits, type, bench::TPipelineSinks::StandIns);
    for (auto _ : state) pipeline.Pump();
    frames = static_cast<double>(pipeline.Frames());
    if (const std::string fault = pipeline.Fault(); !fault.empty()) state.SkipWithError(fault.c_str());
  }
  bench::ReportPerAudioSecond(state, frames, rate, bits);
}
BENCHMARK(BM_GeneratorPump)
    ->Args({44100, 16, static_cast<int>(TSvSignalType::atTone)})
    ->Args({192000, 32, static_cast<int>(TSvSignalType::atTone)})
    ->Args({192000, 24, static_cast<int>(TSvSignalType::atTone)})
    ->Args({192000, 8, static_cast<int>(TSvSignalType::atTone)})
    ->Args({44100, 16, static_cast<int>(TSvSignalType::atSquare)})
    ->Args({192000, 32, static_cast<int>(TSvSignalType::atSawToothUp)});

}  // namespace
}  // namespace velmora
