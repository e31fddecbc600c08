// The program's window in a process of its own (tests/app/player), playing
// through ALSA's default device into a private PulseAudio server whose sink
// is recorded: what the user hears when the whole program stalls or one of
// its threads is held up on a busy machine, how soon a start or a format
// change is heard, and what happens when the sound server goes away while
// the tone plays. Every process the test starts, it stops by its id.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/PulseAudioServer.h"
#include "tests/support/ThreadStop.h"
#include "tests/support/ToneAnalysis.h"

extern char** environ;

namespace velmora {
namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;
using testsupport::LeftOfStereo;
using testsupport::TParecRecording;
using testsupport::TPulseAudioServer;
namespace pulse_detail = testsupport::pulse_detail;

constexpr std::uint32_t kRate = 44100;
// The output holds 300 ms of audio back before it plays (its prefill); a
// start may take that and 60 ms more to be heard.
constexpr auto kStartLimit = 360ms;
// What plays on after OFF: the prefill and one buffer (14 + 1 of 23 ms), the
// last 50 ms of buffers the device has handed back before they were heard,
// and the sink's own few milliseconds.
constexpr auto kTailLimit = 450ms;
// Outside processes start slowly on a loaded machine and under the
// sanitizers: generous safety time-outs.
constexpr auto kTimeout = 60s;
// Closing the window ends the program within this, whatever it played.
constexpr auto kQuitLimit = 5s;

// The player: the window, driven through its standard input, its answers
// read from its standard output; its error output goes to a file.
class TPlayer {
 public:
  explicit TPlayer(const std::string& AErrFile) : FErrFile(AErrFile) {
    // A program that has ended must not end the test through its input.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    std::map<std::string, std::string> set = {{"QT_QPA_PLATFORM", "offscreen"}};
    // What the window system's and the sound libraries do among themselves
    // is not the program's.
    for (const auto& [name, file] : {std::pair{"LSAN_OPTIONS", "lsan.supp"}, std::pair{"TSAN_OPTIONS", "tsan.supp"}}) {
      const char* options = std::getenv(name);
      set[name] = (options ? std::string(options) + ":" : std::string()) +
                  "suppressions=" VELMORA_SUPPRESSIONS_DIR "/" + file;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      if (!set.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    for (const auto& [name, value] : set) env.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(VELMORA_PLAYER), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, AErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&FPid, VELMORA_PLAYER, &fa, nullptr, argv, envp.data()) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    FIn = in[1];
    FOut = out[0];
    FReader = std::thread([this] { Read(); });
  }

  ~TPlayer() {
    if (FPid > 0 && !FExited) {
      kill(FPid, SIGCONT);
      pulse_detail::Stop(FPid, true);
    }
    if (FIn >= 0) close(FIn);
    if (FReader.joinable()) FReader.join();
    if (FOut >= 0) close(FOut);
  }

  pid_t Pid() const { return FPid; }
  bool Ready() { return WaitLine("ready", 0, kTimeout).has_value(); }

  // Clicks a control; returns when the click was made.
  TClock::time_point Click(const std::string& AName) {
    const std::size_t from = LineCount();
    Send("click " + AName);
    const auto line = WaitLine("clicked " + AName + " ", from, kTimeout);
    EXPECT_TRUE(line.has_value()) << "no answer to the click on " << AName << "; the program wrote:\n" << ErrorOutput();
    if (!line) return TClock::now();
    const long long ns = std::stoll(line->substr(line->rfind(' ') + 1));
    return TClock::time_point(std::chrono::duration_cast<TClock::duration>(std::chrono::nanoseconds(ns)));
  }

  // The switch and the output, as "state" reports them.
  std::map<std::string, long> State() {
    const std::size_t from = LineCount();
    Send("state");
    std::map<std::string, long> values;
    const auto line = WaitLine("state ", from, kTimeout);
    EXPECT_TRUE(line.has_value()) << "no state; the program wrote:\n" << ErrorOutput();
    if (!line) return values;
    std::istringstream in(line->substr(6));
    for (std::string item; in >> item;) {
      const auto eq = item.find('=');
      values[item.substr(0, eq)] = std::stol(item.substr(eq + 1));
    }
    return values;
  }

  // The message boxes shown so far.
  std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    std::lock_guard l(FMutex);
    for (const auto& line : FLines)
      if (line.rfind("box ", 0) == 0) boxes.push_back(line.substr(4));
    return boxes;
  }
  bool WaitForBoxes(std::size_t ACount, std::chrono::milliseconds ATimeout) {
    const auto end = TClock::now() + ATimeout;
    while (Boxes().size() < ACount) {
      if (TClock::now() > end) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  // Lines on its error output so far.
  std::size_t ErrorLines() const {
    std::ifstream f(FErrFile);
    std::size_t n = 0;
    for (std::string line; std::getline(f, line);) ++n;
    return n;
  }
  std::string ErrorOutput() const { return pulse_detail::ReadFile(FErrFile); }

  // Resident memory in kB, and CPU time (user + system) in seconds.
  long ResidentKb() const {
    std::ifstream f("/proc/" + std::to_string(FPid) + "/status");
    for (std::string line; std::getline(f, line);)
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
  }
  double CpuSeconds() const {
    const std::string stat = pulse_detail::ReadFile("/proc/" + std::to_string(FPid) + "/stat");
    std::istringstream in(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; in >> field; ++i) {
      if (i == 14) utime = std::stol(field);
      if (i == 15) {
        stime = std::stol(field);
        break;
      }
    }
    return double(utime + stime) / sysconf(_SC_CLK_TCK);
  }

  // Closes the window; the exit status once the program has ended.
  std::optional<int> Quit() {
    const auto asked = TClock::now();
    Send("quit");
    const int status = pulse_detail::WaitChild(FPid, kTimeout);
    if (status == -1) return std::nullopt;
    FExited = true;
    FQuitTook = TClock::now() - asked;
    return status;
  }
  // How long the last Quit took the program to end.
  TClock::duration QuitTook() const { return FQuitTook; }

 private:
  void Send(const std::string& ALine) {
    const std::string line = ALine + "\n";
    [[maybe_unused]] const auto n = write(FIn, line.data(), line.size());
  }

  std::size_t LineCount() {
    std::lock_guard l(FMutex);
    return FLines.size();
  }

  std::optional<std::string> WaitLine(const std::string& APrefix, std::size_t AFrom,
                                      std::chrono::milliseconds ATimeout) {
    std::unique_lock l(FMutex);
    std::optional<std::string> found;
    FGrew.wait_for(l, ATimeout, [&] {
      for (std::size_t i = AFrom; i < FLines.size(); ++i)
        if (FLines[i].rfind(APrefix, 0) == 0) {
          found = FLines[i];
          return true;
        }
      return FClosed;
    });
    return found;
  }

  void Read() {
    std::string pending;
    char buf[512];
    for (;;) {
      const ssize_t n = read(FOut, buf, sizeof buf);
      if (n <= 0) break;
      pending.append(buf, static_cast<std::size_t>(n));
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        std::lock_guard l(FMutex);
        FLines.push_back(pending.substr(0, end));
        pending.erase(0, end + 1);
        FGrew.notify_all();
      }
    }
    std::lock_guard l(FMutex);
    FClosed = true;
    FGrew.notify_all();
  }

  std::string FErrFile;
  TClock::duration FQuitTook{};
  pid_t FPid = -1;
  int FIn = -1;
  int FOut = -1;
  bool FExited = false;
  std::mutex FMutex;
  std::condition_variable FGrew;
  std::vector<std::string> FLines;
  bool FClosed = false;
  std::thread FReader;
};

// 10 ms blocks of a recorded left channel: how loud each is, and how much
// of it is not a sine of the tone's frequency (dBFS).
struct TBlock {
  double LevelDb;
  double NoiseDb;
};

std::vector<TBlock> Blocks(const std::vector<std::int16_t>& ALeft, double AToneHz = 1000.0) {
  const std::size_t len = kRate / 100;
  std::vector<TBlock> blocks;
  const double w = 2 * std::numbers::pi * AToneHz / kRate;
  for (std::size_t b = 0; b + len <= ALeft.size(); b += len) {
    const testsupport::TSineFit sine = testsupport::FitSine(ALeft, b, b + len, w, b);
    double xx = 0, residual = 0;
    for (std::size_t i = b; i < b + len; ++i) {
      const double x = ALeft[i] / 32768.0, e = x - sine.At(i) / 32768.0;
      xx += x * x;
      residual += e * e;
    }
    const double n = double(len);
    auto db = [](double AMeanSquare) { return 10 * std::log10(std::max(AMeanSquare, 1e-20)); };
    blocks.push_back({db(xx / n), db(residual / n)});
  }
  return blocks;
}

constexpr double kToneDb = -30.0;  // a block above this holds the tone (it plays at -21 dB RMS)

// The recording's 10 ms blocks, each with the moment it reached the sink.
struct TTimeline {
  std::vector<TBlock> Blocks;
  std::vector<TClock::time_point> Times;
  // The first block at or after AFrom that satisfies APred, or nullopt.
  template <typename Pred>
  std::optional<TClock::time_point> First(TClock::time_point AFrom, Pred APred) const {
    for (std::size_t i = 0; i < Blocks.size(); ++i)
      if (Times[i] >= AFrom && APred(Blocks[i])) return Times[i];
    return std::nullopt;
  }
  // The first block at or after AFrom from which on the tone carries noise
  // above ANoiseDb for three blocks running (a single block where the tone
  // starts, breaks or jumps fits no sine either).
  std::optional<TClock::time_point> FirstNoisy(TClock::time_point AFrom, double ANoiseDb) const {
    auto noisy = [&](std::size_t i) { return Blocks[i].LevelDb > kToneDb && Blocks[i].NoiseDb > ANoiseDb; };
    for (std::size_t i = 0; i + 2 < Blocks.size(); ++i)
      if (Times[i] >= AFrom && noisy(i) && noisy(i + 1) && noisy(i + 2)) return Times[i];
    return std::nullopt;
  }
  // The end of the last block with the tone.
  std::optional<TClock::time_point> LastTone() const {
    for (std::size_t i = Blocks.size(); i-- > 0;)
      if (Blocks[i].LevelDb > kToneDb) return Times[i] + 10ms;
    return std::nullopt;
  }
};

// The timeline of a recording's left channel.
TTimeline Timeline(const std::vector<std::int16_t>& ALeft, const TParecRecording& ARec) {
  TTimeline t;
  t.Blocks = Blocks(ALeft);
  for (std::size_t i = 0; i < t.Blocks.size(); ++i) t.Times.push_back(*ARec.FrameTime(i * kRate / 100));
  return t;
}
// Stops the recording; its timeline.
TTimeline Timeline(TParecRecording& ARec) { return Timeline(LeftOfStereo(ARec.Stop()), ARec); }

double Ms(TClock::duration AD) { return std::chrono::duration<double, std::milli>(AD).count(); }

class Playback : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Ok()) << Server.Error();
    Rec.emplace(Server, kRate, 2);
    ASSERT_TRUE(Rec->WaitForFrames(kRate / 4)) << Rec->Error();
    Player.emplace(Server.Folder() + "/player.err");
    ASSERT_GT(Player->Pid(), 0);
    ASSERT_TRUE(Player->Ready()) << Player->ErrorOutput();
  }
  void TearDown() override {
    if (Player) {
      const auto status = Player->Quit();
      ASSERT_TRUE(status.has_value()) << "the program did not end";
      EXPECT_EQ(*status, 0) << Player->ErrorOutput();
      EXPECT_LE(Player->QuitTook(), kQuitLimit) << "closing the window took " << Ms(Player->QuitTook()) << " ms";
    }
  }
  // Waits until the recording holds what the sink rendered up to ATime.
  void RecordUntil(TClock::time_point ATime) {
    ASSERT_TRUE(Rec->WaitForTime(ATime, kTimeout))
        << Rec->Error() << "\nthe sound server wrote:\n"
        << pulse_detail::ReadFile(Server.Folder() + "/server.log");
  }

  // Stops the whole program for 2 s while it plays, as a debugger or a
  // loaded desktop stops it, and clicks OFF 1.5 s after it goes on: the tone
  // comes back, and no more plays after OFF than before the stall.
  // AClientLate: the sound server's client thread stays stopped that much
  // longer.
  void StallTheWholeProgram(std::chrono::milliseconds AClientLate) {
    Player->Click("btnTesselStart");
    std::this_thread::sleep_for(1s);
    std::jthread client;
    std::string clientError;
    if (AClientLate > 0ms) {
      const pid_t tid = testsupport::FindThread(Player->Pid(), "threaded-ml");
      ASSERT_GT(tid, 0) << "the program has no sound server client thread";
      client = std::jthread([&, tid] {
        if (!testsupport::StopThread(tid, 2050ms + AClientLate, clientError) && clientError.empty())
          clientError = "the client thread could not be stopped";
      });
      std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(kill(Player->Pid(), SIGSTOP), 0);
    const auto stopped = TClock::now();
    std::this_thread::sleep_for(2s);
    ASSERT_EQ(kill(Player->Pid(), SIGCONT), 0);
    const auto resumed = TClock::now();
    if (client.joinable()) client.join();
    ASSERT_TRUE(clientError.empty()) << clientError;
    std::this_thread::sleep_for(1500ms);
    // What waits at the device is back to the prefill and one buffer, and
    // at most the refill of a buffer just played: a completion pulls its
    // refill before it lets go of the played buffer.
    auto state = Player->State();
    EXPECT_LE(state["atdevice"] + state["queued"], 16) << "buffers at the device after the stall";
    EXPECT_EQ(state["pump"], 1);
    EXPECT_EQ(state["clocks"], 0);
    const auto off = Player->Click("btnTesselStart");
    RecordUntil(off + 1s);
    const TTimeline t = Timeline(*Rec);

    const auto again = t.First(resumed, [](const TBlock& b) { return b.LevelDb > kToneDb; });
    ASSERT_TRUE(again.has_value()) << "the tone did not come back";
    EXPECT_LE(*again - resumed, 1s) << "the tone came back " << Ms(*again - resumed) << " ms after the stall";
    const auto last = t.LastTone();
    ASSERT_TRUE(last.has_value());
    EXPECT_LE(*last - off, kTailLimit) << "the tone went on " << Ms(*last - off) << " ms after OFF";
    std::printf("[ stall ] stopped %.0f ms, its client thread %lld ms longer; the tone back %.0f ms after; "
                "%.0f ms of tone after OFF\n",
                Ms(resumed - stopped), static_cast<long long>(AClientLate.count()), Ms(*again - resumed),
                Ms(*last - off));
  }

  TPulseAudioServer Server{"velmora_playback"};
  std::optional<TParecRecording> Rec;
  std::optional<TPlayer> Player;
};

// Busy loops beside the program, one per core, at normal priority: a
// loaded machine.
class TBusyLoops {
 public:
  TBusyLoops() {
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
      FLoops.emplace_back([this] {
        while (!FStop.load(std::memory_order_relaxed)) {
        }
      });
  }
  ~TBusyLoops() {
    FStop.store(true);
    for (auto& t : FLoops) t.join();
  }
  TBusyLoops(const TBusyLoops&) = delete;
  TBusyLoops& operator=(const TBusyLoops&) = delete;

 private:
  std::atomic<bool> FStop{false};
  std::vector<std::thread> FLoops;
};

// The tone as recorded, from its first sample to its last: one unbroken sine
// at the window's level (1 kHz, -18 dBFS), with no stretch missing, doubled
// or silent. It is fitted a second at a time, each second overlapping the
// next by half, so that a break anywhere lies well inside some second, and
// a tone of many seconds is held to the purity of one.
void ExpectUnbrokenTone(const std::vector<std::int16_t>& ALeft, const std::string& AWhat) {
  const testsupport::TToneFit whole = testsupport::FitTone(ALeft, kRate, 1000.0);
  ASSERT_TRUE(whole.Found) << AWhat << ": no tone recorded";
  testsupport::TToneFit worst;
  double worstAt = 0, noisiest = -200;
  for (std::size_t from = whole.Start; from + kRate / 5 <= whole.End; from += kRate / 2) {
    const std::vector<std::int16_t> piece(ALeft.begin() + static_cast<std::ptrdiff_t>(from),
                                          ALeft.begin() + static_cast<std::ptrdiff_t>(std::min(from + kRate, whole.End)));
    const testsupport::TToneFit fit = testsupport::FitTone(piece, kRate, 1000.0);
    ASSERT_TRUE(fit.Found) << AWhat << ": no tone " << double(from - whole.Start) / kRate << " s into it";
    EXPECT_NEAR(fit.LevelDb, -18.0, 0.05) << AWhat << ", " << double(from - whole.Start) / kRate << " s into the tone";
    noisiest = std::max(noisiest, fit.NoiseDb);
    if (fit.WorstBlock >= worst.WorstBlock) {
      worst = fit;
      worstAt = double(from - whole.Start) / kRate;
    }
  }
  std::printf("[ %s ] %.2f s of tone at %.3f dBFS; per second: noise+distortion at most %.1f dB, worst 1 ms deviation "
              "%.4f of the amplitude (in the second from %.1f s)\n",
              AWhat.c_str(), double(whole.Length()) / kRate, whole.LevelDb, noisiest, worst.WorstBlock, worstAt);
  EXPECT_LT(noisiest, -70.0) << AWhat;
  EXPECT_LT(worst.WorstBlock, 0.05) << AWhat << ": a gap, a skip or a click in the second from " << worstAt << " s";
}

TEST_F(Playback, AStartOnABusyMachineIsHeardUnbrokenFromItsFirstSample) {
  TBusyLoops load;
  const auto on = Player->Click("btnTesselStart");
  RecordUntil(on + 3s);
  const auto state = Player->State();
  const auto off = Player->Click("btnTesselStart");
  RecordUntil(off + 1s);
  EXPECT_EQ(state.at("underruns"), 0);
  const auto left = LeftOfStereo(Rec->Stop());
  const TTimeline t = Timeline(left, *Rec);
  const auto heard = t.First(on, [](const TBlock& b) { return b.LevelDb > kToneDb; });
  ASSERT_TRUE(heard.has_value()) << "no tone after ON";
  EXPECT_LE(*heard - on, kStartLimit) << "ON to the first sound: " << Ms(*heard - on) << " ms";
  ExpectUnbrokenTone(left, "started on a busy machine");
}

// While the tone plays on a busy machine, each of the program's audio
// threads is held up for 200 ms, three times: the device holds enough that
// none of it is heard.
TEST_F(Playback, AStallOfAnyOneOfItsAudioThreadsIsNotHeard) {
  TBusyLoops load;
  Player->Click("btnTesselStart");
  std::this_thread::sleep_for(1500ms);
  for (const char* name : {"alsa feeder", "waveout cb", "SvAudioOut1.TSv", "threaded-ml"}) {
    SCOPED_TRACE(name);
    const pid_t tid = testsupport::FindThread(Player->Pid(), name);
    ASSERT_GT(tid, 0) << "the program has no thread " << name;
    // Stops 200 ms each, 1.07 s apart, so that they fall at other moments
    // of the device's cycle each time.
    for (int i = 0; i < 3; ++i) {
      std::string error;
      ASSERT_TRUE(testsupport::StopThread(tid, 200ms, error)) << error;
      std::this_thread::sleep_for(870ms);
    }
  }
  const auto state = Player->State();
  const auto off = Player->Click("btnTesselStart");
  RecordUntil(off + 1s);
  EXPECT_EQ(state.at("underruns"), 0);
  ExpectUnbrokenTone(LeftOfStereo(Rec->Stop()), "with its threads held up");
}

TEST_F(Playback, AStartAndAFormatRestartAreHeardWithinThePrefill) {
  const auto on = Player->Click("btnTesselStart");
  RecordUntil(on + 1s);
  const auto bits8 = Player->Click("btnSignalGenBits8");
  RecordUntil(bits8 + 1s);
  const TTimeline t = Timeline(*Rec);

  const auto heard = t.First(on, [](const TBlock& b) { return b.LevelDb > kToneDb; });
  ASSERT_TRUE(heard.has_value()) << "no tone after ON";
  EXPECT_LE(*heard - on, kStartLimit) << "ON to the first sound: " << Ms(*heard - on) << " ms";
  // 8-bit samples carry their own quantisation noise, some 50 dB below full
  // scale; 16-bit ones none that shows here.
  const auto coarse = t.FirstNoisy(bits8, -70);
  ASSERT_TRUE(coarse.has_value()) << "the 8-bit tone never came";
  EXPECT_LE(*coarse - bits8, kStartLimit) << "8 bits to the first 8-bit sound: " << Ms(*coarse - bits8) << " ms";
  // The tone played for a second before the click was 16-bit: nothing in it
  // sounds like 8 bits. (The timeline follows the sink's monitor, which may
  // render tens of ms ahead on a busy machine; the half second keeps clear
  // of that.)
  const auto early = t.FirstNoisy(on, -70);
  EXPECT_GE(*early, *heard + 500ms) << "8-bit noise " << Ms(*early - *heard) << " ms into the 16-bit tone";
  std::printf("[ latency ] ON to the tone: %.0f ms; 8 bits to the 8-bit tone: %.0f ms\n", Ms(*heard - on),
              Ms(*coarse - bits8));
}

TEST_F(Playback, AfterTheWholeProgramStallsTheToneGoesOnWithNoLatencyLeft) { StallTheWholeProgram(0ms); }

// The sound server's client thread comes back last: the program looks at
// the device before that thread has heard that its stream ran dry, while the
// client library's clock still runs on as if it had played all along.
TEST_F(Playback, AfterAStallThatItsSoundServerThreadOutlastsTheToneGoesOnWithNoLatencyLeft) {
  StallTheWholeProgram(200ms);
}

TEST_F(Playback, WhenTheSoundServerGoesAwayPlaybackEndsVisiblyAndOnPlaysAgainOnANewServer) {
  Player->Click("btnTesselStart");
  std::this_thread::sleep_for(1s);
  const std::size_t linesBefore = Player->ErrorLines();
  Server.Kill();
  Rec.reset();
  // One message box says why, and the window shows OFF.
  ASSERT_TRUE(Player->WaitForBoxes(1, kTimeout));
  EXPECT_EQ(Player->Boxes()[0], "6 : Audio device lost.");
  std::this_thread::sleep_for(1s);
  auto state = Player->State();
  EXPECT_EQ(state["led"], 0);
  EXPECT_EQ(state["running"], 0);
  EXPECT_EQ(state["generator"], 0);
  EXPECT_EQ(state["atdevice"], 0);
  // The server stays away: nothing retries, grows or spins meanwhile.
  const long memory = Player->ResidentKb();
  const double cpu = Player->CpuSeconds();
  std::this_thread::sleep_for(9s);
  EXPECT_EQ(Player->Boxes().size(), 1u);
  EXPECT_LE(Player->ErrorLines() - linesBefore, 20u) << Player->ErrorOutput();
  EXPECT_LE(Player->ResidentKb() - memory, 2048) << "kB grown while the server was away";
  EXPECT_LT(Player->CpuSeconds() - cpu, 1.0) << "s of CPU in 9 s with nothing to play";
  std::printf("[ server gone ] %zu lines on stderr, %ld kB grown, %.2f s CPU in 9 s\n",
              Player->ErrorLines() - linesBefore, Player->ResidentKb() - memory, Player->CpuSeconds() - cpu);

  // A new server: one ON plays a clean tone.
  ASSERT_TRUE(Server.Restart()) << Server.Error();
  Rec.emplace(Server, kRate, 2);
  ASSERT_TRUE(Rec->WaitForFrames(kRate / 4)) << Rec->Error();
  const auto on = Player->Click("btnTesselStart");
  RecordUntil(on + 2500ms);
  state = Player->State();
  EXPECT_EQ(state["led"], 1);
  EXPECT_EQ(state["running"], 1);
  Player->Click("btnTesselStart");
  const auto left = LeftOfStereo(Rec->Stop());
  const testsupport::TToneFit fit = testsupport::FitTone(left, kRate, 1000.0);
  testsupport::ExpectCleanTone(fit, -18.0, -70.0, "after the new server came up");
  EXPECT_GE(fit.Length(), 2 * kRate);
  EXPECT_EQ(Player->Boxes().size(), 1u);
}

}  // namespace
}  // namespace velmora
