#pragma once

#include <QLocale>
#include <QMap>
#include <QObject>
#include <QString>

#include "ilocalize.h"

class QCoreApplication;
class QTranslator;

// The process-wide translator: one of three interface languages (0 English,
// 1 Simplified Chinese, 2 Traditional Chinese) loaded from
// "translator_<code>.qm" in the language folder. QML reaches it as "appTranslator".
class CKSTranslator : public QObject, public ILocalize
{
    Q_OBJECT
public:
    static CKSTranslator *instance();

    explicit CKSTranslator(QObject *parent = nullptr);

    // A negative nLanguageID means the language of the system locale.
    Q_INVOKABLE void InitialTranslator(QCoreApplication *pApp, QString strLangPath, int nLanguageID);
    Q_INVOKABLE QString getString(QString strId, QString defaultString = QString()) override;
    Q_INVOKABLE void SetLanguage(int nLanguageID);
    Q_INVOKABLE int GetLanguage() const { return m_currentLanguage; }
    // 1 for Chinese in China, 2 for Chinese elsewhere, 0 otherwise; from the
    // default locale (the system's unless the program sets another).
    Q_INVOKABLE int GetOSLanguage() const { return languageForLocale(QLocale()); }
    Q_INVOKABLE int GetLanguageCount() const { return m_availableLanguages.size(); }
    // The index-th available language id, -1 when out of range.
    Q_INVOKABLE int GetLanguageByIndex(int nIndex) const;
    Q_INVOKABLE void ReloadTranslator();

    static int languageForLocale(const QLocale &locale);

private:
    QString translationFile(int languageId) const;

    QCoreApplication *m_application = nullptr;
    QTranslator *m_translator = nullptr;
    QString m_languagePath;
    int m_currentLanguage = 0;
    QMap<int, QString> m_languageCodes;
    QList<int> m_availableLanguages;
};
