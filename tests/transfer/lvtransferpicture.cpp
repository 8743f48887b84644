/*
 * Finds the test picture: every .jpg under the data's jpeg tree between 10,000 and 400,000 bytes,
 * sorted so every run picks the same first path.
 */
#include "lvtransferpicture.h"

#include <QDirIterator>
#include <QFileInfo>

#include "lvtestfixture.h"

QString LvTransferTest::smallPicture()
{
    const QString root = LvTest::testDataDir();
    if (root.isEmpty())
        return QString();
    QDirIterator it(root + "/jpeg", {"*.jpg"}, QDir::Files, QDirIterator::Subdirectories);
    QStringList found;
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.size() > 10000 && info.size() < 400000)
            found.append(info.filePath());
    }
    found.sort();
    return found.value(0);
}
