#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include "mainwindow/cksmsgbox.h"

// Closes every message box of the program that opens and counts them, so a
// test can go on past a modal warning.
class LvBoxCloser : public QObject
{
public:
    LvBoxCloser()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<CKSMsgBox *>(widget);
                if (box && box->isVisible()) {
                    ++shown;
                    box->OnButtonOK();
                }
            }
        });
        m_timer.start(20);
    }
    int shown = 0;

private:
    QTimer m_timer;
};
