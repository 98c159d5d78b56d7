// Recovery data for a set: PAR2 files that rebuild lost or damaged block files. Made after a
// split from the blocks as written, read back to check a set, and used to rebuild what is
// missing, while uniting or in place. Everything the files say is checked before it is used.
#pragma once

#include "FileLayer.h"
#include "Par2Format.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How a set is cut into slices and how many recovery slices are made for it.
struct TRecoveryPlan {
    uint64_t SliceSize = 0;
    int64_t InputSlices = 0;
    int64_t RecoverySlices = 0;
    // Slices of the largest file: this many recovery slices rebuild one whole block.
    int64_t SlicesPerBlock = 0;
    // Whole blocks that may be lost (any of them), with scattered damage repairable slice by slice.
    int64_t BlocksMayBeLost = 0;
};

// The most files one recovery set can protect (each needs a slice of its own).
constexpr int64_t kMaxRecoveryFiles = 32768;

// The plan for files of the given sizes, percent 1 to 100 of the set's size. Any percent of
// the files (rounded down) may then be lost, the largest among them. False with the reason
// when such a set cannot be protected.
bool PlanRecovery(const std::vector<int64_t>& fileSizes, int percent, TRecoveryPlan& plan, std::string& error);
// Whole blocks that recovery data of percent for blockCount blocks of blockSize may rebuild,
// without reading anything (the panel and the confirmation tell it before a split).
int64_t BlocksMayBeLostFor(int64_t blockCount, int64_t blockSize, int64_t originalSize, int percent);

// The recovery volumes: (first exponent, count) for 1, 2, 4, ... slices, the last the rest.
std::vector<std::pair<int64_t, int64_t>> RecoveryVolumes(int64_t recoverySlices);
// "base.vol03+04.par2": numbers zero-filled to the width of the largest.
std::string RecoveryVolumeName(const std::string& base, int64_t first, int64_t count, int64_t recoverySlices);
// Whether name is "base.par2" or a volume "base.volN+M.par2" (or "base.volN-M.par2"), any case.
bool IsRecoveryFileOf(const std::string& name, const std::string& base);
// The recovery files in the folder of path that may belong to a set whose files start with
// stem + ".": "stem.par2", "stem.vol...par2", "stem.xyz.par2", ...
std::vector<std::string> RecoveryFilesBeside(const std::string& folder, const std::string& stem);

// Progress of a long step: bytes done of total. Returning false stops the step (it then
// throws TRecoveryStopped).
using TRecoveryProgress = std::function<bool(int64_t done, int64_t total)>;
struct TRecoveryStopped {};

// Writes the recovery files of a set. inputs are the files to protect (their names in the
// recovery files are the names within their folder); outputs the open, empty files to fill:
// the index first, then one per entry of RecoveryVolumes(plan.RecoverySlices). The files are
// read once (once more for each further pass when the recovery slices outgrow memory). memory
// bounds what the work holds at once: recovery slices, an eighth for the files' stretches
// read and an eighth for the weights; 0 is the default, 256 MiB.
void WriteRecoveryFiles(const std::vector<std::string>& inputs, const TRecoveryPlan& plan, const std::string& creator,
                        std::vector<TFile*> outputs, const TRecoveryProgress& progress, int64_t memory = 0);

// What a look at the files of a recovery set found.
struct TRecoveryScan {
    struct TFileState {
        const par2::TFileEntry* entry = nullptr;
        std::string path;
        bool present = false;       // a regular file stands there
        bool whole = false;         // every slice matches and the size is right
        FileIdentity identity;
        std::vector<bool> goodSlices;
        int64_t firstSlice = 0;     // the number of its first input slice
        // A file of the set being checked. The others a recovery set may describe are read
        // to solve for the set's own, never rebuilt and never counted as its loss.
        bool own = true;
        bool obstructed = false;    // something other than a file stands at its name
        // The file that holds its bytes under another name (blocks swapped or renamed), found
        // by its length and MD5: its slices are read from there.
        std::string source;
        FileIdentity sourceIdentity;
    };
    std::vector<TFileState> files;  // in the order of the recovery set
    int64_t missingSlices = 0;
    int64_t recoverySlices = 0;     // sound recovery slices at hand
    int64_t missingFiles = 0;       // of the set's own files
    int64_t damagedFiles = 0;
    int64_t obstructedFiles = 0;
    // Files the recovery data describes that are not the set's own and are not whole there:
    // passed over, each told once.
    std::vector<std::string> passedOver;
    int64_t slicesPerBlock = 0;     // of the largest file
    bool repairable() const { return missingSlices <= recoverySlices; }
};

// Looks for the recovery data of a set: the sound recovery set in the recovery files beside
// it that protects name (a file of the set). False with the reason when such files are there
// but cannot be used; true with found false when there are none for this set.
// Recovery files of other names in the folder are looked at too when none of the set's name
// protects it, up to kMaxRecoveryFilesLookedAt of them. Of two sets that protect it, the one
// preferred (a recovery file) belongs to is taken.
constexpr int64_t kMaxRecoveryFilesLookedAt = 4096;
bool FindRecoverySet(const std::string& folder, const std::string& stem, const std::string& name,
                     par2::TRecoverySet& set, bool& found, std::string& error, const std::string& preferred = {});

// Which names a recovery set describes are the checked set's own files.
using TOwnFileTest = std::function<bool(const std::string& name)>;

// Checks each file of the set in folder, slice by slice.
TRecoveryScan ScanRecoverySet(const par2::TRecoverySet& set, const std::string& folder,
                              const TRecoveryProgress& progress, const TOwnFileTest& own = {});

// Counts the scan's losses again, after the own flags of its files changed.
void TallyRecoveryScan(TRecoveryScan& scan);
// Looks in folder (at most kMaxFilesCompared files of the right length) for the bytes of the
// set's own files that are lost or damaged under their names: a file whose length and MD5 are
// those the recovery data records becomes their source, all its slices sound.
constexpr int64_t kMaxFilesCompared = 4096;
void FindMovedFiles(TRecoveryScan& scan, const std::string& folder);

// The most lost slices a rebuild solves for: the equations' work grows as the cube of them.
constexpr int64_t kMaxSolvedSlices = 8192;

// Rebuilds the files the scan found missing or damaged: file k of rebuilt (an open, empty
// file) receives files[order[k]]. Each rebuilt file is checked against the MD5 the set
// records. False with the reason when the recovery data cannot rebuild them (too few sound
// recovery slices, or every choice of them singular, or a result that does not match).
bool RebuildFiles(const par2::TRecoverySet& set, const TRecoveryScan& scan, const std::vector<size_t>& order,
                  std::vector<TFile*> rebuilt, const TRecoveryProgress& progress, std::string& error);
