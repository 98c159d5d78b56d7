// Every icon and tool bitmap loads under its name, at its sizes, with real transparency.
#include "TalvoImages.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>

// Fetches the icons and tool bitmaps by name and checks their size, transparency and visible
// content, so that a missing, blank or doubled image fails under its own name. The icon names come
// from TalvoIconNames(), whose content and order one test fixes; the tool names are written out in
// two tests, and a new bitmap has to be added to both lists. Names that are unknown or belong to
// the other kind must give null results.
class TestTalvoImages : public QObject {
    Q_OBJECT

private slots:
    void iconsInResourceOrder()
    {
        // The lists must agree in order and length, so an added icon fails here until it is
        // listed.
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
                // Read from the file itself, so the size is that of the stored image and not of
                // one scaled by QIcon.
                const QImage image(file);
                QCOMPARE(image.size(), QSize(size, size));
                QVERIFY(image.hasAlphaChannel());
                // QIcon may return a smaller pixmap than asked for but does not enlarge one, so
                // this shows that the icon really holds the size.
                QCOMPARE(icon.pixmap(size).size(), QSize(size, size));
                // Drawn, not blank: the middle is opaque.
                QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
            }
            // A size that is not stored gives an empty name, not the file of the nearest size.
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
            // Looks at the bottom left and top right corners. An opaque pixel has alpha 255 and
            // two of them add up to 510, so a smaller sum means that at least one corner lets the
            // ground through.
            QVERIFY2(image.hasAlphaChannel() && qAlpha(image.pixel(0, 15)) + qAlpha(image.pixel(15, 0)) < 510,
                     qPrintable(name));
            // QImage compares the pixels, so one picture under two names fails at the second.
            QVERIFY2(!seen.contains(image), qPrintable(name));
            seen << image;
        }
    }

    void toolIconsSharpAndSeenOnAnyGround()
    {
        // On a screen of twice the density each tool icon draws its own 32-pixel image, not
        // the 16-pixel one enlarged; and it stands out from a white ground and a black one.
        const QStringList names{"TB_AZ", "TB_ZA", "TB_NEW_FOLDER", "TB_FAVORITES", "TB_ADD_TO_FAVORITES",
                                "TB_WHATS_THIS", "TB_DESKTOP2K", "TB_DESKTOP98", "TB_DESKTOP95",
                                "TB_BY_TYPE_AZ", "TB_BY_TYPE_ZA", "TB_BY_SIZE_AZ", "TB_BY_SIZE_ZA",
                                "TB_BY_DATE_AZ", "TB_BY_DATE_ZA"};
        for (const QString& name : names) {
            const QIcon icon = TalvoToolIcon(name);
            QVERIFY2(!icon.isNull(), qPrintable(name));
            // Sixteen logical pixels at a ratio of 2.0 make 32 device pixels, which is what size()
            // counts.
            const QPixmap sharp = icon.pixmap(QSize(16, 16), 2.0);
            QCOMPARE(sharp.devicePixelRatio(), 2.0);
            QCOMPARE(sharp.size(), QSize(32, 32));
            // By default scaled() does not smooth, so each pixel becomes a block of two by two.
            const QImage enlarged = TalvoBitmap(name).toImage().scaled(32, 32);
            // Images of different formats compare as unequal, so without the conversion this check
            // could pass for the wrong reason.
            QVERIFY2(sharp.toImage().convertToFormat(enlarged.format()) != enlarged, qPrintable(name));
            for (const QColor ground : {QColor(Qt::white), QColor(Qt::black), QColor(0x2d, 0x2d, 0x30)}) {
                // This format has no alpha, so the ground stays visible wherever the bitmap is
                // transparent.
                QImage onGround(16, 16, QImage::Format_RGB32);
                onGround.fill(ground);
                QPainter painter(&onGround);
                painter.drawPixmap(0, 0, TalvoBitmap(name));
                painter.end();
                // Enough of the picture differs from the ground to be seen: a letter's strokes.
                int seen = 0;
                // Each comparison adds 1 when the lightness, from 0 to 255, is more than 100 away
                // from the ground's. On the dark grey, at about 46, a pixel must be lighter than
                // 146 to count; on white it must be darker than 155.
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x)
                        seen += std::abs(QColor(onGround.pixel(x, y)).lightness() - ground.lightness()) > 100;
                QVERIFY2(seen >= 12, qPrintable(QStringLiteral("%1 on %2: %3 pixels").arg(name, ground.name()).arg(seen)));
            }
        }
    }

    void unknownNamesGiveNullImages()
    {
        QVERIFY(TalvoToolIcon("MAINICON").isNull());
        QVERIFY(TalvoToolIcon("TB_NONE").isNull());
        // The numbered icons end at 003, so this is the first number past them.
        QVERIFY(TalvoIcon("MAINICON004").isNull());
        QVERIFY(TalvoIcon("TB_AZ").isNull());
        QVERIFY(TalvoBitmap("MAINICON").isNull());
        QVERIFY(TalvoBitmap("TB_NONE").isNull());
        // Size 16 exists for the icons, so it is the name that gives the empty result.
        QCOMPARE(TalvoIconFile("TB_AZ", 16), QString());
    }
};

QTEST_MAIN(TestTalvoImages)
#include "tst_talvoimages.moc"
