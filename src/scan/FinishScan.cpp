#include "scan/ScanContext.h"

namespace quorbel {

// The file-name warnings of the finished grid are still to come; the step only makes its report.
void finishScan(ScanContext& scan) { scan.report("Finalizing...", 95); }

} // namespace quorbel
