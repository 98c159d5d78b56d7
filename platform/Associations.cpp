/*
 * Registers the program's file types with a freedesktop desktop: a shared MIME package, icons in
 * the hicolor theme and a desktop entry, all below one data folder. RegisterSplitFileType and
 * RegisterFileTypes both lead to registerTypes, which takes the types from TalvoFileTypes and
 * builds the texts. The files are written through writeIfChanged, whose result says whether a
 * system database must be rebuilt. A second run with the same input therefore finds its files in
 * place and normally starts no tool.
 */
#include "Associations.h"

#include "StringTable.h"
#include "TalvoImages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Names both the MIME package and the desktop entry. With another name an earlier run's files
// would not be found again and would stay beside the new ones.
const char* const kPackageName = "talvosplit";
const char* const kSplitFileType = "application/x-talvosplit";
// The desktop entry's Icon line and the file name of the written icon must agree, so both use
// this.
const char* const kAppIconName = "talvosplit";
const int kIconSizes[] = { 16, 32, 48 };
// A tool that hangs must not hold the window's start for long.
constexpr int kToolTimeoutMs = 30000;

// The outcome of one write or of several joined by add: ok holds only if none failed, changed if
// at least one file differed. The starting values are those of no write at all, so an empty sum
// counts as success.
struct Written {
    bool ok = true;
    bool changed = false;
    void add(const Written& other)
    {
        ok = ok && other.ok;
        changed = changed || other.changed;
    }
};

// Leaves a file with the same content untouched. A file that is missing or cannot be read counts
// as different and is written.
Written writeIfChanged(const QString& path, const QByteArray& content)
{
    Written result;
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return result;
    existing.close();
    // Set before the attempt, so a failed write also reports a change; callers must look at ok as
    // well.
    result.changed = true;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        result.ok = false;
        return result;
    }
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failure midway
    // leaves the earlier file as it was.
    QSaveFile file(path);
    result.ok = file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
    return result;
}

// Writes one PNG per size, for example icons/hicolor/16x16/apps/talvosplit.png for the context
// "apps".
Written writeIcon(const QString& dataFolder, const char* context, const QString& resource, const QString& iconName)
{
    Written result;
    for (int size : kIconSizes) {
        const QString source = TalvoIconFile(resource, size);
        QFile image(source);
        // A size without a readable image is passed over and is not a failure.
        if (source.isEmpty() || !image.open(QIODevice::ReadOnly))
            continue;
        const QString path = QStringLiteral("%1/icons/hicolor/%2x%2/%3/%4.png")
                                 .arg(dataFolder).arg(size).arg(QLatin1String(context), iconName);
        result.add(writeIfChanged(path, image.readAll()));
    }
    return result;
}

// The media types of ours that an earlier run put into the package.
QSet<QString> typesInPackage(const QString& path)
{
    QSet<QString> types;
    QFile file(path);
    // No package yet, as on a first run, means no earlier types.
    if (!file.open(QIODevice::ReadOnly))
        return types;
    QXmlStreamReader xml(&file);
    // A parse error also ends the loop, and the types read up to there are kept.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("mime-type"))
            types.insert(xml.attributes().value(QLatin1String("type")).toString());
    }
    return types;
}

// The same types in the same order give the same bytes, which writeIfChanged relies on to see that
// nothing changed.
QByteArray packageText(const QList<TalvoFileType>& types)
{
    QByteArray text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    xml.writeStartElement(QStringLiteral("mime-info"));
    for (const TalvoFileType& type : types) {
        xml.writeStartElement(QStringLiteral("mime-type"));
        xml.writeAttribute(QStringLiteral("type"), type.mimeType);
        xml.writeTextElement(QStringLiteral("comment"), type.description);
        // The writer keeps an empty element open for attributes, so each writeAttribute must
        // directly follow the element it belongs to.
        xml.writeEmptyElement(QStringLiteral("sub-class-of"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("application/octet-stream"));
        xml.writeEmptyElement(QStringLiteral("icon"));
        xml.writeAttribute(QStringLiteral("name"), type.iconName);
        xml.writeEmptyElement(QStringLiteral("glob"));
        xml.writeAttribute(QStringLiteral("pattern"), QLatin1Char('*') + type.extension);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

// A string value of a key file: backslashes and control characters escaped.
QString keyFileString(const QString& value)
{
    QString text;
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\': text += QLatin1String("\\\\"); break;
        case '\n': text += QLatin1String("\\n"); break;
        case '\t': text += QLatin1String("\\t"); break;
        case '\r': text += QLatin1String("\\r"); break;
        default: text += c; break;
        }
    }
    return text;
}

QByteArray desktopEntryText(const QString& programFile)
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Version=1.0\n");
    text += QStringLiteral("Name=%1\n").arg(keyFileString(LoadStr(Str::AppTitle)));
    text += QStringLiteral("Icon=%1\n").arg(QLatin1String(kAppIconName));
    // The program's path is quoted, while %f stays outside the quotes as the field code the
    // desktop replaces with the file to open. It is no place marker for arg, which looks for
    // digits.
    text += QStringLiteral("Exec=%1 %f\n").arg(DesktopExecArgument(programFile));
    text += QStringLiteral("Terminal=false\n"
                           "Categories=Utility;\n");
    // Only the main type is tied to the program, even when the package describes the others too;
    // those get a description and an icon.
    text += QStringLiteral("MimeType=%1;\n").arg(QLatin1String(kSplitFileType));
    return text.toUtf8();
}

// Runs a database tool on a folder and waits for it. The outcome is not reported: a tool that is
// not installed, fails or is stopped for taking too long does not make the registration fail.
void runTool(const char* tool, const QString& folder)
{
    const QString program = QStandardPaths::findExecutable(QLatin1String(tool));
    if (program.isEmpty())
        return;
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, { folder });
    if (process.waitForStarted() && !process.waitForFinished(kToolTimeoutMs))
        process.kill();
}

// Does the work of both public functions. allTypes false adds the main type alone but keeps what
// an earlier full registration added. The result tells whether the files could be written, not
// whether the tools ran.
bool registerTypes(const AssociationTarget& target, bool allTypes)
{
    const QString dataFolder = target.dataFolder.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        : target.dataFolder;
    const QString programFile = target.programFile.isEmpty() ? QCoreApplication::applicationFilePath()
                                                             : target.programFile;
    if (dataFolder.isEmpty())
        return false;

    const QString mimeFolder = dataFolder + QLatin1String("/mime");
    const QString packagePath = QStringLiteral("%1/packages/%2.xml").arg(mimeFolder, QLatin1String(kPackageName));
    // Must be read before the package is written below. The package is replaced as a whole, so
    // types left out of the new text would be lost.
    const QSet<QString> present = typesInPackage(packagePath);
    QList<TalvoFileType> types;
    for (const TalvoFileType& type : TalvoFileTypes()) {
        if (allTypes || type.mimeType == QLatin1String(kSplitFileType) || present.contains(type.mimeType))
            types << type;
    }

    Written all;
    const Written package = writeIfChanged(packagePath, packageText(types));
    all.add(package);
    for (const TalvoFileType& type : types) {
        // Types merely carried over from the earlier package do not get their icons written again.
        if (allTypes || type.mimeType == QLatin1String(kSplitFileType))
            all.add(writeIcon(dataFolder, "mimetypes", type.iconResource, type.iconName));
    }
    // The tool also runs when the package is unchanged but its cache is missing, for instance
    // because the tool was not installed at an earlier run. After a failed write it is not
    // started.
    if (package.ok && (package.changed || !QFile::exists(mimeFolder + QLatin1String("/mime.cache"))))
        runTool("update-mime-database", mimeFolder);

    const QString applications = dataFolder + QLatin1String("/applications");
    const Written entry = writeIfChanged(
        QStringLiteral("%1/%2.desktop").arg(applications, QLatin1String(kPackageName)), desktopEntryText(programFile));
    all.add(entry);
    all.add(writeIcon(dataFolder, "apps", QStringLiteral("MAINICON"), QLatin1String(kAppIconName)));
    // The same rule as for the MIME package: a new entry or a missing cache calls for the tool. A
    // changed icon alone does not.
    if (entry.ok && (entry.changed || !QFile::exists(applications + QLatin1String("/mimeinfo.cache"))))
        runTool("update-desktop-database", applications);
    return all.ok;
}

} // namespace

// Built anew at each call, so the descriptions are those LoadStr gives at that moment. The order
// is fixed and becomes the order in the package.
QList<TalvoFileType> TalvoFileTypes()
{
    const QString base = QLatin1String(kSplitFileType);
    QList<TalvoFileType> types;
    types << TalvoFileType { base, QStringLiteral(".tvo"), LoadStr(Str::FileTypeTalvoSplit),
                             QStringLiteral("MAINICONTVO"), QStringLiteral("application-x-talvosplit") };
    types << TalvoFileType { base + QLatin1String("-dos"), QStringLiteral(".dos"), LoadStr(Str::FileTypeDOS),
                             QStringLiteral("MAINICONDOS"), QStringLiteral("application-x-talvosplit-dos") };
    for (int n = 1; n <= 10; ++n) {
        const QString number = QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
        // The block icons repeat every four numbers: MAINICON000 for 4 and 8, MAINICON001 for 1, 5, 9 ...
        const QString block = QStringLiteral("%1").arg(n % 4, 3, 10, QLatin1Char('0'));
        // The descriptions are reached by counting on from FileTypeBlock001, so the ten values
        // must stay consecutive in Str. For n = 10 this gives the extension ".010", the tenth
        // description and, as 10 % 4 is 2, the icon MAINICON002.
        types << TalvoFileType { base + QLatin1Char('-') + number, QLatin1Char('.') + number,
                                 LoadStr(Str(int(Str::FileTypeBlock001) + n - 1)),
                                 QLatin1String("MAINICON") + block,
                                 QLatin1String("application-x-talvosplit-block") + block };
    }
    return types;
}

bool RegisterSplitFileType(const AssociationTarget& target)
{
    return registerTypes(target, false);
}

bool RegisterFileTypes(const AssociationTarget& target)
{
    return registerTypes(target, true);
}

// Escapes in two layers, because the desktop entry is read in two steps: first as a key file
// string, then as a command line. The quoting for the command line must therefore come first.
QString DesktopExecArgument(const QString& argument)
{
    QString quoted = QStringLiteral("\"");
    for (QChar c : argument) {
        // These four keep a special meaning inside double quotes and need a backslash; a percent
        // sign is doubled instead, or it would start a field code.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // Doubles the backslashes just added: a "$" in the path ends up as two backslashes and "$",
    // and a single backslash as four.
    return keyFileString(quoted);
}
