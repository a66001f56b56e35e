#include "scan/ScanContext.h"

namespace quorbel {

// Slots with art but no genome, and the links of install records, are still to come; the phases
// only make their reports.
void runSpriteOnlyPhase(ScanContext& scan) { scan.report("Finding sprite-only slots...", 90); }

void runInstallRecordPhase(ScanContext& scan) { scan.report("Reading install records...", 93); }

} // namespace quorbel
