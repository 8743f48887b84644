/*
 * Keeps one on/off switch per online function, taken from the server's parameter reply.
 * queryParamByName sends the request through the owned CNetworkUtility. Its answer arrives in
 * onGetSysFuncParam, which rebuilds the whole map and emits loadSysFuncParamFinished, after which
 * callers read isFuncEnabled or funcConfig.
 */
#include "cfuncparammanage.h"

#include <QJsonObject>

#include "cksfuncconfigmodel.h"
#include "cnetworkutility.h"

CFuncParamManage::CFuncParamManage(const QString &backEndUrl, QObject *parent)
    : QObject(parent)
{
    ControllerConfig config;
    config.queryParamUrl = backEndUrl + QStringLiteral("/api/v1/common/queryparambyname");
    m_network = new CNetworkUtility(config, this);
    connect(m_network, qOverload<int, QJsonArray>(&CNetworkUtility::queryParamByName), this,
            &CFuncParamManage::onGetSysFuncParam);
}

CFuncParamManage::~CFuncParamManage()
{
    // The connection is cut before the utility is deleted, so no reply reaches onGetSysFuncParam
    // once destruction has begun.
    m_network->disconnect(this);
    delete m_network;
    clear();
}

void CFuncParamManage::queryParamByName(const QString &name, const QString &systype)
{
    m_network->queryParamByName(name, systype);
}

bool CFuncParamManage::isFuncEnabled(const QString &name) const
{
    const CKSFuncConfigModel *config = m_switches.value(name);
    return config && config->isEnabled();
}

void CFuncParamManage::clear()
{
    qDeleteAll(m_switches);
    m_switches.clear();
}

void CFuncParamManage::onGetSysFuncParam(int retCode, const QJsonArray &arrParam)
{
    if (retCode != 0 || arrParam.isEmpty())
        return;
    // A good reply replaces every switch, so a name missing from it reads as off afterwards.
    clear();
    for (const QJsonValue &element : arrParam) {
        const QJsonObject entry = element.toObject();
        const QString name = entry.value(QStringLiteral("instruct")).toString();
        // For example, 1 or "1" switch a function on, while 0, "off" or 1.5 switch it off, because
        // toInt gives 0 for a double that is not whole.
        const QJsonValue value = entry.value(QStringLiteral("value"));
        // Text read as a decimal integer; anything else counts as 0.
        const int number = value.isDouble() ? value.toInt() : value.toString().toInt();
        // If the reply names a function twice, the last entry wins and the earlier model is freed.
        delete m_switches.take(name);
        m_switches.insert(name, new CKSFuncConfigModel(name, number != 0));
    }
    emit loadSysFuncParamFinished();
}
