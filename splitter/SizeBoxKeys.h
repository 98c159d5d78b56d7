// The key rules of Numbers.h applied to a size box of the windows.
#pragma once

class QComboBox;
class QEvent;
class QObject;

// Whether a size box drops event: a key press that IsRefusedSizeKey refuses, sent to box or to
// its line edit. Typed keys reach the combo box first, which hands them to its line edit, so a
// window's event filter watching both asks this for every event it sees.
// With units, the box takes what IsRefusedBlockSizeKey lets through.
bool SizeBoxDropsKey(const QComboBox& box, const QObject* watched, const QEvent* event, bool units = false);
