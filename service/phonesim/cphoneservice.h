#pragma once

#include <QString>

// The phone's calls to the reference service: the single-chunk upload whose
// reply names the download address, and the download of an offered file.
// Both wait in a local event loop (the simulator does one thing at a time).
class CPhoneService
{
public:
    static constexpr int kTimeoutMs = 30000;

    // The download address of the uploaded file, or empty.
    static QString upload(const QString &serviceBase, const QString &filePath);
    // The bytes at url (http or https only, at most maxBytes), written to
    // path; false on any failure, with nothing left at path.
    static bool download(const QString &url, const QString &path, qint64 maxBytes);
};
