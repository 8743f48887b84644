// A file name offered by a phone, made into the name written in the download
// folder: the first input byte chooses how the rest is read (UTF-8, or UTF-16
// as an escaped JSON string may carry lone surrogates). The name is never
// empty, never a path, a hidden or device name or one Windows would change,
// stays within the length limit, is valid Unicode, and cleaning it again
// changes nothing.

#include <QDir>
#include <QRegularExpression>
#include <cstddef>
#include <cstdint>

#include "csafefilename.h"
#include "fuzzsetup.h"

namespace {

QString decode(const uint8_t *data, size_t size)
{
    if (size == 0)
        return QString();
    const char *rest = reinterpret_cast<const char *>(data + 1);
    if (data[0] % 2 == 0)
        return QString::fromUtf8(rest, int(size - 1));
    return QString(reinterpret_cast<const QChar *>(rest), int((size - 1) / 2));
}

void checkName(const QString &name)
{
    static const QRegularExpression forbidden(QStringLiteral("[\\x00-\\x1f\\x7f/\\\\:*?\"<>|]"));
    static const QRegularExpression device(QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    check(!name.isEmpty() && name.size() <= CSafeFileName::kMaxLength);
    check(!name.contains(forbidden));
    check(!name.startsWith('.') && !name.endsWith('.') && !name.endsWith(' ') && !name.startsWith(' '));
    check(!device.match(name).hasMatch());
    for (int i = 0; i < name.size(); ++i) {
        if (name.at(i).isHighSurrogate())
            check(i + 1 < name.size() && name.at(++i).isLowSurrogate());
        else
            check(!name.at(i).isSurrogate());
    }
    check(CSafeFileName::baseName(name) == name);
    const QString folder = QStringLiteral("/download/alice");
    const QString path = QDir::cleanPath(folder + '/' + name);
    check(path.startsWith(folder + '/') && path.lastIndexOf('/') == folder.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkName(CSafeFileName::baseName(decode(data, size)));
    return 0;
}
