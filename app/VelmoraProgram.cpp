#include "app/VelmoraProgram.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <mutex>
#include <thread>

#include "app/VelmoraUnits.h"
#include "app/frmMain.h"
#include "platform/gui/Forms.h"

namespace velmora {

namespace {

// Closing the window ends the program within this, whatever its audio
// device does.
constexpr std::chrono::milliseconds kTakeDownLimit{4000};

}  // namespace

void TakeDownWithin(std::chrono::milliseconds ALimit, const std::function<void()>& ATakeDown) {
  std::mutex mutex;
  std::condition_variable doneChanged;
  bool done = false;
  std::thread watch([&] {
    std::unique_lock l(mutex);
    if (doneChanged.wait_for(l, ALimit, [&] { return done; })) return;
    std::fputs("velmora: the program did not end in time (its audio device stopped answering); ending it now\n",
               stderr);
    std::_Exit(1);
  });
  auto finish = [&] {
    {
      std::lock_guard l(mutex);
      done = true;
    }
    doneChanged.notify_one();
    watch.join();
  };
  try {
    ATakeDown();
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

int RunVelmora(const std::function<void()>& ABeforeLoop) {
  int exitCode = 0;
  VelmoraUnits::Initialize();
  try {
    Application.Initialize();
    Application.CreateForm(fmMain);
    if (ABeforeLoop) ABeforeLoop();
    Application.Run();
  } catch (const std::exception& e) {
    std::cerr << "velmora: " << e.what() << '\n';
    exitCode = 1;
  }
  // The window and its components go first (the generator stops, the
  // output closes its device, the meter frees its filters), then the units.
  TakeDownWithin(kTakeDownLimit, [] {
    Application.Done();
    VelmoraUnits::Finalize();
  });
  return exitCode;
}

}  // namespace velmora
