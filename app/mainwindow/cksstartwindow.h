#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;

// The program's window until the QML main window arrives: shows the picture
// given on the command line or handed over by a second start.
class CKSStartWindow : public QWidget
{
    Q_OBJECT

public:
    explicit CKSStartWindow(QWidget *parent = nullptr);

    // Opens every supported element in turn; the last one stays shown.
    void processArgument(const QStringList &arguments);
    QString getCurrentFile() const { return m_currentFile; }

public slots:
    void onFilesHandedOver(const QStringList &names);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPicture();

    QLabel *m_picture = nullptr;
    QString m_currentFile;
    QImage m_image;
};
