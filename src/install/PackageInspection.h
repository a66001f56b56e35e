#pragma once
// What a breed package holds, before it is installed: every file with the folder it would go to,
// the breed slots it uses, notes about damaged or unreadable parts and whether it can be
// installed at all. Nothing here writes.

#include "game/formats/BodyFiles.h"
#include "game/formats/Pray.h"
#include "game/formats/Types.h"
#include "game/model/InstallServices.h"
#include "plan/VariantSelection.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

struct PackageFile {
    std::string name;  // the file's name, or a FILE block's name, as in the package
    std::string label; // destination: "Genetics", "Images", ..., "My Agents" or "Not installed"

    friend bool operator==(const PackageFile&, const PackageFile&) = default;
};

inline constexpr std::string_view kNotInstalledLabel = "Not installed";

struct PackageContents {
    bool ok = false;
    std::string error;                       // why it cannot be installed; empty when ok
    std::vector<std::string> unpackFailures; // filled by the caller from its staged source
    std::vector<std::string> notes;          // damage and skip notes, then the package warnings
    std::vector<std::string> genomes;        // ".gen" names met, readable or not
    std::vector<std::string> exportedCreatures;
    std::vector<PackageFile> files; // in the order met
    std::vector<SourceSlot> sourceSlots;
    BodyFileIndex bodyFiles;
    std::vector<VariantGroup> variantGroups; // a folder's alternatives with their choices
    Genus primaryGenus = Genus::Norn;
    bool hasGeneticGenus = false; // every readable genome with a genus gene names geneticGenus
    Genus geneticGenus = Genus::Norn;
    std::uint64_t installCount = 0; // listed files not "Not installed"; the package's own agent not counted
};

PackageContents inspectPrayPackage(const std::filesystem::path& path);
// With `previousGroups` their choices are kept; without, the groups are found anew.
PackageContents inspectFolderPackage(const std::filesystem::path& folder,
                                     const std::vector<VariantGroup>* previousGroups = nullptr);

// "<name> could not be read (<reason>) and <outcome>.", for an agent or creature file that is not
// a readable PRAY file.
std::string unreadableAgentNote(const std::string& name, const PrayFile& file, std::string_view outcome);
// The notes of an agent file read in part: "<name> is damaged (<error>). <kept>" when it breaks
// off, "<name> contains <the unreadable blocks>. <skipped>" when blocks could not be read.
void addDamageNotes(std::vector<std::string>& notes, const PrayFile& file, const std::string& name,
                    std::string_view kept, std::string_view skipped);

// Ends with ".creature" (at least 10 characters) or ".exp" (at least 5); case counts.
bool isExportedCreatureName(std::string_view name);
// "Sounds", "Catalogue" or "Backgrounds" by the ending of a lower-cased name; else empty.
std::string otherFileLabel(std::string_view name);
// The destination label of a package file by its name alone (genomes are "Genetics"; whether
// one is readable is the caller's to tell).
std::string packageFileLabel(std::string_view name);
// The first slot the package has body files for, else the first slot, else an empty one.
SourceSlot pickPreviewSlot(const std::vector<SourceSlot>& slots, const BodyFileIndex& index);

} // namespace quorbel
