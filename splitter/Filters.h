// The source tree's filters as the settings store them.
#pragma once

#include <QList>
#include <QString>

class SettingsKey;

// One filter of the source tree: a title and a file mask.
struct TFilter {
    QString title;
    QString mask;
};
// A stored filter "title|mask": the title is the text before the first "|", the mask the
// text after it (at most 1,000 characters); without a "|", the whole text is the mask.
TFilter FilterFromText(const QString& text);
// The stored filters in their order: the built-in ones while no valid FilterCount is stored,
// "Error|*.*" for a missing value, at most 1,000.
QList<TFilter> StoredFilters(const SettingsKey& key);
