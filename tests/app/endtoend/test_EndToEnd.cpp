// The program as a user meets it: started on its own X display (Xvfb),
// playing through ALSA into a private PulseAudio server's null sink, ON
// clicked with a real pointer event (xdotool), the sink recorded with
// parec, then OFF and the window closed as a window manager closes it.
// Every process the test starts, it stops by its id.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/endtoend/XWindowClose.h"
#include "tests/support/PulseAudioServer.h"
#include "tests/support/TestWait.h"

namespace velmora {
namespace {

using testsupport::LeftOfStereo;
using testsupport::TParecRecording;
using testsupport::TPulseAudioServer;
namespace pulse_detail = testsupport::pulse_detail;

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
  TChild(const std::vector<std::string>& AArgs, const std::map<std::string, std::string>& AEnv,
         const std::string& AStdout, const std::string& AStderr)
      : FPid(pulse_detail::Spawn(AArgs, AEnv, AStdout, AStderr)) {}
  ~TChild() {
    if (FPid > 0 && !FStatus) pulse_detail::Stop(FPid, true);
  }
  bool Ok() const { return FPid > 0; }
  // The raw wait status once the process has ended within ATimeout.
  std::optional<int> Wait(std::chrono::milliseconds ATimeout) {
    WaitUntil(
        [&] {
          int st = 0;
          if (!FStatus && ::waitpid(FPid, &st, WNOHANG) == FPid) FStatus = st;
          return FStatus.has_value();
        },
        ATimeout);
    return FStatus;
  }

 private:
  pid_t FPid;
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

TEST(EndToEnd, OnPlaysA1kHzToneAtMinus18DbfsWithoutAGapOffAndCloseEndTheProgram) {
  TPulseAudioServer server("velmora_e2e");
  ASSERT_TRUE(server.Ok()) << server.Error();
  const std::string dir = server.Folder();

  // A display of its own: Xvfb picks a free number and writes it out. It
  // must not reset when its last client leaves: the test's own xdotool
  // calls come and go while the program may still be connecting.
  TChild xvfb({"Xvfb", "-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"}, {},
              dir + "/display", dir + "/xvfb.log");
  ASSERT_TRUE(xvfb.Ok());
  std::string display;
  ASSERT_TRUE(WaitUntil([&] {
    std::ifstream f(dir + "/display");
    std::getline(f, display);
    return !display.empty() && f.good();
  }));
  display = ":" + display;

  // The program, through ALSA's default device into the server (the server
  // has pointed this process's environment at itself). Under the
  // sanitizers, what the window system's and the sound libraries do among
  // themselves is not the program's.
  std::map<std::string, std::string> appEnv = {{"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"}};
  for (const auto& [name, file] : {std::pair{"LSAN_OPTIONS", "lsan.supp"}, std::pair{"TSAN_OPTIONS", "tsan.supp"}}) {
    const char* options = std::getenv(name);
    appEnv[name] = (options ? std::string(options) + ":" : std::string()) +
                   "suppressions=" VELMORA_TEST_SOURCE_DIR "/" + file;
  }
  TChild app({VELMORA_PROGRAM}, appEnv, dir + "/velmora.out", dir + "/velmora.err");
  ASSERT_TRUE(app.Ok());
  std::string window;
  ASSERT_TRUE(WaitUntil([&] {
    window = Output("DISPLAY=" + display + " xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | head -1");
    return !window.empty();
  })) << pulse_detail::ReadFile(dir + "/velmora.err");

  TParecRecording rec(server, 44100, 2);
  ASSERT_TRUE(rec.WaitForFrames(4410)) << rec.Error();
  // The ON button, clicked with the pointer (its centre in the window).
  const std::string click = "DISPLAY=" + display + " xdotool mousemove --window " + window + " 50 312 click 1";
  ASSERT_EQ(Shell(click), 0);
  // Two and a half seconds recorded after the click: the tone starts after
  // the output's prefill.
  ASSERT_TRUE(rec.WaitForFrames(4410 + 2 * 44100 + 44100 / 2, kStartTimeout)) << rec.Error();
  const std::vector<std::int16_t> left = LeftOfStereo(rec.Stop());
  ASSERT_EQ(Shell(click), 0);  // OFF
  const auto programSaid = [&] { return "the program wrote:\n" + pulse_detail::ReadFile(dir + "/velmora.err"); };

  std::size_t first = 0, last = left.size();
  while (first < left.size() && std::abs(left[first]) < 1000) ++first;
  while (last > first && std::abs(left[last - 1]) < 1000) --last;
  ASSERT_GT(last - first, 44100u) << "too little tone recorded; " << programSaid();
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
  ASSERT_TRUE(e2e::SendDeleteWindow(display, std::stoul(window))) << "the window is gone; " << programSaid();
  const auto status = app.Wait(kStartTimeout);
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  const bool clean = WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
  EXPECT_TRUE(clean) << "status " << *status << "; the program wrote:\n"
                     << pulse_detail::ReadFile(dir + "/velmora.err");
}

}  // namespace
}  // namespace velmora
