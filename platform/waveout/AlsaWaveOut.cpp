#include "platform/waveout/AlsaWaveOut.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora {

namespace {

// The PCM's buffer. It takes everything the output keeps queued at its
// device (its prefill of 300 ms and a buffer or two) with room to spare, so
// every header written goes into the PCM at once: the audio the device
// holds is all the output has queued, and that is the margin a stall of any
// one of our threads eats into.
constexpr unsigned kBufferMicroseconds = 2'000'000;
// The PCM's period. The device takes its audio a period ahead of what is
// heard (a sound server renders that far ahead, a card reads its buffer a
// period at a time), so a header has left the PCM, and comes back, once
// what is heard is within a period of its end. A sound server asks for more
// audio once a period.
constexpr unsigned kPeriodMicroseconds = 50'000;
// What the PCM still holds, behind the headers a look hands back: a stall
// of 200 ms of any one thread of the program (the writer, the callback
// thread, the sound server's client thread) that begins right then ends
// before the device runs dry, with 10 ms left to refill. Each look hands
// back as many headers as that allows, so the output's 300 ms are looked
// at about nine times a second. With less than that queued, each header
// comes back as soon as it has left the PCM.
constexpr auto kStallReserve = std::chrono::milliseconds(210);
// A position that has not moved for this long is looked at every
// kStillLookMs only. It is waited for, never taken for heard: a sound
// server can hold a new stream still for the best part of a second, and
// what the PCM holds then is still to be heard.
constexpr auto kStillAfter = std::chrono::milliseconds(20);
constexpr int kStillLookMs = 50;

struct TAlsaDeviceEntry {
  std::string Name;    // shown name, at most 31 characters
  std::string Pcm;     // name to open
  unsigned Channels;   // most channels, 0 when unknown
};

MMRESULT OpenError(int AErr) {
  switch (-AErr) {
    case EBUSY:
    case EAGAIN:
      return MMSYSERR_ALLOCATED;
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return MMSYSERR_NODRIVER;
    case ENOMEM:
      return MMSYSERR_NOMEM;
    default:
      return MMSYSERR_ERROR;
  }
}

snd_pcm_format_t AlsaFormat(std::uint16_t AContainerBits) {
  switch (AContainerBits) {
    case 8: return SND_PCM_FORMAT_U8;
    case 16: return SND_PCM_FORMAT_S16_LE;
    case 24: return SND_PCM_FORMAT_S24_3LE;
    case 32: return SND_PCM_FORMAT_S32_LE;
    default: return SND_PCM_FORMAT_UNKNOWN;
  }
}

// The default output, then one entry per playback device of each card.
std::vector<TAlsaDeviceEntry> ListDevices() {
  std::vector<TAlsaDeviceEntry> list;
  list.push_back({"Default", "default", 0});
  int card = -1;
  while (snd_card_next(&card) == 0 && card >= 0) {
    snd_ctl_t* ctl = nullptr;
    const std::string hw = "hw:" + std::to_string(card);
    if (snd_ctl_open(&ctl, hw.c_str(), SND_CTL_NONBLOCK) < 0) continue;
    snd_ctl_card_info_t* cardInfo;
    snd_ctl_card_info_alloca(&cardInfo);
    std::string cardName = hw;
    if (snd_ctl_card_info(ctl, cardInfo) == 0) cardName = snd_ctl_card_info_get_name(cardInfo);
    int dev = -1;
    while (snd_ctl_pcm_next_device(ctl, &dev) == 0 && dev >= 0) {
      snd_pcm_info_t* info;
      snd_pcm_info_alloca(&info);
      snd_pcm_info_set_device(info, static_cast<unsigned>(dev));
      snd_pcm_info_set_subdevice(info, 0);
      snd_pcm_info_set_stream(info, SND_PCM_STREAM_PLAYBACK);
      if (snd_ctl_pcm_info(ctl, info) < 0) continue;  // no playback on this device
      std::string name = snd_pcm_info_get_name(info);
      name = name.empty() ? cardName : name + " (" + cardName + ")";
      list.push_back({name, "plughw:" + std::to_string(card) + "," + std::to_string(dev), 0});
    }
    snd_ctl_close(ctl);
  }
  return list;
}

// Exactly the format asked for, or WAVERR_BADFORMAT: no resampling.
// ABuffer, APeriod: frames in the buffer and per period as the device
// settled them.
MMRESULT Configure(snd_pcm_t* APcm, const TWaveOutFormat& AFormat, snd_pcm_uframes_t& ABuffer,
                   snd_pcm_uframes_t& APeriod) {
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  if (snd_pcm_hw_params_any(APcm, hw) < 0) return MMSYSERR_ERROR;
  if (snd_pcm_hw_params_set_rate_resample(APcm, hw, 0) < 0) return MMSYSERR_ERROR;
  if (snd_pcm_hw_params_set_access(APcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0) return MMSYSERR_ERROR;
  if (snd_pcm_hw_params_set_format(APcm, hw, AlsaFormat(AFormat.ContainerBits)) < 0) return WAVERR_BADFORMAT;
  if (snd_pcm_hw_params_set_channels(APcm, hw, AFormat.Channels) < 0) return WAVERR_BADFORMAT;
  if (snd_pcm_hw_params_set_rate(APcm, hw, AFormat.Rate, 0) < 0) return WAVERR_BADFORMAT;
  unsigned buffer = kBufferMicroseconds;
  unsigned period = kPeriodMicroseconds;
  snd_pcm_hw_params_set_buffer_time_near(APcm, hw, &buffer, nullptr);
  snd_pcm_hw_params_set_period_time_near(APcm, hw, &period, nullptr);
  if (snd_pcm_hw_params(APcm, hw) < 0) return WAVERR_BADFORMAT;

  snd_pcm_hw_params_get_buffer_size(hw, &ABuffer);
  snd_pcm_hw_params_get_period_size(hw, &APeriod, nullptr);
  snd_pcm_sw_params_t* sw;
  snd_pcm_sw_params_alloca(&sw);
  if (snd_pcm_sw_params_current(APcm, sw) < 0) return MMSYSERR_ERROR;
  // The PCM starts once it holds a period, and so does every stream a
  // recovery makes: a sound-server plugin makes this its server's prebuffer,
  // which a stream that ran dry in the server waits for before it plays on.
  // The feeder starts a PCM that holds less once everything queued is in.
  snd_pcm_sw_params_set_start_threshold(APcm, sw, APeriod);
  // Waiting for room wakes the feeder once a period has been played.
  snd_pcm_sw_params_set_avail_min(APcm, sw, APeriod);
  if (snd_pcm_sw_params(APcm, sw) < 0) return MMSYSERR_ERROR;
  return MMSYSERR_NOERROR;
}

// One open PCM and the feeder thread that looks after it.
//
// Every header written goes into the PCM at once, in the writer's own call
// while the PCM plays: the PCM's buffer takes all the output keeps queued.
// Headers that have left the PCM are handed back by looks at the PCM's
// position, made on the wave-out callback thread (Collect), which wakes
// anyway to deliver the completions: a look hands back every header gone by
// then and plans the next one for when as many more will have gone as
// leave the reserve (kStallReserve) in the PCM, so in steady state no
// thread of the driver wakes at all. The writes that replace headers just
// handed back come in a burst; the last of them hands the whole burst to
// the PCM in one call. The feeder thread opens the PCM, applies the
// commands, and feeds a PCM that must be prepared, started, recovered or
// waited on for room.
//
// Positions: FWritten frames have been handed to the PCM since it was last
// prepared; the PCM's delay says how many of them have not been heard yet,
// so FWritten - delay have been heard, and a header has left the PCM once
// its last frame is at or below that plus a period. No look takes more for
// heard than the PCM can have played at its rate since the last look. What
// of a header handed back is not heard yet is kept (at most a period):
// pausing drops what the PCM holds, hands that kept audio to the PCM again
// first, and rewinds every header to the frame heard, so nothing is lost
// and nothing played twice; while paused the PCM is handed nothing, and a
// restart feeds it again from there.
//
// An underrun (xrun, as the PCM itself reports it) is recovered, what is
// queued is handed to the new stream at once, and the stream goes on where
// it was. An error that recovery and a fresh prepare cannot clear (a card
// unplugged, a sound server gone) ends the opening: every header comes back
// as done, the PCM is left alone until the opening is closed, and nothing is
// retried.
class TAlsaOpening final : public TWaveOutDevice {
 public:
  // Opens the PCM on the feeder thread; OpenResult tells how that went.
  TAlsaOpening(const std::string& APcmName, const TWaveOutFormat& AFormat, TWaveOutPlayed& APlayed,
               std::atomic<std::uint64_t>& AUnderruns)
      : FAlign(AFormat.BlockAlign), FRate(AFormat.Rate), FPlayed(APlayed), FUnderruns(AUnderruns) {
    FWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    FThread = std::thread([this, APcmName, AFormat] { Run(APcmName, AFormat); });
  }

  // Waits until the feeder has opened and set up the PCM: 0, or the error
  // (the feeder has then ended).
  MMRESULT OpenResult() {
    std::unique_lock l(FMutex);
    FDone.wait(l, [&] { return FOpened || FEnded; });
    return FOpenResult;
  }

  ~TAlsaOpening() override {
    Command(TCommand::Close);
    if (FThread.joinable()) FThread.join();
    if (FWakeFd >= 0) close(FWakeFd);
  }

  void Write(WAVEHDR* AHeader) override {
    std::lock_guard l(FMutex);
    const bool first = FQueue.empty();
    FQueue.push_back({AHeader, 0, 0, 0, false});
    if (FPaused || FLost || !FPcm) return;  // a restart feeds it
    // Part of a refill whose last write is still to come: they go in
    // together, at the latest at the next look.
    FRefillFrames -= std::min<std::uint64_t>(FRefillFrames, AHeader->dwBufferLength / FAlign);
    if (FRefill > 0 && --FRefill > 0) return;
    // A PCM that plays takes the audio in the writer's own call, and no
    // thread is woken for it. Anything else (a PCM to prepare, start or
    // recover, one that is full) is the feeder's.
    if (FState == TState::Running && !FDropped && !FDry && FeedOnce() == 0 && !Unfed()) {
      if (first) FPlayed.LookAt(std::chrono::steady_clock::now());  // nothing was due until now
      return;
    }
    Wake();
  }

  // Hands back what has been heard, hands the PCM what waits (the part of a
  // refill that did not complete, a stream recovered from an underrun), and
  // says when to look again.
  std::chrono::steady_clock::time_point Collect() override {
    std::lock_guard l(FMutex);
    FRefill = 0;
    FRefillFrames = 0;
    if (!FPcm || FLost || FPaused) return std::chrono::steady_clock::time_point::max();
    Track();
    Feed();
    StartWhenFed();
    if (Unfed() && !FWaitsForRoom) Wake();
    if (FQueue.empty() || FLost) return std::chrono::steady_clock::time_point::max();
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(MsUntilDue());
  }

  MMRESULT Pause() override { return Command(TCommand::Pause); }
  MMRESULT Restart() override { return Command(TCommand::Restart); }
  MMRESULT Reset() override { return Command(TCommand::Reset); }
  void Close() override { Command(TCommand::Close); }

 private:
  enum class TCommand { None, Pause, Restart, Reset, Close };
  // What is known of the PCM since it was last looked at.
  enum class TState { Prepared, Running };

  struct TItem {
    WAVEHDR* Header;
    std::uint32_t Base;      // byte offset of the PCM's first frame of this header since the last prepare
    std::uint32_t Fed;       // bytes handed to the PCM
    std::uint64_t BaseFrame; // PCM frame (since the last prepare) that holds the byte at Base
    bool Started;            // Base/BaseFrame are set
  };

  // Under FMutex.
  void Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(FWakeFd, &one, sizeof one);
  }

  MMRESULT Command(TCommand ACommand) {
    std::unique_lock l(FMutex);
    if (FEnded) return ACommand == TCommand::Close ? MMSYSERR_NOERROR : MMSYSERR_NODRIVER;
    FDone.wait(l, [&] { return FCommand == TCommand::None || FEnded; });
    if (FEnded) return ACommand == TCommand::Close ? MMSYSERR_NOERROR : MMSYSERR_NODRIVER;
    FCommand = ACommand;
    Wake();
    FDone.wait(l, [&] { return FCommand == TCommand::None; });
    return FCommandResult;
  }

  void Run(const std::string& APcmName, const TWaveOutFormat& AFormat) {
    // The PCM is opened here, after the thread has its real-time priority:
    // a sound-server plugin starts its own helper thread while the PCM
    // opens, and that thread inherits this one's scheduling. Every PCM call
    // waits on that helper, so a helper at normal priority would stall the
    // audio whenever the machine is busy.
    pthread_setname_np(pthread_self(), "alsa feeder");
    WaveOutRaiseThreadPriority();
    snd_pcm_t* pcm = nullptr;
    MMRESULT result = FWakeFd < 0 ? MMSYSERR_NOMEM : MMSYSERR_NOERROR;
    snd_pcm_uframes_t buffer = 0, period = 0;
    if (result != MMSYSERR_NOERROR) {
    } else if (const int err = snd_pcm_open(&pcm, APcmName.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
               err < 0) {
      result = OpenError(err);
    } else if ((result = Configure(pcm, AFormat, buffer, period)) != MMSYSERR_NOERROR) {
      snd_pcm_close(pcm);
    }
    std::unique_lock l(FMutex);
    FOpenResult = result;
    if (result == MMSYSERR_NOERROR) {
      FPcm = pcm;
      FPeriod = std::max<std::uint64_t>(period, 1);
      FBufferFrames = std::max<std::uint64_t>(buffer, 1);
      FOpened = true;
    } else {
      FEnded = true;
    }
    FDone.notify_all();
    if (FEnded) return;
    std::vector<pollfd> fds;
    for (;;) {
      if (FCommand != TCommand::None) {
        const TCommand c = FCommand;
        FCommandResult = Apply(c);
        FCommand = TCommand::None;
        FRefill = 0;  // what a command hands back is no refill to wait for
        FRefillFrames = 0;
        FDone.notify_all();
        if (c == TCommand::Close) {
          FEnded = true;
          return;
        }
      }
      if (!FPaused && !FLost) {
        const std::uint64_t written = FWritten;
        Feed();
        StartWhenFed();
        // New audio in the PCM (a start, a restart, room that came): the
        // collector plans its next look from there.
        if (FWritten != written && !FQueue.empty()) FPlayed.LookAt(std::chrono::steady_clock::now());
      }
      // While audio waits for room, the PCM's descriptors wake the feeder,
      // and it looks anyway now and then: a plugin whose descriptors stay
      // quiet cannot hold the stream up for good.
      FWaitsForRoom = !FPaused && !FLost && FPcm && Unfed();
      fds.assign(1, pollfd{FWakeFd, POLLIN, 0});
      if (FWaitsForRoom) {
        const int n = snd_pcm_poll_descriptors_count(FPcm);
        if (n > 0) {
          fds.resize(1 + static_cast<std::size_t>(n));
          if (snd_pcm_poll_descriptors(FPcm, fds.data() + 1, static_cast<unsigned>(n)) != n) fds.resize(1);
        }
      }
      l.unlock();
      ::poll(fds.data(), fds.size(), FWaitsForRoom ? MsForRoom() : -1);
      l.lock();
      FWaitsForRoom = false;
      if (fds[0].revents & POLLIN) {
        std::uint64_t n;
        [[maybe_unused]] const auto r = ::read(FWakeFd, &n, sizeof n);
      }
      if (fds.size() > 1 && FPcm) {
        // Clears the descriptors' own state (a plugin's wake-up pipe); what
        // they say is read from the PCM itself next round.
        unsigned short revents = 0;
        snd_pcm_poll_descriptors_revents(FPcm, fds.data() + 1, static_cast<unsigned>(fds.size() - 1), &revents);
      }
    }
  }

  MMRESULT Apply(TCommand ACommand) {
    switch (ACommand) {
      case TCommand::Pause:
        if (!FPaused && !FLost) {
          Track();
          if (!FLost) Rewind(FReached);
        }
        FPaused = true;
        return MMSYSERR_NOERROR;
      case TCommand::Restart:
        FPaused = false;
        return MMSYSERR_NOERROR;
      case TCommand::Reset:
        if (!FLost) {
          if (!FPaused) Track();
          Drop();
          Rebase();
        }
        FQueue.clear();
        FReplay.clear();
        FDry = false;
        return MMSYSERR_NOERROR;
      case TCommand::Close:
        snd_pcm_drop(FPcm);
        snd_pcm_close(FPcm);
        FPcm = nullptr;
        return MMSYSERR_NOERROR;
      case TCommand::None:
        break;
    }
    return MMSYSERR_NOERROR;
  }

  // Frames the device has played since the last prepare; -1 after an
  // underrun (then everything handed over has been played); -2 on any
  // other error (in AError).
  std::int64_t PlayedFrames(int& AError) {
    snd_pcm_sframes_t delay = 0;
    const snd_pcm_state_t state = snd_pcm_state(FPcm);
    if (state == SND_PCM_STATE_XRUN || state == SND_PCM_STATE_SUSPENDED) return -1;
    if (state == SND_PCM_STATE_DISCONNECTED) {
      AError = -ENODEV;
      return -2;
    }
    if (state != SND_PCM_STATE_RUNNING && state != SND_PCM_STATE_DRAINING) {
      FState = TState::Prepared;
      return 0;
    }
    const int err = snd_pcm_delay(FPcm, &delay);
    if (err == -EPIPE || err == -ESTRPIPE) return -1;
    if (err < 0) {
      AError = err;
      return -2;
    }
    FState = TState::Running;
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(FWritten) - delay, 0, FWritten);
  }

  // Hands back the headers that have left the PCM; recovers an underrun
  // (AXrun: a write found the PCM run dry).
  void Track(bool AXrun = false) {
    if (!FPcm || FLost) return;
    int error = -EPIPE;
    std::int64_t played = AXrun ? -1 : PlayedFrames(error);
    // Any other error is handled as an underrun: what was handed over is
    // gone with the prepare that clears it, or the device is.
    if (played == -2) played = -1;
    const auto now = std::chrono::steady_clock::now();
    // Nothing plays faster than its rate: a position further on than the
    // time since the last look allows is the PCM's clock gone wrong, not
    // audio heard.
    bool jumped = false;
    if (played >= 0) {
      const std::uint64_t most = MostHeardBy(now);
      jumped = static_cast<std::uint64_t>(played) > most + FPeriod;
      played = std::min(played, static_cast<std::int64_t>(most));
    }
    std::uint64_t reached = played < 0 ? FWritten : static_cast<std::uint64_t>(played);
    if (reached != FReached || FWritten == 0) FLastMove = now;
    FReached = reached;
    FReachedAt = now;
    KeepEarlyFrom(reached);
    std::uint32_t handedBack = 0;
    std::uint64_t handedBackFrames = 0;
    while (!FQueue.empty()) {
      TItem& item = FQueue.front();
      if (item.Fed < item.Header->dwBufferLength) break;
      if (item.Started && End(item) > reached + FPeriod) break;
      if (item.Started && End(item) > reached) KeepEarly(item, reached);
      WAVEHDR* h = item.Header;
      FQueue.pop_front();
      FPlayed.HeaderPlayed(h);
      ++handedBack;
      handedBackFrames += h->dwBufferLength / FAlign;
    }
    // A writer that keeps its queue full answers each header handed back
    // with a new one, at once. With headers still queued another look is
    // due anyway, so writes that wait for the last of the refill never wait
    // longer than that.
    if (!FQueue.empty()) {
      FRefill = handedBack;
      FRefillFrames = handedBackFrames;
    }
    if (played < 0) {
      // The PCM ran dry. With nothing left to play this is the end of the
      // audio; a header written later then marks a gap. With audio still
      // queued it is an underrun.
      if (FQueue.empty()) {
        FDry = true;
      } else {
        ++FUnderruns;
      }
      if (!Recover(error)) Lose();
    } else if (jumped) {
      // A sound server's client library interpolates its stream's clock
      // across a stall of the whole program, and once its server has run
      // dry meanwhile that clock stays ahead of what is heard for the life
      // of the stream: every look would take what was just written for
      // heard, and the writer would fill the PCM at full speed. The stream
      // did run dry; it is dropped and fed again on a fresh one from the
      // frame actually reached, so nothing is lost and no latency is left.
      ++FUnderruns;
      Rewind(reached);
    }
  }

  // The furthest the PCM can have played by ANow: what the last look found
  // plus the time since at the PCM's rate, with room for the clocks to
  // disagree a little.
  std::uint64_t MostHeardBy(std::chrono::steady_clock::time_point ANow) const {
    const auto us = std::max<std::int64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(ANow - FReachedAt).count(), 0);
    const std::uint64_t frames = static_cast<std::uint64_t>(us) * FRate / 1'000'000;
    return FReached + frames + frames / 100 + FRate / 500;
  }

  // Brings the PCM back to the prepared state after an error; false when
  // neither recovery nor a fresh prepare can.
  bool Recover(int AError) {
    FDropped = false;
    if (snd_pcm_recover(FPcm, AError, 1) < 0 && snd_pcm_prepare(FPcm) < 0) return false;
    if (snd_pcm_state(FPcm) != SND_PCM_STATE_PREPARED && snd_pcm_prepare(FPcm) < 0) return false;
    Rebase();
    return true;
  }

  // The device is gone: every header comes back as done, and the feeder
  // only waits for the close.
  void Lose() {
    FLost = true;
    FQueue.clear();
    FPlayed.DeviceLost();
  }

  // The PCM frame after the last one of a header.
  std::uint64_t End(const TItem& AItem) const { return AItem.BaseFrame + (AItem.Fed - AItem.Base) / FAlign; }

  bool Unfed() const {
    if (!FReplay.empty()) return true;
    for (const TItem& item : FQueue)
      if (item.Fed < item.Header->dwBufferLength) return true;
    return false;
  }

  // A header comes back once it has left the PCM, up to a period before it
  // is heard. What of it is not heard yet is kept here, so that a pause,
  // which drops what the PCM holds, can hand it to the PCM again.
  void KeepEarly(const TItem& AItem, std::uint64_t AHeard) {
    const std::uint64_t from = std::max(AHeard, AItem.BaseFrame);
    if (FEarly.empty()) FEarlyFrame = from;
    if (FEarlyFrame + FEarly.size() / FAlign != from) return;  // not next to what is kept: a new stream
    const char* data = AItem.Header->lpData + AItem.Base + (from - AItem.BaseFrame) * FAlign;
    const char* end = AItem.Header->lpData + AItem.Fed;
    FEarly.insert(FEarly.end(), data, end);
  }

  // Forgets the early audio that has been heard by AHeard.
  void KeepEarlyFrom(std::uint64_t AHeard) {
    if (AHeard <= FEarlyFrame) return;
    const std::size_t heard = std::min<std::uint64_t>(AHeard - FEarlyFrame, FEarly.size() / FAlign) * FAlign;
    FEarly.erase(FEarly.begin(), FEarly.begin() + static_cast<std::ptrdiff_t>(heard));
    FEarlyFrame = AHeard;
  }

  // Milliseconds until the next look: when the last of the oldest headers
  // has left the PCM whose hand-back still leaves the reserve queued behind
  // it (in the PCM, still to go in, and the refill on its way), or, with
  // less queued, when the oldest one has.
  int MsUntilDue() const {
    if (FQueue.empty()) return -1;
    const TItem& first = FQueue.front();
    if (!first.Started || first.Fed < first.Header->dwBufferLength) return MsForRoom();
    std::uint64_t queued = FWritten + FRefillFrames + FReplay.size() / FAlign;
    for (const TItem& item : FQueue) queued += (item.Header->dwBufferLength - item.Fed) / FAlign;
    const std::uint64_t reserve =
        static_cast<std::uint64_t>(FRate) * std::chrono::milliseconds(kStallReserve).count() / 1000;
    std::uint64_t end = End(first);
    for (const TItem& item : FQueue) {
      if (!item.Started || item.Fed < item.Header->dwBufferLength || queued < End(item) + reserve) break;
      end = End(item);
    }
    // That header has left the PCM once what is heard is a period short of
    // its end.
    const std::uint64_t due = end > FPeriod ? end - FPeriod : 0;
    const auto now = std::chrono::steady_clock::now();
    // A position that has stopped moving (a sound server holding a stream
    // still, the end of the audio on some plugins) is looked at now and then
    // until it moves on or the PCM reports it ran dry.
    if (now - FLastMove > kStillAfter) return kStillLookMs;
    const std::uint64_t ahead = due > FReached ? due - FReached : 0;
    const auto ms = static_cast<std::int64_t>(ahead * 1000 / FRate) + 1 -
                    std::chrono::duration_cast<std::chrono::milliseconds>(now - FReachedAt).count();
    // Past due with the position not quite there yet: look again shortly.
    return static_cast<int>(std::clamp<std::int64_t>(ms, 2, 1000));
  }

  // How long the feeder waits for room before it looks anyway: a plugin
  // whose descriptors stay quiet cannot hold the stream up for good.
  int MsForRoom() const { return static_cast<int>(2 * FPeriod * 1000 / FRate) + 1; }

  // The PCM was prepared again: the part of each header not yet handed over
  // starts at frame 0 of the new count.
  void Rebase() {
    FWritten = 0;
    FReached = 0;
    FEarly.clear();
    FEarlyFrame = 0;
    FState = TState::Prepared;
    for (TItem& item : FQueue) {
      item.Base = item.Fed;
      item.BaseFrame = 0;
      item.Started = false;
    }
  }

  // Stops the PCM and drops what it holds. It is prepared again only when
  // audio is fed next: a sound-server plugin makes a new stream of its
  // server's on every prepare, and one made only to be closed at once (a
  // reset before a close) is churn that some servers do not survive.
  void Drop() {
    if (FWritten == 0 && FState == TState::Prepared) return;  // holds nothing
    snd_pcm_drop(FPcm);
    FDropped = true;
  }

  // Prepares a dropped PCM before it is fed; false when it cannot be.
  bool PrepareDropped() {
    if (!FDropped) return true;
    FDropped = false;
    return snd_pcm_prepare(FPcm) == 0 || Recover(-EBADFD);
  }

  // Drops what the PCM holds and rewinds the headers to AReached, the frame
  // the last look found heard.
  void Rewind(std::uint64_t AReached) {
    const std::uint64_t reached = std::min(AReached, FWritten);
    Drop();
    // The early audio not heard yet plays first again, then the headers.
    KeepEarlyFrom(reached);
    FReplay.insert(FReplay.end(), FEarly.begin(), FEarly.end());
    for (TItem& item : FQueue) {
      if (!item.Started) continue;
      const std::uint64_t fedFrames = (item.Fed - item.Base) / FAlign;
      const std::uint64_t heard = reached > item.BaseFrame ? std::min(reached - item.BaseFrame, fedFrames) : 0;
      item.Fed = item.Base + static_cast<std::uint32_t>(heard * FAlign);
    }
    Rebase();
  }

  // Hands the PCM what it has room for, in writing order: 0, or the error
  // of a PCM that needs recovering (Feed recovers it).
  int FeedOnce() {
    // What waits, in writing order, gathered into one block: one write into
    // the PCM per wake-up, however many headers it holds (a sound-server
    // plugin wakes its own thread for every write). Never the whole buffer
    // at once: a sound-server plugin reports room its server has not made
    // yet, and a write that counts on all of it finds none.
    const std::size_t most = std::max<std::uint64_t>(FBufferFrames - std::min(FPeriod, FBufferFrames / 2), 1) * FAlign;
    FStage.assign(FReplay.begin(), FReplay.begin() + static_cast<std::ptrdiff_t>(std::min(FReplay.size(), most)));
    for (const TItem& item : FQueue) {
      if (FStage.size() >= most) break;
      if (item.Fed >= item.Header->dwBufferLength) continue;
      const std::size_t take = std::min<std::size_t>(item.Header->dwBufferLength - item.Fed, most - FStage.size());
      FStage.insert(FStage.end(), item.Header->lpData + item.Fed, item.Header->lpData + item.Fed + take);
      if (FStage.size() >= most) break;
    }
    if (FStage.empty()) return 0;
    const snd_pcm_sframes_t n =
        snd_pcm_writei(FPcm, FStage.data(), static_cast<snd_pcm_uframes_t>(FStage.size() / FAlign));
    if (n == -EAGAIN) return 0;  // full
    if (n < 0) return static_cast<int>(n);
    if (FWritten == 0 && n > 0) {
      // The first audio of this stream; the PCM starts with it, once it
      // holds its start threshold.
      FLastMove = std::chrono::steady_clock::now();
      FReachedAt = FLastMove;
    }
    // The frames taken go to the audio they came from.
    std::uint64_t left = static_cast<std::uint64_t>(n);
    const std::uint64_t replayed = std::min<std::uint64_t>(left, FReplay.size() / FAlign);
    FReplay.erase(FReplay.begin(), FReplay.begin() + static_cast<std::ptrdiff_t>(replayed * FAlign));
    FWritten += replayed;
    left -= replayed;
    for (TItem& item : FQueue) {
      if (left == 0) break;
      if (item.Fed >= item.Header->dwBufferLength) continue;
      if (!item.Started) {
        item.Base = item.Fed;
        item.BaseFrame = FWritten;
        item.Started = true;
      }
      const std::uint64_t frames = std::min<std::uint64_t>(left, (item.Header->dwBufferLength - item.Fed) / FAlign);
      item.Fed += static_cast<std::uint32_t>(frames * FAlign);
      FWritten += frames;
      left -= frames;
    }
    return 0;
  }

  // Feeds, and handles what a write finds: a gap after the audio ran out,
  // an underrun (recovered, and what is queued goes into the new stream at
  // once), or an error that ends the opening.
  void Feed() {
    if (!FPcm || FLost) return;
    if (FDry && Unfed()) {
      ++FUnderruns;  // the stream went on after the device had run dry
      FDry = false;
    }
    if (Unfed() && !PrepareDropped()) {
      Lose();
      return;
    }
    for (int attempt = 0; attempt < 2 && !FLost; ++attempt) {
      const int err = FeedOnce();
      if (err == 0) return;
      if (err == -EPIPE || err == -ESTRPIPE) {
        Track(true);  // recovers and counts
      } else if (!Recover(err)) {
        Lose();
      }
    }
  }

  // A PCM that holds less than its start threshold (the end of the audio)
  // starts once the feeder has handed it everything queued.
  void StartWhenFed() {
    if (!FPcm || FLost || FWritten == 0 || Unfed() || snd_pcm_state(FPcm) != SND_PCM_STATE_PREPARED) return;
    if (snd_pcm_start(FPcm) == 0) FState = TState::Running;
  }

  snd_pcm_t* FPcm = nullptr;
  const std::uint32_t FAlign;
  const std::uint32_t FRate;
  TWaveOutPlayed& FPlayed;
  std::atomic<std::uint64_t>& FUnderruns;
  int FWakeFd = -1;  // wakes the feeder: a command, or audio it has to look at

  std::mutex FMutex;
  std::condition_variable FDone;
  std::deque<TItem> FQueue;  // written and not yet played, in writing order
  TCommand FCommand = TCommand::None;
  MMRESULT FCommandResult = MMSYSERR_NOERROR;
  TState FState = TState::Prepared;
  bool FPaused = false;
  bool FWaitsForRoom = false;  // the feeder sleeps until the PCM has room
  std::uint32_t FRefill = 0;  // writes still to come that replace headers handed back
  std::uint64_t FRefillFrames = 0;  // the frames they bring
  bool FDropped = false;  // stopped by a drop, not prepared again yet
  bool FDry = false;
  bool FLost = false;
  bool FEnded = false;
  bool FOpened = false;
  MMRESULT FOpenResult = MMSYSERR_NOERROR;
  std::uint64_t FPeriod = 1;   // frames per period of the PCM
  std::uint64_t FBufferFrames = 1;  // frames the PCM holds
  std::vector<char> FStage;    // what one write hands the PCM
  std::vector<char> FEarly;    // audio handed back and not heard yet (at most a period)
  std::uint64_t FEarlyFrame = 0;  // PCM frame of its first byte
  std::vector<char> FReplay;   // early audio a pause dropped from the PCM, fed again first
  std::uint64_t FWritten = 0;  // frames handed to the PCM since it was last prepared
  std::uint64_t FReached = 0;  // frames played at the last look
  std::chrono::steady_clock::time_point FReachedAt;  // when that was
  std::chrono::steady_clock::time_point FLastMove;   // when the played position last moved
  std::thread FThread;
};

class TAlsaWaveOutDriver final : public TWaveOutDriver {
 public:
  std::uint32_t DeviceCount() override {
    std::lock_guard l(FMutex);
    FDevices = ListDevices();
    return static_cast<std::uint32_t>(FDevices.size());
  }

  MMRESULT DeviceCaps(std::uint32_t AId, WAVEOUTCAPSW& ACaps) override {
    std::lock_guard l(FMutex);
    const TAlsaDeviceEntry* e = Entry(AId);
    if (!e) return MMSYSERR_BADDEVICEID;
    ACaps = WAVEOUTCAPSW{};
    ACaps.wChannels = 32;
    WaveOutSetCapsName(ACaps, e->Name);
    return MMSYSERR_NOERROR;
  }

  MMRESULT Open(std::uint32_t AId, const TWaveOutFormat& AFormat, std::uint32_t, TWaveOutPlayed& APlayed,
                std::unique_ptr<TWaveOutDevice>& ADevice) override {
    std::string pcmName;
    {
      std::lock_guard l(FMutex);
      const TAlsaDeviceEntry* e = Entry(AId);
      if (!e) return MMSYSERR_BADDEVICEID;
      pcmName = e->Pcm;
    }
    auto opening = std::make_unique<TAlsaOpening>(pcmName, AFormat, APlayed, FUnderruns);
    if (MMRESULT r = opening->OpenResult()) return r;
    ADevice = std::move(opening);
    return MMSYSERR_NOERROR;
  }

  std::uint64_t Underruns() const { return FUnderruns.load(); }

 private:
  // Under FMutex.
  const TAlsaDeviceEntry* Entry(std::uint32_t AId) {
    if (FDevices.empty()) FDevices = ListDevices();
    const std::uint32_t id = AId == WAVE_MAPPER ? 0 : AId;
    return id < FDevices.size() ? &FDevices[id] : nullptr;
  }

  std::mutex FMutex;
  std::vector<TAlsaDeviceEntry> FDevices;
  std::atomic<std::uint64_t> FUnderruns{0};
};

}  // namespace

std::shared_ptr<TWaveOutDriver> CreateAlsaWaveOutDriver() { return std::make_shared<TAlsaWaveOutDriver>(); }

TAlsaWaveOutStats AlsaWaveOutStats(const TWaveOutDriver* ADriver) {
  TAlsaWaveOutStats s;
  if (auto* d = dynamic_cast<const TAlsaWaveOutDriver*>(ADriver)) s.Underruns = d->Underruns();
  return s;
}

}  // namespace velmora
