#pragma once
// The simulator's report: one JSON object, or the same figures as a table.
#include <iosfwd>
#include <nlohmann/json.hpp>

#include "app/sim/Simulator.h"

namespace app::sim {

/// The report of a run. Everything outside "speed" depends only on the options, so two runs
/// with the same options agree on it whatever the number of jobs.
nlohmann::ordered_json makeReport(const SimOptions& options, const SimRun& run);
/// The report as a table for people.
void printTable(std::ostream& out, const nlohmann::ordered_json& report);
/// Number of invariant violations in the run.
int violationCount(const SimRun& run);
/// Run the simulator and write its report (JSON or table) to `out`. Returns the exit
/// status: 1 when an invariant was violated, else 0.
int runAndReport(const SimOptions& options, bool json, std::ostream& out);

}  // namespace app::sim
