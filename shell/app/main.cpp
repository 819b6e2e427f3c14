#include <clocale>

#include "shell/app/process_objects.h"
#include "shell/app/quorvale_app.h"

int main(int argc, char** argv) {
  CreateProcessObjects();
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  return theApp.Run(argc, argv);
}
