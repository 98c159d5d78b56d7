// The filter box's rule for the source tree, and the sort button's picture.
#include "Main.h"

#include "SettingsKey.h"
#include "ShellTree.h"
#include "StringTable.h"

#include <QActionGroup>
#include <QComboBox>
#include <QFileInfo>

#include <algorithm>
#include <climits>

TFilter FilterFromText(const QString& text)
{
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return { QString(), text.left(1000) };
    return { text.left(bar), text.mid(bar + 1, 1000) };
}

QList<TFilter> StoredFilters(const SettingsKey& key)
{
    QList<TFilter> filters;
    const QString section = QStringLiteral("Settings");
    const int missing = INT_MIN;
    const int count = key.ReadInteger(section, QStringLiteral("FilterCount"), missing);
    if (count == missing) {
        for (Str id : { Str::FilterAllFiles, Str::FilterTalvoSplit, Str::FilterWinSplit, Str::FilterWindowsMedia })
            filters << FilterFromText(LoadStr(id));
        return filters;
    }
    // A damaged count must not make millions of "Error" filters.
    const int kMaxFilters = 1000;
    for (int n = 1; n <= std::min(count, kMaxFilters); ++n)
        filters << FilterFromText(key.ReadString(section, QStringLiteral("Filter%1").arg(n), QStringLiteral("Error|*.*")));
    return filters;
}

void TMainFormTalvoSplit::cbFilterChange()
{
    shtSourceData->setFileMask(cbFilter->currentData().toString());
    // Only the mask that lists everything hides the clutter; a chosen mask shows all it matches.
    if (shtSourceData->fileMask() == QLatin1String("*.*")) {
        shtSourceData->setAllowFileHook([](const QFileInfo& file) {
            bool allow = true;
            sdfa_ShortcutsBatch(file.fileName(), allow);
            return allow;
        });
    } else {
        shtSourceData->setAllowFileHook(nullptr);
    }
}

void TMainFormTalvoSplit::sdfa_ShortcutsBatch(const QString& FileName, bool& Allow)
{
    const QString name = FileName.toLower();
    if (name == QLatin1String("file_id.diz")) {
        Allow = false;
        return;
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return;
    const QString extension = name.mid(dot);
    for (const char* hidden : { ".lnk", ".pif", ".url", ".scf", ".ini", ".bat" }) {
        if (extension == QLatin1String(hidden)) {
            Allow = false;
            return;
        }
    }
}

int TMainFormTalvoSplit::SortImageIndex() const
{
    const QAction* checked = item_SortByName->actionGroup()->checkedAction();
    const int tag = std::clamp(checked ? checked->data().toInt() : 1, 1, 4);
    // The stored order 0 (the one the settings call descending) lists A to Z, which is Qt's
    // ascending order: it shows the "A to Z" picture, the other order the "Z to A" one.
    const int aToZ[] = { 0, 0, 7, 9, 11 };
    return aToZ[tag] + (shtSourceData->sortOrder() == Qt::AscendingOrder ? 0 : 1);
}
