#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <optional>

namespace Platform {

// Writes `bytes` as the whole content of an opened QSaveFile and puts the file in place; the reason
// when that fails, and then the file that was there stays. commit() does not see a write that fails
// only when the buffer reaches the disk (a full disk) and would put an empty or cut file in place,
// so the flush is checked first.
std::optional<QString> commitWhole(QSaveFile& file, const QByteArray& bytes);

} // namespace Platform
