/*
 * Checks the command line in two ways: CCommandLine::parse is given argument lists and its mode
 * and file list are compared, and the built lumivue binary is started as a child process with its
 * display variables removed, then its exit code, standard output and standard error are read back.
 * Each run of answersWithoutDisplay gets a fresh LvTestEnvironment with TMPDIR pointed into it, so
 * a missing window log there shows the window's start-up never ran. infoMatchesExiftool asks
 * exiftool first and expects the program's --info lines to carry the same make, model and ISO.
 * Rows that need the third-party pictures skip when those are absent.
 */
#include <QProcess>
#include <QtTest>

#include "cprograminfo.h"
#include "lvtestfixture.h"
#include "shell/ccommandline.h"

// The program's own options: how arguments are read, and the real program
// answering --help, --version and --info on a machine without a display.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
    void infoMatchesExiftool();

private:
    static QProcessEnvironment noDisplay();
    QScopedPointer<LvTestEnvironment> m_env;
};

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("pictures") << QStringList{"a.jpg", "b.png"} << int(CCommandLine::View)
                              << QStringList{"a.jpg", "b.png"};
    QTest::newRow("nothing") << QStringList{} << int(CCommandLine::View) << QStringList{};
    QTest::newRow("help") << QStringList{"--help"} << int(CCommandLine::Help) << QStringList{};
    // Help still wins when a file comes before it, and that file is kept in files().
    QTest::newRow("help after a file") << QStringList{"a.jpg", "--help"} << int(CCommandLine::Help)
                                       << QStringList{"a.jpg"};
    QTest::newRow("version") << QStringList{"--version"} << int(CCommandLine::Version) << QStringList{};
    QTest::newRow("info") << QStringList{"--info", "a.jpg", "b.png"} << int(CCommandLine::Info)
                          << QStringList{"a.jpg", "b.png"};
    // "--" ends option reading: the --help after it is a file name and the mode stays View.
    QTest::newRow("dash dash ends options")
        << QStringList{"--", "--help", "a.jpg"} << int(CCommandLine::View) << QStringList{"--help", "a.jpg"};
    // After "--", a word spelled like an option is a file while the mode set before it stays Info.
    QTest::newRow("info of a file named --version")
        << QStringList{"--info", "--", "--version"} << int(CCommandLine::Info) << QStringList{"--version"};
    // Words that are not the program's own options, including -h, pass through as files in View
    // mode.
    QTest::newRow("unknown options stay files")
        << QStringList{"--fullscreen", "disable_splash", "-h"} << int(CCommandLine::View)
        << QStringList{"--fullscreen", "disable_splash", "-h"};
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, mode);
    QFETCH(QStringList, files);
    const CCommandLine line = CCommandLine::parse(arguments);
    QCOMPARE(int(line.mode()), mode);
    QCOMPARE(line.files(), files);
}

// Copies this process's environment without DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM, so the
// child can reach neither X nor Wayland and is not steered to any Qt platform plugin; the answers
// must come without one.
QProcessEnvironment TestCommandLine::noDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    return env;
}

// Exit codes: 0 when every file is answered, 1 when a file cannot be read, and 2 when --info has
// no file at all.
void TestCommandLine::answersWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("outputHas");
    QTest::addColumn<QString>("errorHas");
    const QString data = LvTest::testDataDir();
    const QString gps = data + "/exif/exif-samples-gps/DSCN0010.jpg";
    const QString png = data + "/png/pngsuite/basn2c08.png";
    QTest::newRow("help") << QStringList{"--help"} << 0 << QStringList{"Usage: lumivue", "--info FILE"} << QString();
    QTest::newRow("version") << QStringList{"--version"} << 0
                             << QStringList{"lumivue " + CProgramInfo::version() + "\n"} << QString();
    QTest::newRow("jpeg with GPS") << QStringList{"--info", gps} << 0
                                   << QStringList{"File name: DSCN0010.jpg", "Image format: jpeg",
                                                  "Image size: 640 x 480 (4:3)", "Camera model: COOLPIX P6000",
                                                  "GPS Latitude: North latitude 43d 28m"}
                                   << QString();
    QTest::newRow("png and jpeg") << QStringList{"--info", png, gps} << 0
                                  << QStringList{"File name: basn2c08.png", "Image size: 32 x 32 (1:1)",
                                                 "File name: DSCN0010.jpg"}
                                  << QString();
    QTest::newRow("turned by its orientation")
        << QStringList{"--info", data + "/exif/orientation/Landscape_6.jpg"} << 0
        << QStringList{"Image size: 1800 x 1200 (3:2)", "Orientation: rotate 90 CW"} << QString();
    // A readable file before a missing one: the first file's lines are still printed, but the exit
    // code becomes 1 and stderr says "cannot read".
    QTest::newRow("missing file") << QStringList{"--info", gps, data + "/no such file.jpg"} << 1
                                  << QStringList{"File name: DSCN0010.jpg"} << "cannot read";
    QTest::newRow("not a picture") << QStringList{"--info", data + "/SOURCES.md"} << 1 << QStringList{}
                                   << "cannot read";
    QTest::newRow("no file") << QStringList{"--info"} << 2 << QStringList{} << "needs at least one file";
}

// As a script would run it: no display at all, and nothing of the window's
// start (no log, no instance lock) in the way.
void TestCommandLine::answersWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, outputHas);
    QFETCH(QString, errorHas);
    // Only rows with a file argument need the pictures; help, version and the bare --info still
    // run without them.
    if (LvTest::testDataDir().isEmpty() && arguments.size() > 1)
        QSKIP("third-party test pictures are not on this machine");
    // A fresh environment per row, so a log left by one row cannot decide the check in another.
    m_env.reset(new LvTestEnvironment);
    QProcess program;
    QProcessEnvironment env = noDisplay();
    // The log path checked at the end lies under this TMPDIR.
    env.insert("TMPDIR", m_env->path("tmp"));
    program.setProcessEnvironment(env);
    program.start(LvTest::programDir() + "/lumivue", arguments);
    // A run that hangs fails here after 20 seconds instead of blocking the suite.
    QVERIFY(program.waitForFinished(20000));
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    const QString err = QString::fromUtf8(program.readAllStandardError());
    // Checked before the exit code so that a crash is not read as an ordinary exit.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == exitCode, qPrintable(out + err));
    for (const QString &text : outputHas)
        QVERIFY2(out.contains(text), qPrintable(text + " missing in:\n" + out));
    if (!errorHas.isEmpty())
        QVERIFY2(err.contains(errorHas), qPrintable(err));
    QVERIFY(!out.contains("<br>"));
    // The log under TMPDIR/kstmp only appears if the window's start-up ran; its absence shows the
    // option was answered before that point.
    QVERIFY2(!QFileInfo::exists(m_env->path("tmp/kstmp/LumiVueLog.txt")), "the window's start-up ran");
}

// The camera lines say what exiftool reads from the same file.
void TestCommandLine::infoMatchesExiftool()
{
    const QString data = LvTest::testDataDir();
    if (data.isEmpty() || QStandardPaths::findExecutable("exiftool").isEmpty())
        QSKIP("needs the third-party pictures and exiftool (scripts/deps.sh test)");
    const QString file = data + "/exif/exif-samples/Canon_40D.jpg";
    QProcess exiftool;
    // -s3 prints the bare values, one per line, in the order asked: make, model, ISO.
    exiftool.start("exiftool", {"-s3", "-Make", "-Model", "-ISO", file});
    QVERIFY(exiftool.waitForFinished(20000));
    const QStringList expected = QString::fromUtf8(exiftool.readAllStandardOutput()).trimmed().split('\n');
    // Three lines are needed so that at(0) to at(2) below exist; fewer means the file lacks one of
    // the tags.
    QCOMPARE(expected.size(), 3);
    QProcess program;
    program.setProcessEnvironment(noDisplay());
    program.start(LvTest::programDir() + "/lumivue", {"--info", file});
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitCode(), 0);
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    // Each value is trimmed so that trailing spaces or line ends in exiftool's output do not break
    // the match.
    QVERIFY2(out.contains("Camera make: " + expected.at(0).trimmed()), qPrintable(out));
    QVERIFY2(out.contains("Camera model: " + expected.at(1).trimmed()), qPrintable(out));
    // The program prints the ISO value after an "ISO-" prefix.
    QVERIFY2(out.contains("ISO speed: ISO-" + expected.at(2).trimmed()), qPrintable(out));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
