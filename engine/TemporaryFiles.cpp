// The temporary files of one piece of work, removed unless they were put in place.
#include "FileLayer.h"

// Each temporary file goes from create either to place, which puts it at its final name and marks
// it done, or to discard, which closes and removes those not done.
TFile& TTemporaryFiles::create(const std::string& finalPath)
{
    TFile file = TFile::CreateTemporaryFor(finalPath);
    std::string name = file.unnamed() ? std::string() : file.path();
    m_files.push_back({ std::move(file), std::move(name) });
    return m_files.back().file;
}

void TTemporaryFiles::place(size_t index, const std::string& to, bool replace)
{
    TEntry& entry = m_files.at(index);
    PutInPlace(entry.file, to, replace);
    // Not reached when PutInPlace throws, so discard still clears that file away.
    entry.done = true;
}

void TTemporaryFiles::discard() noexcept
{
    for (TEntry& entry : m_files) {
        if (entry.done)
            continue;
        entry.done = true;
        try {
            entry.file.close();
        } catch (const EFileError&) {
        }
        // create keeps no name for an unnamed file, so there is no entry to remove.
        if (!entry.name.empty()) {
            try {
                RemoveEntry(entry.name);
            } catch (const EFileError&) {
            }
        }
    }
}
