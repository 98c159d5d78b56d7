// The main window's favorite folders: one list and one menu per tree, the add-to-favorites
// buttons and the Desktop buttons.
#include "Main.h"

#include "SettingsKey.h"
#include "ShellTree.h"
#include "StringTable.h"

#include <QAction>
#include <QCollator>
#include <QCoreApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

namespace {

// Longer paths are cut when a favorite is read.
constexpr qsizetype kMaxFavoritePath = 100000;

// The first "=" ends the title; an entry without one is all title and has no path.
QString favoriteTitle(const QString& entry)
{
    return entry.section(QLatin1Char('='), 0, 0);
}

// Later "=" signs belong to the path: "Work=/a=b" gives "/a=b". The title itself must therefore
// hold none.
QString favoritePath(const QString& entry)
{
    const qsizetype sign = entry.indexOf(QLatin1Char('='));
    return sign < 0 ? QString() : entry.mid(sign + 1, kMaxFavoritePath);
}

} // namespace

// Works on a copy, as replace changes its string in place. CR LF becomes one LF before lone CRs
// are replaced, and empty lines from doubled breaks are skipped.
QStringList FavoritesFromText(const QString& text)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The last entry gets its CR LF too, so an empty list gives an empty text and FavoritesFromText
// reads back the same entries.
QString FavoritesToText(const QStringList& favorites)
{
    QString text;
    for (const QString& entry : favorites)
        text += entry + QLatin1String("\r\n");
    return text;
}

// A QMenu shows no tooltips by default, and the tooltip is where an item tells its path.
void TMainFormTalvoSplit::ConnectFavorites()
{
    for (QMenu* menu : { pmSourceFavorites, pmTargetFavorites })
        menu->setToolTipsVisible(true);
    connect(btnSourceAddToFavorites, &QToolButton::clicked, this, [this] { btnSourceAddToFavoritesClick(); });
    connect(btnTargetAddToFavorites, &QToolButton::clicked, this, [this] { btnTargetAddToFavoritesClick(); });
}

void TMainFormTalvoSplit::BuildSourceFavorites()
{
    BuildFavorites(m_sourceFavorites, pmSourceFavorites, btnSourceFavorites, shtSourceData);
}

void TMainFormTalvoSplit::BuildTargetFavorites()
{
    BuildFavorites(m_targetFavorites, pmTargetFavorites, btnTargetFavorites, shtTargetData);
}

// Rebuilds the menu from nothing and sorts the caller's list itself, not a copy, so the member
// list takes the menu's order. An empty list leaves an empty menu and a disabled button.
void TMainFormTalvoSplit::BuildFavorites(QStringList& favorites, QMenu* menu, QToolButton* button, ShellTree* tree)
{
    menu->clear();
    if (favorites.isEmpty()) {
        button->setEnabled(false);
        return;
    }
    // Whole entries are compared by the rules of the user's locale, so the title counts first and
    // the path after it. Entries that compare equal keep their order.
    QCollator collator(QLocale{});
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(favorites.begin(), favorites.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    const QIcon folder = QFileIconProvider().icon(QFileIconProvider::Folder);
    for (const QString& entry : std::as_const(favorites)) {
        // "&" in a title is shown as typed, not taken for a mnemonic.
        QString caption = favoriteTitle(entry);
        QAction* item = menu->addAction(folder, caption.replace(QLatin1Char('&'), QLatin1String("&&")));
        const QString path = favoritePath(entry);
        item->setToolTip(path);
        item->setStatusTip(path);
        // The path is captured by value, so the item does not depend on the list after a later
        // sort or addition. Pending events run before the disk is asked; a favorite whose folder
        // has since gone leaves the tree where it is.
        connect(item, &QAction::triggered, this, [tree, path] {
            QCoreApplication::processEvents();
            if (QFileInfo(path).isDir())
                tree->setPath(path);
        });
    }
    button->setEnabled(true);
}

void TMainFormTalvoSplit::AddToFavorites(ShellTree* tree, QStringList& favorites, const QString& section)
{
    const QString path = tree->path();
    // No selection and a selected file both end here without a message, before the user is asked
    // for a title.
    if (path.isEmpty() || QFileInfo(path).isFile())
        return;
    // An entry ends at a line break, so such a folder cannot be kept.
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'))) {
        ShowError(LoadStr(Str::FavoriteNotStorable));
        return;
    }
    QString title;
    if (!m_options.dialogs->askFavoriteTitle(this, path, title))
        return;
    const QString entry = title + QLatin1Char('=') + path;
    // The same title in another case is the same entry; paths are compared exactly, since
    // "Work" and "work" are two folders here.
    const bool exists = std::any_of(favorites.cbegin(), favorites.cend(), [&](const QString& other) {
        // The new entry is taken apart by the same helpers as the stored ones, so both sides are
        // cut at the same "=" and the same greatest length.
        return favoritePath(other) == favoritePath(entry)
            && favoriteTitle(other).compare(favoriteTitle(entry), Qt::CaseInsensitive) == 0;
    });
    if (exists) {
        ShowError(LoadStr(Str::FavoriteExists));
        return;
    }
    favorites << entry;
    // The list is recognised by its address, so callers must pass the member itself; a copy would
    // rebuild the target menu.
    if (&favorites == &m_sourceFavorites)
        BuildSourceFavorites();
    else
        BuildTargetFavorites();
    // Written after the rebuild, so the settings receive the whole list in its sorted order.
    m_settings->WriteString(section, QStringLiteral("Favorites"), FavoritesToText(favorites));
}

void TMainFormTalvoSplit::btnSourceAddToFavoritesClick()
{
    AddToFavorites(shtSourceData, m_sourceFavorites, QStringLiteral("SourceData"));
}

void TMainFormTalvoSplit::btnTargetAddToFavoritesClick()
{
    AddToFavorites(shtTargetData, m_targetFavorites, QStringLiteral("TargetData"));
}

void TMainFormTalvoSplit::btnSourceDesktopClick()
{
    shtSourceData->selectDesktop();
}

void TMainFormTalvoSplit::btnTargetDesktopClick()
{
    shtTargetData->selectDesktop();
}
