// Recovery scan and tree repair during an open. This build files no recovered or orphan
// items: the scan finds nothing and the summary adds no folder.
#include "mail/archive/pst_archive.h"

bool PstArchive::RunRecoveryScan() { return false; }

void PstArchive::SummarizeRecovery() {}
