// The program replaces the global operator new and delete with the standard behaviour over
// malloc and free, plus one "crash" line "kind=oom bytes=N" when an allocation fails for
// good, right before std::bad_alloc is thrown.
#pragma once

namespace services {

// From now on a failed allocation writes its line.
void InstallOutOfMemoryLine();

}  // namespace services
