// The single-instance channel, with the running window and the later start in one process.
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <unistd.h>

class TestInstanceChannel : public QObject {
    Q_OBJECT

private:
    QString channelName() const
    {
        return QString("tst-talvo-channel-%1").arg(QCoreApplication::applicationPid());
    }

private slots:
    void defaultNameIsPerUser()
    {
        QVERIFY(SingleInstance::defaultName().contains(QString::number(getuid())));
    }

    void nobodyListening()
    {
        SingleInstance later(channelName());
        QVERIFY(!later.activateRunning(500));
    }

    void answersOnlyWhileTheTitleMatches_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("answered");
        QTest::newRow("guarded title") << "Talvo split" << true;
        QTest::newRow("file selected") << QString("report.doc \u2014 Talvo split") << false;
        QTest::newRow("differs in case") << "talvo split" << false;
    }

    void answersOnlyWhileTheTitleMatches()
    {
        QFETCH(QString, title);
        QFETCH(bool, answered);
        QWidget window;
        window.setWindowTitle(title);
        window.showMinimized();
        SingleInstance running(channelName());
        QVERIFY(running.listen(&window, "Talvo split"));
        QSignalSpy activated(&running, &SingleInstance::activated);

        SingleInstance later(channelName());
        QCOMPARE(later.activateRunning(), answered);
        QCOMPARE(activated.count(), answered ? 1 : 0);
        QCOMPARE(window.isMinimized(), !answered);
    }

    void answersAgainAfterTheTitleComesBack()
    {
        QWidget window;
        window.setWindowTitle("Talvo split");
        SingleInstance running(channelName());
        QVERIFY(running.listen(&window, "Talvo split"));
        SingleInstance later(channelName());
        window.setWindowTitle("a.tvo \u2014 Talvo split");
        QVERIFY(!later.activateRunning());
        window.setWindowTitle("Talvo split");
        QVERIFY(later.activateRunning());
    }

    void secondListenerDoesNotTakeTheChannel()
    {
        QWidget first;
        first.setWindowTitle("Talvo split");
        SingleInstance running(channelName());
        QVERIFY(running.listen(&first, "Talvo split"));
        QWidget second;
        SingleInstance other(channelName());
        QVERIFY(!other.listen(&second, "Talvo split"));
        QVERIFY(SingleInstance(channelName()).activateRunning());
    }
};

QTEST_MAIN(TestInstanceChannel)
#include "tst_instancechannel.moc"
