/*
 * Chooses which refusal rule of Numbers.h judges a key press on its way to a size box.
 */
#include "SizeBoxKeys.h"

#include "Numbers.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

bool SizeBoxDropsKey(const QComboBox& box, const QObject* watched, const QEvent* event, bool units)
{
    if (event->type() != QEvent::KeyPress || (watched != &box && watched != box.lineEdit()))
        return false;
    // The event type check above makes this cast valid.
    const auto& key = *static_cast<const QKeyEvent*>(event);
    return units ? IsRefusedBlockSizeKey(key) : IsRefusedSizeKey(key);
}
