// The program as a user meets it: started on its own X display (Xvfb),
// playing through ALSA into a private PulseAudio server's null sink, ON
// clicked with a real pointer event (xdotool), the sink recorded with
// parec, then OFF and the window closed as a window manager closes it.
// Every process the test starts, it stops by its id.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/endtoend/XWindowClose.h"
#include "tests/support/TestWait.h"

extern char** environ;

namespace velmora {
namespace {

using namespace std::chrono_literals;
// Outside processes start slowly on a loaded machine (and under the
// sanitizers): generous safety time-outs.
constexpr auto kStartTimeout = std::chrono::seconds(90);

template <typename Pred>
bool WaitUntil(Pred APred, std::chrono::milliseconds ATimeout = kStartTimeout) {
  return testsupport::WaitUntil(APred, ATimeout);
}

// A child process, stopped by its id when the test is done with it.
class TChild {
 public:
  TChild(const std::vector<std::string>& AArgs, const std::vector<std::string>& AEnv,
         const std::string& AStdout = "/dev/null", const std::string& AStderr = "/dev/null") {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const auto& e : AEnv) {
      const auto key = e.substr(0, e.find('=') + 1);
      std::erase_if(env, [&](const std::string& x) { return x.rfind(key, 0) == 0; });
      env.push_back(e);
    }
    std::vector<char*> argv, envp;
    for (auto& a : AArgs) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, AStdout.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, AStderr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    FOk = posix_spawnp(&FPid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~TChild() { Stop(); }
  bool Ok() const { return FOk; }
  pid_t Pid() const { return FPid; }
  // The exit status once the process has ended within ATimeout.
  std::optional<int> Wait(std::chrono::milliseconds ATimeout) {
    if (FStatus) return FStatus;
    WaitUntil(
        [&] {
          int st = 0;
          if (::waitpid(FPid, &st, WNOHANG) == FPid) FStatus = st;
          return FStatus.has_value();
        },
        ATimeout);
    return FStatus;
  }
  void Stop() {
    if (!FOk || FStatus) return;
    ::kill(FPid, SIGTERM);
    if (!Wait(5s)) {
      ::kill(FPid, SIGKILL);
      Wait(5s);
    }
  }

 private:
  pid_t FPid = -1;
  bool FOk = false;
  std::optional<int> FStatus;
};

int Shell(const std::string& ACommand) { return std::system(ACommand.c_str()); }

std::string Output(const std::string& ACommand) {
  std::string out;
  if (FILE* p = ::popen(ACommand.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::vector<std::int16_t> LeftChannel(const std::string& AFile) {
  std::ifstream f(AFile, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> left;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
    left.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                             (static_cast<std::uint8_t>(bytes[i + 1]) << 8)));
  return left;
}

TEST(EndToEnd, OnPlaysA1kHzToneAtMinus18DbfsWithoutAGapOffAndCloseEndTheProgram) {
  char dirTemplate[] = "/tmp/velmora-e2e-XXXXXX";
  ASSERT_NE(::mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  // Removed however the test ends (after the processes, declared later,
  // have stopped).
  struct TRemoveDir {
    std::string Dir;
    ~TRemoveDir() { std::filesystem::remove_all(Dir); }
  } removeDir{dir};
  const std::string sock = dir + "/pulse.sock";

  // A display of its own: Xvfb picks a free number and writes it to a file.
  TChild xvfb({"Xvfb", "-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"}, {},
              dir + "/display");
  ASSERT_TRUE(xvfb.Ok());
  std::string display;
  ASSERT_TRUE(WaitUntil([&] {
    std::ifstream f(dir + "/display");
    std::getline(f, display);
    return !display.empty() && f.good();
  }));
  display = ":" + display;

  // A private sound server with one null sink.
  const std::vector<std::string> paEnv = {"HOME=" + dir, "XDG_RUNTIME_DIR=" + dir, "PULSE_SERVER=unix:" + sock};
  TChild pulse({"pulseaudio", "-n", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1",
                "--disable-shm=yes", "--load=module-native-protocol-unix socket=" + sock + " auth-anonymous=1",
                "--load=module-null-sink sink_name=velmora_e2e"},
               paEnv);
  ASSERT_TRUE(pulse.Ok());
  ASSERT_TRUE(WaitUntil([&] { return Shell("pactl -s unix:" + sock + " info >/dev/null 2>&1") == 0; }));

  // The program, through ALSA's default device into the server.
  std::vector<std::string> appEnv = paEnv;
  appEnv.push_back("DISPLAY=" + display);
  appEnv.push_back("QT_QPA_PLATFORM=xcb");
  // Under the sanitizers, what the window system's libraries do among
  // themselves is not the program's.
  for (const auto& [name, file] : {std::pair{"LSAN_OPTIONS", "lsan.supp"}, std::pair{"TSAN_OPTIONS", "tsan.supp"}}) {
    const char* options = std::getenv(name);
    appEnv.push_back(std::string(name) + "=" + (options ? std::string(options) + ":" : "") +
                     "suppressions=" VELMORA_TEST_SOURCE_DIR "/" + file);
  }
  TChild app({VELMORA_PROGRAM}, appEnv, dir + "/velmora.out", dir + "/velmora.err");
  ASSERT_TRUE(app.Ok());
  std::string window;
  ASSERT_TRUE(WaitUntil([&] {
    window = Output("DISPLAY=" + display + " xdotool search --name '^Velmora$' 2>/dev/null | head -1");
    return !window.empty();
  }));

  TChild rec({"parec", "-s", "unix:" + sock, "-d", "velmora_e2e.monitor", "--format=s16le", "--rate=44100",
              "--channels=2", "--raw"},
             paEnv, dir + "/rec.raw");
  ASSERT_TRUE(rec.Ok());
  // The ON button, clicked with the pointer (its centre in the window).
  const std::string click = "DISPLAY=" + display + " xdotool mousemove --window " + window + " 50 312 click 1";
  ASSERT_EQ(Shell(click), 0);
  // Two seconds of tone reach the sink.
  ASSERT_TRUE(WaitUntil([&] {
    std::size_t loud = 0;
    for (auto s : LeftChannel(dir + "/rec.raw")) loud += std::abs(s) > 1000;
    return loud > 2 * 44100 / 2;  // half the samples of a sine lie above a quarter of its peak
  }));
  rec.Stop();
  ASSERT_EQ(Shell(click), 0);  // OFF

  const auto left = LeftChannel(dir + "/rec.raw");
  std::size_t first = 0, last = left.size();
  while (first < left.size() && std::abs(left[first]) < 1000) ++first;
  while (last > first && std::abs(left[last - 1]) < 1000) --last;
  ASSERT_GT(last - first, 44100u);
  // Whole periods only, away from the stream's ends.
  const std::vector<std::int16_t> tone(left.begin() + first + 441, left.begin() + last - 441);
  int peak = 0;
  for (auto s : tone) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_NEAR(20 * std::log10(peak / 32767.0), -18.0, 0.05);
  std::size_t rising = 0;
  for (std::size_t i = 1; i < tone.size(); ++i) rising += tone[i - 1] < 0 && tone[i] >= 0;
  EXPECT_NEAR(rising * 44100.0 / tone.size(), 1000.0, 2.0);
  // No gap: a 1 kHz sine never stays near zero for more than a few samples.
  std::size_t run = 0, longest = 0;
  for (auto s : tone) {
    run = std::abs(s) < 300 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_LE(longest, 3u);

  // Closing the window ends the program cleanly.
  ASSERT_TRUE(e2e::SendDeleteWindow(display, std::stoul(window)));
  const auto status = app.Wait(kStartTimeout);
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  const bool clean = WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
  EXPECT_TRUE(clean) << "status " << *status << "; the program wrote:\n" << [&] {
    std::ifstream f(dir + "/velmora.err");
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }();

}

}  // namespace
}  // namespace velmora
