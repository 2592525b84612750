// KeloVard: console calculator for stripline and microstrip lines on printed circuits.

#include <iostream>

#include "console/console.h"
#include "dialogue/dialogue.h"
#include "dialogue/session.h"

int main() {
  std::ios::sync_with_stdio(false);
  kelovard::Console console(std::cin, std::cout, std::cerr);
  kelovard::Session session(console);
  return kelovard::runDialogue(session);
}
