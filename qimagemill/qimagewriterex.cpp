/*
 * Writes a QImage through a handler taken from image-format plug-ins into a QSaveFile, so the
 * destination file changes only when commit succeeds. A plug-in list built once gives
 * createHandler its candidates. prepareDevice opens the save file and finds the handler,
 * handOptions passes the stored settings the handler supports, and write runs the handler and
 * commits. Failures go through fail, which records the error and cancels the pending save. In
 * size-only mode the file is never opened and only a handler is needed.
 */
#include "qimagewriterex.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageIOPlugin>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QSaveFile>
#include <QVector>
#include <memory>

namespace {

// Plug-ins whose metadata IID differs from this are skipped.
const char HandlerIid[] = "org.qt-project.Qt.QImageIOHandlerFactoryInterface";

struct FormatPlugin
{
    QStringList keys;
    std::unique_ptr<QPluginLoader> loader;
};

// Every image-format plug-in of the library paths' "imageformats" folders, in
// path order; built once, on first use.
class FormatPluginList
{
public:
    // Scans each library path's imageformats folder in name order; a plug-in is loaded only when
    // plugin() asks for its instance.
    FormatPluginList()
    {
        const QStringList paths = QCoreApplication::libraryPaths();
        for (const QString &path : paths) {
            const QDir dir(path + QLatin1String("/imageformats"));
            const QStringList files = dir.entryList(QDir::Files, QDir::Name);
            for (const QString &file : files)
                add(dir.absoluteFilePath(file));
        }
    }

    int count() const { return int(m_plugins.size()); }
    const QStringList &keys(int i) const { return m_plugins[size_t(i)].keys; }
    QImageIOPlugin *plugin(int i) const
    {
        return qobject_cast<QImageIOPlugin *>(m_plugins[size_t(i)].loader->instance());
    }

private:
    // Only the plug-in's metadata is read here; the Keys array of its MetaData object lists the
    // formats it claims.
    void add(const QString &file)
    {
        if (!QLibrary::isLibrary(file))
            return;
        auto loader = std::make_unique<QPluginLoader>(file);
        const QJsonObject meta = loader->metaData();
        if (meta.value(QLatin1String("IID")).toString() != QLatin1String(HandlerIid))
            return;
        FormatPlugin entry;
        const QJsonArray keys = meta.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray();
        for (const QJsonValue &key : keys)
            entry.keys.append(key.toString());
        entry.loader = std::move(loader);
        m_plugins.push_back(std::move(entry));
    }

    std::vector<FormatPlugin> m_plugins;
};

const FormatPluginList &formatPlugins()
{
    // Function-local static: built on the first call and shared by all later ones.
    static const FormatPluginList list;
    return list;
}

bool canWrite(QImageIOPlugin *plugin, QIODevice *device, const QByteArray &format)
{
    return plugin && (plugin->capabilities(device, format) & QImageIOPlugin::CanWrite);
}

} // namespace

QImageWriterEx::QImageWriterEx(const QString &fileName, const QByteArray &format)
    : m_format(format)
    , m_device(new QSaveFile(fileName))
    , m_errorString(tr("Unknown error"))
{
}

// The handler is deleted before the device it writes to; a QSaveFile destroyed without commit
// discards its temporary file.
QImageWriterEx::~QImageWriterEx()
{
    delete m_handler;
    delete m_device;
}

// Once a handler exists its Gamma option is read back, which after a size-only write holds the
// measured size.
float QImageWriterEx::gamma() const
{
    return m_handler ? m_handler->option(QImageIOHandler::Gamma).toFloat() : m_gamma;
}

// Cancelling an open save file makes a later commit fail, so the old file is kept.
bool QImageWriterEx::fail(ImageWriterError error, const QString &text)
{
    m_error = error;
    m_errorString = text;
    if (m_device && m_device->isOpen())
        m_device->cancelWriting();
    return false;
}

// Without an explicit format, plug-ins listing the file suffix among their keys are tried first.
// Then the first plug-in in list order that can write testFormat replaces any handler found so
// far. The handler is cached, so later calls reuse it.
bool QImageWriterEx::createHandler()
{
    if (m_handler)
        return true;
    const FormatPluginList &plugins = formatPlugins();
    const QByteArray suffix = QFileInfo(m_device->fileName()).suffix().toLower().toLatin1();
    const QByteArray testFormat = m_format.isEmpty() ? suffix : m_format.toLower();
    QImageIOHandler *handler = nullptr;
    if (m_format.isEmpty() && !suffix.isEmpty()) {
        for (int i = 0; i < plugins.count() && !handler; ++i) {
            if (plugins.keys(i).contains(QString::fromLatin1(suffix)) && canWrite(plugins.plugin(i), m_device, suffix))
                handler = plugins.plugin(i)->create(m_device, suffix);
        }
    }
    if (!testFormat.isEmpty()) {
        for (int i = 0; i < plugins.count(); ++i) {
            if (canWrite(plugins.plugin(i), m_device, testFormat)) {
                delete handler;
                handler = plugins.plugin(i)->create(m_device, testFormat);
                break;
            }
        }
    }
    if (!handler)
        return false;
    handler->setDevice(m_device);
    if (!testFormat.isEmpty())
        handler->setFormat(testFormat);
    m_handler = handler;
    return true;
}

bool QImageWriterEx::prepareDevice()
{
    if (!m_device)
        return fail(DeviceError, tr("Device is not set"));
    if (!m_device->isOpen() && !m_device->open(QIODevice::WriteOnly))
        return fail(DeviceError, tr("Cannot open device for writing: %1").arg(m_device->errorString()));
    if (!m_device->isWritable())
        return fail(DeviceError, tr("Device not writable"));
    if (!createHandler())
        return fail(UnsupportedFormatError, tr("Unsupported image format"));
    return true;
}

void QImageWriterEx::handOptions()
{
    // Options are set only when the handler supports them; an empty description or subtype is not
    // sent.
    auto hand = [this](QImageIOHandler::ImageOption option, const QVariant &value) {
        if (m_handler->supportsOption(option))
            m_handler->setOption(option, value);
    };
    hand(QImageIOHandler::Quality, m_quality);
    hand(QImageIOHandler::CompressionRatio, m_compression);
    hand(QImageIOHandler::Gamma, m_gamma);
    if (!m_description.isEmpty())
        hand(QImageIOHandler::Description, m_description);
    if (!m_subType.isEmpty())
        hand(QImageIOHandler::SubType, m_subType);
    hand(QImageIOHandler::OptimizedWrite, m_optimizedWrite);
    hand(QImageIOHandler::ProgressiveScanWrite, m_progressiveScanWrite);
}

bool QImageWriterEx::write(const QImage &image)
{
    if (image.isNull())
        return fail(InvalidImageError, tr("Image is empty"));
    // Size-only writes skip opening the file and need only a handler.
    if (sizeOnly()) {
        if (!createHandler())
            return fail(UnsupportedFormatError, tr("Unsupported image format"));
    } else if (!prepareDevice()) {
        return false;
    }
    handOptions();
    if (!m_handler->write(image)) {
        // The old file, if any, stays as it was.
        if (m_device->isOpen())
            m_device->cancelWriting();
        return false;
    }
    // Commit replaces the target file; size-only writes have nothing to commit.
    if (!sizeOnly() && !m_device->commit())
        return fail(DeviceError, m_device->errorString());
    return true;
}
