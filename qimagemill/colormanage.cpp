/*
 * Connects QImageMill to Little CMS. It loads ICC profiles from the application directory and
 * caches their bytes and the CMYK/sRGB transforms in process-wide statics, which share one mutex.
 * It also builds per-image transforms for reading embedded profiles, for converting pixels in
 * place to sRGB and for writing CMYK. Read transforms go through prepareIccReadTransform, then
 * doIccTransformRead, then releaseIccReadTransform. A save transform is built by prepareSaveCmyk,
 * shared along the m_nextImage chain, used by doCmykTransform and deleted by releaseSaveCmyk from
 * the chain head.
 */
#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <lcms2.h>

#include "qimagemill.h"
#include "qimagemillio_p.h"

// Created lazily by prepareCmykToRgbTransform and kept for the life of the process; nothing here
// deletes them.
void *QImageMill::m_cmykToRgbTransform = nullptr;
void *QImageMill::m_rgbToCmykTransform = nullptr;
// Serialised profile bytes. Empty means not loaded yet or the load failed, so a failed load is
// tried again on the next request.
QByteArray QImageMill::m_cmykProfile;
QByteArray QImageMill::m_labProfile;
QByteArray QImageMill::m_xyzProfile;

namespace {

const char CmykProfileName[] = "cmyk.icm";
const char XyzProfileName[] = "XYZ-D50-Identity-vorn-V4.icc";

// The process-wide transforms and profile caches are filled on first use from
// whichever thread gets there first.
QMutex g_staticsLock;

// Returns null when there is no QCoreApplication (the directory is empty) or the file cannot be
// opened; the caller closes the returned profile.
cmsHPROFILE openShippedProfile(const char *name)
{
    const QString dir = icc_profile_dir();
    if (dir.isEmpty())
        return nullptr;
    const QByteArray path = (dir + QLatin1String(name)).toUtf8();
    return cmsOpenProfileFromFile(path.constData(), "r");
}

// Uses two passes: the first call, with a null buffer, only asks for the size and the second fills
// the buffer. Returns empty for a null profile or on any failure.
QByteArray serialise(cmsHPROFILE profile)
{
    QByteArray bytes;
    cmsUInt32Number size = 0;
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(int(size));
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    return bytes;
}

// The lock is held for the whole load so two threads cannot both fill the same cache.
void cacheShippedProfile(QByteArray &cache, const char *name)
{
    QMutexLocker lock(&g_staticsLock);
    if (!cache.isEmpty())
        return;
    cmsHPROFILE profile = openShippedProfile(name);
    if (!profile)
        return;
    cache = serialise(profile);
    cmsCloseProfile(profile);
}

// Returns null if either profile is missing, so callers can pass unchecked profiles. They may
// close both profiles once the transform exists.
cmsHTRANSFORM makeTransform(cmsHPROFILE in, cmsUInt32Number inType, cmsHPROFILE out, cmsUInt32Number outType)
{
    if (!in || !out)
        return nullptr;
    return cmsCreateTransform(in, inType, out, outType, INTENT_PERCEPTUAL, 0);
}

// Chains the embedded profile into sRGB. Both profiles are closed before returning because the
// transform does not need them. Returns null if the bytes are not a readable profile.
cmsHTRANSFORM profileToSrgb(const QByteArray &profile, cmsUInt32Number inType, cmsUInt32Number outType)
{
    cmsHPROFILE embedded = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
    if (!embedded)
        return nullptr;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE chain[2] = {embedded, srgb};
    cmsHTRANSFORM transform = cmsCreateMultiprofileTransform(chain, 2, inType, outType, INTENT_PERCEPTUAL, 0);
    cmsCloseProfile(srgb);
    cmsCloseProfile(embedded);
    return transform;
}

// Does nothing if any pointer is null. The separate byte strides allow padded scanlines on either
// side.
void runLines(void *transform, const void *in, void *out, uint pixelsPerLine, uint lineCount,
              uint bytesPerLineIn, uint bytesPerLineOut)
{
    if (transform && in && out)
        cmsDoTransformLineStride(transform, in, out, pixelsPerLine, lineCount, bytesPerLineIn,
                                 bytesPerLineOut, 0, 0);
}

bool isLabType(uint type)
{
    return type == TYPE_Lab_8 || type == TYPE_Lab_16;
}

} // namespace

QString icc_profile_dir()
{
    if (!QCoreApplication::instance())
        return QString();
    // The trailing slash matters because openShippedProfile appends the file name directly.
    return QCoreApplication::applicationDirPath() + QLatin1String("/share/color/icc/");
}

// A result of 0 marks a format that has no lcms pixel type; callers treat it as "skip". The 32-bit
// formats map to BGRA.
uint lcms_type_for_format(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return TYPE_BGRA_8;
    case QImage::Format_RGB888:
        return TYPE_RGB_8;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
        return TYPE_RGBA_8;
    case QImage::Format_Grayscale8:
        return TYPE_GRAY_8;
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
        return TYPE_RGBA_16;
    case QImage::Format_Grayscale16:
        return TYPE_GRAY_16;
    case QImage::Format_BGR888:
        return TYPE_BGR_8;
    default:
        return 0;
    }
}

void QImageMill::prepareCmykToRgbTransform()
{
    QMutexLocker lock(&g_staticsLock);
    // Returns early only when both transforms exist; if one failed before, only the missing one is
    // built again.
    if (m_cmykToRgbTransform && m_rgbToCmykTransform)
        return;
    cmsHPROFILE cmyk = openShippedProfile(CmykProfileName);
    // Without the CMYK profile both transforms stay null, and CmykToBgr and BgrToCmyk then leave
    // dst untouched.
    if (!cmyk)
        return;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    if (!m_cmykToRgbTransform)
        m_cmykToRgbTransform = makeTransform(cmyk, TYPE_CMYK_8, srgb, TYPE_BGR_8);
    if (!m_rgbToCmykTransform)
        m_rgbToCmykTransform = makeTransform(srgb, TYPE_BGR_8, cmyk, TYPE_CMYK_8);
    cmsCloseProfile(srgb);
    cmsCloseProfile(cmyk);
}

// Converts pixelCount pixels of 4 CMYK bytes into 3 BGR bytes each.
void QImageMill::CmykToBgr(uchar *dst, uchar *src, uint pixelCount)
{
    prepareCmykToRgbTransform();
    if (m_cmykToRgbTransform && dst && src)
        cmsDoTransform(m_cmykToRgbTransform, src, dst, pixelCount);
}

void QImageMill::BgrToCmyk(uchar *dst, uchar *src, uint pixelCount)
{
    prepareCmykToRgbTransform();
    if (m_rgbToCmykTransform && dst && src)
        cmsDoTransform(m_rgbToCmykTransform, src, dst, pixelCount);
}

// Returns true even if the profile could not be loaded, so callers must check out for empty.
bool QImageMill::getCmykIccProfile(QByteArray &out)
{
    cacheShippedProfile(m_cmykProfile, CmykProfileName);
    out = m_cmykProfile;
    return true;
}

bool QImageMill::getXyzIccProfile(QByteArray &out)
{
    cacheShippedProfile(m_xyzProfile, XyzProfileName);
    out = m_xyzProfile;
    return true;
}

bool QImageMill::getLabIccProfile(QByteArray &out)
{
    QMutexLocker lock(&g_staticsLock);
    if (m_labProfile.isEmpty()) {
        // The Lab profile is built in memory from this white point instead of being read from a
        // shipped file.
        const cmsCIExyY white = {0.33, 0.33, 1.0};
        cmsHPROFILE lab = cmsCreateLab2Profile(&white);
        if (lab) {
            m_labProfile = serialise(lab);
            cmsCloseProfile(lab);
        }
    }
    out = m_labProfile;
    return true;
}

void QImageMill::prepareIccReadTransform(uint inputType, uint outputType, QByteArray &profile)
{
    if (profile.isEmpty())
        return;
    cmsHTRANSFORM transform = nullptr;
    // For Lab input only the profile's non-emptiness matters; a built-in Lab v4 profile is used
    // instead of its bytes.
    if (isLabType(inputType)) {
        cmsUInt16Number alarm[cmsMAXCHANNELS] = {0};
        for (int i = 0; i < 4; ++i)
            alarm[i] = 255;
        // The alarm codes are a global lcms setting, so this affects every transform in the
        // process.
        cmsSetAlarmCodes(alarm);
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        transform = makeTransform(lab, inputType, srgb, outputType);
        cmsCloseProfile(srgb);
        cmsCloseProfile(lab);
    } else {
        transform = profileToSrgb(profile, inputType, outputType);
    }
    // The old transform is freed only after the new one is built. If the build failed,
    // m_readTransform becomes null and reads do nothing.
    releaseIccReadTransform();
    m_readTransform = transform;
}

void QImageMill::doIccTransformRead(const void *in, void *out, uint pixelsPerLine, uint lineCount,
                                    uint bytesPerLineIn, uint bytesPerLineOut)
{
    runLines(m_readTransform, in, out, pixelsPerLine, lineCount, bytesPerLineIn, bytesPerLineOut);
}

void QImageMill::releaseIccReadTransform()
{
    if (m_readTransform)
        cmsDeleteTransform(m_readTransform);
    m_readTransform = nullptr;
}

void QImageMill::doNormalIccTransform(QByteArray &profile)
{
    const uint type = lcms_type_for_format(format());
    if (profile.isEmpty() || !type || isNull())
        return;
    // The same pixel type goes in and out, so the buffer layout stays unchanged and each row can
    // be converted in place.
    cmsHTRANSFORM transform = profileToSrgb(profile, type, type);
    if (!transform)
        return;
    for (int y = 0; y < height(); ++y) {
        uchar *row = scanLineEx(y);
        cmsDoTransform(transform, row, row, cmsUInt32Number(width()));
    }
    cmsDeleteTransform(transform);
}

void QImageMill::prepareSaveCmyk(QImage::Format format)
{
    cmsHTRANSFORM transform = nullptr;
    const uint type = lcms_type_for_format(format);
    QByteArray cmykBytes;
    getCmykIccProfile(cmykBytes);
    // If the format is unsupported or the CMYK profile is missing, the transform stays null, yet
    // every image in the chain is still flagged m_saveAsCmyk.
    if (type && !cmykBytes.isEmpty()) {
        cmsHPROFILE cmyk = cmsOpenProfileFromMem(cmykBytes.constData(), cmsUInt32Number(cmykBytes.size()));
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        transform = makeTransform(srgb, type, cmyk, TYPE_CMYK_8);
        cmsCloseProfile(srgb);
        if (cmyk)
            cmsCloseProfile(cmyk);
    }
    if (m_saveTransform && m_saveTransform != transform)
        cmsDeleteTransform(m_saveTransform);
    m_saveTransform = transform;
    // Stops at the end of the list or on returning to this image, so both open chains and rings
    // work.
    for (QImageMill *image = this; image; image = image->m_nextImage) {
        image->m_saveAsCmyk = true;
        image->m_saveTransform = transform;
        if (image->m_nextImage == this)
            break;
    }
}

void QImageMill::prepareSaveCmyk()
{
    prepareSaveCmyk(format());
}

void QImageMill::rePrepareSaveCmyk(QImage::Format format)
{
    prepareSaveCmyk(format);
}

void QImageMill::releaseSaveCmyk()
{
    // Only the chain head, which has no m_prevImage, frees the shared transform; other images
    // return at once.
    if (!m_saveTransform || m_prevImage)
        return;
    // The rest of the chain shares the transform; none may keep using it.
    void *transform = m_saveTransform;
    // Stops at the first image that holds a different transform, so only the images sharing this
    // one are cleared.
    for (QImageMill *image = this; image && image->m_saveTransform == transform; image = image->m_nextImage) {
        image->m_saveTransform = nullptr;
        if (image->m_nextImage == this)
            break;
    }
    cmsDeleteTransform(transform);
}

void QImageMill::doCmykTransform(const void *in, void *out, uint pixelsPerLine, uint lineCount,
                                 uint bytesPerLineIn, uint bytesPerLineOut)
{
    // Does nothing unless prepareSaveCmyk built a transform.
    runLines(m_saveTransform, in, out, pixelsPerLine, lineCount, bytesPerLineIn, bytesPerLineOut);
}
