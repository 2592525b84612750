// The physical limit of a line dialogue: read a line, write a line, flush before
// the next read, with the same stream set-up as the calculator and nothing else.

#include <iostream>
#include <string>

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::cout << line << '\n';
    std::cout.flush();
  }
  return 0;
}
