#pragma once

#include <QObject>

// The system tooltip for the QML pages (context property "mtoolTip").
class ToolTip : public QObject
{
    Q_OBJECT

public:
    explicit ToolTip(QObject *parent = nullptr);

    Q_INVOKABLE void showToolTip(const QString &text = QString());
    Q_INVOKABLE void setToolTipFont(const QString &family);
    Q_INVOKABLE void hideToolTip();
};
