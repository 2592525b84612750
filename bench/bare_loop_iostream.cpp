// The same bare loop as a plain C++ program writes it: std::getline on std::cin
// and std::cout flushed after every line, with the standard streams as they
// start (kept in step with C stdio). A common yardstick, not the limit: the
// limit is bare_loop.cpp.

#include <iostream>
#include <string>

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::cout << line << '\n';
    std::cout.flush();
  }
  return std::cout ? 0 : 1;
}
