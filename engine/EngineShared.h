// What the engine's own sources share and its users never see: the parts of a unite that an
// engine built TUniteOnly goes without, and a few rules of names.
#pragma once

#include "Engine.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The checksum files beside a set, as a unite reads its blocks against them.
class TUniteChecks {
public:
    virtual ~TUniteChecks() = default;
    // A block begins; headerBytes of it (a first block's stub and header) come ahead of its data.
    virtual void blockStart(TFile& block, int64_t headerBytes) = 0;
    // Data of the block, in order, as it is copied.
    virtual void data(const char* bytes, int64_t count) = 0;
    // The block at path has been read; whole when all its data was.
    virtual void blockEnd(const std::string& path, bool whole) = 0;
    // A block the .sfv lists that is not there (an open-ended set then is short), or empty.
    virtual std::string listedButMissing() const = 0;
    // Whether what the unite read matches every checksum; sets the engine's verdict. existed:
    // the target's name was taken before the unite, which the refusal then tells.
    virtual bool verdict(TTalvoSplit& engine, bool existed) = 0;
    // Shows what verdict found wrong.
    virtual void reportDamage(TTalvoSplit& engine) const = 0;
    // The checksum files themselves, as they were when read: a set removed after its unite takes
    // them along once they verified it.
    virtual std::vector<std::pair<std::string, FileIdentity>> files() const = 0;
};

// What a unite does beyond copying blocks.
class TUniteExtras {
public:
    virtual ~TUniteExtras() = default;
    // Rebuilds what recovery data beside the set finds lost or damaged into a folder of its own
    // (empty when nothing is), which then stands in for the set's folder; false with the refusal
    // shown when the unite cannot go on.
    virtual bool rebuild(TTalvoSplit& engine, std::string& shadowFolder) const = 0;
    virtual void removeShadowFolder(const std::string& folder) const = 0;
    // The checksum files beside setPath, or null when there is none; refused (and shown) when
    // one is there that cannot be used.
    virtual std::unique_ptr<TUniteChecks> loadChecks(TTalvoSplit& engine, const std::string& setPath,
                                                     bool& refused) const = 0;
};

namespace engine_shared {

// The number an extension of digits carries (".001" gives 1), or -1 for any other extension.
int64_t extensionNumber(const std::string& ext);
// Whether ext is that of a set's first file of one of our kinds: ".tvo", ".exe", ".dos", ".wsp".
bool isFirstFileExtension(const std::string& ext);
// Whether name ends in suffix (given in lower case), in any case: "X.PAR2" ends in ".par2".
bool endsWithAnyCase(const std::string& name, const std::string& suffix);
// Why an entry that exists is no file a set can be read from, as the end of a sentence.
TMessagePart notAFileReason(const std::string& path);
// Moves count bytes from src to dst (or only reads them when dst is null), continuing crc over
// them. Returns the bytes moved, fewer only where src ends.
int64_t copyWithCrc(TFile& src, TFile* dst, int64_t count, std::vector<char>& buffer, uint32_t& crc);

} // namespace engine_shared
