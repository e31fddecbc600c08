// Benchmarks run the program's start-up steps (vector-routine binding among
// them) once before they measure.
#pragma once

#include <cstdint>
#include <mutex>

#include "app/VelmoraUnits.h"
#include "generator/SvSignalGen.h"
#include "meter/SvVUMeter.h"
#include "platform/runtime/LockComponent.h"

namespace velmora::bench {

inline void InitializeUnitsOnce() {
  static std::once_flag once;
  std::call_once(once, [] { VelmoraUnits::Initialize(); });
}

// The generator as the benchmarks run it: pumped by hand (external clock),
// stereo, 1000 Hz at amplitude 10000 (the main window's stored settings).
inline TComponentPtr<TSvSignalGen> MakeBenchGenerator(std::uint32_t ARate, std::uint32_t ABits,
                                                      TSvSignalType AType = TSvSignalType::atTone) {
  TComponentPtr<TSvSignalGen> gen(TLockComponent::Create<TSvSignalGen>(nullptr));
  gen->SetClockSource(TWvClockSource::csExternal);
  gen->AudioFormat()->SetSampleRate(ARate);
  gen->AudioFormat()->SetBits(ABits);
  gen->AudioFormat()->SetCountChannels(2);
  gen->SetSignalType(AType);
  gen->SetFrequency(1000);
  gen->SetAmplitude(10000);
  return gen;
}

// The level meter as the main window sets it: decibels, the first channel
// measured.
inline TComponentPtr<TSvVUMeter> MakeWindowMeter() {
  TComponentPtr<TSvVUMeter> meter(TLockComponent::Create<TSvVUMeter>(nullptr));
  meter->SetMode(TSvValueMode::vmDecibel);
  meter->SetCountChannels(1);
  return meter;
}

}  // namespace velmora::bench
