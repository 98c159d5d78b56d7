// The split parameters the window remembers from one start to the next: the block size, the
// mode, whether checksum files are written and how much recovery data. The settings dialog's defaults hold until the
// user picks another value in the window; a default set in the dialog is the window's value
// from then on too.
#pragma once

#include <QString>

class SettingsKey;

struct TWindowChoices {
    QString blockSize;          // the box's text: "1,457,664", "pieces:5"; empty for a stored
                                // default that is no size
    int mode = 0;               // SplitMode's number
    bool checksums = true;
    int recovery = 0;           // recovery data in percent of the set; 0 for none

    friend bool operator==(const TWindowChoices&, const TWindowChoices&) = default;
};

// The settings dialog's defaults ("Settings" section), as they are stored.
TWindowChoices DefaultChoices(const SettingsKey& key);
// What the window starts with: each value last used in it, else its default.
TWindowChoices StartChoices(const SettingsKey& key);
// Keeps the window's values as the last used ("MainWindow" section).
void StoreChoices(SettingsKey& key, const TWindowChoices& choices);
// The window's values after the dialog changed the defaults from before to after: each
// default that changed replaces the window's value; the others stay as the user left them.
TWindowChoices FollowDefaults(const TWindowChoices& current, const TWindowChoices& before, const TWindowChoices& after);
