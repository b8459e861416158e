/*
 * Joins the name, version and origin constants into one line.
 */
#include "shell/identity.h"

std::string engineInfo() {
  return std::string(EngineName) + " " + EngineVersion + " " + EngineBasedOn + " 64bit";
}
