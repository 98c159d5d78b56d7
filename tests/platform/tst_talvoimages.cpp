// Every icon and tool bitmap loads under its name, at its sizes, with real transparency.
#include "TalvoImages.h"

#include <QFile>
#include <QImage>
#include <QTest>

class TestTalvoImages : public QObject {
    Q_OBJECT

private slots:
    void iconsInResourceOrder()
    {
        QCOMPARE(TalvoIconNames(), QStringList({"MAINICON", "MAINICON000", "MAINICON001", "MAINICON002",
                                                "MAINICON003", "MAINICONTVO", "MAINICONDOS"}));
    }

    void everyIconAtEverySize()
    {
        for (const QString& name : TalvoIconNames()) {
            const QIcon icon = TalvoIcon(name);
            QVERIFY2(!icon.isNull(), qPrintable(name));
            for (int size : {16, 32, 48}) {
                const QString file = TalvoIconFile(name, size);
                QVERIFY2(QFile::exists(file), qPrintable(name));
                const QImage image(file);
                QCOMPARE(image.size(), QSize(size, size));
                QVERIFY(image.hasAlphaChannel());
                QCOMPARE(icon.pixmap(size).size(), QSize(size, size));
                // Drawn, not blank: the middle is opaque.
                QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
            }
            QCOMPARE(TalvoIconFile(name, 256), QString());
        }
    }

    void everyToolBitmap()
    {
        const QStringList names{"TB_AZ", "TB_ZA", "TB_NEW_FOLDER", "TB_FAVORITES", "TB_ADD_TO_FAVORITES",
                                "TB_WHATS_THIS", "TB_DESKTOP2K", "TB_DESKTOP98", "TB_DESKTOP95",
                                "TB_BY_TYPE_AZ", "TB_BY_TYPE_ZA", "TB_BY_SIZE_AZ", "TB_BY_SIZE_ZA",
                                "TB_BY_DATE_AZ", "TB_BY_DATE_ZA"};
        QList<QImage> seen;
        for (const QString& name : names) {
            const QPixmap bitmap = TalvoBitmap(name);
            QVERIFY2(!bitmap.isNull(), qPrintable(name));
            QCOMPARE(bitmap.size(), QSize(16, 16));
            const QImage image = bitmap.toImage();
            QVERIFY2(image.hasAlphaChannel() && qAlpha(image.pixel(0, 15)) + qAlpha(image.pixel(15, 0)) < 510,
                     qPrintable(name));
            QVERIFY2(!seen.contains(image), qPrintable(name));
            seen << image;
        }
    }

    void unknownNamesGiveNullImages()
    {
        QVERIFY(TalvoIcon("MAINICON004").isNull());
        QVERIFY(TalvoIcon("TB_AZ").isNull());
        QVERIFY(TalvoBitmap("MAINICON").isNull());
        QVERIFY(TalvoBitmap("TB_NONE").isNull());
        QCOMPARE(TalvoIconFile("TB_AZ", 16), QString());
    }
};

QTEST_MAIN(TestTalvoImages)
#include "tst_talvoimages.moc"
