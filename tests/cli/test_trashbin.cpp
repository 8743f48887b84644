/*
 * Checks the trash bin against a private home trash. A plain file or a symbolic link moved to the
 * trash leaves one entry in the files folder and a matching .trashinfo record with a Path= line.
 * Undo puts back the last entry, empties both folders and leaves nothing more to undo. Undo
 * refuses when a new file holds the old name, and missing paths and folders are refused. Permanent
 * removal of a link keeps its target. Each test gets a fresh environment from init, and cleanup
 * drops it.
 */
#include <QStorageInfo>
#include <QtTest>

#include "browsing/ctrashbin.h"
#include "lvtestfixture.h"

// Deleting into the desktop's trash (a private one under XDG_DATA_HOME) and
// bringing the last file back; links go themselves, never their targets.
class TestTrashBin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void trashAndUndo_data();
    void trashAndUndo();
    void undoDoesNotOverwrite();
    void onlyPlainFiles();
    void permanentRemovalKeepsLinkTarget();

private:
    // Both trash folders lie under the environment's share folder, so each test's trash starts
    // empty and goes away with the environment.
    QString trashFiles() const { return m_env->path("share/Trash/files"); }
    QString trashInfo() const { return m_env->path("share/Trash/info"); }
    QScopedPointer<LvTestEnvironment> m_env;
};

void TestTrashBin::init()
{
    m_env.reset(new LvTestEnvironment);
    // The toolkit uses the home trash only for files on the home's file system.
    if (QStorageInfo(m_env->root()) != QStorageInfo(QDir::homePath()))
        QSKIP("the temporary folder is not on the home folder's file system");
}

void TestTrashBin::cleanup()
{
    m_env.reset();
}

void TestTrashBin::trashAndUndo_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("file") << false;
    QTest::newRow("link") << true;
}

void TestTrashBin::trashAndUndo()
{
    QFETCH(bool, link);
    const QString target = m_env->path("elsewhere/photo.png");
    QVERIFY(QDir().mkpath(m_env->path("elsewhere")));
    QVERIFY(LvTest::makeImage(8, 8).save(target));
    // With link set, the picture lives in another folder and shown is a symbolic link to it, and
    // the link is what goes to the trash; otherwise shown is the picture itself.
    const QString shown = link ? m_env->path("shown.png") : target;
    if (link)
        QVERIFY(QFile::link(target, shown));

    CTrashBin trash;
    QVERIFY(!trash.canUndo());
    QVERIFY(trash.moveToTrash(shown));
    // isSymLink is checked as well because exists follows the link, so a link left behind with no
    // target would still read as gone.
    QVERIFY(!QFileInfo(shown).exists() && !QFileInfo(shown).isSymLink());
    // The picture survives only in the link case: trashing a link moves the link, not the file it
    // points to.
    QCOMPARE(QFileInfo::exists(target), link);
    // QDir::System keeps a link listed even when it no longer resolves from inside the trash, so
    // the link case still counts one entry.
    const QStringList trashed = QDir(trashFiles()).entryList(QDir::Files | QDir::System);
    QCOMPARE(trashed.size(), 1);
    QCOMPARE(QFileInfo(trashFiles() + "/" + trashed.first()).isSymLink(), link);
    // The record is named after the trashed entry plus .trashinfo; only its Path= key is checked,
    // and the whole record is printed if the key is missing.
    const QByteArray record = LvTest::readFile(trashInfo() + "/" + trashed.first() + ".trashinfo");
    QVERIFY2(record.contains("Path="), record.constData());
    QVERIFY(trash.canUndo());
    QCOMPARE(trash.lastDeleted(), shown);

    // undo returns the restored path. After that nothing remains to undo, and a second undo
    // returns an empty string.
    QCOMPARE(trash.undo(), shown);
    QCOMPARE(QFileInfo(shown).isSymLink(), link);
    QVERIFY(QFileInfo(shown).isFile());
    QVERIFY(QDir(trashFiles()).isEmpty(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot));
    QVERIFY(QDir(trashInfo()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    QVERIFY(!trash.canUndo());
    QCOMPARE(trash.undo(), QString());
}

void TestTrashBin::undoDoesNotOverwrite()
{
    const QString file = m_env->path("photo.png");
    QVERIFY(LvTest::makeImage(8, 8).save(file));
    CTrashBin trash;
    QVERIFY(trash.moveToTrash(file));
    // A new file now holds the old path. Undo must then return an empty string, keep the new
    // content and leave the picture in the trash.
    QVERIFY(LvTest::writeFile(file, "a new file of that name"));
    QCOMPARE(trash.undo(), QString());
    QCOMPARE(LvTest::readFile(file), QByteArray("a new file of that name"));
    QCOMPARE(QDir(trashFiles()).entryList(QDir::Files).size(), 1);
}

void TestTrashBin::onlyPlainFiles()
{
    CTrashBin trash;
    // A missing path, and a folder given either to the trash or to permanent removal, are all
    // refused. The folder stays, and none of them leaves anything to undo.
    QVERIFY(!trash.moveToTrash(m_env->path("missing.png")));
    QVERIFY(QDir().mkpath(m_env->path("folder")));
    QVERIFY(!trash.moveToTrash(m_env->path("folder")));
    QVERIFY(QFileInfo(m_env->path("folder")).isDir());
    QVERIFY(!CTrashBin::removePermanently(m_env->path("folder")));
    QVERIFY(!trash.canUndo());
}

void TestTrashBin::permanentRemovalKeepsLinkTarget()
{
    const QString target = m_env->path("photo.png");
    QVERIFY(LvTest::makeImage(8, 8).save(target));
    const QString link = m_env->path("link.png");
    QVERIFY(QFile::link(target, link));
    QVERIFY(CTrashBin::removePermanently(link));
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo::exists(target));
    // Permanent removal bypasses the trash, so the trash folder may never have been made: it must
    // be absent or empty.
    QVERIFY(!QDir(trashFiles()).exists() || QDir(trashFiles()).isEmpty());
}

QTEST_GUILESS_MAIN(TestTrashBin)
#include "test_trashbin.moc"
