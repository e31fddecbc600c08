// The RMS level meter: per channel and measuring period, the RMS of the
// samples after a DC-blocking high-pass filter with its corner near 20 Hz,
// y[n] = x[n-1] - x[n-2] + (1 - 40 pi / fs) y[n-1]. Each channel has its own
// filter state, which runs on from period to period and starts from zero
// history with every new stream.
#pragma once

#include <vector>

#include "meter/SvCommonMeter.h"
#include "vecmath/IppTypes.h"

namespace velmora {

class TSvVUMeter : public TSvCommonMeter {
 public:
  using TSvCommonMeter::TSvCommonMeter;

  // The filter taps for a sample rate, in the order the IIR state takes
  // them: b0, b1, b2, a0, a1, a2.
  static std::array<Ipp32f, 6> FilterTaps(std::uint32_t ASampleRate);

  // The filter state of stream channel AChannel (nil when there is none).
  IppsIIRState_32f* FilterState(int AChannel) const;

 protected:
  void StartWave(const TSvWaveFormatExtensible* AWaveFormat) override;
  void CalculateValues(TSvChannelReals& AValues) override;
  void BeforeDestruction() override;

 private:
  void FreeStates();

  std::vector<IppsIIRState_32f*> FStates;
};

}  // namespace velmora
