#include "app/VelmoraProgram.h"

#include <exception>
#include <iostream>

#include "app/VelmoraUnits.h"
#include "app/frmMain.h"
#include "platform/gui/Forms.h"

namespace velmora {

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
  Application.Done();
  VelmoraUnits::Finalize();
  return exitCode;
}

}  // namespace velmora
