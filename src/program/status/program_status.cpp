/*
 * Takes the ProgramStatus out of the host status's std::any, or gives a default one.
 */
#include "program/status/program_status.h"

#include <any>

const ProgramStatus& programStatusOf(const machine::HostStatus& status) {
  static const ProgramStatus AtStart;
  const auto* shown = std::any_cast<ProgramStatus>(&status.program);
  return shown ? *shown : AtStart;
}
