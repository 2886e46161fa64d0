// A second program for the one-instance test: checks the instance named on
// its command line and says on standard output what it found ("seule" or
// "deja"), without any window.
//   autre_instance TITLE IDENTIFIER
#include <cstdio>

#include "desktop/dskSessions.h"
#include "platform/forms/Forms.h"
#include "platform/win/Application.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  InitializeApplication(argc, argv);
  Application->Title = argv[1];
  TdskOneInstance instance(nullptr);
  instance.Identifier = argv[2];
  bool seule = instance.Check();
  std::printf("%s %s\n", seule ? "seule" : "deja", Application->ShowMainForm ? "suite" : "fin");
  return 0;
}
