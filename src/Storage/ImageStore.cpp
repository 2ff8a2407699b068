/*
 * Keeps the picture files of captured items in one directory and serves them as thumbnails or full
 * images, each held in a byte-costed cache: thumbnails keyed by name and pixel size, full images
 * by name. Reads run either on the caller or on the thread pool, and pool results enter the cache
 * on the context object's thread before `done` gets them. When the directory refuses a write, the
 * picture goes to a temporary aside directory and path() names that copy until keepPending() moves
 * it in or says why it cannot. m_pending, guarded by m_pendingMutex, is the shared state linking
 * write(), path(), keepPending() and remove().
 */
#include "ImageStore.h"

#include "Analysis/FutureDelivery.h"
#include "Imaging/BoundedDecode.h"
#include "Imaging/PngThumbnailReader.h"
#include "Platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Owner-only access for the images directory and for the application's data folder above it; 388
// is the same for each picture file.
constexpr QFileDevice::Permissions kOwnerOnlyDirectory =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A thumbnail never needs more than this; a reader that cannot decode at the smaller size gives up
// on a huge image rather than holding it whole.
constexpr qint64 kThumbnailDecodeLimit = 64 * 1024 * 1024;

// Names come from the store's own records; anything that could reach outside the directory is
// refused rather than resolved.
bool isPlainName(const QString& filename) {
    return !filename.isEmpty() && filename != u"." && filename != u".." && !filename.contains(u'/') &&
           !filename.contains(QChar(0));
}

// Twice the requested dimension, e.g. 80 gives 160, capped at 1e9 so the int conversion stays in
// range; NaN, infinities, zero and negatives give 0, which readThumbnail answers with a null
// image.
int thumbnailPixels(double maxDimension) {
    if (!std::isfinite(maxDimension) || maxDimension <= 0)
        return 0;
    return static_cast<int>(qMin(maxDimension * 2.0, 1.0e9));
}

} // namespace

// cleanPath drops a trailing or doubled separator, so joining with '/' gives one separator and
// absolutePath() in ensureDirectory names the real parent.
ImageStore::ImageStore(QString directory) : m_directory(QDir::cleanPath(directory)) {
    ensureDirectory();
}

ImageStore::~ImageStore() = default;

ImageStore& ImageStore::shared() {
    static ImageStore store(defaultDirectory());
    return store;
}

QString ImageStore::defaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Quillstack/Images");
}

void ImageStore::ensureDirectory() const {
    // Only a missing directory is created and restricted; one already there keeps its permissions.
    if (QFileInfo(m_directory).isDir())
        return;
    QDir().mkpath(m_directory);
    QFile::setPermissions(m_directory, kOwnerOnlyDirectory);
    // The application's own data folder ("Quillstack") is private as well.
    const QString parent = QFileInfo(m_directory).absolutePath();
    if (QFileInfo(parent).fileName() == QStringLiteral("Quillstack"))
        QFile::setPermissions(parent, kOwnerOnlyDirectory);
}

QString ImageStore::path(const QString& filename) const {
    {
        const std::lock_guard lock(m_pendingMutex);
        // A picture kept aside is read from its aside copy until keepPending() moves it into the
        // directory.
        if (const auto aside = m_pending.constFind(filename); aside != m_pending.cend())
            return *aside;
    }
    return m_directory + u'/' + filename;
}

QString ImageStore::thumbnailKey(const QString& filename, double maxDimension) {
    // E.g. "x.png" at 80 gives "x.png-160"; remove() drops every size through the "x.png-" prefix.
    return filename + u'-' + QString::number(thumbnailPixels(maxDimension));
}

qint64 ImageStore::thumbnailCost(const QImage& image) {
    return static_cast<qint64>(image.bytesPerLine()) * image.height();
}

qint64 ImageStore::fullImageCost(const QImage& image) {
    return qMax<qint64>(1, static_cast<qint64>(image.width()) * image.height() * 4);
}

QImage ImageStore::readThumbnail(const QString& filename, int pixels) const {
    // Zero pixels, an unsafe name, or a file whose size cannot be read gives a null image.
    if (pixels <= 0 || !isPlainName(filename))
        return {};
    QImageReader reader(path(filename));
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {};
    // Qt decodes a PNG whole before scaling it; a large one is streamed instead.
    if (reader.format() == "png" && BoundedDecode::decodedBytes(size) > kThumbnailDecodeLimit)
        return PngThumbnailReader::read(path(filename), pixels);
    QSize target = size;
    const int larger = qMax(size.width(), size.height());
    // Only larger pictures shrink, keeping aspect: 4000x3000 at 160 scales by 0.04 to 160x120;
    // qMax keeps a very thin side at least one pixel.
    if (larger > pixels) {
        const double scale = static_cast<double>(pixels) / larger;
        target = QSize(qMax(1, qRound(size.width() * scale)), qMax(1, qRound(size.height() * scale)));
    }
    return BoundedDecode::read(reader, target, kThumbnailDecodeLimit);
}

QImage ImageStore::readImage(const QString& filename) const {
    if (!isPlainName(filename))
        return {};
    // The full picture is decoded at its own size with no byte limit; auto-transform applies the
    // file's orientation.
    QImageReader reader(path(filename));
    reader.setAutoTransform(true);
    return reader.read();
}

QImage ImageStore::thumbnail(const QString& filename, double maxDimension) {
    const int pixels = thumbnailPixels(maxDimension);
    const QString key = thumbnailKey(filename, maxDimension);
    // Null results are never cached, so a missing or unreadable file is tried again on every call.
    if (auto cached = m_thumbnails.find(key))
        return *cached;
    const QImage image = readThumbnail(filename, pixels);
    if (!image.isNull())
        m_thumbnails.insert(key, image, thumbnailCost(image));
    return image;
}

QImage ImageStore::image(const QString& filename) {
    if (auto cached = m_fullImages.find(filename))
        return *cached;
    const QImage image = readImage(filename);
    if (!image.isNull())
        m_fullImages.insert(filename, image, fullImageCost(image));
    return image;
}

void ImageStore::imageAsync(const QString& filename, QObject* context, std::function<void(QImage)> done) {
    if (auto cached = m_fullImages.find(filename)) {
        // A cache hit is still delivered through the event loop, so `done` never runs before
        // imageAsync returns.
        QMetaObject::invokeMethod(
            context, [done = std::move(done), image = *cached] { done(image); }, Qt::QueuedConnection);
        return;
    }
    QFuture<QImage> load = QtConcurrent::run([this, filename] { return readImage(filename); });
    deliverOnContextThread(load, context, [this, filename, done = std::move(done)](const QImage& image) {
        if (!image.isNull())
            m_fullImages.insert(filename, image, fullImageCost(image));
        done(image);
    });
}

void ImageStore::thumbnailAsync(const QString& filename, double maxDimension, QObject* context,
                                std::function<void(QImage)> done) {
    const QString key = thumbnailKey(filename, maxDimension);
    if (auto cached = m_thumbnails.find(key)) {
        QMetaObject::invokeMethod(
            context, [done = std::move(done), image = *cached] { done(image); }, Qt::QueuedConnection);
        return;
    }
    const int pixels = thumbnailPixels(maxDimension);
    QFuture<QImage> load =
        QtConcurrent::run([this, filename, pixels] { return readThumbnail(filename, pixels); });
    deliverOnContextThread(load, context, [this, key, done = std::move(done)](const QImage& image) {
        if (!image.isNull())
            m_thumbnails.insert(key, image, thumbnailCost(image));
        done(image);
    });
}

std::optional<QString> ImageStore::writeFile(const QString& path, const QByteArray& png) {
    // QSaveFile writes a temporary file and replaces the target only on commit, so a failed write
    // leaves any earlier file whole; the result is the error text, or nullopt when written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.setPermissions(kOwnerOnlyFile);
    return Platform::commitWhole(file, png);
}

// True when the picture is in the directory or kept aside; false for an unsafe name or when both
// places refuse it.
bool ImageStore::write(const QString& filename, const QByteArray& png) {
    if (!isPlainName(filename))
        return false;
    ensureDirectory();
    if (!writeFile(m_directory + u'/' + filename, png))
        return true;
    const std::lock_guard lock(m_pendingMutex);
    // The aside directory is made once, in the runtime location or else the temp folder;
    // QTemporaryDir removes it with its files when this store is destroyed.
    if (!m_aside) {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        m_aside = std::make_unique<QTemporaryDir>((runtime.isEmpty() ? QDir::tempPath() : runtime) +
                                                  QStringLiteral("/quillstack-pictures-XXXXXX"));
    }
    const QString aside = m_aside->filePath(filename);
    if (!m_aside->isValid() || writeFile(aside, png))
        return false;
    m_pending.insert(filename, aside);
    return true;
}

bool ImageStore::isPending(const QString& filename) const {
    const std::lock_guard lock(m_pendingMutex);
    return m_pending.contains(filename);
}

// Nullopt both when nothing is pending for the name and when the aside copy was moved in.
std::optional<StorageProblem> ImageStore::keepPending(const QString& filename) {
    QString aside;
    {
        const std::lock_guard lock(m_pendingMutex);
        aside = m_pending.value(filename);
    }
    if (aside.isEmpty())
        return std::nullopt;
    QFile source(aside);
    if (!source.open(QIODevice::ReadOnly))
        return StorageProblem{StorageProblem::Cause::other, aside, source.errorString()};
    const QByteArray png = source.readAll();
    source.close();
    ensureDirectory();
    const std::optional<QString> refused = writeFile(m_directory + u'/' + filename, png);
    // The causes are checked in order: missing directory, no write permission, too little space,
    // then anything else.
    if (refused) {
        const QByteArray directory = QFile::encodeName(m_directory);
        struct statvfs space {};
        if (!QFileInfo(m_directory).isDir())
            return StorageProblem{StorageProblem::Cause::other, m_directory, *refused};
        if (::access(directory.constData(), W_OK) != 0)
            return StorageProblem{StorageProblem::Cause::readOnlyFolder, m_directory, *refused};
        // Space counts only blocks available to this user: a 1 MiB picture needs more than 1 MiB
        // plus 4096 bytes free to avoid counting as diskFull.
        if (::statvfs(directory.constData(), &space) == 0 &&
            quint64(space.f_bavail) * space.f_frsize < quint64(png.size()) + 4096)
            return StorageProblem{StorageProblem::Cause::diskFull, m_directory, *refused};
        return StorageProblem{StorageProblem::Cause::other, m_directory, *refused};
    }
    {
        const std::lock_guard lock(m_pendingMutex);
        // The entry is dropped before the aside copy is deleted, so path() no longer names a file
        // about to vanish.
        m_pending.remove(filename);
    }
    QFile::remove(aside);
    return std::nullopt;
}

bool ImageStore::exists(const QString& filename) const {
    return isPlainName(filename) && QFileInfo::exists(path(filename));
}

void ImageStore::remove(const QString& filename) {
    if (isPlainName(filename)) {
        // path() makes this delete the aside copy when one is pending, else the directory's file;
        // the caches below are emptied even for an unsafe name.
        QFile::remove(path(filename));
        const std::lock_guard lock(m_pendingMutex);
        m_pending.remove(filename);
    }
    // Thumbnails of every size the views asked for.
    m_thumbnails.removeWithPrefix(filename + u'-');
    m_fullImages.remove(filename);
}

bool ImageStore::removeDirectory() {
    // Pending aside copies are not touched here; they stay until keepPending(), remove() or the
    // store's destruction.
    m_thumbnails.clear();
    m_fullImages.clear();
    return QDir(m_directory).removeRecursively();
}
