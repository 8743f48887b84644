#pragma once

#include <QStringList>

class QTextStream;

// The program's own options, read before any window or display is needed:
// --help, --version and --info FILE…; "--" ends the options. Every other
// argument is a file name for the viewer, as before.
class CCommandLine
{
public:
    enum Mode { View, Help, Version, Info };

    static CCommandLine parse(const QStringList &arguments);

    Mode mode() const { return m_mode; }
    // The viewer's files, or the files to describe with --info.
    QStringList files() const { return m_files; }

    static QString helpText();
    static QString versionText();
    // Writes the information text of each file; 0 when all could be read,
    // 1 when one could not, 2 when no file was named.
    static int printInfo(const QStringList &files, QTextStream &out, QTextStream &err);

private:
    Mode m_mode = View;
    QStringList m_files;
};
