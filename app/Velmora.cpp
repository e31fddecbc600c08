// The program: the units started in their fixed order, the main window
// created and run until it closes, then everything taken down in reverse.
#include "app/VelmoraProgram.h"

int main() { return velmora::RunVelmora(); }
