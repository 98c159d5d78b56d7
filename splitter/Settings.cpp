// The main window's work on the stored settings beyond reading values: the file associations,
// the "All Files" filter, and the settings dialog and About box behind their buttons.
#include "Main.h"
#include "SplitPlan.h"

#include "About.h"
#include "Associations.h"
#include "EngineText.h"
#include "ProgramFiles.h"
#include "SetsForm.h"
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
    RegisterFileTypes(Associations());
}

AssociationTarget TMainFormTalvoSplit::Associations() const
{
    return { m_options.dataFolder, QDir(m_options.programFolder).filePath(QStringLiteral("talvosplit")) };
}

QString TMainFormTalvoSplit::StubFile(SplitMode mode) const
{
    const char* name = StubFileNameFor(mode);
    const std::string found = FindProgramFile(toEnginePath(m_options.programFolder), name);
    // Not found: the path beside the program, which the callers report as missing.
    return found.empty() ? QDir(m_options.programFolder).filePath(QLatin1String(name)) : fromEnginePath(found);
}

void TMainFormTalvoSplit::btnSettingsClick()
{
    TSettingsContext context;
    context.settingsFile = SettingsFile();
    context.associations = Associations();
    context.dialogs = &Dialogs();
    context.showHelp = [this](const QString& topic) { ShowHelpTopic(topic); };
    TFavoritesLists favorites { m_sourceFavorites, m_targetFavorites };
    const TWindowChoices before = DefaultChoices(*m_settings);
    if (ShowSettings(std::move(context), favorites, this) != QDialog::Accepted)
        return;
    // A default the user set is the window's value from now on; the others stay as they are.
    const TWindowChoices current = CurrentChoices();
    const TWindowChoices next = FollowDefaults(current, before, DefaultChoices(*m_settings));
    if (next != current)
        ApplyChoices(next);
    m_sourceFavorites = favorites.source;
    BuildSourceFavorites();
    m_targetFavorites = favorites.target;
    BuildTargetFavorites();
    LoadFilters();
    EnsureAllFilesFilter();
    ApplyViewSettings();
}

void TMainFormTalvoSplit::btnAboutClick()
{
    ShowAbout(this, Dialogs());
}

void TMainFormTalvoSplit::EnsureAllFilesFilter()
{
    const QString allFiles = FilterFromText(LoadStr(Str::FilterAllFiles)).title;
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
