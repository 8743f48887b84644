#include "cversionrule.h"

#include <QStringList>
#include <QVector>
#include <algorithm>

namespace {

// The four numbers, or an empty list when the text is not such a version.
QVector<qulonglong> parts(const QString &version)
{
    const QStringList texts = version.split(QLatin1Char('.'));
    if (texts.size() != 4)
        return {};
    QVector<qulonglong> numbers;
    for (const QString &text : texts) {
        bool ok = false;
        // Digits only: no sign, no spaces, at most 18 of them.
        const bool digits = !text.isEmpty() && text.size() <= 18
            && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= '0' && c <= '9'; });
        const qulonglong number = text.toULongLong(&ok);
        if (!digits || !ok)
            return {};
        numbers.append(number);
    }
    return numbers;
}

} // namespace

bool CVersionRule::isNewer(const QString &offered, const QString &current)
{
    const QVector<qulonglong> next = parts(offered);
    const QVector<qulonglong> now = parts(current);
    if (next.isEmpty() || now.isEmpty())
        return false;
    return next[0] == now[0] && next[1] == now[1] && next[2] == now[2] && next[3] > now[3];
}
