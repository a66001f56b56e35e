#include "scan/ScanContext.h"

namespace quorbel {

// Agent files are listed by the set-up; reading them into the grid is still to come, so the
// phase only makes its reports.
void runAgentPhase(ScanContext& scan) {
    scan.report("Parsing agent files...", 50);
    scan.report("Processing agent files...", 75);
}

} // namespace quorbel
