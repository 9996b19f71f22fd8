/*
 * Writes trace text to the debugger output, with a newline appended.
 */
#include "olehelper/ComSupport.h"

#include <string>

namespace olehelper {

void Trace(const char* text) {
  std::string line(text);
  line += '\n';
  OutputDebugStringA(line.c_str());
}

}  // namespace olehelper
