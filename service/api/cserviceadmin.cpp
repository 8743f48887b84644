/*
 * Runs one administration command, chosen by the options' mode, against the context's database and
 * data folders. run dispatches on the mode. Each command reads its positional values from
 * adminArguments and the rest from named options, prints results to standard output, and returns
 * the process exit code: 0 on success, 1 through fail. Serve is not a command here, so it falls
 * through to the error.
 */
#include "cserviceadmin.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "cpasswordhash.h"
#include "csafepath.h"
#include "cservicecontext.h"
#include "cserviceform.h"

namespace {

// Writes the message to standard error and yields exit code 1, so a command can return its result
// directly.
int fail(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 1;
}

void print(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
}

} // namespace

int CServiceAdmin::run()
{
    switch (m_context.options().mode) {
    case CServiceOptions::Mode::AddUser:
        return addUser();
    case CServiceOptions::Mode::PostMessage:
        return postMessage();
    case CServiceOptions::Mode::SetParam:
        return setParam();
    case CServiceOptions::Mode::PublishUpgrade:
        return publishUpgrade();
    case CServiceOptions::Mode::ExpireTokens:
        return expireTokens();
    case CServiceOptions::Mode::DumpRequests:
        return dumpRequests();
    case CServiceOptions::Mode::Serve:
        break;
    }
    // Serve, and any mode value outside the listed cases, ends here with exit code 1.
    return fail(QStringLiteral("not an administration command"));
}

// The password is the one a user types; the program sends its MD5 text,
// and the slow hash is made of that.
int CServiceAdmin::addUser()
{
    const QString account = m_context.options().adminArguments.value(0);
    const QString password = m_context.options().adminArguments.value(1);
    const CServiceForm::AccountKind kind = CServiceForm::classifyAccount(account);
    // Only the invalid and malformed kinds are refused. Any other kind that classifyAccount
    // returns is accepted.
    if (kind == CServiceForm::AccountKind::Invalid || kind == CServiceForm::AccountKind::BadEmail
        || kind == CServiceForm::AccountKind::BadMobile || password.isEmpty())
        return fail(QStringLiteral("need a valid account and a password"));
    // The typed password is first turned into the client's MD5 text, so the stored hash matches
    // what a signing-in client sends. An empty result from make counts as a failure.
    const QString hash = CPasswordHash::make(CPasswordHash::clientText(password));
    if (hash.isEmpty()
        || !m_context.database().setUser(account, hash, m_context.options().nickName, m_context.options().avatarUrl))
        return fail(QStringLiteral("could not store the account"));
    print(QStringLiteral("account %1 stored").arg(account));
    return 0;
}

int CServiceAdmin::postMessage()
{
    const QString title = m_context.options().adminArguments.value(0);
    const QString content = m_context.options().adminArguments.value(1);
    const QString to = m_context.options().account;
    CServiceDatabase::User user;
    // An empty account posts to every user. A named account must exist: otherwise the database's
    // subquery would yield NULL and the message would reach everyone.
    if (!to.isEmpty() && !m_context.database().findUser(to, &user))
        return fail(QStringLiteral("no account ") + to);
    const qint64 id = m_context.database().postMessage(to, title, content);
    // The database returns 0 when the insert fails; otherwise the new message id is printed.
    if (id == 0)
        return fail(QStringLiteral("could not post the message"));
    print(QString::number(id));
    return 0;
}

int CServiceAdmin::setParam()
{
    const QStringList &a = m_context.options().adminArguments;
    // Positional arguments are group, name, instruct and value, in that order, with systype taken
    // from its own option. A missing argument becomes a default QString through value().
    if (!m_context.database().setParam(a.value(0), m_context.options().systype, a.value(1), a.value(2), a.value(3)))
        return fail(QStringLiteral("could not set the parameter"));
    return 0;
}

// Copies the package into upgrade/ and offers it; a package of the same name
// is replaced.
int CServiceAdmin::publishUpgrade()
{
    const QString source = m_context.options().adminArguments.value(0);
    const QString version = m_context.options().adminArguments.value(1);
    QVector<int> parts;
    // The version is checked before any file is touched, so a bad version leaves the existing
    // package in place.
    if (!CServiceForm::parseVersion(version, &parts))
        return fail(QStringLiteral("the version needs four numeric parts"));
    const QString name = QFileInfo(source).fileName();
    // Only the file-name part of the source is kept. It must pass the same name rules CSafePath
    // applies to requests, so the package can later be resolved under upgrade/.
    if (!CSafePath::isSafeRelative(name))
        return fail(QStringLiteral("the package name may hold letters, digits, '.', '_' and '-' only"));
    const QString target = m_context.dataPath(QStringLiteral("upgrade/")) + name;
    // QFile::copy does not overwrite an existing file, so the old package is removed first. Its
    // .sig, which would belong to the old contents, is removed as well.
    QFile::remove(target);
    QFile::remove(target + QStringLiteral(".sig"));
    if (!QFile::copy(source, target))
        return fail(QStringLiteral("cannot copy ") + source);
    const CServiceDatabase::Upgrade upgrade{version, m_context.options().releaseNotes, m_context.options().readme, name,
                                            QString()};
    // Each publish adds a new offer row for the os type. The stored file name is the bare name,
    // not the full target path.
    if (!m_context.database().publishUpgrade(m_context.options().osType, upgrade))
        return fail(QStringLiteral("could not store the offer"));
    // Signing runs only when a signing key was loaded; without one the package is offered
    // unsigned.
    if (m_context.signer().isLoaded() && !m_context.signer().ensureSignature(target))
        return fail(QStringLiteral("could not sign the package"));
    print(QStringLiteral("offered %1 as %2").arg(name, version));
    return 0;
}

int CServiceAdmin::expireTokens()
{
    // Prints how many of the account's tokens were set to expire now. An unknown account prints 0.
    const int count =
        m_context.database().expireTokens(m_context.options().adminArguments.value(0), CServiceContext::now());
    print(QString::number(count));
    return 0;
}

int CServiceAdmin::dumpRequests()
{
    for (const QString &shape : m_context.database().recordedRequests())
        print(shape);
    return 0;
}
