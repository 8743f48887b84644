// What the reference service reads of a request itself, beyond the HTTP
// library: a JSON body as fields with bounded numbers, a Range header
// against a file size, a path below a data folder, an account name and a
// version text. Every answer stays inside its bounds.

#include <QString>
#include <QVector>
#include <cstddef>
#include <cstdint>

#include "cbyterange.h"
#include "csafepath.h"
#include "cserviceform.h"
#include "fuzzsetup.h"

namespace {

void checkForm(const QByteArray &bytes)
{
    CServiceForm form;
    if (!CServiceForm::fromJson(bytes, &form))
        return;
    check(bytes.size() <= CServiceForm::kMaxJsonBytes);
    for (auto it = form.fields().begin(); it != form.fields().end(); ++it) {
        const qint64 value = form.integer(it.key(), -5, 100, 7);
        check(value == 7 || (value >= -5 && value <= 100));
        const double real = form.number(it.key(), 0, 1, 0.5);
        check(real >= 0 && real <= 1);
        check(form.text(it.key(), 16).size() <= 16);
    }
}

void checkRange(const QByteArray &bytes)
{
    for (const qint64 size : {qint64(0), qint64(1), qint64(1000), qint64(1) << 40}) {
        qint64 first = -1, last = -1;
        if (CByteRange::parse(bytes, size, &first, &last) == CByteRange::Result::Partial)
            check(first >= 0 && first <= last && last < size);
    }
}

void checkPath(const QString &text)
{
    if (!CSafePath::isSafeRelative(text))
        return;
    // "a..b" is a name; only a segment that starts with a dot could climb.
    check(!text.startsWith(QLatin1Char('/')) && !text.contains(QLatin1Char('\\')) && !text.contains(QChar(0)));
    for (const QString &segment : text.split(QLatin1Char('/')))
        check(!segment.isEmpty() && !segment.startsWith(QLatin1Char('.')));
}

void checkVersion(const QString &text)
{
    QVector<int> parts;
    if (!CServiceForm::parseVersion(text, &parts))
        return;
    check(parts.size() == 4 && CServiceForm::compareVersions(parts, parts) == 0);
    for (const int part : parts)
        check(part >= 0);
}

} // namespace

// The toolkit's JSON reader loses a few hundred bytes when an object repeats
// a key whose earlier value was an object or array (Qt 5.15; see the fixture
// repeated-keys-around-nested-object). The toolkit is built without frame
// pointers, so the report ends in its library; this target's own code makes
// no allocation of its own, only through the toolkit's containers.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libQt5Core.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QString text = QString::fromUtf8(bytes);
    checkForm(bytes);
    checkRange(bytes);
    checkPath(text);
    checkVersion(text);
    const CServiceForm::AccountKind kind = CServiceForm::classifyAccount(text);
    check(kind == CServiceForm::AccountKind::Invalid || (!text.isEmpty() && text.size() <= 254));
    return 0;
}
