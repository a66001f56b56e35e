#pragma once
// Install records follow a reslot: each moved slot's record is remapped, its art entries take the
// new file names, files the breed had overwritten at the old slot are put back where they can be,
// digests of rewritten files are refreshed, and the record is written under its new key.

#include "game/formats/Types.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quorbel {

struct BackupPolicy;
struct GameDirectories;

// The files a reslot changed in place, by lexically normal path, each with the digest of the bytes
// it wrote; an empty digest (a file written by a layer that does not hand its bytes back) is read
// from the file.
using ChangedFiles = std::map<std::filesystem::path, std::string>;

// False without a backup folder and when the breed had no record (a fresh one listing its genomes
// is written at the first target); true otherwise. Problems are warnings; nothing is undone.
// Records are written so that none is overwritten before its own move was written: in a chain
// A->B, B->C the record of B moves first, and when a move fails the records it would have
// overwritten stay where they are.
bool moveInstallRecords(const BackupPolicy& policy, const std::vector<GenusSlotMapping>& mappings,
                        const std::vector<std::pair<std::string, std::string>>& genomeFiles,
                        const GameDirectories& ds, const GameDirectories* c3,
                        const ChangedFiles& changedFiles, std::vector<std::string>& warnings);

} // namespace quorbel
