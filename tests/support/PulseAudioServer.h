// A private PulseAudio server for tests that play through real ALSA, and a
// parec recording of what reaches its sink.
//
//   TPulseAudioServer server("velmora_test");        // null sink "velmora_test"
//   if (!server.Ok()) GTEST_SKIP() << server.Error();
//   TParecRecording rec(server, 44100, 2);           // s16le of the sink's monitor
//   ASSERT_TRUE(rec.WaitForFrames(4410)) << rec.Error();   // recording runs
//   ... play through ALSA's "default" device ...
//   std::vector<std::int16_t> samples = rec.Stop(); // interleaved
//
// The recording keeps a timeline: the wall-clock time at which each frame
// reached the sink's monitor (FrameTime), fitted to how the recording grows.
// WaitForTime waits until the recording holds everything the sink rendered
// up to a given moment, however far parec has fallen behind.
//
// The server runs with its runtime folder, configuration and cookie in a
// private temporary folder. While it exists the test process finds it
// through XDG_RUNTIME_DIR, PULSE_SERVER and PULSE_COOKIE, and ALSA's
// "default" device is pointed at it through ALSA_CONFIG_PATH (the system
// configuration plus a private file), which ALSA reloads on the next open.
// Kill stops the server by its process id while its clients play, and
// Restart brings a new one up in its place (same folder, address and sink).
// The destructor stops the server by its process id, waits for it to end,
// puts the environment back and removes the folder. Every process started
// here is stopped by its id, also when the test fails.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace velmora::testsupport {

namespace pulse_detail {

// Real-time priority for the sound server and the recorder: below the
// program's own audio threads, above everything at normal priority, so
// that a busy machine neither starves the server of the audio it plays nor
// holds the recording back.
constexpr int kHelperRealTimePriority = 5;

// Starts a program with the given environment changes; stdout to AStdout
// when set, stderr to AStderr when set; with ARealTime at
// kHelperRealTimePriority where the system allows it. Returns the pid, or -1.
inline pid_t Spawn(const std::vector<std::string>& AArgs, const std::map<std::string, std::string>& AEnv,
                   const std::string& AStdout = {}, const std::string& AStderr = {}, bool ARealTime = false) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string s(*e);
    if (!AEnv.count(s.substr(0, s.find('=')))) env.push_back(s);
  }
  for (auto& [k, v] : AEnv) env.push_back(k + "=" + v);
  std::vector<char*> argv, envp;
  for (auto& a : AArgs) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (!AStdout.empty()) posix_spawn_file_actions_addopen(&fa, 1, AStdout.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!AStderr.empty()) posix_spawn_file_actions_addopen(&fa, 2, AStderr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  int rc = -1;
  if (ARealTime) {
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sched_param param{};
    param.sched_priority = kHelperRealTimePriority;
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSCHEDULER);
    posix_spawnattr_setschedpolicy(&attr, SCHED_RR);
    posix_spawnattr_setschedparam(&attr, &param);
    rc = posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
  }
  if (rc != 0) rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

// Waits for a child of ours; its exit status, or -1 after ATimeout.
inline int WaitChild(pid_t APid, std::chrono::milliseconds ATimeout) {
  const auto end = std::chrono::steady_clock::now() + ATimeout;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(APid, &status, WNOHANG);
    if (r == APid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() > end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// True while a process (not necessarily our child) exists and is no zombie.
inline bool Alive(pid_t APid) {
  if (kill(APid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(APid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto p = line.rfind(')');
  return p == std::string::npos || p + 2 >= line.size() || line[p + 2] != 'Z';
}

// Stops a process by its id: SIGTERM, then SIGKILL when it has not ended
// after a while. Reaps it when it is our child.
inline void Stop(pid_t APid, bool AChild) {
  if (APid <= 0) return;
  kill(APid, SIGTERM);
  for (int sig : {0, SIGKILL}) {
    if (sig) kill(APid, sig);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      if (AChild ? WaitChild(APid, std::chrono::milliseconds(0)) != -1 : !Alive(APid)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (AChild) WaitChild(APid, std::chrono::seconds(5));
}

inline std::string ReadFile(const std::filesystem::path& APath) {
  std::ifstream f(APath);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace pulse_detail

class TPulseAudioServer {
 public:
  explicit TPulseAudioServer(std::string ASinkName = "velmora_test") : FSink(std::move(ASinkName)) {
    char tmpl[] = "/tmp/velmora-pulse-XXXXXX";
    if (!mkdtemp(tmpl)) {
      FError = "cannot make a private folder for the audio server";
      return;
    }
    FDir = tmpl;
    if (!StartServer()) return;
    const std::string config = FDir + "/config";
    std::ofstream(FDir + "/asound.conf") << "pcm.!default { type pulse }\nctl.!default { type pulse }\n";
    SetEnv("XDG_RUNTIME_DIR", FDir);
    SetEnv("PULSE_SERVER", "unix:" + FDir + "/pulse/native");
    SetEnv("PULSE_COOKIE", config + "/pulse/cookie");
    SetEnv("ALSA_CONFIG_PATH", "/usr/share/alsa/alsa.conf:" + FDir + "/asound.conf");
  }

  ~TPulseAudioServer() {
    if (FPid > 0) pulse_detail::Stop(FPid, false);
    for (auto& [name, old] : FSavedEnv) {
      if (old) setenv(name.c_str(), old->c_str(), 1);
      else unsetenv(name.c_str());
    }
    if (!FDir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(FDir, ec);
    }
  }

  TPulseAudioServer(const TPulseAudioServer&) = delete;
  TPulseAudioServer& operator=(const TPulseAudioServer&) = delete;

  // Stops the server by its process id, as a crash or a user would end it:
  // its clients lose it.
  void Kill() {
    if (FPid > 0) pulse_detail::Stop(FPid, false);
    FPid = -1;
  }
  // A new server in the same folder, under the same address and sink name,
  // after Kill. False (with Error) when it does not come up.
  bool Restart() {
    Kill();
    FError.clear();
    return StartServer();
  }

  bool Ok() const { return FError.empty(); }
  const std::string& Error() const { return FError; }
  const std::string& SinkName() const { return FSink; }
  std::string MonitorName() const { return FSink + ".monitor"; }
  pid_t Pid() const { return FPid; }
  const std::string& Folder() const { return FDir; }

 private:
  bool StartServer() {
    namespace fs = std::filesystem;
    const std::string config = FDir + "/config";
    fs::create_directories(config);
    const std::map<std::string, std::string> env = {
        {"HOME", FDir}, {"XDG_RUNTIME_DIR", FDir}, {"XDG_CONFIG_HOME", config}};
    const std::string log = FDir + "/server.log";
    // Without shared memory: the audio comes over the socket. PulseAudio 16
    // can abort on a client that disconnects right after it freed a stream
    // that played from shared memory (an assertion on the imported blocks),
    // which a test that restarts streams would meet now and then.
    const pid_t starter = pulse_detail::Spawn({"pulseaudio", "-n", "--daemonize=yes", "--exit-idle-time=-1",
                                               "--disallow-exit", "--disable-shm=yes", "-L",
                                               "module-null-sink sink_name=" + FSink, "-L",
                                               "module-native-protocol-unix"},
                                              env, log, log, true);
    if (starter < 0) {
      FError = "pulseaudio cannot be started (is it installed?)";
      return false;
    }
    // The starter forks the daemon, which writes its pid, and exits once the
    // daemon is ready.
    const int rc = pulse_detail::WaitChild(starter, std::chrono::seconds(20));
    const fs::path pidFile = FDir + "/pulse/pid";
    if (fs::exists(pidFile)) FPid = std::atoi(pulse_detail::ReadFile(pidFile).c_str());
    if (rc != 0 || FPid <= 0 || !fs::exists(FDir + "/pulse/native")) {
      if (rc == -1) pulse_detail::Stop(starter, true);
      FError = "pulseaudio did not start (exit " + std::to_string(rc) + "): " + pulse_detail::ReadFile(log);
      return false;
    }
    // The server sets its own main thread back to normal scheduling; that
    // thread takes the audio from its clients, so it gets the helpers'
    // real-time priority again (where the system allows it).
    sched_param param{};
    param.sched_priority = pulse_detail::kHelperRealTimePriority;
    sched_setscheduler(FPid, SCHED_RR, &param);
    return true;
  }

  void SetEnv(const std::string& AName, const std::string& AValue) {
    if (!FSavedEnv.count(AName)) {
      const char* old = std::getenv(AName.c_str());
      FSavedEnv[AName] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(AName.c_str(), AValue.c_str(), 1);
  }

  std::string FSink;
  std::string FDir;
  std::string FError;
  pid_t FPid = -1;
  std::map<std::string, std::optional<std::string>> FSavedEnv;
};

// parec recording of the server's sink monitor, 16-bit signed little-endian,
// written to a file in the server's folder.
// The left channel of an interleaved stereo recording: every other sample,
// whole frames only.
inline std::vector<std::int16_t> LeftOfStereo(const std::vector<std::int16_t>& AStereo) {
  std::vector<std::int16_t> left;
  left.reserve(AStereo.size() / 2);
  for (std::size_t i = 0; i + 1 < AStereo.size(); i += 2) left.push_back(AStereo[i]);
  return left;
}

class TParecRecording {
 public:
  TParecRecording(const TPulseAudioServer& AServer, std::uint32_t ARate, std::uint16_t AChannels)
      : FRate(ARate), FChannels(AChannels), FFile(AServer.Folder() + "/recording" + std::to_string(++Counter()) + ".raw") {
    if (!AServer.Ok()) {
      FError = "no audio server";
      return;
    }
    FPid = pulse_detail::Spawn({"parec", "-d", AServer.MonitorName(), "--format=s16le",
                                "--rate=" + std::to_string(ARate), "--channels=" + std::to_string(AChannels),
                                "--raw", "--latency-msec=10"},
                               {}, FFile, FFile + ".log", true);
    if (FPid < 0) {
      FError = "parec cannot be started (is pulseaudio-utils installed?)";
      return;
    }
    FWatch = std::thread([this] { Watch(); });
  }

  ~TParecRecording() {
    EndWatch();
    if (FPid > 0) pulse_detail::Stop(FPid, true);
  }

  TParecRecording(const TParecRecording&) = delete;
  TParecRecording& operator=(const TParecRecording&) = delete;

  bool Ok() const { return FError.empty(); }
  const std::string& Error() const { return FError; }
  pid_t Pid() const { return FPid; }

  // Frames recorded so far.
  std::size_t Frames() const {
    std::error_code ec;
    const auto size = std::filesystem::file_size(FFile, ec);
    return ec ? 0 : size / (2u * FChannels);
  }

  // Waits until at least AFrames have been recorded (the recording runs).
  bool WaitForFrames(std::size_t AFrames, std::chrono::milliseconds ATimeout = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + ATimeout;
    while (Frames() < AFrames) {
      if (FPid > 0 && pulse_detail::WaitChild(FPid, std::chrono::milliseconds(0)) != -1) {
        FPid = -1;
        FError = "parec ended: " + pulse_detail::ReadFile(FFile + ".log");
        return false;
      }
      if (std::chrono::steady_clock::now() > end) {
        FError = "parec recorded nothing: " + pulse_detail::ReadFile(FFile + ".log");
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // Stops parec by its id and returns every sample recorded, interleaved.
  std::vector<std::int16_t> Stop() {
    EndWatch();
    if (FPid > 0) {
      kill(FPid, SIGINT);
      if (pulse_detail::WaitChild(FPid, std::chrono::seconds(5)) == -1) pulse_detail::Stop(FPid, true);
      FPid = -1;
    }
    return Samples();
  }

  // Every sample recorded so far, interleaved; the recording goes on.
  std::vector<std::int16_t> Samples() const {
    const std::string bytes = pulse_detail::ReadFile(FFile);
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                             (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
    return samples;
  }

  // When frame AFrame of the recording reached the sink's monitor; nullopt
  // before the recording has grown. The monitor renders frames at the
  // sink's rate from the moment the recording began; parec delivers them a
  // little later, and later still when it is held up. Every look at the
  // recording's length bounds the moment of its first frame from above
  // (nothing can be in the file before it was rendered); the earliest bound
  // over all looks is the origin, and frame k follows it by k / rate.
  std::optional<std::chrono::steady_clock::time_point> FrameTime(std::size_t AFrame) const {
    std::lock_guard l(FWatchMutex);
    if (!FOrigin) return std::nullopt;
    return *FOrigin + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(double(AFrame) / FRate));
  }

  // Waits until the recording holds what the monitor rendered up to ATime.
  bool WaitForTime(std::chrono::steady_clock::time_point ATime,
                   std::chrono::milliseconds ATimeout = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + ATimeout;
    for (;;) {
      if (auto origin = FrameTime(0); origin && ATime > *origin) {
        const double due = std::chrono::duration<double>(ATime - *origin).count() * FRate;
        if (double(Frames()) >= due) return true;
      }
      if (std::chrono::steady_clock::now() > end) {
        FError = "the recording did not reach the time asked for: " + pulse_detail::ReadFile(FFile + ".log");
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // The longest time the recording did not grow, while it was watched.
  std::chrono::milliseconds LongestStall() const {
    std::lock_guard l(FWatchMutex);
    return std::chrono::duration_cast<std::chrono::milliseconds>(FLongestStall);
  }

 private:
  // Looks at the recording's length every millisecond.
  void Watch() {
    std::size_t last = 0;
    auto lastGrowth = std::chrono::steady_clock::now();
    while (!FEndWatch.load()) {
      const std::size_t frames = Frames();
      const auto now = std::chrono::steady_clock::now();
      if (frames > 0) {
        const auto origin = now - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(double(frames) / FRate));
        std::lock_guard l(FWatchMutex);
        if (!FOrigin || origin < *FOrigin) FOrigin = origin;
        if (frames != last) {
          if (last > 0) FLongestStall = std::max(FLongestStall, now - lastGrowth);
          last = frames;
          lastGrowth = now;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  void EndWatch() {
    FEndWatch.store(true);
    if (FWatch.joinable()) FWatch.join();
  }

  static int& Counter() {
    static int n = 0;
    return n;
  }

  std::uint32_t FRate;
  std::uint16_t FChannels;
  std::string FFile;
  std::string FError;
  pid_t FPid = -1;
  mutable std::mutex FWatchMutex;
  std::optional<std::chrono::steady_clock::time_point> FOrigin;  // under FWatchMutex
  std::chrono::steady_clock::duration FLongestStall{};           // under FWatchMutex
  std::atomic<bool> FEndWatch{false};
  std::thread FWatch;
};

}  // namespace velmora::testsupport
