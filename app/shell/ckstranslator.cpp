/*
 * Loads and switches the interface translation for the whole application. InitialTranslator
 * records the application and the language folder, probes which mapped languages have a loadable
 * file, and sets the starting language. SetLanguage and ReloadTranslator then swap the installed
 * QTranslator. getString looks strings up in it under one fixed context.
 */
#include "ckstranslator.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {
const char kContext[] = "zephrola";
}

CKSTranslator *CKSTranslator::instance()
{
    // Created on the first call and never deleted; it has no parent.
    static CKSTranslator *translator = new CKSTranslator;
    return translator;
}

CKSTranslator::CKSTranslator(QObject *parent)
    : QObject(parent)
    , m_languageCodes{{0, QStringLiteral("enu")}, {1, QStringLiteral("chs")}, {2, QStringLiteral("cht")}}
{
}

void CKSTranslator::InitialTranslator(QCoreApplication *pApp, QString strLangPath, int nLanguageID)
{
    m_application = pApp;
    m_languagePath = strLangPath;

    // Probed with a throw-away translator, so that a probe never becomes the
    // translation of a language whose own file is missing.
    m_availableLanguages.clear();
    for (auto it = m_languageCodes.cbegin(); it != m_languageCodes.cend(); ++it) {
        QTranslator probe;
        // The map iterates in key order, so m_availableLanguages is sorted by id.
        if (probe.load(translationFile(it.key())))
            m_availableLanguages.append(it.key());
    }
    SetLanguage(nLanguageID);
}

QString CKSTranslator::getString(QString strId, QString defaultString)
{
    if (!m_translator)
        return defaultString;
    const QByteArray id = strId.toLatin1();
    // translate returns an empty string for an id with no translation, which then falls back to
    // defaultString.
    const QString text = m_translator->translate(kContext, id.constData());
    return text.isEmpty() ? defaultString : text;
}

void CKSTranslator::SetLanguage(int nLanguageID)
{
    m_currentLanguage = nLanguageID < 0 ? GetOSLanguage() : nLanguageID;
    ReloadTranslator();
}

int CKSTranslator::GetLanguageByIndex(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_availableLanguages.size() ? m_availableLanguages.at(nIndex) : -1;
}

void CKSTranslator::ReloadTranslator()
{
    if (!m_application)
        return;
    // Loading clears a translator, so a failed load must not touch the one in use.
    auto *translator = new QTranslator(this);
    if (!translator->load(translationFile(m_currentLanguage))) {
        delete translator;
        return;
    }
    if (m_translator) {
        // Removed from the application before it is deleted, so the application never keeps a
        // pointer to a freed translator.
        QCoreApplication::removeTranslator(m_translator);
        delete m_translator;
    }
    m_translator = translator;
    QCoreApplication::installTranslator(m_translator);
}

int CKSTranslator::languageForLocale(const QLocale &locale)
{
    if (locale.language() != QLocale::Chinese)
        return 0;
    return locale.country() == QLocale::China ? 1 : 2;
}

QString CKSTranslator::translationFile(int languageId) const
{
    // Example: path "/lang/" and id 1 give "/lang/translator_chs", which QTranslator loads as
    // translator_chs.qm, so the path must end in a separator. An id not in the map gives just the
    // prefix.
    return m_languagePath + QStringLiteral("translator_") + m_languageCodes.value(languageId);
}
