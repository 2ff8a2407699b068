// The web images module: the picture fetches of RemoteImageLoader over Qt Network, opened when the
// first remote picture is to be shown.
#include "WebImageFetcher.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>
#include <type_traits>

namespace {

class NetworkImageFetcher final : public WebImageFetcher {
public:
    // With auto-delete, the manager deletes each reply after `finished`. The handlers and the
    // deadline timer below are parented to the reply and go with it.
    NetworkImageFetcher() { m_network.setAutoDeleteReplies(true); }

    void fetch(const QUrl& url, const Limits& limits,
               std::function<void(std::optional<QByteArray>)> done) override {
        // UserVerifiedRedirectPolicy holds each redirect until the `redirected` handler emits
        // redirectAllowed; a refused redirect is aborted instead.
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(limits.maxRedirects);
        request.setTransferTimeout(limits.timeoutMs);
        // Cookies are neither sent nor stored automatically, and the response is not written to a
        // cache.
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        QNetworkReply* reply = m_network.get(request);

        // `body` and `failed` are shared by the handlers. `failed` tells the finished handler that
        // an abort came from a limit.
        auto body = std::make_shared<QByteArray>();
        auto failed = std::make_shared<bool>(false);
        // Aborting makes the reply emit `finished`, so every failure path ends in the finished
        // handler.
        const auto fail = [reply, failed] {
            *failed = true;
            reply->abort();
        };
        // Redirects stay on the web, and never go from https down to http.
        QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, fail, from = url](const QUrl& to) {
            const QString scheme = to.scheme().toLower();
            if (!isWebScheme(scheme) || (from.scheme().toLower() == u"https" && scheme == u"http"))
                fail();
            else
                emit reply->redirectAllowed();
        });
        // A declared Content-Length over the limit stops the request before the body arrives.
        // Without the header, the readyRead check below is what applies.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, fail, limits] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > limits.maxBytes)
                fail();
        });
        // The size is counted as data arrives, so memory stays near maxBytes even when the
        // declared length is missing or wrong.
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, fail, limits] {
            body->append(reply->readAll());
            if (body->size() > limits.maxBytes)
                fail();
        });
        // The transfer timeout ends a silent server; this ends one that trickles.
        auto* deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, reply, fail);
        deadline->start(limits.timeoutMs);

        QObject::connect(reply, &QNetworkReply::finished, reply,
                         [reply, body, failed, limits, done = std::move(done)] {
                             // A limit hit, a refused redirect, a timeout or a network error all
                             // give nothing.
                             if (*failed || reply->error() != QNetworkReply::NoError) {
                                 done(std::nullopt);
                                 return;
                             }
                             // Reads what remains after the last readyRead before the final size
                             // check.
                             body->append(reply->readAll());
                             if (body->size() > limits.maxBytes)
                                 done(std::nullopt);
                             else
                                 done(std::move(*body));
                         });
    }

private:
    QNetworkAccessManager m_network;
};

} // namespace

QS_MODULE_STAMP(kWebImagesModule)

QS_MODULE_ENTRY WebImageFetcher* quillstack_make_web_image_fetcher() {
    return Platform::EngineModules::madeOrNull(
        []() -> WebImageFetcher* { return new NetworkImageFetcher(); });
}

// Fails the build if the exported entry point stops matching MakeWebImageFetcher.
static_assert(std::is_same_v<decltype(&quillstack_make_web_image_fetcher), MakeWebImageFetcher>);
