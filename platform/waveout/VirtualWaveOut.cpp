#include "platform/waveout/VirtualWaveOut.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <thread>

namespace velmora {

using TClock = std::chrono::steady_clock;

namespace {
class TVirtualOpening;
}  // namespace

struct TVirtualWaveOutDriver::TShared {
  struct TDevice {
    std::string Name;
    TVirtualPace Pace;
    bool KeepBytes;
    double Speed;
    bool Exclusive = false;
  };
  mutable std::mutex Mutex;
  std::vector<TDevice> Devices;
  MMRESULT OpenFailure = 0;
  MMRESULT ResetFailure = 0;
  MMRESULT RestartFailure = 0;
  std::map<std::uint32_t, MMRESULT> CapsFailures;
  std::deque<TVirtualPlayback> Playbacks;  // deque: records stay in place while more are added
  std::size_t OpenCount = 0;

  // The openings not yet closed. Taken before an opening's own lock, and
  // never while Mutex is held.
  std::mutex LiveMutex;
  std::vector<TVirtualOpening*> Live;
};

namespace {

using TShared = TVirtualWaveOutDriver::TShared;

// One opening of a virtual device. A player thread plays the queued headers
// along a timeline: the device's position is FBase + FFrames frames at the
// format's rate, so a late wake-up of the thread neither loses nor adds
// time; it only reports the headers a little later.
class TVirtualOpening final : public TWaveOutDevice {
 public:
  TVirtualOpening(std::shared_ptr<TShared> AShared, TVirtualPlayback* ARecord, TVirtualPace APace, bool AKeepBytes,
                  double ASpeed, TWaveOutPlayed& APlayed)
      : FShared(std::move(AShared)),
        FRecord(ARecord),
        FFast(APace == TVirtualPace::AsFastAsPossible),
        FKeepBytes(AKeepBytes),
        FPlayed(APlayed),
        FRate(ARecord->Format.Rate),
        FAlign(ARecord->Format.BlockAlign),
        FFramesPerSecond(static_cast<long double>(ARecord->Format.Rate) * (ASpeed > 0 ? ASpeed : 1.0)),
        FBase(TClock::now()) {
    FThread = std::thread([this] { Run(); });
    std::lock_guard l(FShared->LiveMutex);
    FShared->Live.push_back(this);
  }

  ~TVirtualOpening() override {
    Unlist();
    Stop();
  }

  // The device is gone: what is queued comes back as done, nothing more
  // plays. Called with the driver's list of openings held.
  void Lose() {
    std::lock_guard l(FMutex);
    if (FLost || FStop) return;
    if (!FPaused) Advance(TClock::now(), true);
    FLost = true;
    FQueue.clear();
    {
      std::lock_guard s(FShared->Mutex);
      FRecord->Lost = true;
    }
    FPlayed.DeviceLost();
  }

  void Write(WAVEHDR* AHeader) override {
    {
      std::lock_guard l(FMutex);
      FQueue.push_back({AHeader, 0, TClock::now()});
      Count(&TVirtualPlayback::HeadersWritten);
    }
    // After the lock is left: the player thread would only wait for it.
    FWake.notify_one();
  }

  MMRESULT Pause() override {
    std::lock_guard l(FMutex);
    if (!FPaused) {
      Advance(TClock::now(), true);
      FPaused = true;
      Count(&TVirtualPlayback::Pauses);
    }
    return MMSYSERR_NOERROR;
  }

  MMRESULT Restart() override {
    std::lock_guard l(FMutex);
    if (MMRESULT r = Failure(&TShared::RestartFailure)) return r;
    if (FPaused) {
      FPaused = false;
      SetBase(TClock::now());
      Count(&TVirtualPlayback::Restarts);
      FWake.notify_one();
    }
    return MMSYSERR_NOERROR;
  }

  MMRESULT Reset() override {
    std::lock_guard l(FMutex);
    if (FLost) return MMSYSERR_NOERROR;
    if (MMRESULT r = Failure(&TShared::ResetFailure)) return r;
    const auto now = TClock::now();
    if (!FPaused) Advance(now, true);
    FQueue.clear();
    FStarted = false;
    SetBase(now);
    Count(&TVirtualPlayback::Resets);
    return MMSYSERR_NOERROR;
  }

  void Close() override {
    Unlist();
    Stop();
    std::lock_guard s(FShared->Mutex);
    FRecord->Closed = true;
    --FShared->OpenCount;
  }

 private:
  struct TItem {
    WAVEHDR* Header;
    std::uint32_t Offset;  // bytes already played
    TClock::time_point Written;
  };

  void Unlist() {
    std::lock_guard l(FShared->LiveMutex);
    auto& live = FShared->Live;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
  }

  void Stop() {
    {
      std::lock_guard l(FMutex);
      FStop = true;
      FWake.notify_one();
    }
    if (FThread.joinable()) FThread.join();
  }

  void Run() {
    // The player stands in for a device and its driver: it reports played
    // headers at the priority the ALSA driver's feeder has, so that a busy
    // machine holds its reports back no more than a real driver's.
    WaveOutRaiseThreadPriority();
    std::unique_lock l(FMutex);
    while (!FStop) {
      if (!FPaused && !FLost) Advance(TClock::now(), false);
      if (FPaused || FLost || FQueue.empty() || FFast) {
        FWake.wait(l);
      } else {
        const auto& f = FQueue.front();
        FWake.wait_until(l, PositionAfter((f.Header->dwBufferLength - f.Offset) / FAlign));
      }
    }
  }

  // Plays what the timeline has reached by ATime. With ASettle the device
  // stops at ATime (a pause or reset): the header in progress keeps the part
  // not yet reached. Under FMutex.
  void Advance(TClock::time_point ATime, bool ASettle) {
    while (!FQueue.empty()) {
      TItem& item = FQueue.front();
      const std::uint64_t remaining = (item.Header->dwBufferLength - item.Offset) / FAlign;
      if (FFast || remaining == 0) {
        Finish(item, remaining);
        continue;
      }
      if (item.Written > ATime) break;
      if (!FStarted) {
        if (Position() < item.Written) SetBase(item.Written);
        FStarted = true;
      } else if (Position() < item.Written) {
        // The device ran dry before this header came.
        std::lock_guard s(FShared->Mutex);
        ++FRecord->Underruns;
        FRecord->UnderrunTime += std::chrono::duration_cast<std::chrono::nanoseconds>(item.Written - Position());
        SetBase(item.Written);
      }
      if (PositionAfter(remaining) <= ATime) {
        Finish(item, remaining);
        continue;
      }
      if (ASettle) {
        const auto reached = std::max<TClock::duration>(ATime - FBase, TClock::duration::zero());
        const std::uint64_t total = FramesIn(reached);
        const std::uint64_t n = std::min<std::uint64_t>(total > FFrames ? total - FFrames : 0, remaining - 1);
        Play(item, n);
      }
      break;
    }
    if (ASettle && !FFast) SetBase(ATime);
  }

  void Finish(TItem& AItem, std::uint64_t AFrames) {
    Play(AItem, AFrames);
    WAVEHDR* h = AItem.Header;
    FQueue.pop_front();
    Count(&TVirtualPlayback::HeadersPlayed);
    FPlayed.HeaderPlayed(h);
  }

  void Play(TItem& AItem, std::uint64_t AFrames) {
    const auto bytes = static_cast<std::uint32_t>(AFrames * FAlign);
    {
      const auto* p = reinterpret_cast<const std::uint8_t*>(AItem.Header->lpData) + AItem.Offset;
      std::lock_guard s(FShared->Mutex);
      if (FKeepBytes) FRecord->Played.insert(FRecord->Played.end(), p, p + bytes);
      FRecord->PlayedBytes += bytes;
    }
    AItem.Offset += bytes;
    FFrames += AFrames;
  }

  TClock::time_point Position() const { return PositionAfter(0); }

  // The timeline runs at the format's rate times the device's speed.
  TClock::time_point PositionAfter(std::uint64_t AFrames) const {
    const long double ns = static_cast<long double>(FFrames + AFrames) * 1e9L / FFramesPerSecond;
    return FBase + std::chrono::duration_cast<TClock::duration>(
                       std::chrono::nanoseconds(static_cast<std::int64_t>(std::ceil(ns))));
  }

  std::uint64_t FramesIn(TClock::duration ATime) const {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(ATime).count();
    return static_cast<std::uint64_t>(static_cast<long double>(ns) * FFramesPerSecond / 1e9L);
  }

  void SetBase(TClock::time_point ATime) {
    FBase = ATime;
    FFrames = 0;
  }

  void Count(std::uint64_t TVirtualPlayback::*AField) {
    std::lock_guard s(FShared->Mutex);
    ++(FRecord->*AField);
  }

  MMRESULT Failure(MMRESULT TShared::*AField) const {
    std::lock_guard s(FShared->Mutex);
    return (*FShared).*AField;
  }

  const std::shared_ptr<TShared> FShared;
  TVirtualPlayback* const FRecord;  // in FShared->Playbacks, under FShared->Mutex
  const bool FFast;
  const bool FKeepBytes;
  TWaveOutPlayed& FPlayed;
  const std::uint32_t FRate;
  const std::uint32_t FAlign;
  const long double FFramesPerSecond;  // the rate at the device's speed

  std::mutex FMutex;
  std::condition_variable FWake;
  std::deque<TItem> FQueue;
  bool FPaused = false;
  bool FStarted = false;  // something played since the opening or the last reset
  bool FStop = false;
  bool FLost = false;
  TClock::time_point FBase;
  std::uint64_t FFrames = 0;  // frames played since FBase
  std::thread FThread;
};

}  // namespace

TVirtualWaveOutDriver::TVirtualWaveOutDriver() : FShared(std::make_shared<TShared>()) {}

TVirtualWaveOutDriver::~TVirtualWaveOutDriver() = default;

std::uint32_t TVirtualWaveOutDriver::AddDevice(const std::string& AName, TVirtualPace APace, bool AKeepBytes,
                                              double ASpeed) {
  std::lock_guard l(FShared->Mutex);
  FShared->Devices.push_back({AName, APace, AKeepBytes, ASpeed});
  return static_cast<std::uint32_t>(FShared->Devices.size() - 1);
}

void TVirtualWaveOutDriver::FailOpen(MMRESULT ACode) {
  std::lock_guard l(FShared->Mutex);
  FShared->OpenFailure = ACode;
}

void TVirtualWaveOutDriver::FailCaps(std::uint32_t AId, MMRESULT ACode) {
  std::lock_guard l(FShared->Mutex);
  FShared->CapsFailures[AId] = ACode;
}

void TVirtualWaveOutDriver::FailReset(MMRESULT ACode) {
  std::lock_guard l(FShared->Mutex);
  FShared->ResetFailure = ACode;
}

void TVirtualWaveOutDriver::FailRestart(MMRESULT ACode) {
  std::lock_guard l(FShared->Mutex);
  FShared->RestartFailure = ACode;
}

void TVirtualWaveOutDriver::SetExclusive(std::uint32_t AId) {
  std::lock_guard l(FShared->Mutex);
  if (AId < FShared->Devices.size()) FShared->Devices[AId].Exclusive = true;
}

void TVirtualWaveOutDriver::LoseDevices() {
  std::lock_guard l(FShared->LiveMutex);
  for (TVirtualOpening* o : FShared->Live) o->Lose();
}

std::size_t TVirtualWaveOutDriver::PlaybackCount() const {
  std::lock_guard l(FShared->Mutex);
  return FShared->Playbacks.size();
}

TVirtualPlayback TVirtualWaveOutDriver::Playback(std::size_t AIndex, bool ASamples) const {
  std::lock_guard l(FShared->Mutex);
  if (AIndex >= FShared->Playbacks.size()) return {};
  TVirtualPlayback& p = FShared->Playbacks[AIndex];
  if (ASamples) return p;
  // Everything but the bytes: they are set aside for the copy (a swap, no
  // copy of the bytes) and put back.
  std::vector<std::uint8_t> played;
  played.swap(p.Played);
  TVirtualPlayback copy = p;
  p.Played.swap(played);
  return copy;
}

std::size_t TVirtualWaveOutDriver::OpenCount() const {
  std::lock_guard l(FShared->Mutex);
  return FShared->OpenCount;
}

std::uint32_t TVirtualWaveOutDriver::DeviceCount() {
  std::lock_guard l(FShared->Mutex);
  return static_cast<std::uint32_t>(FShared->Devices.size());
}

MMRESULT TVirtualWaveOutDriver::DeviceCaps(std::uint32_t AId, WAVEOUTCAPSW& ACaps) {
  std::lock_guard l(FShared->Mutex);
  const std::uint32_t id = AId == WAVE_MAPPER ? 0 : AId;
  if (id >= FShared->Devices.size()) return MMSYSERR_BADDEVICEID;
  if (auto it = FShared->CapsFailures.find(AId); it != FShared->CapsFailures.end() && it->second) return it->second;
  ACaps = WAVEOUTCAPSW{};
  ACaps.vDriverVersion = 1;
  ACaps.wChannels = 32;
  WaveOutSetCapsName(ACaps, FShared->Devices[id].Name);
  return MMSYSERR_NOERROR;
}

MMRESULT TVirtualWaveOutDriver::Open(std::uint32_t AId, const TWaveOutFormat& AFormat, std::uint32_t AFlags,
                                     TWaveOutPlayed& APlayed, std::unique_ptr<TWaveOutDevice>& ADevice) {
  TVirtualPlayback* record;
  TVirtualPace pace;
  bool keepBytes;
  double speed;
  {
    std::lock_guard l(FShared->Mutex);
    if (FShared->OpenFailure) return FShared->OpenFailure;
    const std::uint32_t id = AId == WAVE_MAPPER ? 0 : AId;
    if (id >= FShared->Devices.size()) return MMSYSERR_BADDEVICEID;
    if (FShared->Devices[id].Exclusive)
      for (const TVirtualPlayback& p : FShared->Playbacks)
        if (p.Device == id && !p.Closed) return MMSYSERR_ALLOCATED;
    pace = FShared->Devices[id].Pace;
    keepBytes = FShared->Devices[id].KeepBytes;
    speed = FShared->Devices[id].Speed;
    record = &FShared->Playbacks.emplace_back();
    record->Device = id;
    record->RequestedId = AId;
    record->OpenFlags = AFlags;
    record->Format = AFormat;
    ++FShared->OpenCount;
  }
  ADevice = std::make_unique<TVirtualOpening>(FShared, record, pace, keepBytes, speed, APlayed);
  return MMSYSERR_NOERROR;
}

}  // namespace velmora
