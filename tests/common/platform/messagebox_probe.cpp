// Shows the game's error message box with the caption and text it is given
// and says when the box has returned.

#include <iostream>

#include "common/platform/platform.h"

int main(int argc, char* argv[]) {
  if (argc != 3) return 2;
  vantorq::platform::ShowErrorMessageBox(argv[2], argv[1]);
  std::cout << "returned" << std::endl;
  return 0;
}
