// The processor check that runs before any code of ours built for AVX2. This file is built for
// baseline x86-64 (see CMakeLists.txt) and calls only the C library and the baseline-built
// platform files CpuFeatures, MessageBox and Shell. It uses no C++ inline function or template
// that an AVX2-built file could also emit: the linker keeps one copy of such a function, and
// that copy could be the AVX2 one.
#include "platform/CpuFeatures.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"

#include <cstdlib>
#include <unistd.h>

#ifndef QUORBEL_DOWNLOAD_URL
#error "QUORBEL_DOWNLOAD_URL must be set by the build"
#endif

namespace {

#ifndef QUORBEL_COMPATIBLE_BUILD

bool forcedToFail() {
    // Exactly "1"; unset, empty, "0" or "11" leave the decision to the processor.
    const char* value = std::getenv("ORVANE_CPUCHECK_FORCE_FAIL");
    return value != nullptr && value[0] == '1' && value[1] == '\0';
}

[[noreturn]] void refuseToStart() {
    using namespace quorbel::platform;
    const char text[] = "This version of Quorbel needs a processor with AVX2 (most PCs from 2013 onward).\n"
                        "Please download the compatibility version from " QUORBEL_DOWNLOAD_URL ".\n\n"
                        "Open the download page?";
    if (showErrorMessage("Quorbel", text, MessageButtons::YesNo) == MessageAnswer::Yes) {
        openWithDesktop(QUORBEL_DOWNLOAD_URL);
    }
    // Nothing of ours has been built yet, so there is nothing to tear down.
    ::_exit(1);
}

// An ELF constructor of priority 101, the first priority open to programs: the linker places it
// ahead of every unprioritised initialiser (all static objects of ours), and it runs after the C
// library and the shared libraries are initialised (those are baseline builds), so getenv,
// dlopen and posix_spawn work. The pre-initialisation array would run before the shared
// libraries are ready, which the message window needs.
__attribute__((constructor(101), used)) void checkProcessorFirst() {
    if (forcedToFail() || !quorbel::platform::meetsAvx2Level(quorbel::platform::processorFeatureSource())) {
        refuseToStart();
    }
}

#endif

} // namespace
