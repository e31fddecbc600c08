// The program: the units started in their fixed order, the main window
// created and run until it closes, then everything taken down in reverse.
#include <exception>
#include <iostream>

#include "app/VelmoraUnits.h"
#include "app/frmMain.h"
#include "platform/gui/Forms.h"

int main() {
  using namespace velmora;
  int exitCode = 0;
  VelmoraUnits::Initialize();
  try {
    Application.Initialize();
    Application.CreateForm(fmMain);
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
