#pragma once

#include <QJsonArray>
#include <QMap>
#include <QObject>
#include <QString>

class CKSFuncConfigModel;
class CNetworkUtility;

// The service's switches for the online functions: asks the server parameter
// ("aifunctions") and keeps one switch per function. A failed or empty reply
// keeps the switches of the previous one. Main thread only.
class CFuncParamManage : public QObject
{
    Q_OBJECT
public:
    explicit CFuncParamManage(const QString &backEndUrl, QObject *parent = nullptr);
    ~CFuncParamManage() override;

    Q_INVOKABLE void queryParamByName(const QString &name, const QString &systype);
    // False for a function the service has not named.
    Q_INVOKABLE bool isFuncEnabled(const QString &name) const;
    CKSFuncConfigModel *funcConfig(const QString &name) const { return m_switches.value(name); }
    int count() const { return m_switches.size(); }

signals:
    void loadSysFuncParamFinished();

public slots:
    void onGetSysFuncParam(int retCode, const QJsonArray &arrParam);

private:
    void clear();

    CNetworkUtility *m_network;
    QMap<QString, CKSFuncConfigModel *> m_switches;
};
