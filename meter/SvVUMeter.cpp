#include "meter/SvVUMeter.h"

#include <algorithm>
#include <cmath>

#include "vecmath/SvDispatcher.h"

namespace velmora {

std::array<Ipp32f, 6> TSvVUMeter::FilterTaps(std::uint32_t ASampleRate) {
  constexpr long double kFortyPi = 125.66370614359172953850573533118L;
  const auto pole = static_cast<Ipp32f>(1.0L - kFortyPi / static_cast<long double>(ASampleRate));
  return {0.0f, -1.0f, 1.0f, -1.0f, pole, 0.0f};
}

IppsIIRState_32f* TSvVUMeter::FilterState(int AChannel) const {
  if (AChannel < 0 || static_cast<std::size_t>(AChannel) >= FStates.size()) return nullptr;
  return FStates[static_cast<std::size_t>(AChannel)];
}

void TSvVUMeter::StartWave(const TSvWaveFormatExtensible* AWaveFormat) {
  TSvCommonMeter::StartWave(AWaveFormat);
  if (AWaveFormat == nullptr) return;
  const auto taps = FilterTaps(AWaveFormat->Format.nSamplesPerSec);
  FreeStates();
  FStates.assign(AWaveFormat->Format.nChannels, nullptr);
  // Order 2, no delay line: every channel starts from zero history. A
  // refused state stays nil and its channel is measured unfiltered.
  for (auto& state : FStates) SvDispatcher::ippsIIRInitAlloc_32f(&state, taps.data(), 2, nullptr);
}

void TSvVUMeter::CalculateValues(TSvChannelReals& AValues) {
  const int period = GetPeriodSamples();
  const int channels = std::min<int>(CountChannels(), WaveFormat().Format.nChannels);
  for (int i = 0; i < channels; ++i) {
    // In place on the channel's block: filter (the state carries on from
    // the last period), square, sum.
    Ipp32f* block = ChannelBlock(i);
    SvDispatcher::ippsIIR_32f_I(block, period, FilterState(i));
    SvDispatcher::ippsSqr_32f_I(block, period);
    Ipp32f sum = 0.0f;
    SvDispatcher::ippsSum_32f(block, period, &sum, ippAlgHintFast);
    AValues[static_cast<std::size_t>(i)] = static_cast<double>(std::sqrt(static_cast<long double>(sum) / period));
  }
}

void TSvVUMeter::BeforeDestruction() {
  // The pins go first, so no delivery still uses a state being freed.
  TSvCommonMeter::BeforeDestruction();
  FreeStates();
}

void TSvVUMeter::FreeStates() {
  for (IppsIIRState_32f* state : FStates)
    if (state != nullptr) SvDispatcher::ippsIIRFree_32f(state);
  FStates.clear();
}

}  // namespace velmora
