// Plays the window's audio components as the program runs them: the signal
// generator (1 kHz at -18 dBFS, stereo), paced by the audio output on
// ALSA's default device (the output pulls each buffer as the device
// finishes one), and the RMS meter on the first channel. It plays for a
// given time in real time and prints the CPU time that took, for
// bench/compare_play.sh to set beside sox playing the same tone.
//
//   play_cpu RATE BITS SECONDS
//
// Prints "audio_s=A cpu_s=C cpu_per_audio_s=R" (C: user and system CPU time
// of the whole process, start-up included), then one line per thread:
// "thread NAME cpu_ms=T wakeups=W" (W: how often it slept and was woken).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "app/VelmoraUnits.h"
#include "app/uConv.h"
#include "audioout/SvAudioOut.h"
#include "bench/BenchProcess.h"
#include "bench/BenchUnits.h"
#include "generator/SvSignalGen.h"
#include "meter/SvVUMeter.h"
#include "platform/runtime/LockComponent.h"
#include "platform/runtime/MainThreadExecute.h"

namespace {

// CPU time of every thread of this process, by name, one line each.
std::string ThreadReport() {
  std::string report;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream f(e.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string name = stat.substr(open + 1, close - open - 1);
    std::istringstream in(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; in >> field && i <= 15; ++i)
      if (i == 14 || i == 15) ticks += std::stod(field);
    // How often it went to sleep: each time is a wake-up someone paid for.
    std::ifstream status(e.path() / "status");
    long switches = 0;
    for (std::string l; std::getline(status, l);)
      if (l.rfind("voluntary_ctxt_switches:", 0) == 0) switches = std::stol(l.substr(24));
    char line[160];
    std::snprintf(line, sizeof line, "thread %s cpu_ms=%.1f wakeups=%ld\n", name.c_str(), ticks / tick * 1000.0,
                  switches);
    report += line;
  }
  return report;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velmora;
  using bench::ParseUnsigned;
  using bench::ProcessCpuSeconds;
  std::uint64_t rate = 0, bits = 0, seconds = 0;
  if (argc != 4 || !ParseUnsigned(argv[1], rate) || !ParseUnsigned(argv[2], bits) || !ParseUnsigned(argv[3], seconds) ||
      (rate != 44100 && rate != 48000 && rate != 96000 && rate != 192000) ||
      (bits != 8 && bits != 16 && bits != 24 && bits != 32) || seconds < 1 || seconds > 100000) {
    std::fprintf(stderr,
                 "usage: %s RATE BITS SECONDS\n  RATE 44100, 48000, 96000 or 192000; BITS 8, 16, 24 or 32; "
                 "SECONDS 1..100000\n",
                 argv[0]);
    return 2;
  }
  VelmoraUnits::Initialize();
  SetMainThread();
  std::string fault;
  double audio = 0;
  std::string threads;
  {
    // The window's components with its settings after start-up.
    TComponentPtr<TSvSignalGen> gen(TLockComponent::Create<TSvSignalGen>(nullptr));
    gen->SetName("SvSignalGen1");
    gen->AudioFormat()->SetSampleRate(static_cast<std::uint32_t>(rate));
    gen->AudioFormat()->SetBits(static_cast<std::uint32_t>(bits));
    gen->SetFrequency(1000.0);
    gen->SetAmplitude(static_cast<std::int32_t>(uConv::DbfsToAmplitude(16, -18.0)));
    TComponentPtr<TSvAudioOut> out(TLockComponent::Create<TSvAudioOut>(nullptr));
    out->SetName("SvAudioOut1");
    out->MasterPumping()->SetEnabled(true);
    std::atomic<bool> failed{false};
    out->SetOnError([&](TLockComponent*, const std::string& AText, std::int32_t ACode, bool& AHandled) {
      if (!failed.exchange(true)) fault = std::to_string(ACode) + " : " + AText;
      AHandled = true;
    });
    TComponentPtr<TSvVUMeter> meter = bench::MakeWindowMeter();
    meter->SetName("SvVUMeter1");
    gen->OutputPin()->Connect(out->InputPin());
    gen->OutputPin()->Connect(meter->InputPin());
    out->SetEnabled(true);

    const auto start = std::chrono::steady_clock::now();
    gen->SetEnabled(true);
    const auto end = start + std::chrono::seconds(seconds);
    // The main thread has nothing to do while the tone plays (in the
    // program it waits for the user); it looks for a failure once a second.
    while (std::chrono::steady_clock::now() < end && !failed) {
      ProcessMainThreadQueue();
      std::this_thread::sleep_until(std::min(end, std::chrono::steady_clock::now() + std::chrono::seconds(1)));
    }
    threads = ThreadReport();
    gen->SetEnabled(false);
    // What the device holds plays out.
    while (out->BuffersAtDevice() > 0 && !failed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    audio = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!out->IsPump()) fault = "the output did not pace the stream";
  }
  const double cpu = ProcessCpuSeconds();
  if (!fault.empty()) {
    std::fprintf(stderr, "play_cpu: %s\n", fault.c_str());
    return 1;
  }
  std::printf("audio_s=%.3f cpu_s=%.6f cpu_per_audio_s=%.9f\n%s", audio, cpu, cpu / audio, threads.c_str());
  std::fflush(stdout);
  VelmoraUnits::Finalize();
  return 0;
}
