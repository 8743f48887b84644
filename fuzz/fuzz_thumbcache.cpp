// A folder's thumbnail cache as it is read back from disk: whatever the file
// holds, reading it gives a list (maybe empty) and never takes more memory
// than its bytes can honestly inflate to.

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "cthumbcache.h"
#include "fuzzsetup.h"

namespace {
QTemporaryDir *appData = nullptr;
const QString kFolder = QStringLiteral("/photos/trip");
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzProcess();
    appData = new QTemporaryDir;
    QDir().mkpath(appData->path() + "/thumb_list");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const CThumbCache cache(appData->path());
    QFile file(cache.cacheFile(kFolder));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    const QJsonArray items = cache.load(kFolder);
    for (const QJsonValue &item : items)
        (void)item.toObject().value(QStringLiteral("imgdata")).toString().size();
    return 0;
}
