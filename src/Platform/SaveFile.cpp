/*
 * Writes a whole byte array through a QSaveFile, cancelling on a short write or a failed flush,
 * and returns the reason.
 */
#include "Platform/SaveFile.h"

namespace Platform {

std::optional<QString> commitWhole(QSaveFile& file, const QByteArray& bytes) {
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace Platform
