#pragma once
// Turns an install source into one plain folder: a ZIP archive is unpacked into a new temporary
// folder; a folder holding ZIP archives anywhere below it is copied into one with each archive
// unpacked in place; a folder without archives is used where it is and never removed.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorbel {

// An entry that could not be unpacked or copied. `required`: its loss may leave the breed
// incomplete (a breed file by its name, or a whole archive or part of a folder).
struct UnpackProblem {
    std::string text; // name + " (" + reason + ")", or a whole sentence
    bool required = false;

    friend bool operator==(const UnpackProblem&, const UnpackProblem&) = default;
};

// Bounds on what one staging unpacks, so that a crafted archive cannot fill the disk.
struct StagingLimits {
    std::uint64_t maxEntryBytes = 256ull * 1024 * 1024;      // one unpacked file
    std::uint64_t maxTotalBytes = 2ull * 1024 * 1024 * 1024; // all unpacked files together
    std::uint64_t maxEntries = 20000;                        // entries read, over every archive
};

// What one staging has used of its limits; shared by every archive of one staging.
struct UnpackBudget {
    StagingLimits limits;
    std::uint64_t bytes = 0;
    std::uint64_t entries = 0;
    bool exhausted = false; // a limit on the whole staging was reached; nothing more is unpacked
};

// The staged form of a source. Owns its folder when it made one, and removes it when destroyed.
class StagedSource {
public:
    StagedSource() = default;
    ~StagedSource();
    StagedSource(StagedSource&& other) noexcept;
    StagedSource& operator=(StagedSource&& other) noexcept;
    StagedSource(const StagedSource&) = delete;
    StagedSource& operator=(const StagedSource&) = delete;

    std::filesystem::path folder; // the folder to inspect and install from; empty when staging failed
    std::string error;            // why staging failed
    std::vector<UnpackProblem> problems;
    bool ok = false;         // `folder` can be used (problems may still be listed)
    bool ownsFolder = false; // `folder` is a temporary folder made by this staging
};

// Stages a ZIP file (anything that is not a folder) or a folder. Never throws; every outcome is
// in the record.
StagedSource stageInstallSource(const std::filesystem::path& source, const StagingLimits& limits = {});

// Copies the folder into `staging` (regular files only; links and special files are reported,
// never followed or opened), unpacking each ZIP archive into a folder named after it.
void stageFolderWithArchives(const std::filesystem::path& source, const std::filesystem::path& staging,
                             std::vector<UnpackProblem>& problems, UnpackBudget& budget);
void stageFolderWithArchives(const std::filesystem::path& source, const std::filesystem::path& staging,
                             std::vector<UnpackProblem>& problems);

// Unpacks every file entry of one archive below `destination`, streaming each entry to disk.
// Entry names that would leave the folder are refused. False only when the file is not a
// readable ZIP archive at all; an archive that breaks off part-way adds a problem instead.
bool extractZip(const std::filesystem::path& archive, const std::filesystem::path& destination,
                std::vector<UnpackProblem>& problems, UnpackBudget& budget);
bool extractZip(const std::filesystem::path& archive, const std::filesystem::path& destination,
                std::vector<UnpackProblem>& problems);

// The relative path an archive entry name unpacks to: '\' counts as '/', empty and "."
// components vanish; a ".." component, a drive ("C:"), a NUL or another control character
// refuses the name (empty result).
std::filesystem::path archiveEntryPath(const std::string& name);

} // namespace quorbel
