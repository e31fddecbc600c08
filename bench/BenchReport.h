// How the audio benchmarks report: CPU time per second of audio made
// (cpu_per_audio_s, shown as a time), the frames as items, and the format.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace velmora::bench {

// Only the CPU time per second of AFrames frames at ARate.
inline void ReportCpuPerAudioSecond(benchmark::State& AState, double AFrames, std::uint32_t ARate) {
  AState.counters["cpu_per_audio_s"] =
      benchmark::Counter(AFrames / ARate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same, with the frames as items and the stereo format as the label.
inline void ReportPerAudioSecond(benchmark::State& AState, double AFrames, std::uint32_t ARate, std::uint32_t ABits) {
  ReportCpuPerAudioSecond(AState, AFrames, ARate);
  AState.SetItemsProcessed(static_cast<std::int64_t>(AFrames));
  AState.SetLabel(std::to_string(ARate) + " Hz " + std::to_string(ABits) + "-bit stereo");
}

}  // namespace velmora::bench
