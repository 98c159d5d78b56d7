// The main window's start-up work on the stored settings that goes beyond reading values: the
// file associations and the "All Files" filter.
#include "Main.h"

#include "Associations.h"
#include "SettingsKey.h"
#include "StringTable.h"

#include <QComboBox>
#include <QDir>

void TMainFormTalvoSplit::RestoreAssociations()
{
    if (!m_settings->ReadBool(QStringLiteral("Settings"), QStringLiteral("RestoreAssociations"), true))
        return;
    // Rewritten at every start, which repairs what other programs changed; a data folder that
    // cannot be written leaves the program without associations, silently.
    RegisterFileTypes({ m_options.dataFolder, QDir(m_options.programFolder).filePath(QStringLiteral("talvosplit")) });
}

void TMainFormTalvoSplit::EnsureAllFilesFilter()
{
    const QString allFiles = LoadStr(Str::FilterAllFiles).section(QLatin1Char('|'), 0, 0);
    int index = -1;
    for (int i = 0; i < cbFilter->count() && index < 0; ++i) {
        if (cbFilter->itemText(i).compare(allFiles, Qt::CaseInsensitive) == 0)
            index = i;
    }
    if (index < 0) {
        cbFilter->addItem(allFiles, QStringLiteral("*.*"));
        index = cbFilter->count() - 1;
    }
    cbFilter->setCurrentIndex(index);
    cbFilterChange();
}
