// Cost per sample of putting one block of 16-bit mono samples into one
// channel of an interleaved stereo buffer of each width, as the generator
// does for every channel of every buffer (16 bits: the strided copy; the
// other widths: the sample-width conversion).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchUnits.h"
#include "buffers/SvSimpleAudioBuffer.h"
#include "vecmath/BuiltinConvert.h"

namespace {

constexpr int kBlock = 1024;

// Arg: destination bits.
void BM_MonoToStereoChannel(benchmark::State& state) {
  velmora::bench::InitializeUnitsOnce();
  const auto bits = static_cast<std::uint32_t>(state.range(0));
  const int step = static_cast<int>(2 * bits / 8);
  std::vector<velmora::Ipp16s> src(kBlock);
  for (int i = 0; i < kBlock; ++i) src[i] = static_cast<velmora::Ipp16s>(i * 64 - 32768);
  std::vector<std::uint8_t> dst(static_cast<std::size_t>(kBlock) * step);
  for (auto _ : state) {
    if (bits == 16) {
      velmora::builtin::ippiCopy_16s_C1R(src.data(), 2, reinterpret_cast<velmora::Ipp16s*>(dst.data()), step,
                                         velmora::IppiSize{1, kBlock});
    } else {
      velmora::ConvertSampleWidth(src.data(), 16, 2, dst.data(), bits, step, kBlock);
    }
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_MonoToStereoChannel)->Arg(8)->Arg(16)->Arg(24)->Arg(32);

}  // namespace
