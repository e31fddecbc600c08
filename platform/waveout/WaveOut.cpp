#include "platform/waveout/WaveOut.h"

#include "platform/waveout/WaveOutDriver.h"

namespace velmora {

// First cut: the declarations compile and link; the common layer and the
// drivers follow.
std::uint32_t waveOutGetNumDevs() { return 0; }
MMRESULT waveOutGetDevCapsW(std::uint32_t, WAVEOUTCAPSW*, std::uint32_t) { return MMSYSERR_NODRIVER; }
MMRESULT waveOutOpen(HWAVEOUT*, std::uint32_t, const TSvWaveFormatExtensible*, TWaveOutProc, std::uintptr_t,
                     std::uint32_t) {
  return MMSYSERR_NODRIVER;
}
MMRESULT waveOutPrepareHeader(HWAVEOUT, WAVEHDR*, std::uint32_t) { return MMSYSERR_INVALHANDLE; }
MMRESULT waveOutWrite(HWAVEOUT, WAVEHDR*, std::uint32_t) { return MMSYSERR_INVALHANDLE; }
MMRESULT waveOutPause(HWAVEOUT) { return MMSYSERR_INVALHANDLE; }
MMRESULT waveOutRestart(HWAVEOUT) { return MMSYSERR_INVALHANDLE; }
MMRESULT waveOutReset(HWAVEOUT) { return MMSYSERR_INVALHANDLE; }
MMRESULT waveOutUnprepareHeader(HWAVEOUT, WAVEHDR*, std::uint32_t) { return MMSYSERR_INVALHANDLE; }
MMRESULT waveOutClose(HWAVEOUT) { return MMSYSERR_INVALHANDLE; }
std::string WaveOutCapsName(const WAVEOUTCAPSW&) { return {}; }
MMRESULT WaveOutCheckFormat(const TSvWaveFormatExtensible*, TWaveOutFormat&) { return WAVERR_BADFORMAT; }
bool WaveOutSetDriver(std::shared_ptr<TWaveOutDriver>) { return false; }
std::shared_ptr<TWaveOutDriver> WaveOutGetDriver() { return nullptr; }
void WaveOutSetCapsName(WAVEOUTCAPSW&, const std::string&) {}

}  // namespace velmora
