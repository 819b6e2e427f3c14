// The process-wide objects that must exist before the first log line and the first worker
// thread. Each is built on first use and never destroyed, because threads use them until the
// process ends; CreateProcessObjects builds them in one fixed order on the main thread.
#pragma once

void CreateProcessObjects();
