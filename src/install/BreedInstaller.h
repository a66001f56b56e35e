#pragma once
// Installing a breed package into chosen slots, all or nothing: every file goes through one
// install writer, and the install either commits into its install record or is rolled back file
// by file. The slot grid and the breed names change only after a commit.

#include "install/InstallResult.h"
#include "install/InstallSession.h"

namespace quorbel {

class BreedInstaller {
public:
    // Installs the PRAY agent file `request.source` (the main game's folders first; the second
    // game's Genetics and My Agents folders the checks also ask). The first mapping names the
    // breed's own slot. A package without a breed file is refused. After a commit the grid cells
    // of every target are filled and the breed's name is stored in `request.names` and saved.
    // Never throws.
    static InstallResult installFromPray(const InstallRequest& request);

    // Installs from a folder of loose breed files (or an unpacked archive), taking only the chosen
    // copies of `request.options.variantGroups` (found anew when empty); its agent files are
    // written with their FILE blocks and, rewritten, into My Agents. Never throws.
    static InstallResult installFromDirectory(const InstallRequest& request);

    // Writes only the agent file, rewritten for the mappings, into My Agents; the game unpacks the
    // breed's files from the egg. Into an occupied first target the agent is added to that breed.
    // Never throws.
    static InstallResult installAgentOnly(const InstallRequest& request);
};

} // namespace quorbel
