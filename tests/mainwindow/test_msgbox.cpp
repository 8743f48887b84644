/*
 * Checks the message box and tooltip widgets of the main window. It covers how text codes map to
 * button and icon kinds, and which result code exec returns for each way of closing the box. It
 * also checks where the box is placed and which points can drag it, that title and message show
 * markup as literal text, and that the tooltip keeps its three lines and hides when its window is
 * deactivated. initTestCase builds the test environment and then the settings singleton with a
 * 1920 × 1080 screen before any box exists; cleanupTestCase tears them down in reverse order.
 */
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "lvtestfixture.h"
#include "mainwindow/cksmsgbox.h"
#include "mainwindow/ckstooltip.h"
#include "shell/cksappsetting.h"

class TestMsgBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void kindsFromTexts_data();
    void kindsFromTexts();
    void resultCodes_data();
    void resultCodes();
    void dragOnlyFromTitleStrip();
    void serverTextIsPlain();
    void tooltipShowsItsLines();

private:
    QScopedPointer<LvTestEnvironment> m_env;
};

void TestMsgBox::initTestCase()
{
    m_env.reset(new LvTestEnvironment);
    // The settings singleton is created from the fixture's program directory and given a fixed
    // 1920 × 1080 screen, so every box made later sees the same screen.
    CKSAppSetting::createInstance(LvTest::programDir())->setScreenSize(QSize(1920, 1080));
}

void TestMsgBox::cleanupTestCase()
{
    // The singleton goes before the environment is reset, the reverse of the order in
    // initTestCase.
    CKSAppSetting::destroyInstance();
    m_env.reset();
}

void TestMsgBox::kindsFromTexts_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<int>("buttonKind");
    QTest::addColumn<int>("iconKind");
    QTest::newRow("defaults") << "OK" << "INFO" << int(CKSMsgBox::ButtonOk) << int(CKSMsgBox::IconInfo);
    QTest::newRow("yes no question") << "YESNO" << "QUESTION" << int(CKSMsgBox::ButtonYesNo)
                                     << int(CKSMsgBox::IconQuestion);
    QTest::newRow("three buttons, error") << "YESNOCANCEL" << "ERROR" << int(CKSMsgBox::ButtonYesNoCancel)
                                          << int(CKSMsgBox::IconError);
    QTest::newRow("ok cancel, warning") << "OKCANCEL" << "WARNING" << int(CKSMsgBox::ButtonOkCancel)
                                        << int(CKSMsgBox::IconWarning);
    // Texts that match no known kind fall back to the same kinds as the defaults row: an OK button
    // and the info icon.
    QTest::newRow("unknown falls back") << "MAYBE" << "SMILE" << int(CKSMsgBox::ButtonOk)
                                        << int(CKSMsgBox::IconInfo);
}

void TestMsgBox::kindsFromTexts()
{
    QFETCH(QString, type);
    QFETCH(QString, icon);
    QFETCH(int, buttonKind);
    QFETCH(int, iconKind);
    // Kinds are compared as ints because the data rows store the enum values in int columns.
    QCOMPARE(int(CKSMsgBox::buttonKind(type)), buttonKind);
    QCOMPARE(int(CKSMsgBox::iconKind(icon)), iconKind);
}

void TestMsgBox::resultCodes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("press"); // a button label, "close" or "escape"
    QTest::addColumn<int>("result");
    // Expected exec() codes: 0 for the first button, 1 for No, 2 for Escape and for Cancel
    // wherever it sits (second of two in OKCANCEL, third in YESNOCANCEL), and 3 for the close
    // button.
    QTest::newRow("confirm") << "OK" << QStringList{"Confirm"} << "Confirm" << 0;
    QTest::newRow("close button") << "OK" << QStringList{"Confirm"} << "close" << 3;
    QTest::newRow("yes") << "YESNO" << QStringList{"Yes", "No"} << "Yes" << 0;
    QTest::newRow("no") << "YESNO" << QStringList{"Yes", "No"} << "No" << 1;
    QTest::newRow("escape") << "YESNO" << QStringList{"Yes", "No"} << "escape" << 2;
    QTest::newRow("cancel") << "YESNOCANCEL" << QStringList{"Yes", "No", "Cancel"} << "Cancel" << 2;
    QTest::newRow("ok cancel has a way out") << "OKCANCEL" << QStringList{"Confirm", "Cancel"} << "Cancel" << 2;
}

void TestMsgBox::resultCodes()
{
    QFETCH(QString, type);
    QFETCH(QStringList, labels);
    QFETCH(QString, press);
    // The icon is always the question icon here, so the button labels compared below depend only
    // on the button kind taken from the row's type text.
    CKSMsgBox box(nullptr, CKSMsgBox::buttonKind(type), CKSMsgBox::IconQuestion);
    box.setTitle("Delete");
    box.setMessage("Delete this picture?");
    QStringList shown;
    for (QPushButton *button : box.buttons())
        shown.append(button->text());
    QCOMPARE(shown, labels);
    QVERIFY(box.iconLabel());

    // exec() blocks in its own event loop. The press is therefore queued with a zero-delay timer,
    // which fires only once that loop is running and can end it with the result code.
    QTimer::singleShot(0, &box, [&box, press] {
        if (press == "close") {
            box.closeButton()->click();
        } else if (press == "escape") {
            QTest::keyClick(&box, Qt::Key_Escape);
        } else {
            // Clicks each button whose text equals the wanted label; the labels in every row are
            // distinct, so exactly one is clicked.
            for (QPushButton *button : box.buttons())
                if (button->text() == press)
                    button->click();
        }
    });
    QFETCH(int, result);
    QCOMPARE(box.exec(), result);
}

void TestMsgBox::dragOnlyFromTitleStrip()
{
    CKSMsgBox box(nullptr, CKSMsgBox::ButtonOk, CKSMsgBox::IconInfo);
    box.placeOnScreen(QSize(1920, 1080));
    // The box is centred on the screen: for 560 × 290 on 1920 × 1080, x = (1920 − 560) / 2 = 680
    // and y = (1080 − 290) / 2 = 395.
    QCOMPARE(box.geometry(), QRect((1920 - 560) / 2, (1080 - 290) / 2, 560, 290));
    // Points are in box coordinates: (100, 20) lies in the title strip, y 59 is already below it,
    // and the left edge at x 0 does not count as a handle.
    QVERIFY(box.isDragHandle(QPoint(100, 20)));
    QVERIFY(!box.isDragHandle(QPoint(100, 59)));
    QVERIFY(!box.isDragHandle(QPoint(0, 20)));

    box.show();
    const QPoint start = box.pos();
    // The press at y 100 is outside the title strip, so moving by 50, 30 with the button held must
    // leave the box where show() put it.
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(&box, QPoint(150, 130));
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(150, 130));
    QCOMPARE(box.pos(), start);
}

// Title and text may come from the service: markup in them is shown as typed,
// so a reply cannot put links or pictures into the box.
void TestMsgBox::serverTextIsPlain()
{
    const QString title = "<img src=\"http://127.0.0.1:9/t.png\">Notice";
    const QString text = "<a href=\"http://127.0.0.1:9/\">click</a> <b>now</b>";
    CKSMsgBox box(nullptr, CKSMsgBox::ButtonOk, CKSMsgBox::IconInfo);
    box.setTitle(title);
    box.setMessage(text);
    int shown = 0;
    // Only labels whose text equals the title or the message exactly are checked. The final count
    // of 2 proves both were shown verbatim, markup included.
    for (QLabel *label : box.findChildren<QLabel *>()) {
        if (label->text() != title && label->text() != text)
            continue;
        ++shown;
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(!label->openExternalLinks());
        // Besides the plain format, neither opening external links nor mouse access to links may
        // be turned on for these labels.
        QVERIFY(!(label->textInteractionFlags() & Qt::LinksAccessibleByMouse));
    }
    QCOMPARE(shown, 2);
}

void TestMsgBox::tooltipShowsItsLines()
{
    CKSTooltip tooltip;
    // The third line is given markup and must come back unchanged from getImageText.
    tooltip.showAt(QPoint(40, 60), "IMG_0001.JPG", "4000*3000", "<b>preview</b>");
    QVERIFY(tooltip.isVisible());
    QCOMPARE(tooltip.pos(), QPoint(40, 60));
    QCOMPARE(tooltip.getMainText(), QString("IMG_0001.JPG"));
    QCOMPARE(tooltip.getAdditionText(), QString("4000*3000"));
    QCOMPARE(tooltip.getImageText(), QString("<b>preview</b>"));
    // The deactivation event is sent directly, and sendEvent delivers it synchronously, so
    // visibility can be checked on the next line without waiting.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&tooltip, &deactivate);
    QVERIFY(!tooltip.isVisible());
}

QTEST_MAIN(TestMsgBox)
#include "test_msgbox.moc"
