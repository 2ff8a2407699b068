/*
 * Loads a picture from an http or https URL for the Markdown preview. fetchableUrl screens the
 * source string. load fetches the bytes through a WebImageFetcher made lazily from the web images
 * module, decodes them on the global thread pool to fit a box, and hands the image back to the GUI
 * thread. Failures reach `done` as a null image, and `done` is skipped when the context object is
 * already gone.
 */
#include "RemoteImageLoader.h"

#include "../BoundedImage.h"
#include "Imaging/BoundedDecode.h"
#include "WebImageFetcher.h"

#include <Platform/Modules/EngineModules.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

RemoteImageLoader::RemoteImageLoader(QObject* parent) : QObject(parent) {}

RemoteImageLoader::~RemoteImageLoader() = default;

std::optional<QUrl> RemoteImageLoader::fetchableUrl(const QString& source) {
    const QUrl url(source.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || !isWebScheme(url.scheme().toLower()))
        return std::nullopt;
    return url;
}

// m_fetcherMade records the attempt, so if the module cannot be made it is not tried again and
// every later load fails.
WebImageFetcher* RemoteImageLoader::fetcher() {
    if (!m_fetcherMade) {
        m_fetcherMade = true;
        m_fetcher = Platform::EngineModules::make<WebImageFetcher>(kWebImagesModule);
    }
    return m_fetcher.get();
}

QImage RemoteImageLoader::decode(const QByteArray& bytes, QSize box, int maxMegabytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Only the header is read here, so a picture whose size cannot be read, or is zero, gives a
    // null image without decoding.
    const QSize original = reader.size();
    if (!original.isValid() || original.isEmpty())
        return {};
    // The byte budget is widened to qint64 before multiplying. Example: 64 MiB gives 67,108,864
    // bytes.
    return BoundedDecode::read(reader, BoundedImage::decodeSize(original, box),
                               qint64(maxMegabytes) * 1024 * 1024);
}

void RemoteImageLoader::load(const QUrl& url, QSize box, QObject* context,
                             std::function<void(const QImage&)> done) {
    // QPointer turns null when `context` is destroyed, which is what `finish` checks before
    // calling `done`.
    QPointer<QObject> guard(context);
    // The limits are copied, so a later change to m_limits does not affect a fetch already under
    // way.
    const Limits limits = m_limits;
    // Called once: with the picture, or a null image for any failure.
    auto finish = std::make_shared<std::function<void(const QImage&)>>(
        [guard, done = std::move(done)](const QImage& image) {
            if (guard)
                done(image);
        });
    WebImageFetcher* web = isWebScheme(url.scheme().toLower()) ? fetcher() : nullptr;
    if (!web) {
        // Even a refused scheme answers through a zero-delay timer, so `done` never runs inside
        // load itself.
        QTimer::singleShot(0, this, [finish] { (*finish)({}); });
        return;
    }
    const WebImageFetcher::Limits fetchLimits{limits.maxBytes, limits.timeoutMs, limits.maxRedirects};
    web->fetch(url, fetchLimits, [finish, box, limits](std::optional<QByteArray> body) {
        if (!body) {
            (*finish)({});
            return;
        }
        // Decoding untrusted bytes is work for a worker; the picture comes back to the GUI thread,
        // where `finish` checks that its receiver is still there.
        QThreadPool::globalInstance()->start([body = std::move(*body), finish, box, limits] {
            // Runs on a pool thread; the image is carried to the application object's thread by a
            // queued call.
            const QImage image = decode(body, box, limits.maxDecodeMegabytes);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [finish, image] { (*finish)(image); }, Qt::QueuedConnection);
        });
    });
}
