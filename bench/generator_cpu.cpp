// Runs the program's audio path (GeneratorPipeline.h: generator, output on a
// virtual device that plays as fast as possible, meter) for a given length
// of audio as fast as it goes and prints the CPU time that took, so that it
// can be set beside other tools that make the same audio
// (bench/compare_sox.sh).
//
//   generator_cpu RATE BITS [SECONDS [alone]]   (SECONDS defaults to 600)
//
// With "alone" the generator feeds two stand-in sinks that only read each
// buffer, so that its own share of the path is measured.
//
// Prints one line: "frames=N audio_s=A cpu_s=C cpu_per_audio_s=R", where C
// is the user and system CPU time of the whole process, start-up included.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchProcess.h"
#include "bench/GeneratorPipeline.h"

using velmora::bench::ParseUnsigned;
using velmora::bench::ProcessCpuSeconds;

int main(int argc, char** argv) {
  std::uint64_t rate = 0, bits = 0, seconds = 600;
  const bool alone = argc == 5 && std::string(argv[4]) == "alone";
  if (argc < 3 || argc > 5 || !ParseUnsigned(argv[1], rate) || !ParseUnsigned(argv[2], bits) ||
      (argc >= 4 && !ParseUnsigned(argv[3], seconds)) || (argc == 5 && !alone) || rate < 1 || rate > 1000000 ||
      (bits != 8 && bits != 16 && bits != 24 && bits != 32) || seconds < 1 || seconds > 100000) {
    std::fprintf(stderr,
                 "usage: %s RATE BITS [SECONDS [alone]]\n  RATE 1..1000000, BITS 8, 16, 24 or 32, SECONDS 1..100000\n",
                 argv[0]);
    return 2;
  }
  velmora::bench::InitializeUnitsOnce();
  const std::uint64_t wanted = rate * seconds;
  std::uint64_t frames = 0;
  std::string fault;
  {
    velmora::bench::TGeneratorPipeline pipeline(
        static_cast<std::uint32_t>(rate), static_cast<std::uint32_t>(bits), velmora::TSvSignalType::atTone,
        alone ? velmora::bench::TPipelineSinks::StandIns : velmora::bench::TPipelineSinks::Program);
    while (pipeline.FramesPumped() < wanted) pipeline.Pump();
    pipeline.Finish();
    frames = pipeline.Frames();
    fault = pipeline.Fault();
  }
  velmora::VelmoraUnits::Finalize();
  const double cpu = ProcessCpuSeconds();
  if (!fault.empty()) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    return 1;
  }
  const double audio = static_cast<double>(frames) / static_cast<double>(rate);
  std::printf("frames=%llu audio_s=%.6f cpu_s=%.6f cpu_per_audio_s=%.9f\n", static_cast<unsigned long long>(frames),
              audio, cpu, cpu / audio);
  return 0;
}
