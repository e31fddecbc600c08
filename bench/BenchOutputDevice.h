// The device the benchmarks play on: one virtual wave-out device that plays
// as fast as possible and counts the bytes without keeping them (so a run
// of any length stays small), installed as the wave-out driver for the
// lifetime of the object. The audio output's default device ("Default")
// opens it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "audioout/SvAudioOut.h"
#include "platform/waveout/VirtualWaveOut.h"

namespace velmora::bench {

class TBenchOutputDevice {
 public:
  TBenchOutputDevice() {
    FDriver->AddDevice("Bench", TVirtualPace::AsFastAsPossible, false);
    FInstalled = WaveOutSetDriver(FDriver);
  }
  ~TBenchOutputDevice() {
    if (FInstalled) WaveOutSetDriver(nullptr);
  }
  TBenchOutputDevice(const TBenchOutputDevice&) = delete;
  TBenchOutputDevice& operator=(const TBenchOutputDevice&) = delete;

  // False when another driver was installed already.
  bool Installed() const { return FInstalled; }

  // The latest opening of the device (empty before the first).
  TVirtualPlayback LastPlayback() const {
    const std::size_t count = FDriver->PlaybackCount();
    return count == 0 ? TVirtualPlayback{} : FDriver->Playback(count - 1, false);
  }

  // Waits until AOutput holds no queued operation and nothing at the
  // device, and the device has played AHeaders buffers of its latest
  // opening. The prefill holds the first buffers back only once, at the
  // start of a stream, so this ends once the audio has been pumped in.
  void WaitPlayed(const TSvAudioOut& AOutput, std::uint64_t AHeaders) const {
    while (AOutput.QueuedOperations() != 0 || AOutput.BuffersAtDevice() != 0 ||
           LastPlayback().HeadersPlayed < AHeaders)
      std::this_thread::sleep_for(std::chrono::microseconds(50));
  }

  // Waits while more than AMostQueued operations wait in AOutput's queue or
  // more than AMostAtDevice buffers are at the device and not yet handed
  // back: the device plays on other threads, so a source that runs ahead of
  // it (or of the output's wave thread) would otherwise pile up buffers
  // without bound. AMostAtDevice must be above the prefill, which the output
  // holds at the paused device before it starts it.
  // The waits are long enough that their own wake-ups cost little.
  static void WaitQueueBelow(const TSvAudioOut& AOutput, std::int32_t AMostQueued, std::size_t AMostAtDevice) {
    while (AOutput.QueuedOperations() > AMostQueued || AOutput.BuffersAtDevice() > AMostAtDevice)
      std::this_thread::sleep_for(std::chrono::microseconds(500));
  }

 private:
  std::shared_ptr<TVirtualWaveOutDriver> FDriver = std::make_shared<TVirtualWaveOutDriver>();
  bool FInstalled = false;
};

}  // namespace velmora::bench
