#include "platform/waveout/WaveOut.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/waveout/AlsaWaveOut.h"
#include "platform/waveout/WaveOutDriver.h"

namespace velmora {

namespace {

// One open device: the driver's opening plus what every driver shares, the
// header bookkeeping and the callback thread that delivers the messages.
class TOpenWaveOut final : public TWaveOutPlayed {
 public:
  TOpenWaveOut(std::shared_ptr<TWaveOutDriver> ADriver, TWaveOutProc AProc, std::uintptr_t AInstance,
               std::uint16_t ABlockAlign)
      : FDriver(std::move(ADriver)), FProc(AProc), FInstance(AInstance), FBlockAlign(ABlockAlign) {}

  ~TOpenWaveOut() {
    if (!FThread.joinable()) return;
    // Still open (the process ends with the device open): end the thread
    // without calling back.
    {
      std::lock_guard l(FMutex);
      FQuit = true;
      FWake.notify_one();
    }
    FThread.join();
    // The device's threads may still report until it is closed; this
    // object's locks must outlive them.
    FDevice.reset();
  }

  // After the driver opened the device: start the callback thread, WOM_OPEN.
  void Start(HWAVEOUT AHandle, std::unique_ptr<TWaveOutDevice> ADevice) {
    FHandle = AHandle;
    FDevice = std::move(ADevice);
    FThread = std::thread([this] { Deliver(); });
    FThreadId = FThread.get_id();
    std::lock_guard l(FMutex);
    Post(WOM_OPEN, nullptr);
  }

  void HeaderPlayed(WAVEHDR* AHeader) override {
    {
      std::lock_guard l(FMutex);
      // Headers are played in writing order; a driver that reports another
      // one is wrong, and its header is returned where it is found all the
      // same.
      auto it = std::find(FQueued.begin(), FQueued.end(), AHeader);
      if (it == FQueued.end()) return;
      FQueued.erase(it);
      Enqueue(WOM_DONE, AHeader);
    }
    // Woken after the lock is left, so that the callback thread does not
    // wake only to wait for it. The driver calls this from its own thread,
    // which the close ends before this object goes.
    FWake.notify_one();
  }

  void LookAt(std::chrono::steady_clock::time_point AWhen) override {
    {
      std::lock_guard l(FMutex);
      if (AWhen >= FLookAt) return;
      FLookAt = AWhen;
    }
    FWake.notify_one();
  }

  void DeviceLost() override {
    {
      std::lock_guard l(FMutex);
      FLost = true;
      while (!FQueued.empty()) {
        Enqueue(WOM_DONE, FQueued.front());
        FQueued.pop_front();
      }
    }
    FWake.notify_one();
  }

  MMRESULT Prepare(WAVEHDR* AHeader) {
    std::lock_guard l(FMutex);
    if (AHeader->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    AHeader->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
  }

  MMRESULT Unprepare(WAVEHDR* AHeader) {
    std::lock_guard l(FMutex);
    if (AHeader->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    AHeader->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
  }

  MMRESULT Write(WAVEHDR* AHeader) {
    std::lock_guard call(FCallMutex);
    if (FClosed) return MMSYSERR_INVALHANDLE;
    {
      std::lock_guard l(FMutex);
      if (!(AHeader->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
      if (AHeader->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
      if (AHeader->dwBufferLength % FBlockAlign != 0 || (!AHeader->lpData && AHeader->dwBufferLength != 0))
        return MMSYSERR_INVALPARAM;
      if (FLost) return MMSYSERR_NODRIVER;
      AHeader->dwFlags = (AHeader->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
      FQueued.push_back(AHeader);
    }
    FDevice->Write(AHeader);
    return MMSYSERR_NOERROR;
  }

  MMRESULT Pause() {
    std::lock_guard call(FCallMutex);
    if (FClosed) return MMSYSERR_INVALHANDLE;
    return Lost() ? MMSYSERR_NODRIVER : FDevice->Pause();
  }

  MMRESULT Restart() {
    std::lock_guard call(FCallMutex);
    if (FClosed) return MMSYSERR_INVALHANDLE;
    return Lost() ? MMSYSERR_NODRIVER : FDevice->Restart();
  }

  MMRESULT Reset() {
    std::uint64_t target;
    {
      std::lock_guard call(FCallMutex);
      if (FClosed) return MMSYSERR_INVALHANDLE;
      if (MMRESULT r = FDevice->Reset()) return r;
      std::lock_guard l(FMutex);
      while (!FQueued.empty()) {
        Post(WOM_DONE, FQueued.front());
        FQueued.pop_front();
      }
      target = FPosted;
    }
    // The caller may free the headers once this returns, so every callback
    // that names one of them has to have returned first.
    if (std::this_thread::get_id() != FThreadId) {
      std::unique_lock l(FMutex);
      FDelivered.wait(l, [&] { return FDeliveredCount >= target; });
    }
    return MMSYSERR_NOERROR;
  }

  // First half of a close, under the caller lock: checks and ends the
  // opening; the caller then drops the handle and calls Finish. AForce
  // closes with headers still queued: they come back as done once the
  // device has stopped reading them.
  MMRESULT BeginClose(bool AForce) {
    if (std::this_thread::get_id() == FThreadId) return MMSYSERR_NOTSUPPORTED;
    std::lock_guard call(FCallMutex);
    if (FClosed) return MMSYSERR_INVALHANDLE;
    {
      std::lock_guard l(FMutex);
      if (!AForce && !FQueued.empty()) return WAVERR_STILLPLAYING;
    }
    FClosed = true;
    FDevice->Close();
    std::lock_guard l(FMutex);
    while (!FQueued.empty()) {
      Post(WOM_DONE, FQueued.front());
      FQueued.pop_front();
    }
    Post(WOM_CLOSE, nullptr);
    return MMSYSERR_NOERROR;
  }

  // Waits until WOM_CLOSE has been delivered and the thread has ended.
  void Finish() {
    if (FThread.joinable()) FThread.join();
    FDevice.reset();
  }

 private:
  bool Lost() {
    std::lock_guard l(FMutex);
    return FLost;
  }

  struct TMessage {
    std::uint32_t Msg;
    WAVEHDR* Header;
  };

  // Under FMutex.
  void Enqueue(std::uint32_t AMsg, WAVEHDR* AHeader) {
    FMessages.push_back({AMsg, AHeader});
    ++FPosted;
  }
  void Post(std::uint32_t AMsg, WAVEHDR* AHeader) {
    Enqueue(AMsg, AHeader);
    FWake.notify_one();
  }

  // The callback thread: one message at a time, in posting order; between
  // messages, the looks at the device that it asked for.
  void Deliver() {
    pthread_setname_np(pthread_self(), "waveout cb");
    WaveOutRaiseThreadPriority();
    using TTime = std::chrono::steady_clock::time_point;
    std::unique_lock l(FMutex);
    for (;;) {
      while (FMessages.empty() && !FQuit) {
        if (FLookAt == TTime::max()) {
          FWake.wait(l);
        } else if (std::chrono::steady_clock::now() < FLookAt) {
          FWake.wait_until(l, FLookAt);
        } else {
          FLookAt = TTime::max();
          l.unlock();
          const TTime next = FDevice->Collect();
          l.lock();
          FLookAt = std::min(FLookAt, next);
        }
      }
      if (FMessages.empty()) return;
      TMessage m = FMessages.front();
      FMessages.pop_front();
      if (m.Header) m.Header->dwFlags = (m.Header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
      l.unlock();
      if (FProc) FProc(FHandle, m.Msg, FInstance, reinterpret_cast<std::uintptr_t>(m.Header), 0);
      l.lock();
      ++FDeliveredCount;
      FDelivered.notify_all();
      if (m.Msg == WOM_CLOSE) return;
    }
  }

  std::shared_ptr<TWaveOutDriver> FDriver;  // keeps the driver alive while its device is open
  const TWaveOutProc FProc;
  const std::uintptr_t FInstance;
  const std::uint16_t FBlockAlign;
  HWAVEOUT FHandle = 0;
  std::unique_ptr<TWaveOutDevice> FDevice;

  std::mutex FCallMutex;  // one call into the device at a time
  bool FClosed = false;   // under FCallMutex

  std::mutex FMutex;  // headers, messages
  std::condition_variable FWake;
  std::condition_variable FDelivered;
  std::deque<WAVEHDR*> FQueued;  // written, not yet played, in writing order
  std::deque<TMessage> FMessages;
  std::uint64_t FPosted = 0;
  std::uint64_t FDeliveredCount = 0;
  bool FQuit = false;
  bool FLost = false;  // the device is gone: nothing more is played
  // When the device asked to be looked at next; max(): not asked.
  std::chrono::steady_clock::time_point FLookAt = std::chrono::steady_clock::time_point::max();
  std::thread FThread;
  std::thread::id FThreadId;  // set before the handle is handed out, then fixed
};

// The driver in use and the open devices.
struct TWaveOutState {
  std::mutex Mutex;
  std::shared_ptr<TWaveOutDriver> Driver;
  std::map<HWAVEOUT, std::shared_ptr<TOpenWaveOut>> Open;
  std::size_t Opening = 0;  // opens in progress
  HWAVEOUT NextHandle = 1;
};

TWaveOutState& State() {
  static TWaveOutState s;
  return s;
}

// Under State().Mutex.
std::shared_ptr<TWaveOutDriver> CurrentDriver(TWaveOutState& s) {
  if (!s.Driver) s.Driver = CreateAlsaWaveOutDriver();
  return s.Driver;
}

std::shared_ptr<TOpenWaveOut> Find(HWAVEOUT AHandle) {
  auto& s = State();
  std::lock_guard l(s.Mutex);
  auto it = s.Open.find(AHandle);
  return it == s.Open.end() ? nullptr : it->second;
}

// A header call: the handle, then the header and its size, are checked first.
MMRESULT HeaderCall(HWAVEOUT AHandle, WAVEHDR* AHeader, std::uint32_t ASize,
                    MMRESULT (TOpenWaveOut::*ACall)(WAVEHDR*)) {
  auto open = Find(AHandle);
  if (!open) return MMSYSERR_INVALHANDLE;
  if (!AHeader || ASize != sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  return (open.get()->*ACall)(AHeader);
}

}  // namespace

bool WaveOutSetDriver(std::shared_ptr<TWaveOutDriver> ADriver) {
  auto& s = State();
  std::lock_guard l(s.Mutex);
  if (!s.Open.empty() || s.Opening != 0) return false;
  s.Driver = std::move(ADriver);
  return true;
}

std::shared_ptr<TWaveOutDriver> WaveOutGetDriver() {
  auto& s = State();
  std::lock_guard l(s.Mutex);
  return CurrentDriver(s);
}

std::uint32_t waveOutGetNumDevs() { return WaveOutGetDriver()->DeviceCount(); }

MMRESULT waveOutGetDevCapsW(std::uint32_t uDeviceID, WAVEOUTCAPSW* pwoc, std::uint32_t cbwoc) {
  if (!pwoc || cbwoc < sizeof(WAVEOUTCAPSW)) return MMSYSERR_INVALPARAM;
  auto driver = WaveOutGetDriver();
  WAVEOUTCAPSW caps{};
  if (MMRESULT r = driver->DeviceCaps(uDeviceID, caps)) return r;
  caps.szPname[MAXPNAMELEN - 1] = 0;
  *pwoc = caps;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutOpen(HWAVEOUT* phwo, std::uint32_t uDeviceID, const TSvWaveFormatExtensible* pwfx,
                     TWaveOutProc dwCallback, std::uintptr_t dwInstance, std::uint32_t fdwOpen) {
  constexpr std::uint32_t kCallbackMask = 0x70000;
  if (fdwOpen & ~(kCallbackMask | WAVE_ALLOWSYNC | WAVE_MAPPED)) return MMSYSERR_INVALFLAG;
  const std::uint32_t callback = fdwOpen & kCallbackMask;
  if (callback != CALLBACK_NULL && callback != CALLBACK_FUNCTION) return MMSYSERR_INVALFLAG;
  if (!phwo || (callback == CALLBACK_FUNCTION && !dwCallback)) return MMSYSERR_INVALPARAM;
  TWaveOutFormat format;
  if (MMRESULT r = WaveOutCheckFormat(pwfx, format)) return r;

  auto& s = State();
  std::shared_ptr<TWaveOutDriver> driver;
  {
    std::lock_guard l(s.Mutex);
    driver = CurrentDriver(s);
    ++s.Opening;
  }
  auto done = [&](MMRESULT r) {
    std::lock_guard l(s.Mutex);
    --s.Opening;
    return r;
  };
  if (uDeviceID != WAVE_MAPPER && uDeviceID >= driver->DeviceCount()) return done(MMSYSERR_BADDEVICEID);

  auto open = std::make_shared<TOpenWaveOut>(driver, callback == CALLBACK_FUNCTION ? dwCallback : nullptr,
                                             dwInstance, format.BlockAlign);
  std::unique_ptr<TWaveOutDevice> device;
  if (MMRESULT r = driver->Open(uDeviceID, format, fdwOpen, *open, device)) return done(r);
  if (!device) return done(MMSYSERR_ERROR);

  HWAVEOUT handle;
  {
    std::lock_guard l(s.Mutex);
    handle = s.NextHandle++;
  }
  open->Start(handle, std::move(device));
  {
    std::lock_guard l(s.Mutex);
    s.Open.emplace(handle, open);
    --s.Opening;
  }
  *phwo = handle;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh) {
  return HeaderCall(hwo, pwh, cbwh, &TOpenWaveOut::Prepare);
}

MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh) {
  return HeaderCall(hwo, pwh, cbwh, &TOpenWaveOut::Write);
}

MMRESULT waveOutPause(HWAVEOUT hwo) {
  auto open = Find(hwo);
  return open ? open->Pause() : MMSYSERR_INVALHANDLE;
}

MMRESULT waveOutRestart(HWAVEOUT hwo) {
  auto open = Find(hwo);
  return open ? open->Restart() : MMSYSERR_INVALHANDLE;
}

MMRESULT waveOutReset(HWAVEOUT hwo) {
  auto open = Find(hwo);
  return open ? open->Reset() : MMSYSERR_INVALHANDLE;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh) {
  return HeaderCall(hwo, pwh, cbwh, &TOpenWaveOut::Unprepare);
}

namespace {

MMRESULT Close(HWAVEOUT hwo, bool AForce) {
  auto open = Find(hwo);
  if (!open) return MMSYSERR_INVALHANDLE;
  if (MMRESULT r = open->BeginClose(AForce)) return r;
  {
    auto& s = State();
    std::lock_guard l(s.Mutex);
    s.Open.erase(hwo);
  }
  open->Finish();
  return MMSYSERR_NOERROR;
}

}  // namespace

MMRESULT waveOutClose(HWAVEOUT hwo) { return Close(hwo, false); }

MMRESULT WaveOutForceClose(HWAVEOUT hwo) { return Close(hwo, true); }

std::string WaveOutCapsName(const WAVEOUTCAPSW& caps) {
  std::string out;
  for (std::size_t i = 0; i < MAXPNAMELEN && caps.szPname[i]; ++i) {
    std::uint32_t c = caps.szPname[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < MAXPNAMELEN && caps.szPname[i + 1] >= 0xDC00 &&
        caps.szPname[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (caps.szPname[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace velmora
