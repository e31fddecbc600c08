#include "platform/waveout/AlsaWaveOut.h"

namespace velmora {

namespace {

class TAlsaWaveOutDriver final : public TWaveOutDriver {
 public:
  std::uint32_t DeviceCount() override { return 0; }
  MMRESULT DeviceCaps(std::uint32_t, WAVEOUTCAPSW&) override { return MMSYSERR_NODRIVER; }
  MMRESULT Open(std::uint32_t, const TWaveOutFormat&, std::uint32_t, TWaveOutPlayed&,
                std::unique_ptr<TWaveOutDevice>&) override {
    return MMSYSERR_NODRIVER;
  }
};

}  // namespace

std::shared_ptr<TWaveOutDriver> CreateAlsaWaveOutDriver() { return std::make_shared<TAlsaWaveOutDriver>(); }

TAlsaWaveOutStats AlsaWaveOutStats(const TWaveOutDriver*) { return {}; }

}  // namespace velmora
