// The program's window in a process of its own, for tests that must treat
// the program as a whole: stop it, count what it writes on its error
// output, read its memory and CPU time. It starts as the program does (the
// units, the application, the main window) on whatever Qt platform the
// environment names (the tests use "offscreen"), and takes its user's
// actions from standard input, one command a line:
//
//   click NAME   clicks the control of that name as a user does
//   state        prints the switch and the output's state
//   quit         closes the window; the program ends as it always does
//
// On standard output, one line each, flushed at once:
//
//   ready PID                     the window is up
//   clicked NAME NS               the click has been handled; NS: when it was
//                                 made, in nanoseconds of the monotonic clock
//   box TEXT                      a message box came up (it is closed at once)
//   state led=0|1 running=0|1 generator=0|1 pump=0|1 atdevice=N queued=N clocks=N underruns=N
//                                 (underruns: of the ALSA driver, since the start)
//   unknown LINE                  a command it does not know
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>

#include "app/VelmoraProgram.h"
#include "app/frmMain.h"
#include "audioout/SvAudioOut.h"
#include "generator/SvSignalGen.h"
#include "generator/WvClockGen.h"
#include "platform/gui/Forms.h"
#include "platform/waveout/AlsaWaveOut.h"
#include "platform/waveout/WaveOut.h"

namespace velmora {
namespace {

void Say(const std::string& ALine) {
  std::fputs((ALine + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Command(const std::string& ALine) {
  std::istringstream in(ALine);
  std::string verb, name;
  in >> verb >> name;
  if (verb == "click" && fmMain) {
    auto* control = fmMain->FindControl<TControl>(name);
    if (!control) {
      Say("unknown " + ALine);
      return;
    }
    const std::int64_t at = MonotonicNs();
    QTest::mouseClick(control->Widget(), Qt::LeftButton);
    Say("clicked " + name + " " + std::to_string(at));
  } else if (verb == "state" && fmMain) {
    TfmMain& f = *fmMain;
    std::ostringstream s;
    s << "state led=" << f.LedOnOff->Value() << " running=" << GeneratorRunning
      << " generator=" << f.SvSignalGen1->Enabled() << " pump=" << f.SvAudioOut1->IsPump()
      << " atdevice=" << f.SvAudioOut1->BuffersAtDevice() << " queued=" << f.SvAudioOut1->QueuedOperations()
      << " clocks=" << WvClockGen::LiveClockCount()
      << " underruns=" << AlsaWaveOutStats(WaveOutGetDriver().get()).Underruns;
    Say(s.str());
  } else if (verb == "quit" && fmMain) {
    fmMain->Close();
  } else if (!verb.empty()) {
    Say("unknown " + ALine);
  }
}

// Reports every message box as it shows and closes it once it is up.
class TBoxCloser : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* AObject, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::Show)
      if (auto* box = qobject_cast<QMessageBox*>(AObject)) {
        Say("box " + box->text().toStdString());
        QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
      }
    return false;
  }
};

}  // namespace
}  // namespace velmora

int main() {
  using namespace velmora;
  return RunVelmora([] {
    // Commands from standard input, handled on the GUI thread as clicks are.
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(input, &QSocketNotifier::activated, [input] {
      static std::string pending;
      char buf[512];
      const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) {
        input->setEnabled(false);
        if (fmMain) fmMain->Close();
        return;
      }
      pending.append(buf, static_cast<std::size_t>(n));
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        Command(line);
      }
    });
    // A message box is reported and closed, as a user who reads it would.
    qApp->installEventFilter(new TBoxCloser(qApp));
    QTimer::singleShot(0, [] { Say("ready " + std::to_string(::getpid())); });
  });
}
