/*
 * A name and an enabled flag, both set once in the constructor and shown to QML as constant
 * properties, so no change signal ever fires.
 */
#pragma once

#include <QObject>
#include <QString>

// One online function's switch as the service set it.
class CKSFuncConfigModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool enabled READ isEnabled CONSTANT)
public:
    CKSFuncConfigModel(const QString &name, bool enabled, QObject *parent = nullptr)
        : QObject(parent)
        , m_name(name)
        , m_enabled(enabled)
    { }

    QString name() const { return m_name; }
    bool isEnabled() const { return m_enabled; }

private:
    // Both fields are const: a different switch state needs a new object.
    const QString m_name;
    const bool m_enabled;
};
