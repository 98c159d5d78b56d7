/*
 * Reads the split parameters from two sections of the settings and writes them back to one.
 * StartChoices begins with DefaultChoices and lays over it each last-used value that exists, so a
 * missing value falls back by itself. StoreChoices writes only the last-used section, never the
 * defaults. FollowDefaults touches no settings and merely compares three sets of values.
 */
#include "WindowChoices.h"

#include "BlockSizes.h"
#include "Numbers.h"
#include "SettingsKey.h"

#include <algorithm>

namespace {

const QString kDefaults = QStringLiteral("Settings");
const QString kLastUsed = QStringLiteral("MainWindow");
const QString kBlockSize = QStringLiteral("BlockSize");
const QString kMode = QStringLiteral("SplitMode");
const QString kChecksums = QStringLiteral("WriteChecksums");
const QString kRecovery = QStringLiteral("RecoveryPercent");

int recoveryPercent(int64_t value)
{
    // Clamped as 64-bit before narrowing, so a huge stored number can't wrap: 150 gives 100, -5
    // gives 0.
    return int(std::clamp<int64_t>(value, 0, 100));
}

} // namespace

TWindowChoices DefaultChoices(const SettingsKey& key)
{
    TWindowChoices choices;
    int64_t size = 0;
    if (ReadBlockSize(key.ReadString(kDefaults, QStringLiteral("DefaultBlockSize"), QString::number(kDefaultBlockSize)), size))
        choices.blockSize = FormatNumber(size);
    choices.mode = key.ReadInteger(kDefaults, kMode, 0);
    choices.checksums = key.ReadBool(kDefaults, kChecksums, true);
    choices.recovery = recoveryPercent(key.ReadInteger(kDefaults, kRecovery, 0));
    return choices;
}

TWindowChoices StartChoices(const SettingsKey& key)
{
    TWindowChoices choices = DefaultChoices(key);
    if (key.ValueExists(kLastUsed, kBlockSize)) {
        const QString text = trimText(key.ReadString(kLastUsed, kBlockSize, {}));
        BlockSizeChoice size;
        // A choice by pieces keeps its text, "pieces:5", while a byte size is formatted anew. Text
        // that can't be read leaves the default standing.
        if (ReadBlockSizeChoice(text, size))
            choices.blockSize = size.pieces > 0 ? text : FormatNumber(size.bytes);
    }
    if (key.ValueExists(kLastUsed, kMode))
        choices.mode = key.ReadInteger(kLastUsed, kMode, choices.mode);
    if (key.ValueExists(kLastUsed, kChecksums))
        choices.checksums = key.ReadBool(kLastUsed, kChecksums, choices.checksums);
    if (key.ValueExists(kLastUsed, kRecovery))
        choices.recovery = recoveryPercent(key.ReadInteger(kLastUsed, kRecovery, choices.recovery));
    return choices;
}

void StoreChoices(SettingsKey& key, const TWindowChoices& choices)
{
    key.WriteString(kLastUsed, kBlockSize, choices.blockSize);
    key.WriteInteger(kLastUsed, kMode, choices.mode);
    key.WriteBool(kLastUsed, kChecksums, choices.checksums);
    key.WriteInteger(kLastUsed, kRecovery, choices.recovery);
}

TWindowChoices FollowDefaults(const TWindowChoices& current, const TWindowChoices& before, const TWindowChoices& after)
{
    // Example: if the default mode goes from 0 to 1, a current mode of 2 becomes 1; if the default
    // recovery stays 0, a current 10 stays.
    TWindowChoices choices = current;
    if (after.blockSize != before.blockSize)
        choices.blockSize = after.blockSize;
    if (after.mode != before.mode)
        choices.mode = after.mode;
    if (after.checksums != before.checksums)
        choices.checksums = after.checksums;
    if (after.recovery != before.recovery)
        choices.recovery = after.recovery;
    return choices;
}
