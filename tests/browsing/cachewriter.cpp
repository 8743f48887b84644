// Keeps rewriting one folder's thumbnail cache, each time with another number
// of items, printing "written N" after every commit.
#include <QCoreApplication>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTextStream>

#include "browsing/cthumbcache.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    const CThumbCache cache(args.at(1));
    // Thumbnails do not compress: neither may the test data, or each write is tiny.
    QByteArray noise(150000, '\0');
    QRandomGenerator generator(7);
    for (char &byte : noise)
        byte = char(generator.generate());
    const QString thumb = QString::fromLatin1(noise.toBase64());
    QTextStream out(stdout);
    for (int round = 1;; ++round) {
        QJsonArray items;
        for (int i = 0; i < 20 + round % 7; ++i)
            items.append(QJsonObject{{"filename", QString("p%1.jpg").arg(i)}, {"imgdata", thumb + QString::number(round)},
                                     {"checked", true}});
        if (!cache.save(args.at(2), items))
            return 1;
        out << "written " << items.size() << Qt::endl;
    }
}
